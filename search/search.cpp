#include "search/search.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <iostream>
#include <limits>
#include <optional>
#include <sstream>
#include <string>

#include "search/move_policy.h"
#include "io/cpu_clock.h"
#include "io/trace_file.h"
#include "search/running_spread.h"

namespace {

// Rise the first temperature is set from while hill climbing.
constexpr float kHillClimbRise = 0.00001f;
// Above this Actual_T the high-temperature moves are used.
constexpr float kHighTemperature = 0.4f;
// Above this Actual_T the reject rate does not end the run.
constexpr float kNoConvergenceAbove = 0.8f;
// Sampling passes without any rise after which the landscape counts as flat;
// the walk then reports a rise of one cost unit.
constexpr int kMaxFlatPasses = 100;
constexpr float kFlatRise = 1.0f;
// Slowest cooling a step may apply. When the spread of the candidate costs
// dwarfs the temperature the adaptive factor comes so close to 1 that the
// run would take thousands of steps (or, once the product rounds back to T,
// never end); with this bound the annealing stage lasts at most
// ln(ln(Term_T) / ln(P)) / -ln(kSlowestCooling) steps (under 500 with the
// defaults).
constexpr double kSlowestCooling = 0.995;

// A budgeted run cools by the clock instead of adaptively: after hill
// climbing, ln(Actual_T) falls linearly in processor time from ln(P) to
// ln(kHighTemperature) in the first warm_share of the time left, then on to
// ln(Term_T) in the rest. The adaptive cooling with the default values
// spends about that share of its time warm, with ln(Actual_T) roughly linear
// in time; the cold moves (many tries each) do most of the packing. (Equal
// time per step at a geometric cooling left the cold moves a tenth of the
// time and packed worse.) Each step is given about 1/kBudgetSteps of the
// budget, at the rate of moves the step before ran at.
constexpr int kBudgetSteps = 200;
// The cooling is planned to end at this share of the budget; the rest
// absorbs the last step and handing over the result.
constexpr double kPlannedShare = 0.97;
// Moves between two readings of the CPU clock (Run::must_stop).
constexpr int kClockEvery = 16;
// Cost of a unit of area outside the fixed outline (Clo_Red_Graph::
// outline_excess), in units of the area term of the cost. (A weight growing
// from 2 to 50 as the search cooled fitted fewer runs in our measurements:
// warm, the chip settled into shapes the cold moves could not undo.)
constexpr double kOutlineWeight = 5.0;

// Designs of at least kLargeDesign modules start cold, from a compact first
// placement (rows: Clo_Red_Graph::init_rows), at an acceptance of
// kLargeInitTemp, with moves of reach N / kReachDivisor bounded to
// [kLeastReach, kMostReach] places. Annealing such a design from hot
// undoes a good start and cannot pack again in the moves a budget allows:
// at 5 s of CPU n100 ended with 2.7 % dead space from hot and 1.9 % from
// cold, a generated 300-module design 5.1 % and 3.6 %, 1,000 modules 9.6 %
// and 3.8 % in 30 s. Small designs (ami33: 2.5 % from hot, 3.3 % from
// cold) still need the hot walk to find their shape. So do the wire modes
// below kLargeWireDesign modules, unless in a fixed outline: on n100 in mode
// w the cold search left less dead space (5.2 % against 7.9 %) but more
// wire (243,000 against 229,000), a higher cost; on a generated 300-module
// design 5.5 % and 754,000 against 11 to 15 % and 790,000 to 880,000; in an
// outline of aspect 3 there 4.7 % and 962,000 against 8.3 % and 1,075,000.
constexpr int kLargeDesign = 80;
constexpr int kLargeWireDesign = 200;
constexpr float kLargeInitTemp = 0.33f;
constexpr int kReachDivisor = 7;
constexpr int kLeastReach = 10;
constexpr int kMostReach = 30;
// Share of a budgeted annealing spent warm in mode 's' on designs searched
// from hot. Warm moves decide which modules lie near which, and so most of
// the wire length, which cold moves that shorten the chip cannot undo: on
// ami33 at 5 s (weights 0.5 / 0.5, seeds 1 to 20) 0.6 left 7.8 % dead space
// and wire 49,000 (medians) against 8.7 % and 52,100 at 0.4; 0.2 was
// worse, 0.75 and 0.9 no better.
constexpr double kScaledWarmShare = 0.6;
// Below kLargeDesign modules the cold moves (many tries each) find almost
// nothing to improve once the warm walk has placed the modules: in traced
// ami33 runs the cold stage never lowered the best cost's area, its walk
// staying at a placement costlier than the best. There the warm walk takes
// kSmallScaledWarmShare of the time and the cold stage starts from the best
// placement met: on ami33 at 5 s (seeds 101 to 180) a mean cost 1.7 %
// lower than 0.6 without the restart, as doubling the time gave (dead
// space 8.57 % against 8.73 %, wire 46,740 against 48,800, medians); on
// n50 (20 seeds) 0.7 % lower, on n30 the same within the noise. On n100
// the cold moves still pack: the same within the noise, slightly worse.
// Not in a fixed outline: there the cold moves fit the chip into it.
constexpr double kSmallScaledWarmShare = 0.95;
// ... and the acceptance at which it ends (term_temp; 0.3 in the other
// modes). With the shorter cold part the last steps descend instead of
// still taking a third of the average rises: ami33 as above, 7.8 % / 47,800
// at 0.05 and 7.8 % / 48,100 at 0.15 against 8.1 to 8.4 % / 48,200 to 49,000
// at 0.3 (two measurements).
constexpr float kScaledTermTemp = 0.05f;

// Floats as the search prints them: general notation, 4 significant digits.
class Line {
 public:
  Line() { os_.precision(4); }
  template <class T>
  Line& operator<<(const T& x) {
    os_ << x;
    return *this;
  }
  std::string take() {
    std::string s = os_.str();
    os_.str("");
    return s;
  }

