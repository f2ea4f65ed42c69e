// fplan: floorplans a module file or a Bookshelf design with named options,
// seeds, a time budget, many runs at once and a fixed outline.
#include <algorithm>
#include <csignal>
#include <cstdio>
#include <iostream>
#include <optional>
#include <set>

#include "input/input.h"
#include "io/std_output.h"
#include "io/whole_files.h"
#include "api/outline.h"
#include "api/pad_model.h"
#include "api/run_constraints.h"
#include "bookshelf/design_files.h"
#include "bookshelf/pl_fixed.h"
#include "constraints/constraints_json.h"
#include "constraints/feasibility.h"
#include "fplan-cli/options.h"
#include "fplan-cli/outputs.h"
#include "fplan-cli/runner.h"
#include "input/start_placement.h"
#include "fplan-cli/summary.h"
#include "fplan/fplan.h"
#include "plot/placement.h"

namespace {

int fail(int status, const std::string& message) {
  std::cerr << "fplan: " << message << std::endl;
  return status;
}

// The one place a library's error becomes fplan's message and status.
int report(const Fplan_Error& e) {
  if (dynamic_cast<const Engine_Error*>(&e)) {
    // The engine's own text on standard output, as morvane prints it.
    std::cout << e.printed() << std::flush;
    return exit_status(e);
  }
  return fail(exit_status(e), e.what());
}

int fplan_main(int argc, char** argv) {
  Fplan_Options o;
  const Parse_Outcome parsed = parse_options(argc, argv, o);
  if (!parsed.run) return parsed.status;

  Clo_Red_Graph fp;
  // A Bookshelf design is read here, keeping the blocks its .pl fixes (which
  // load_design refuses): they join the constraints below.
  const std::optional<Bookshelf_Input> shelf = read_bookshelf_input(o.input);
  const Loaded_Design design = shelf ? load_bookshelf(shelf->design, shelf->blocks_file, fp) : load_design(o.input, fp);
  if (!o.quiet)
    for (const std::string& n : design.notes) std::cerr << "fplan: note: " << n << '\n';
  if (effort_too_large(o.effort, fp.size()))
    return fail(EXIT_INPUT, "--effort " + std::to_string(o.effort) + " is too large for " + std::to_string(fp.size()) +
                               " modules");
  double width = 0, height = 0;
  if (o.outlined()) {
    outline_size(o, fp.getTotalArea(), fp.grid(), width, height);
    if (const std::string problem = outline_problem(fp, width, height); !problem.empty())
      return fail(EXIT_INPUT, problem);
  }

  // The constraints, read against the design as read (before a start
  // turns any block); constraints no placement meets are refused here.
  // The blocks a Bookshelf design's .pl fixes are fixed blocks of them.
  std::optional<Constraints> constraints;
  const std::vector<Block_Shape> blocks = block_shapes(fp);
  if (!o.constraints.empty()) constraints.emplace(read_constraints_file(o.constraints, blocks));
  std::string constraints_from = o.constraints;  // where they come from, for the messages
  if (shelf && add_pl_fixed(shelf->design, shelf->pl_file, blocks, o.constraints, constraints))
    constraints_from += (o.constraints.empty() ? "" : " and ") + shelf->pl_file;
  if (constraints) {
    // Constraints are in design units; the outline here is on the design's grid.
    const std::vector<std::string> problems =
        feasibility_problems(*constraints, blocks, width / fp.grid(), height / fp.grid(), 1.0 / fp.grid());
    for (const std::string& p : problems) std::cerr << "fplan: " << constraints_from << ": " << p << '\n';
    if (!problems.empty()) return EXIT_INPUT;
    // Before the start is set: the search, and the start, keep to them.
    limit_orientations(*constraints, fp);
    apply_constraints(*constraints, fp, width, height);
  }

  Run_Settings settings = run_settings(o, width, height);
  settings.pads = pad_model_for(fp, o.pads, width, height);
  // Before the start's wire and the references of the costs are taken.
  apply_pads(fp, settings);

  // The start placement is set here, once: every run's process inherits it.
  std::optional<Run_Result> start;
  if (!o.start.empty()) {
    // Blocks the constraints fix may be /FIXED in the start.
    std::set<std::string> fixed_names;
    if (constraints)
      for (const Fixed_Block& f : constraints->fixed) fixed_names.insert(constraints->names[static_cast<std::size_t>(f.block)]);
    const int overlaps =
        set_start(fp, read_start_file(o.start, fp, design.pads, constraints ? &fixed_names : nullptr));
    if (overlaps > 0 && !o.quiet) std::cerr << "fplan: " << o.start << ": start placement overlaps; legalised\n";
    fp.packing();
    fp.Compute_Wire_Length();
    start.emplace();
    take_placement(fp, *start);
    start->fits = !o.outlined() || (fp.getWidth() <= width && fp.getHeight() <= height);
  }

  // With the summary on standard output the human lines go to standard error.
  std::ostream& human = o.json == "-" ? std::cerr : std::cout;
  if (!o.quiet) {
    char head[512];
    std::snprintf(head, sizeof head, "fplan: %s, %d modules, mode %s, seed %u, %d run%s on %d job%s", o.input.c_str(),
                  fp.size(), o.mode_name.c_str(), o.seed, o.runs, o.runs == 1 ? "" : "s", o.jobs,
                  o.jobs == 1 ? "" : "s");
    human << head;
    if (o.time_limit > 0) human << ", " << o.time_limit << " s each";
    if (o.outlined()) {
      std::snprintf(head, sizeof head, ", outline %.6g x %.6g", width / fp.grid(), height / fp.grid());
      human << head;
    }
    if (constraints) human << ", constraints " << constraints_from;
    human << std::endl;
    if (o.outlined()) human << "fplan: " << pads_line(settings.pads, o.pads.empty()) << std::endl;
    if (start) human << start_line(*start, o.outlined(), fp.grid()) << std::endl;
  }
  const Run_Costs costs = run_costs(fp, settings);
  // What a run's placement misses of the constraints; a placement that does
  // not match the design misses everything (and fails below when written).
  const auto check = [&](Run_Result& r) {
    if (!constraints) return;
    try {
      check_constraints(*constraints, fp, width, height, r);
    } catch (const Plot_Error& e) {
      r.meets_constraints = false;
      r.violations = {std::string("the placement does not match the design: ") + e.what()};
    }
  };
  Run_Set set = run_all(fp, o, settings, [&](const Run_Result& r) {
    if (o.quiet) return;
    Run_Result shown = r;
    shown.cost = costs.of(r);
    check(shown);
    human << run_line(shown, o.outlined(), fp.grid(), constraints.has_value()) << std::endl;
  });
  for (Run_Result& r : set.results) {
    r.cost = costs.of(r);
    check(r);
  }
  for (const std::string& f : set.failures) std::cerr << "fplan: " << f << '\n';
  const int best = best_run(set.results, costs);
  if (!o.quiet && best >= 0)
    human << summary_lines(set.results, best, o.outlined(), fp.grid(), constraints.has_value()) << std::flush;

  const int signal_status = set.signal != 0 ? signal_exit_status(set.signal) : 0;
  if (best < 0) {
    if (signal_status) return signal_status;
    return fail(EXIT_ENGINE, "no run finished");
  }
  const Outcome out{fp,     o, width, height, set.results, best, set.signal, start ? &*start : nullptr, &design.terminals,
                    constraints ? &*constraints : nullptr};
  std::vector<std::pair<std::string, std::string>> files;
  try {
    if (!o.out_base.empty()) {
      files.emplace_back(o.out_base + ".pl", pl_text(out));
      files.emplace_back(o.out_base + ".rect", rect_text(out));
    }
    if (!o.svg.empty() && o.svg != "-") files.emplace_back(o.svg, svg_text(out));
    if (!o.def.empty()) files.emplace_back(o.def, def_text(out));
    if (!o.lef.empty()) files.emplace_back(o.lef, lef_text(out));
    if (!o.json.empty() && o.json != "-") files.emplace_back(o.json, json_text(out));
  } catch (const Plot_Error& e) {
    return fail(EXIT_ENGINE, std::string("the best placement does not match the design: ") + e.what());
  }
  write_whole(files);
  if (o.json == "-") std::cout << json_text(out) << std::flush;
  if (o.svg == "-") std::cout << svg_text(out) << std::flush;

  if (signal_status) return signal_status;
  if (!set.failures.empty()) return EXIT_ENGINE;
  const Run_Result& chosen = set.results[static_cast<std::size_t>(best)];
  int status = EXIT_DONE;
  if (o.outlined() && !chosen.fits) {
    char size[96];
    std::snprintf(size, sizeof size, "%.6g x %.6g", width / fp.grid(), height / fp.grid());
    status = fail(EXIT_OUTLINE_MISSED, std::string("no run met the outline ") + size +
                                           "; the best placement is written, marked as not fitting");
  }
  if (constraints && !chosen.meets_constraints) {
    // The first few on the terminal; the summary lists them all.
    constexpr std::size_t kShown = 10;
    const std::size_t n = chosen.violations.size();
    if (!o.quiet)
      for (std::size_t k = 0; k < std::min(n, kShown); ++k) std::cerr << "fplan: best run: " << chosen.violations[k] << '\n';
    if (!o.quiet && n > kShown) std::cerr << "fplan: best run: and " << n - kShown << " more (--json lists every one)\n";
    status = fail(EXIT_OUTLINE_MISSED, "no run met the constraints (" + std::to_string(n) + (n == 1 ? " violation" : " violations") +
                                           "); the best placement is written, marked as not meeting them");
  }
  return status;
}

}  // namespace

int main(int argc, char** argv) {
  // A closed standard output (a pipe to head) must not end the run before
  // its files are written: writes to it fail instead, and are counted below.
  std::signal(SIGPIPE, SIG_IGN);
  Standard_Output out;
  int status = EXIT_DONE;
  try {
    status = fplan_main(argc, argv);
  } catch (const Fplan_Error& e) {
    status = report(e);
  }
  // The files are written by now; lost lines of standard output are still
  // a failure.
  if (!out.finish("fplan") && (status == EXIT_DONE || status == EXIT_OUTLINE_MISSED)) return EXIT_OUTPUT;
  return status;
}
