#include "search/search.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <iostream>
#include <limits>
#include <optional>
#include <sstream>
#include <string>

#include "search/cooling.h"
#include "search/move_policy.h"
#include "io/cpu_clock.h"
#include "search/placement_cost.h"
#include "io/trace_file.h"
#include "search/rule_misses.h"
#include "search/running_spread.h"

namespace {

// Rise the first temperature is set from while hill climbing.
constexpr float kHillClimbRise = 0.00001f;
// Above this Actual_T the reject rate does not end the run.
constexpr float kNoConvergenceAbove = 0.8f;
// Sampling passes without any rise after which the landscape counts as flat;
// the walk then reports a rise of one cost unit.
constexpr int kMaxFlatPasses = 100;
constexpr float kFlatRise = 1.0f;
// A budgeted step under missed rules that rejects this share of its moves
// or more raises the temperatures kReheat times; one that takes more lowers
// them kCoolBack times, down to the schedule's.
constexpr double kAllRejected = 0.99;
constexpr double kReheat = 2.0;
constexpr double kCoolBack = 1.25;
// Share of its budget after which a run with wire in its cost weighs area
// alone while its rules are not met (Stages::run).
constexpr double kAreaOnlyAt = 0.85;

// Moves between two readings of the CPU clock (Run::must_stop): the clock
// is a system call, and moves take microseconds.
constexpr int kClockEvery = 16;
// Cost of a unit of area outside the fixed outline, in units of the area
// term of the cost.
constexpr double kOutlineWeight = 5.0;
// Under placement rules: the rise of a missed penalty's weight per
// temperature step, and the most rises (1.2^40: about 1,500-fold; a
// hundredfold left mode wire runs with groups apart, docs/results.md).
constexpr double kPenaltyRise = 1.2;
constexpr int kMostRaises = 40;

// The settings by design size (fit_to_design); what each was measured to
// do is in docs/results.md, "Search settings by design". Large designs start
// cold from rows, with local moves: annealing them from hot undoes a good
// start and cannot pack again within a budget.
constexpr int kLargeDesign = 80;       // modules from which area runs start cold
constexpr int kLargeWireDesign = 200;  // ... wire runs
constexpr float kLargeInitTemp = 0.33f;
constexpr int kReachDivisor = 7;  // move reach N / kReachDivisor, within:
constexpr int kLeastReach = 10;
constexpr int kMostReach = 30;
// Mode 's' from hot: warm moves decide which modules lie near which, and so
// most of the wire, so more of a budget is spent warm.
constexpr double kScaledWarmShare = 0.6;
// ... below kLargeDesign modules and without an outline, where the cold
// moves find little once the warm walk has placed the modules: nearly all
// of it, the cold stage taken up from the best placement met, ending colder.
constexpr double kSmallScaledWarmShare = 0.95;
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
      : fp_(fp),
        o_(o),
        moves_(fp, cost_, o.move_reach),
        alpha_(o.sample_alpha),
        beta_(o.sample_beta),
        start_(thread_cpu_seconds()) {
    if (outlined()) cost_.set_outline({o.outline_width, o.outline_height}, kOutlineWeight);
    // A length missed counts as a strip of that width across a square chip
    // of the modules' area.
    if (ruled()) cost_.set_rule_weight(std::sqrt(static_cast<double>(fp.getTotalArea())), kOutlineWeight);
  }
  Run(const Run&) = delete;
  Run& operator=(const Run&) = delete;

