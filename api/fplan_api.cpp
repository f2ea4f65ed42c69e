/*
 * Turns plain options and designs into engine calls, and engine results back into plain values. A
 * design is loaded once and then shared read-only; placing it checks the options against it,
 * searches on private copies of its graph, costs the finished runs by one common measure and picks
 * the best. The engine works in grid units, so lengths and areas are converted at the border in
 * both directions. Engine errors leave as Error with the command line's exit status, while other
 * exceptions pass through unchanged.
 */
#include "api/fplan_api.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <exception>
#include <mutex>
#include <set>
#include <sstream>
#include <thread>

#include "api/outline.h"
#include "api/pad_model.h"
#include "api/placement_text.h"
#include "api/run_costs.h"
#include "api/single_run.h"
#include "api/version.h"
#include "bookshelf/bookshelf.h"
#include "errors/errors.h"
#include "errors/exit_status.h"
#include "input/input.h"
#include "input/orientation.h"
#include "io/whole_files.h"
#include "units/design_units.h"

// Filled while a design is read or built, then reached only through a pointer to const, so copies
// of a Design share one Loaded and threads can read it without a lock.
struct fplan::Design::Loaded {
  Clo_Red_Graph fp;
  Loaded_Design design;
  std::string source;
};

namespace fplan {

namespace {

// The library's errors, as the command line words them.
[[noreturn]] void rethrow(const Fplan_Error& e) { throw Error(e.what(), exit_status(e)); }

[[noreturn]] void bad_option(const std::string& what) { throw Error(what, EXIT_INPUT); }

// The first check that fails throws, and the order matters: default weights come before explicit
// ones, and the outline is settled before the pads, whose model depends on it.
Run_Settings settings_of(const Options& o, const Clo_Red_Graph& fp) {
  Run_Settings s;
  s.mode = mode_of(o.mode);
  if (s.mode == 0) bad_option("mode needs area, wire or scaled, got '" + o.mode + "'");
  if (s.mode == 's') s.alpha = s.beta = kScaledWeight;
  // A fixed outline, however it is asked for, changes the default weights of wire mode. An alpha
  // or beta given by the caller still replaces its default below.
  if (s.mode == 'w' && (o.outline || o.aspect || o.whitespace)) {
    s.alpha = kOutlineWireAlpha;
    s.beta = kOutlineWireBeta;
  }
  const auto weight = [](const char* name, double v) {
    // The isfinite test is needed for NaN, which would slip past both range comparisons.
    if (!std::isfinite(v) || v < 0 || v > 1e6) bad_option(std::string(name) + " needs a number from 0 to 1e6");
    return static_cast<float>(v);
  };
  if (o.alpha) s.alpha = weight("alpha", *o.alpha);
  if (o.beta) s.beta = weight("beta", *o.beta);
  // Tests the weights after narrowing to float, so a value such as 1e-60, which becomes 0 as a
  // float, counts as 0 here.
  if (s.alpha == 0 && s.beta == 0) bad_option("alpha and beta cannot both be 0");
  if (o.effort && o.time_limit) bad_option("time_limit and effort cannot be combined: the time limit sets the run length");
  if (o.effort) {
    if (*o.effort < 1 || *o.effort > 1000000) bad_option("effort needs a whole number from 1 to 1000000");
    // The limit also depends on the module count, so an effort within the range above can still be
    // refused for a large design.
    if (effort_too_large(*o.effort, fp.size()))
      bad_option("effort " + std::to_string(*o.effort) + " is too large for " + std::to_string(fp.size()) + " modules");
    s.effort = *o.effort;
  }
  if (o.time_limit) {
    if (!std::isfinite(*o.time_limit) || *o.time_limit <= 0 || *o.time_limit > 1e7)
      bad_option("time_limit needs a number of seconds greater than 0 and at most 10000000");
    s.time_limit = *o.time_limit;
  }
  if (o.runs < 1 || o.runs > 100000) bad_option("runs needs a whole number from 1 to 100000");
  if (o.jobs < 1 || o.jobs > 4096) bad_option("jobs needs a whole number from 1 to 4096");
  s.mirror = o.mirror;
  if (o.outline && (o.aspect || o.whitespace)) bad_option("outline cannot be combined with aspect or whitespace");
  if (o.outline) {
    const auto [w, h] = *o.outline;
    // Written as a negated conjunction so that NaN, for which each comparison is false, is refused
    // too.
    if (!(w > 0 && h > 0 && w <= 1e12 && h <= 1e12)) bad_option("outline needs W and H greater than 0");
    // In design units; the engine's are the grid's.
    s.outline_width = w * fp.grid();
    s.outline_height = h * fp.grid();
  } else if (o.aspect || o.whitespace) {
    // One of the two is enough: aspect 2 alone means 10 percent whitespace, and whitespace alone
    // means a square.
    const double r = o.aspect.value_or(1.0), p = o.whitespace.value_or(10.0);
    if (!(r > 0 && r <= 1000)) bad_option("aspect needs a number greater than 0 and at most 1000");
    if (!(p >= 0 && p <= 10000)) bad_option("whitespace needs a number of percent from 0 to 10000");
    // The total area is already in grid units, so unlike the outline above this result needs no
    // scaling by the grid.
    outline_from(fp.getTotalArea(), r, p, s.outline_width, s.outline_height);
  }
  if (s.outline_width > 0)
    if (const std::string problem = outline_problem(fp, s.outline_width, s.outline_height); !problem.empty())
      bad_option(problem);
  if (!pad_model_known(o.pads)) bad_option("pads needs given or outline, got '" + o.pads + "'");
  if (!o.pads.empty() && s.outline_width <= 0) bad_option("pads needs a fixed outline (outline, or aspect and whitespace)");
  s.pads = pad_model_for(fp, o.pads, s.outline_width, s.outline_height);
  return s;
}

// Rectangles come from the run's own text by way of run_placement, names and softness from the
// design; index k means the same module in each.
Run run_of(const FloorPlan& fp, const Run_Result& r) {
  const int g = fp.grid();
  const auto units = [g](std::int64_t v) { return in_design_units(v, g); };
  Run out;
  out.run = r.run + 1;
  out.seed = r.seed;
  // An area scales by the grid squared: at grid 10, 2500 grid units of area are 25 in the design.
  // Widening g first keeps the product out of int arithmetic.
  out.area = in_design_units(r.area, std::int64_t{g} * g);
  out.width = units(r.width);
  out.height = units(r.height);
  out.wire = units(r.wire);
  out.dead_space = r.dead_space;
  out.cost = r.cost;
  out.cpu_seconds = r.cpu_seconds;
  out.fits_outline = r.fits;
  const Placement pl = run_placement(fp, r);
  const Modules& modules = fp.get_modules();
  out.rects.reserve(pl.modules.size());
  for (std::size_t k = 0; k < pl.modules.size(); ++k) {
    // The flag lists may be shorter than the module list; a module past their end counts as
    // neither turned nor mirrored.
    const bool turned = k < r.rotated.size() && r.rotated[k];
    const unsigned char mirror = k < r.mirror.size() ? r.mirror[k] : 0;
    out.rects.push_back({modules[k].name, units(pl.modules[k].x), units(pl.modules[k].y), units(pl.modules[k].w),
                         units(pl.modules[k].h), orientation_name(turned, mirror),
                         fp.soft_shape(static_cast<int>(k)) != nullptr});
  }
  return out;
}

}  // namespace

Design Design::read(const std::string& path) {
  auto loaded = std::make_shared<Loaded>();
  try {
    loaded->design = load_design(path, loaded->fp);
  } catch (const Fplan_Error& e) {
    rethrow(e);
  }
  loaded->source = path;
  return Design(std::move(loaded));
}

// Blocks and pads are checked before nets because they fill the set of names in which each pin is
// looked up. Blocks and pads share that set, so a pad cannot take a block's name. The source path
// stays empty.
Design Design::build(const std::vector<Block>& blocks, const std::vector<Net>& nets, const std::vector<Pad>& pads,
                     const std::string& name) {
  // The design as a Bookshelf design would be read: the same checks and
  // the same engine form.
  Bookshelf d;
  std::set<std::string> names;
  const auto fail = [](const std::string& what) { throw Error(what, EXIT_INPUT); };
  for (const Block& b : blocks) {
    if (b.name.empty() || b.name.find_first_of(" \t\n") != std::string::npos)
      fail("block '" + b.name + "': a name needs one word");
    if (!names.insert(b.name).second) fail("block '" + b.name + "' is given twice");
    Bookshelf_Block bb;
    bb.name = b.name;
    bb.vertices = 4;
    if (b.soft) {
      // The negated range test also refuses NaN, as does the aspect test after it.
      if (!(b.area >= 1 && b.area <= 1e15)) fail("soft block '" + b.name + "': its area needs to be from 1 to 1e15");
      if (!(b.min_aspect > 0 && b.min_aspect <= b.max_aspect && b.max_aspect <= 1e6))
        fail("soft block '" + b.name + "': its aspect range needs 0 < min <= max");
      bb.soft = true;
      bb.area = b.area;
      bb.min_aspect = b.min_aspect;
      bb.max_aspect = b.max_aspect;
      // A whole-number square that covers the area: an area of 10 gives 4 x 4, while bb.area keeps
      // the exact 10.
      bb.x1 = bb.y1 = static_cast<long long>(std::ceil(std::sqrt(b.area)));
    } else {
      if (b.width < 1 || b.height < 1 || b.width > 1000000000 || b.height > 1000000000)
        fail("block '" + b.name + "' is " + std::to_string(b.width) + " x " + std::to_string(b.height) +
             ": sides need to be from 1 to 1000000000");
      bb.x1 = b.width;
      bb.y1 = b.height;
    }
    d.blocks.push_back(bb);
  }
  if (d.blocks.empty()) fail("the design has no block");
  for (const Pad& p : pads) {
    if (p.name.empty() || p.name.find_first_of(" \t\n") != std::string::npos)
      fail("pad '" + p.name + "': a name needs one word");
    if (!names.insert(p.name).second) fail("pad '" + p.name + "': the name is given twice");
    if (!std::isfinite(p.x) || !std::isfinite(p.y)) fail("pad '" + p.name + "': its position needs finite numbers");
    d.terminals.push_back({p.name, true, p.x, p.y});
  }
  for (std::size_t k = 0; k < nets.size(); ++k) {
    Bookshelf_Net net;
    for (const std::string& pin : nets[k].pins) {
      // Nets have no name here, so the message counts them from 1: the first net in the list is
      // net 1.
      if (!names.count(pin)) fail("net " + std::to_string(k + 1) + ": unknown block or pad '" + pin + "'");
      Bookshelf_Pin bp;
      bp.name = pin;
      net.pins.push_back(bp);
    }
    d.nets.push_back(std::move(net));
  }
  auto loaded = std::make_shared<Loaded>();
  try {
    loaded->design = load_bookshelf(d, name + ".blocks", loaded->fp);
  } catch (const Fplan_Error& e) {
    rethrow(e);
  }
  return Design(std::move(loaded));
}

int Design::block_count() const { return loaded_->fp.size(); }

std::vector<std::string> Design::block_names() const {
  std::vector<std::string> names;
  names.reserve(static_cast<std::size_t>(loaded_->fp.size()));
  const Modules& modules = loaded_->fp.get_modules();
  for (int k = 0; k < loaded_->fp.size(); ++k) names.push_back(modules[static_cast<std::size_t>(k)].name);
  return names;
}

double Design::block_area() const {
  const std::int64_t g = loaded_->fp.grid();
  return in_design_units(loaded_->fp.getTotalArea(), g * g);
}
const std::string& Design::source() const { return loaded_->source; }
const std::vector<std::string>& Design::notes() const { return loaded_->design.notes; }

// Bad options throw before any thread starts. A failing run does not stop the others; once all
// have ended, the failure with the lowest run index is thrown and no result is returned.
Result place(const Design& design, const Options& options) {
  const Clo_Red_Graph& base = design.loaded().fp;
  const Run_Settings s = settings_of(options, base);
  const Run_Costs costs = run_costs(base, s);
  const auto runs = static_cast<std::size_t>(options.runs);
  // Both lists get their full size up front. Each run writes only its own slot, so the threads
  // need no lock for results, and no slot moves while they work.
  std::vector<Run_Result> results(runs);
  std::vector<std::exception_ptr> failures(runs);
  std::size_t next = 0;
  std::mutex next_lock;
  // Each thread takes the next run and searches on its own copy of the design.
  const auto worker = [&] {
    for (;;) {
      std::size_t k = 0;
      {
        // Held only while a run number is taken, not during the search, so that the searches can
        // overlap.
        const std::lock_guard<std::mutex> hold(next_lock);
        if (next == runs) return;
        k = next++;
      }
      try {
        Clo_Red_Graph fp = base;
        // The seed depends on the run index alone, not on the thread that takes it: with seed 7,
        // index 2 searches with seed 9 and is reported as run 3. The sum is unsigned and wraps
        // past 4294967295 to 0.
        results[k] = run_once(fp, s, static_cast<int>(k), options.seed + static_cast<std::uint32_t>(k), 0, nullptr, {});
      } catch (...) {
        // An exception that left a thread's function would end the program, so it is stored here
        // and thrown again on the calling thread.
        failures[k] = std::current_exception();
      }
    }
  };
  // More threads than runs would find nothing to do: 3 runs with 8 jobs start 3 threads. A single
  // one needs no pool and works on the calling thread.
  const std::size_t threads = std::min<std::size_t>(runs, static_cast<std::size_t>(options.jobs));
  if (threads <= 1) {
    worker();
  } else {
    std::vector<std::thread> pool;
    for (std::size_t t = 0; t < threads; ++t) pool.emplace_back(worker);
    // All threads must be joined before the failures and results are read below.
    for (std::thread& t : pool) t.join();
  }
  for (const std::exception_ptr& f : failures) {
    if (!f) continue;
    try {
      std::rethrow_exception(f);
    } catch (const Fplan_Error& e) {
      rethrow(e);
    }
  }
  // Has to come before run_of, which copies the cost into the caller's Run.
  for (Run_Result& r : results) r.cost = costs.of(r);
  Result result;
  result.best = best_run(results, costs);
  result.outline_width = s.outline_width / base.grid();
  result.outline_height = s.outline_height / base.grid();
  try {
    for (const Run_Result& r : results) result.runs.push_back(run_of(base, r));
    // The text is made now, while design and runs are at hand, so the Result can be written later
    // without them.
    result.pl_ = placement_pl_text({base, design.source(), runs, results[static_cast<std::size_t>(result.best)],
                                    s.outline_width, s.outline_height, &design.loaded().design.terminals, nullptr, {}});
  } catch (const Fplan_Error& e) {
    rethrow(e);
  }
  return result;
}

void Result::write_pl(const std::string& path) const {
  try {
    write_whole({{path, pl_}});
  } catch (const Fplan_Error& e) {
    rethrow(e);
  }
}

const char* version() { return kFplanVersion; }

}  // namespace fplan
