#include "api/single_run.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "api/pad_model.h"
#include "api/run_costs.h"
#include "io/cpu_clock.h"
#include "search/end_passes.h"
#include "search/legal_placement.h"
#include "search/rule_misses.h"
#include "search/search.h"
#include "search/skyline_start.h"

namespace {
// CPU time a run keeps back from its budget for handing over its result.
constexpr double kResultReserve = 0.005;
// CPU time the wire modes keep back from the search for the end passes
// (mirrors, slides), which stop when the budget is spent: about what they
// take, per module (measured on IBM-HB+ circuits), at most a share of the
// budget.
constexpr double kEndPassSecondsPerModule = 0.001;
constexpr double kEndPassShare = 0.05;
// Under rules in an outline, a budgeted run on a design of fewer than
// kSlicedDesign modules that starts hot makes kSlices searches, each from
// the rows again with its share of the budget (the random draws go on), and
// keeps the best: its constraints
// are met, or missed, by the basin a search falls into early, and a small
// design anneals within a tenth of a budget (docs/results.md, "Short
// searches under rules").
constexpr int kSlicedDesign = 40;
constexpr int kSlices = 10;
// Constructions a hot start under rules in an outline, on a design of
// fewer than kSlicedDesign modules, tries for a placement that keeps every
// rule before it starts from rows (legal_placement.h), and the CPU time they
// may take: a share of the budget, or without one, a fixed time.
constexpr int kLegalTries = 20;
constexpr double kBuildShare = 0.02;
constexpr double kBuildSeconds = 0.5;

double build_seconds(const Run_Settings& s) { return s.time_limit > 0 ? kBuildShare * s.time_limit : kBuildSeconds; }

// The rows a hot search in an outline starts from, or under rules on a
// small design, a placement that keeps them all where one is built.
void hot_start(Clo_Red_Graph& fp, const Run_Settings& s) {
  fp.init_rows(s.outline_width);
  if (fp.active_rules() != nullptr && fp.size() < kSlicedDesign)
    legal_start(fp, static_cast<int>(s.outline_width), static_cast<int>(s.outline_height), kLegalTries,
                build_seconds(s));
}

// What the placement misses of the rules, its groups counted as closing
// would leave them (rule_misses_closed).
std::int64_t misses_closed(const Clo_Red_Graph& fp) {
  return rule_misses_closed(fp.rules(), fp.size(), fp.get_modules_info(), fp.getWidth(), fp.getHeight());
}

// What the packed placement misses: its area outside the outline, and each
// length it misses the rules by (misses_closed) as a strip across a square
// chip of the modules' area; 0 when it meets them all.
double missed(const Clo_Red_Graph& fp, const Outline& outline) {
  return outline_excess(fp.get_modules_info(), fp.getWidth(), fp.getHeight(), outline) +
         static_cast<double>(misses_closed(fp)) * std::sqrt(static_cast<double>(fp.getTotalArea()));
}

// Rounds of repair_placement a search's placement that misses its rules
// in an outline is given, on a design of at most kMendedDesign modules
// (its cost grows with the cube of the modules: n100 took 0.7 s; the
// time it may take is capped as a start's construction is).
constexpr int kRepairRounds = 3;
constexpr int kMendedDesign = 300;

// Whether a search of fp that misses its rules is mended.
bool mendable(const Clo_Red_Graph& fp, const Run_Settings& s) {
  return fp.active_rules() != nullptr && Outline{s.outline_width, s.outline_height}.set() &&
         fp.size() <= kMendedDesign && !fp.has_soft();
}

// Mends fp's placement where it misses its rules in the outline
// (repair_placement), keeping the mended one only when it misses less.
void mend(Clo_Red_Graph& fp, const Run_Settings& s) {
  const Outline outline{s.outline_width, s.outline_height};
  if (!mendable(fp, s)) return;
  const double before = missed(fp, outline);
  if (before == 0) return;
  Solution searched;
  fp.get_solution(searched);
  if (repair_placement(fp, static_cast<int>(s.outline_width), static_cast<int>(s.outline_height), kRepairRounds,
                       build_seconds(s))) {
    fp.packing();
    fp.Compute_Wire_Length();
    if (missed(fp, outline) < before) return;
  }
  fp.recover(searched);
  fp.packing();
  fp.Compute_Wire_Length();
}

// Searches of equal shares of o's budget, each but the first from the rows
// again (the first from fp as it stands), fp left at the best placement: one that
// misses nothing before one that does, then the lowest cost, or the least
// missed.
Search_Result sliced_search(Clo_Red_Graph& fp, Search_Options o, const Run_Settings& s,
                            const volatile std::sig_atomic_t* stop) {
  const Outline outline{s.outline_width, s.outline_height};
  const Run_Costs costs = run_costs(fp, s);
  const double budget = o.cpu_budget;
  const double began = thread_cpu_seconds();
  // Progress counts the CPU time of the whole run, not of the slice.
  double slice_began = 0;
  if (const auto progress = o.progress; progress)
    o.progress = [progress, &slice_began](const Search_Progress& p) {
      Search_Progress whole = p;
      whole.cpu_seconds += slice_began;
      progress(whole);
    };
  Search_Result result;
  Solution kept;
  double kept_missed = std::numeric_limits<double>::infinity();
  double kept_cost = std::numeric_limits<double>::infinity();
  for (int k = 0; k < kSlices; ++k) {
    const double left = budget - (thread_cpu_seconds() - began);
    if (k > 0) {
      if (left <= 0 || (stop != nullptr && *stop != 0)) break;
      hot_start(fp, s);
    }
    o.cpu_budget = k == kSlices - 1 ? left : std::min(left, budget / kSlices);
    slice_began = thread_cpu_seconds() - began;
    result = run_search(fp, o);
    mend(fp, s);
    Run_Result r;
    r.area = fp.getArea();
    r.wire = fp.getWire();
    const double m = missed(fp, outline), c = costs.of(r);
    if (m < kept_missed || (m == kept_missed && c < kept_cost)) {
      kept_missed = m;
      kept_cost = c;
      fp.get_solution(kept);
    }
  }
  fp.recover(kept);
  fp.packing();
  fp.Compute_Wire_Length();
  result.fits = !outline.set() || (fp.getWidth() <= outline.width && fp.getHeight() <= outline.height);
  return result;
}
}  // namespace