 private:
  std::ostringstream os_;
};

// One search: the weights in force, the clock, and the best fitting
// placement met.
class Run {
 public:
  Run(Clo_Red_Graph& fp, const Search_Options& o)
      : fp_(fp), o_(o), alpha_(o.sample_alpha), beta_(o.sample_beta), start_(process_cpu_seconds()) {
    if (outlined()) fp_.set_outline(o.outline_width, o.outline_height, kOutlineWeight);
    fp_.set_move_reach(o.move_reach);
  }
  ~Run() {
    fp_.set_outline(0, 0, 0);
    fp_.set_move_reach(0);
  }
  Run(const Run&) = delete;
  Run& operator=(const Run&) = delete;

  // Engine cost of the current placement under the weights in force; with
  // an outline it holds the penalty for what sticks out.
  double evaluate() {
    fp_.packing();
    if (o_.mode == 'w' || o_.mode == 's') fp_.Update_Wire_Length();
    fp_.Compute_Cost(o_.mode, static_cast<double>(alpha_), static_cast<double>(beta_), A, W);
    return fp_.get_mixed_cost();
  }
  // As evaluate, but a candidate whose area alone (with the wire length
  // `start_wire` of the placement it came from) costs over `bound` by more
  // than the screen's share of the wire term is not weighed for wire: its
  // cost with `start_wire` is returned, above `bound`. The engine weighs
  // with the weights of the last evaluate, which are the run's.
  double evaluate_within(double bound, std::int64_t start_wire) {
    return fp_.weigh_as_last_within(bound, start_wire, kMoveTuning.screen_wire_share);
  }
  bool outlined() const { return o_.outline_width > 0 && o_.outline_height > 0; }
  bool fits() const {
    return !outlined() || (fp_.getWidth() <= o_.outline_width && fp_.getHeight() <= o_.outline_height);
  }
  // Keeps the current placement, weighed `cost`, when it is the best
  // fitting one so far.
  void note(double cost) {
    if (!outlined() || !fits() || cost >= fit_cost_) return;
    fit_cost_ = cost;
    fp_.get_solution(best_fit_);
    have_fit_ = true;
  }
  // Switches to the weights of the temperature steps; true when they differ.
  bool step_weights() {
    if (alpha_ == o_.alpha && beta_ == o_.beta) return false;
    alpha_ = o_.alpha;
    beta_ = o_.beta;
    // Costs under the old weights cannot be compared with the new ones: the
    // next fitting placement replaces the one kept.
    fit_cost_ = std::numeric_limits<double>::infinity();
    return true;
  }
  bool must_stop() {
    if (o_.stop != nullptr && *o_.stop != 0) return stopped_ = true;
    // The process's CPU clock is a system call, which cost ami33 about a
    // seventh of its time when read before every move; moves take
    // microseconds, so reading it every kClockEvery moves keeps the budget.
    if (o_.cpu_budget > 0 && ++moves_unclocked_ >= kClockEvery) {
      moves_unclocked_ = 0;
      if (elapsed() >= o_.cpu_budget) return stopped_ = true;
    }
    return false;
  }
  bool stopped() const { return stopped_; }
  double elapsed() const { return process_cpu_seconds() - start_; }
  bool have_fit() const { return have_fit_; }
  const Solution& best_fit() const { return best_fit_; }

