#include "api/single_run.h"

#include <algorithm>
#include <cmath>

#include "api/pad_model.h"
#include "io/cpu_clock.h"
#include "search/end_passes.h"
#include "search/search.h"

namespace {
// CPU time a run keeps back from its budget for handing over its result.
constexpr double kResultReserve = 0.005;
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
  // A search that starts cold, or one in a fixed outline, starts from rows
  // as wide as the chip should be.
  const bool cold = fit_to_design(so, fp.size());
  if (s.from_start)
    so.init_temp = s.start_temp;  // fp holds the start placement
  else if (s.outline_width > 0)
    fp.init_rows(s.outline_width);
  else if (cold)
    fp.init_rows(std::sqrt(static_cast<double>(fp.getTotalArea())));
  else
    fp.init_square();
  if (s.time_limit > 0)
    so.cpu_budget = std::max(s.time_limit - spent - (thread_cpu_seconds() - began) - kResultReserve, 1e-3);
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
  const Search_Result sr = run_search(fp, so);
  end_passes(fp, s.mode, s.mirror);
  r.fits = sr.fits;
  r.stopped = sr.stopped && stop != nullptr && *stop != 0;
  take_placement(fp, r);
  r.cpu_seconds = spent + (thread_cpu_seconds() - began);
  return r;
}