Run_Result run_once(Clo_Red_Graph& fp, const Run_Settings& s, int run, std::uint32_t seed, double spent,
                    const volatile std::sig_atomic_t* stop, const std::function<void(const Run_Progress&)>& progress) {
  const double began = thread_cpu_seconds();
  Run_Result r;
  r.run = run;
  r.seed = seed;
  fp.random().seed(seed);
  apply_pads(fp, s);
  Search_Options so;
  so.mode = s.mode;
  so.sample_alpha = so.alpha = s.alpha;
  so.sample_beta = so.beta = s.beta;
  // Mode wire weighs area and wire as the design's units count them: on a
  // grid of g units per design unit an area counts g^2 times, a wire g times.
  if (s.mode == 'w' && fp.grid() > 1) so.sample_beta = so.beta = s.beta * static_cast<float>(fp.grid());
  so.times = s.effort;
  // Mode scaled weighs its moves with the mirrors the finished placement
  // will have.
  so.mirror_steps = s.mirror && s.mode == 's';
  so.report = false;
  so.outline_width = s.outline_width;
  so.outline_height = s.outline_height;
  // A search that starts cold, or one in a fixed outline, starts from rows as
  // wide as the chip should be. A cold search cannot squeeze rows that stand
  // out of the outline into it: it starts from the modules packed densely
  // into the outline's width instead (skyline_start.h).
  const bool cold = fit_to_design(so, fp.size());
  if (s.from_start)
    so.init_temp = s.start_temp;  // fp holds the start placement
  else if (s.outline_width > 0) {
    if (cold)
      fp.init_rows(s.outline_width);
    else
      hot_start(fp, s);
    if (cold) {
      fp.packing();
      // Under rules the start also puts the tied modules at their edges.
      if (fp.getHeight() > s.outline_height || fp.active_rules() != nullptr)
        init_skyline(fp, s.outline_width, s.outline_height, s.mode != 'a');
    }
  } else if (cold)
    fp.init_rows(std::sqrt(static_cast<double>(fp.getTotalArea())));
  else
    fp.init_square();
  const bool wire_passes = s.mode == 'w' || s.mode == 's';
  double deadline = 0;  // of the whole run on the thread's CPU clock; 0: none
  if (s.time_limit > 0) {
    const double left = std::max(s.time_limit - spent - (thread_cpu_seconds() - began) - kResultReserve, 1e-3);
    deadline = thread_cpu_seconds() + left;
    const double reserve = std::min(left * kEndPassShare, kEndPassSecondsPerModule * fp.size());
    so.cpu_budget = wire_passes ? left - reserve : left;
  }
  so.stop = stop;
  if (progress) {
    // Without a time limit the run ends when the acceptance falls from where
    // it begins to where it ends, about geometrically: the share done.
    const double t0 = so.init_temp, t1 = so.term_temp;
    const bool budgeted = so.cpu_budget > 0;
    const std::int64_t modules = fp.getTotalArea();
    so.progress = [&, t0, t1, budgeted, modules](const Search_Progress& p) {
      Run_Progress rp;
      rp.best_dead = p.best_area > 0
                         ? 100.0 * static_cast<double>(p.best_area - modules) / static_cast<double>(p.best_area)
                         : 0;
      rp.best_fits = p.best_fits;
      rp.cpu_seconds = spent + p.cpu_seconds;
      if (!budgeted && t0 > t1 && t1 > 0 && p.actual_t > 0)
        rp.share = std::clamp(std::log(t0 / static_cast<double>(p.actual_t)) / std::log(t0 / t1), 0.0, 0.99);
      progress(rp);
    };
  }
  const bool sliced = fp.rules().active() && s.outline_width > 0 && so.cpu_budget > 0 && !cold && !s.from_start &&
                      fp.size() < kSlicedDesign;
  // A search that may be mended leaves the mending its time within the budget.
  if (!sliced && so.cpu_budget > 0 && mendable(fp, s))
    so.cpu_budget = std::max(so.cpu_budget - build_seconds(s), so.cpu_budget / 2);
  const Search_Result sr = sliced ? sliced_search(fp, so, s, stop) : run_search(fp, so);
  if (!sliced) mend(fp, s);
  std::function<bool()> out_of_time;
  if (deadline > 0) out_of_time = [deadline] { return thread_cpu_seconds() >= deadline; };
  const Outline outline{s.outline_width, s.outline_height};
  // The end passes keep the rules the search met; should they miss more
  // (a reshaped soft module moving an edge module off its edge), the
  // search's placement stands.
  Solution searched;
  std::int64_t missed = 0;
  if (fp.rules().active()) {
    fp.get_solution(searched);
    missed = misses_closed(fp);
  }
  end_passes(fp, s.mode, s.mirror, outline, out_of_time);
  if (fp.rules().active() && misses_closed(fp) > missed) {
    fp.recover(searched);
    fp.packing();
    fp.Compute_Wire_Length();
  }
  // A packing can leave a group a few units apart where the rest of the
  // placement holds: its members move beside each other where there is room.
  fp.close_groups();
  r.fits = !outline.set() || (fp.getWidth() <= outline.width && fp.getHeight() <= outline.height);
  r.stopped = sr.stopped && stop != nullptr && *stop != 0;
  take_placement(fp, r);
  r.cpu_seconds = spent + (thread_cpu_seconds() - began);
  return r;
}