  std::int64_t A = 0;
  std::int64_t W = 0;

 private:
  Clo_Red_Graph& fp_;
  const Search_Options& o_;
  float alpha_;
  float beta_;
  double start_;
  bool stopped_ = false;
  int moves_unclocked_ = 0;
  Solution best_fit_;
  double fit_cost_ = std::numeric_limits<double>::infinity();
  bool have_fit_ = false;
};

// The sampling phase: average cost rise of a random walk; fp is left at the
// best placement met.
// `best_cost` is set to the cost of that placement.
float Random_Floorplanning(Clo_Red_Graph& fp, Run& run, int times, char mode, double& best_cost) {
  Solution Best;
  if (mode == 's') Normalize(fp, run.A, run.W);
  double pre_cost = run.evaluate();
  best_cost = pre_cost;
  run.note(pre_cost);
  fp.get_solution(Best);
  double total_cost = 0;
  int t = 0;
  int flat_passes = 0;
  do {
    for (int i = 0; i < times && !run.must_stop(); ++i) {
      fp.permutate1();
      const double cost = run.evaluate();
      run.note(cost);
      if (cost > pre_cost) {
        total_cost += cost - pre_cost;
        ++t;
        pre_cost = cost;
      }
      if (cost <= best_cost) {
        best_cost = cost;
        fp.get_solution(Best);
      }
    }
  } while (total_cost == 0 && ++flat_passes < kMaxFlatPasses && !run.stopped());
  fp.recover(Best);
  run.A = fp.getArea();
  run.W = fp.getWire();
  if (t == 0) return kFlatRise;
  return static_cast<float>(total_cost / t);
}

}  // namespace

bool fit_to_design(Search_Options& o, int modules) {
  const bool outlined = o.outline_width > 0 && o.outline_height > 0;
  if (modules < (o.mode == 'a' || outlined ? kLargeDesign : kLargeWireDesign)) {
    if (o.mode == 's') {
      // In a fixed outline the cold moves pack the chip into it.
      const bool small = modules < kLargeDesign && !outlined;
      o.warm_share = small ? kSmallScaledWarmShare : kScaledWarmShare;
      o.term_temp = kScaledTermTemp;
      o.cold_from_best = small;
    }
    return false;
  }
  o.init_temp = kLargeInitTemp;
  o.warm_share = 0;
  o.move_reach = std::clamp(modules / kReachDivisor, kLeastReach, kMostReach);
  return true;
}

void Normalize(Clo_Red_Graph& fp, std::int64_t& Area, std::int64_t& Wire) {
  fp.packing();
  fp.Compute_Wire_Length();
  Area = fp.getArea();
  Wire = fp.getWire();
  for (int i = 0; i < 50; ++i) {
    fp.packing();
    fp.Compute_Wire_Length();
    if (fp.getArea() < Area) Area = fp.getArea();
    if (fp.getWire() < Wire) Wire = fp.getWire();
  }
}