  // Engine cost of the current placement under the weights in force; with
  // an outline it holds the penalty for what sticks out.
  double evaluate() {
    return cost_.evaluate(fp_, {o_.mode, static_cast<double>(alpha_), static_cast<double>(beta_), A, W});
  }
  // As evaluate, but a candidate whose area alone (with the wire length
  // `start_wire` of the placement it came from) costs over `bound` by more
  // than the screen's share of the wire term is not weighed for wire: its
  // cost with `start_wire` is returned, above `bound`. The engine weighs
  // with the weights of the last evaluate, which are the run's.
  double evaluate_within(double bound, std::int64_t start_wire) {
    return cost_.evaluate_within(fp_, bound, start_wire, kMoveTuning.screen_wire_share);
  }
  bool outlined() const { return o_.outline_width > 0 && o_.outline_height > 0; }
  bool ruled() const { return fp_.rules().active(); }
  bool fits() const {
    return !outlined() || (fp_.getWidth() <= o_.outline_width && fp_.getHeight() <= o_.outline_height);
  }
  // Keeps the current placement, weighed `cost`, when it is the best
  // fitting one so far that misses no rule.
  void note(double cost) {
    if ((!outlined() && !ruled()) || !fits() || cost >= fit_cost_) return;
    // A placement whose groups alone lie in pieces counts when closing them
    // meets every rule: the run ends by closing the one it keeps.
    if (cost_.rule_misses() > 0 &&
        rule_misses_closed(fp_.rules(), fp_.size(), fp_.get_modules_info(), fp_.getWidth(), fp_.getHeight()) > 0)
      return;
    fit_cost_ = cost;
    fp_.get_solution(best_fit_);
    have_fit_ = true;
  }
  // Switches to the weights of the temperature steps; true when they differ.
  bool step_weights() {
    if (area_only_ || (alpha_ == o_.alpha && beta_ == o_.beta)) return false;
    alpha_ = o_.alpha;
    beta_ = o_.beta;
    // Costs under the old weights cannot be compared with the new ones: the
    // next fitting placement replaces the one kept.
    fit_cost_ = std::numeric_limits<double>::infinity();
    return true;
  }
  // Weighs area alone from now on (the outline's and the rules' penalties
  // stay); true when the weights change.
  bool weigh_area_only() {
    if (area_only_ || beta_ == 0) return false;
    area_only_ = true;
    alpha_ = 1;
    beta_ = 0;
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
  double elapsed() const { return thread_cpu_seconds() - start_; }
  bool have_fit() const { return have_fit_; }
  const Solution& best_fit() const { return best_fit_; }
  Move_Policy& moves() { return moves_; }
  Placement_Cost& cost() { return cost_; }

  std::int64_t A = 0;
  std::int64_t W = 0;

 private:
  Clo_Red_Graph& fp_;
  const Search_Options& o_;
  Placement_Cost cost_;
  Move_Policy moves_;
  float alpha_;
  float beta_;
  double start_;
  bool stopped_ = false;
  bool area_only_ = false;
  int moves_unclocked_ = 0;
  Solution best_fit_;
  double fit_cost_ = std::numeric_limits<double>::infinity();
  bool have_fit_ = false;
};

// The sampling phase: average cost rise of a random walk; fp is left at the
// best placement met.
// `best_cost` is set to the cost of that placement.
float sampling_walk(Clo_Red_Graph& fp, Run& run, int times, char mode, double& best_cost) {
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
      run.moves().sampling_move();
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
  if (modules < (o.mode == 'a' ? kLargeDesign : kLargeWireDesign)) {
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

namespace {

// The stages of one search after the sampling walk: hill climbing and
// annealing, temperature step by temperature step, with the cold stage
// taken up from the best placement when asked, and the best placement
// handed back at the end.
class Stages {
 public:
  Stages(Clo_Red_Graph& fp, const Search_Options& o, Run& run, Cooling& cooling, double best_cost,
         std::optional<Trace_File>& trace)
      : fp_(fp),
        o_(o),
        run_(run),
        cooling_(cooling),
        trace_(trace),
        wire_mode_(o.mode == 'w' || o.mode == 's'),
        // A budgeted run cools by the clock, not by the spread of its
        // candidates' costs: with wire in the cost, the acceptance's random
        // number is drawn first, and a candidate whose area alone rises
        // beyond what it allows (by the screen's margin) is rejected
        // without computing its wire.
        screen_candidates_(cooling.budgeted() && wire_mode_),
        cold_from_best_(cooling.budgeted() && o.cold_from_best && o.init_temp > kHighTemperature),
        best_cost_(best_cost),
        pre_cost_(best_cost),
        moves_(o.times * fp.size()) {
    fp_.get_solution(best_);
    current_ = best_;
    if (o_.report) std::cout.precision(4);
  }

  // Temperature steps until the run converges, freezes, cools past Term_T
  // or is stopped; returns the steps begun.
  int run() {
    // The rate of moves of the sampling walk plans the first budgeted step.
    rate_ = o_.times / std::max(run_.elapsed(), 1e-6);
    int count = 0;
    float reject_rate = 0;
    do {
      ++count;
      reject_rate = step(count);
      // A budgeted run with wire in its cost that has met nothing under its
      // rules by kAreaOnlyAt of its budget weighs area alone for the rest,
      // from its best placement: meeting them is worth more than wire, and
      // the wire term holds the blocks that stand a few units out.
      if (wire_mode_ && still_ruled() && run_.elapsed() >= kAreaOnlyAt * o_.cpu_budget && run_.weigh_area_only()) {
        fp_.recover(best_);
        pre_cost_ = best_cost_ = run_.evaluate();
        fp_.get_solution(best_);
        current_ = best_;
      }
    } while ((reject_rate < cooling_.max_reject_rate() || cooling_.actual_T() > kNoConvergenceAbove ||
              still_ruled()) &&
             cooling_.actual_T() > o_.term_temp && !cooling_.frozen() && !run_.stopped());
    return count;
  }

  // A budgeted run under rules that has met nothing yet goes on to its
  // budget: the penalties keep rising, and a placement all moves leave
  // uphill now may not be one later.
  bool still_ruled() const { return cooling_.budgeted() && run_.ruled() && !run_.have_fit(); }

  // The best placement met (the best fitting one when an outline is set and
  // one fit).
  const Solution& best() const { return run_.have_fit() ? run_.best_fit() : best_; }

 private:
  // One temperature step; returns its reject rate.
  float step(int count) {
    if (run_.step_weights()) {
      // The sampled costs were weighed with the sampling weights; compared
      // with costs under the step weights they could never be beaten.
      pre_cost_ = run_.evaluate();
      fp_.get_solution(current_);
      best_ = current_;
      best_cost_ = pre_cost_;
      run_.note(pre_cost_);
    }
    if (cold_from_best_ && count - 1 > o_.hill_climb_stage && cooling_.actual_T() <= kHighTemperature) {
      cold_from_best_ = false;
      fp_.recover(best_);
      current_ = best_;
      pre_cost_ = best_cost_;
    }
    if (cooling_.budgeted()) moves_ = cooling_.step_moves(rate_);
    if (o_.report) {
      line_ << "Iteration " << count << ", T=" << cooling_.actual_T();
      const std::string step_line = line_.take();
      trace_->line(step_line);
      std::cout << step_line << '\n';
    }
    total_cost_ = 0;
    chain_.clear();
    const double step_start = cooling_.budgeted() ? run_.elapsed() : 0.0;
    int reject = 0;
    int uphill = 0;
    int MT = 0;
    while (uphill < moves_ && MT < 2 * moves_ && !run_.must_stop()) {
      switch (try_move()) {
        case Outcome::uphill: ++uphill; break;
        case Outcome::rejected: ++reject; break;
        case Outcome::kept: break;
      }
      ++MT;
    }
    if (cooling_.budgeted()) rate_ = MT / std::max(run_.elapsed() - step_start, 1e-6);
    if (o_.mirror_steps && wire_mode_) mirror_step();
    if (run_.ruled() && !run_.have_fit()) raise_penalties();
    // Rules missed and every move turned back: the penalties outgrew the
    // temperature, which rises until moves are taken again, and falls back
    // toward the schedule's once they are.
    if (still_ruled() && count > o_.hill_climb_stage && MT > 0)
      cooling_.reheat(reject >= MT * kAllRejected ? kReheat : 1 / kCoolBack);
    cooling_.cool(count, chain_.std_var(), [this] { return run_.elapsed(); });
    const float reject_rate = MT > 0 ? static_cast<float>(reject) / static_cast<float>(MT) : 0.0f;
    if (o_.report) {
      line_ << " reject=" << reject_rate;
      trace_->line(line_.take());
    }
    if (o_.progress) {
      const Solution& shown = best();
      o_.progress({count, cooling_.actual_T(), shown.Area, shown.Wire, run_.have_fit() || !run_.outlined(),
                   run_.elapsed()});
    }
    return reject_rate;
  }

  enum class Outcome : unsigned char { kept, uphill, rejected };
  // One move of the stage the temperature is in, kept or taken back.
  Outcome try_move() {
    const std::int64_t start_wire = fp_.getWire();
    const float actual_T = cooling_.actual_T();
    if (actual_T == 1)
      run_.moves().sampling_move();
    else if (actual_T > kHighTemperature)
      run_.moves().warm_move();
    else
      run_.moves().cold_move();
    const float T = cooling_.T();
    float u = 0;
    double cost = 0;
    if (screen_candidates_) {
      // Kept when u < exp(d_cost / T), T < 0: when d_cost < T ln u.
      u = rand_01(fp_.random().draws);
      const double allowed = u > 0 ? pre_cost_ + static_cast<double>(T) * std::log(static_cast<double>(u))
                                   : std::numeric_limits<double>::infinity();
      cost = run_.evaluate_within(allowed, start_wire);
    } else {
      cost = run_.evaluate();
    }
    const double d_cost = cost - pre_cost_;
    chain_.add(cost);
    if (!accepts(d_cost, T, u)) {
      fp_.recover(current_);
      return Outcome::rejected;
    }
    pre_cost_ = cost;
    total_cost_ = static_cast<float>(total_cost_ + d_cost);
    if (o_.report) trace_accepted(d_cost, T);
    fp_.get_solution(current_);
    run_.note(cost);
    if (cost < best_cost_) {
      best_cost_ = cost;
      fp_.get_solution(best_);
      if (o_.report) {
        if (o_.mode == 's')
          std::cout << "cost=" << best_.Cost << ", < Area, Wire > = " << best_.Area << ", " << best_.Wire << " >\n";
        else
          std::cout << "   ==>  Cost= " << best_.Cost << '\n';
      }
    }
    return d_cost > 0 ? Outcome::uphill : Outcome::kept;
  }

  // The acceptance test: a move that does not raise the cost is kept; one
  // that does is kept with probability exp(d_cost / T) (T < 0), against the
  // random number `u` drawn before weighing when candidates are screened.
  bool accepts(double d_cost, float T, float u) {
    const auto p = static_cast<float>(std::exp(d_cost / static_cast<double>(T)));
    return d_cost <= 0 || (screen_candidates_ ? u : rand_01(fp_.random().draws)) < p;
  }

  void trace_accepted(double d_cost, float T) {
    const auto p = static_cast<float>(std::exp(d_cost / static_cast<double>(T)));
    if (d_cost != 0) {
      line_ << "    total= " << total_cost_;
      trace_->line(line_.take());
    }
    if (d_cost > 0) {
      line_ << " bad= " << d_cost << ": \t\t" << p;
      trace_->line(line_.take());
    }
    if (d_cost < 0) {
      line_ << " good= " << d_cost;
      trace_->line(line_.take());
    }
  }

  // Under rules, while no placement has met them all in the outline, what
  // the current placement misses weighs more from step to step: the search
  // is driven toward them as it cools. The costs of the current and the
  // best placement are weighed again.
  void raise_penalties() {
    if (raised_ >= kMostRaises) return;
    Placement_Cost& cost = run_.cost();
    fp_.recover(current_);
    run_.evaluate();
    const bool outside = !run_.fits();
    const bool missed = cost.rule_misses() > 0;
    if (!outside && !missed) return;
    ++raised_;
    cost.raise_penalties(outside ? kPenaltyRise : 1.0, missed ? kPenaltyRise : 1.0);
    fp_.recover(best_);
    best_cost_ = run_.evaluate();
    fp_.recover(current_);
    pre_cost_ = run_.evaluate();
    if (pre_cost_ < best_cost_) {
      best_cost_ = pre_cost_;
      best_ = current_;
    }
  }

  // The step ends at its current placement with every module's mirror of
  // least wire: mirrors change the wire, never the packing.
  void mirror_step() {
    fp_.recover(current_);
    run_.evaluate();
    fp_.mirror_for_wire(run_.cost().wire_model());
    pre_cost_ = run_.evaluate();
    fp_.get_solution(current_);
    run_.note(pre_cost_);
    if (pre_cost_ < best_cost_) {
      best_cost_ = pre_cost_;
      fp_.get_solution(best_);
    }
  }

  Clo_Red_Graph& fp_;
  const Search_Options& o_;
  Run& run_;
  Cooling& cooling_;
  std::optional<Trace_File>& trace_;
  const bool wire_mode_;
  const bool screen_candidates_;
  bool cold_from_best_;  // cleared once the cold stage begins from the best
  int raised_ = 0;       // raise_penalties made
  Solution best_;
  Solution current_;  // the last accepted placement
  double best_cost_;
  double pre_cost_;  // cost of the last accepted placement
  float total_cost_ = 0;
  int moves_;          // uphill moves that end a step (twice as many moves at most)
  double rate_ = 0;    // moves per second of the last step, for budgeted steps
  Running_Spread chain_;  // costs of the step's candidates
  Line line_;
};

}  // namespace

Search_Result run_search(Clo_Red_Graph& fp, const Search_Options& o) {
  std::optional<Trace_File> trace;
  if (o.report) trace.emplace("/tmp/debug", Trace_File::Open_Mode::exclusive, false);
  Run run(fp, o);

  double best_cost = 0;
  const double rf = sampling_walk(fp, run, o.times, o.mode, best_cost);
  const double estimate_avg = rf / static_cast<double>(o.avg_ratio);
  if (o.report)
    std::cout << "Random Average Delta Cost = " << rf << '\n'
              << "Estimate Average Delta Cost = " << estimate_avg << '\n';
  const float avg = o.hill_climb_stage == 0 ? static_cast<float>(estimate_avg) : kHillClimbRise;
  Cooling cooling(o, avg, estimate_avg);
  Stages stages(fp, o, run, cooling, best_cost, trace);
  Search_Result result;
  result.steps = stages.run();
  fp.recover(stages.best());
  fp.Compute_Wire_Length();
  result.fits = run.fits();
  result.stopped = run.stopped();
  return result;
}