Search_Result SA_Floorplanning(Clo_Red_Graph& fp, const Search_Options& o) {
  const int k = o.times;
  const char mode = o.mode;
  const float P = o.init_temp;
  const float Term_T = o.term_temp;
  const bool budgeted = o.cpu_budget > 0;
  int N = k * fp.size();
  float Actual_T = 1;
  float max_reject_rate = 1;
  float avg = kHillClimbRise;
  std::optional<Trace_File> fs;
  if (o.report) fs.emplace("/tmp/debug", Trace_File::Open_Mode::exclusive, false);
  Run run(fp, o);
  Search_Result result;

  double best_cost = 0;
  const double rf = Random_Floorplanning(fp, run, k, mode, best_cost);
  const double estimate_avg = rf / static_cast<double>(o.avg_ratio);
  if (o.report)
    std::cout << "Random Average Delta Cost = " << rf << '\n'
              << "Estimate Average Delta Cost = " << estimate_avg << '\n';
  if (o.hill_climb_stage == 0) avg = static_cast<float>(estimate_avg);
  const double ln_P = std::log(static_cast<double>(P));
  float T = static_cast<float>(static_cast<double>(avg) / ln_P);

  // Budget planning: the rate of moves of the last step (or the sampling
  // walk), and when annealing started.
  double rate = k / std::max(run.elapsed(), 1e-6);
  double anneal_start = 0;
  const double planned_end = o.cpu_budget * kPlannedShare;
  const double ln_high = std::log(static_cast<double>(kHighTemperature));
  const double ln_term = std::log(static_cast<double>(Term_T));
  const auto plan_step = [&] {
    const double moves = rate * planned_end / kBudgetSteps;
    N = static_cast<int>(std::clamp(moves / 2, 1.0, static_cast<double>(INT_MAX / 4)));
  };
  // ln(Actual_T) at processor time `now`. A search that starts at or below
  // kHighTemperature (cold, or from a given placement) has no warm share:
  // it cools from ln(P) to ln(Term_T) over all its time.
  const auto clock_ln_actual = [&](double now) {
    const double share = std::clamp((now - anneal_start) / std::max(planned_end - anneal_start, 1e-9), 0.0, 1.0);
    // A search that starts cold cools from P straight to Term_T.
    const double warm = ln_P > ln_high ? o.warm_share : 0.0;
    const double top = std::min(ln_P, ln_high);
    if (share < warm) return ln_P + (top - ln_P) * share / warm;
    return top + (ln_term - top) * (share - warm) / (1 - warm);
  };

  const bool mirror_steps = o.mirror_steps && (mode == 'w' || mode == 's');
  // A budgeted run cools by the clock, not by the spread of its candidates'
  // costs: with wire in the cost, the acceptance's random number is drawn
  // first, and a candidate whose area alone rises beyond what it allows
  // (by the screen's margin) is rejected without computing its wire.
  const bool screen_candidates = budgeted && (mode == 'w' || mode == 's');

  Solution Best;
  Solution E;
  fp.get_solution(Best);
  double pre_cost = best_cost;
  E = Best;
  if (o.report) std::cout.precision(4);
  Line line;
  Running_Spread chain;  // costs of the step's candidates
  // Cleared once the cold moves begin from the best placement.
  bool cold_from_best = budgeted && o.cold_from_best && ln_P > ln_high;
  int count = 0;
  float reject_rate = 0;
  bool frozen = false;
  do {
    if (run.step_weights()) {
      // The sampled costs were weighed with the sampling weights; compared
      // with costs under the step weights they could never be beaten.
      pre_cost = run.evaluate();
      fp.get_solution(E);
      Best = E;
      best_cost = pre_cost;
      run.note(pre_cost);
    }
    if (cold_from_best && count > o.hill_climb_stage && Actual_T <= kHighTemperature) {
      cold_from_best = false;
      fp.recover(Best);
      E = Best;
      pre_cost = best_cost;
    }
    float total_cost = 0;
    ++count;
    if (budgeted) plan_step();
    int reject = 0;
    int uphill = 0;
    int MT = 0;
    if (o.report) {
      line << "Iteration " << count << ", T=" << Actual_T;
      const std::string step_line = line.take();
      fs->line(step_line);
      std::cout << step_line << '\n';
    }
    chain.clear();
    const double step_start = budgeted ? run.elapsed() : 0.0;
    while (uphill < N && MT < 2 * N && !run.must_stop()) {
      const std::int64_t start_wire = fp.getWire();
      if (Actual_T == 1)
        fp.permutate1();
      else if (Actual_T > kHighTemperature)
        fp.permutate2();
      else
        fp.permutate3();
      float u = 0;
      double cost = 0;
      if (screen_candidates) {
        // Kept when u < exp(d_cost / T), T < 0: when d_cost < T ln u.
        u = rand_01();
        const double allowed = u > 0 ? pre_cost + static_cast<double>(T) * std::log(static_cast<double>(u))
                                     : std::numeric_limits<double>::infinity();
        cost = run.evaluate_within(allowed, start_wire);
      } else {
        cost = run.evaluate();
      }
      const double d_cost = cost - pre_cost;
      const auto p = static_cast<float>(std::exp(d_cost / static_cast<double>(T)));
      chain.add(cost);
      if (d_cost <= 0 || (screen_candidates ? u : rand_01()) < p) {
        pre_cost = cost;
        total_cost = static_cast<float>(total_cost + d_cost);
        if (o.report) {
          if (d_cost != 0) {
            line << "    total= " << total_cost;
            fs->line(line.take());
          }
          if (d_cost > 0) {
            line << " bad= " << d_cost << ": \t\t" << p;
            fs->line(line.take());
          }
          if (d_cost < 0) {
            line << " good= " << d_cost;
            fs->line(line.take());
          }
        }
        if (d_cost > 0) ++uphill;
        fp.get_solution(E);
        run.note(cost);
        if (cost < best_cost) {
          best_cost = cost;
          fp.get_solution(Best);
          if (o.report) {
            if (mode == 's')
              std::cout << "cost=" << Best.Cost << ", < Area, Wire > = " << Best.Area << ", " << Best.Wire << " >\n";
            else
              std::cout << "   ==>  Cost= " << Best.Cost << '\n';
          }
        }
      } else {
        ++reject;
        fp.recover(E);
      }
      ++MT;
    }
    if (budgeted) rate = MT / std::max(run.elapsed() - step_start, 1e-6);
    if (mirror_steps) {
      // The step ends at E; its mirrors change the wire, never the packing.
      fp.recover(E);
      run.evaluate();
      fp.mirror_for_wire();
      pre_cost = run.evaluate();
      fp.get_solution(E);
      run.note(pre_cost);
      if (pre_cost < best_cost) {
        best_cost = pre_cost;
        fp.get_solution(Best);
      }
    }
    // Cooling. A step whose costs did not spread (or had fewer than two)
    // found nothing to move: the factor takes its limit 0 and the search
    // freezes. So does a temperature too small to be lowered any further.
    const double spread = chain.std_var();
    const double factor =
        spread > 0 ? std::min(std::exp(static_cast<double>(o.lamda * T) / spread), kSlowestCooling) : 0.0;
    const float cooled = static_cast<float>(static_cast<double>(T) * factor);
    frozen = count > o.hill_climb_stage && cooled == T;
    T = cooled;
    if (count == o.hill_climb_stage) {
      anneal_start = run.elapsed();
      T = static_cast<float>(estimate_avg / ln_P);
      Actual_T = static_cast<float>(std::exp(estimate_avg / static_cast<double>(T)));
    }
    if (count > o.hill_climb_stage && budgeted) {
      const double ln_actual = clock_ln_actual(run.elapsed());
      T = static_cast<float>(estimate_avg / ln_actual);
      frozen = ln_actual <= ln_term;
    }
    if (count > o.hill_climb_stage) {
      Actual_T = static_cast<float>(std::exp(estimate_avg / static_cast<double>(T)));
      max_reject_rate = o.conv_rate;
    }
    reject_rate = MT > 0 ? static_cast<float>(reject) / static_cast<float>(MT) : 0.0f;
    if (o.report) {
      line << " reject=" << reject_rate;
      fs->line(line.take());
    }
    if (o.progress) {
      const Solution& shown = run.have_fit() ? run.best_fit() : Best;
      o.progress({count, Actual_T, shown.Area, shown.Wire, run.have_fit() || !run.outlined(), run.elapsed()});
    }
  } while ((reject_rate < max_reject_rate || Actual_T > kNoConvergenceAbove) && Actual_T > Term_T && !frozen &&
           !run.stopped());
  fp.recover(run.have_fit() ? run.best_fit() : Best);
  fp.Compute_Wire_Length();
  result.fits = run.fits();
  result.stopped = run.stopped();
  result.steps = count;
  return result;
}
