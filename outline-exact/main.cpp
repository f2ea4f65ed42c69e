// outline-exact: settles whether a small design fits a fixed outline at
// all, by exhaustive search. Statuses (Exact_Status): 0 a placement fits
// (printed), 1 none fits, 3 undecided within --max-nodes; 2 bad input or
// option.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <iostream>

#include <CLI/CLI.hpp>

#include "errors/exit_status.h"
#include "input/input.h"
#include "fplan-cli/options.h"
#include "exact/exact_outline.h"
#include "fplan/fplan.h"

// An exception that escapes the handling below (CLI11's own, memory) ends
// the run with a message rather than an abort.
int main(int argc, char** argv) try {
  CLI::App app{"Decides exactly whether a design of a dozen or so hard blocks fits a fixed outline."};
  Fplan_Options o;
  std::vector<double> outline;
  double aspect = 1, whitespace = 10;
  long long max_nodes = 2'000'000'000;
  app.add_option("input", o.input, "module file (.yal) or Bookshelf design")->required();
  auto* given = app.add_option("--outline", outline, "outline W,H")->delimiter(',')->expected(2);
  app.add_option("--aspect", aspect, "height / width of the outline (default 1)")->check(CLI::Range(0.001, 1000.0));
  app.add_option("--whitespace", whitespace, "percent of the module area added (default 10)")
      ->check(CLI::Range(0.0, 10000.0));
  app.add_option("--max-nodes", max_nodes, "give up after this many tries")->check(CLI::Range(1.0, 1e18));
  try {
    app.parse(argc, argv);
  } catch (const CLI::ParseError& e) {
    return app.exit(e) == 0 ? EXIT_DONE : EXIT_INPUT;
  }
  if (given->count() > 0) {
    o.outline_width = outline[0];
    o.outline_height = outline[1];
  }
  o.aspect = aspect;
  o.whitespace = whitespace;

  Clo_Red_Graph fp;
  try {
    load_design(o.input, fp);
  } catch (const Read_Error& e) {
    std::cerr << "outline-exact: " << e.what() << '\n';
    return EXIT_INPUT;
  }
  if (fp.has_soft()) {
    std::cerr << "outline-exact: " << o.input << ": soft blocks are not handled\n";
    return EXIT_INPUT;
  }
  double width = 0, height = 0;
  outline_size(o, fp.getTotalArea(), fp.grid(), width, height);
  if (!(width > 0 && height > 0 && std::isfinite(width) && std::isfinite(height))) {
    std::cerr << "outline-exact: the outline must have a positive, finite width and height\n";
    return EXIT_INPUT;
  }
  // Beyond any sum of block sizes, a larger outline decides nothing more.
  const double most = static_cast<double>(std::int64_t{1} << 52);

  std::vector<Exact_Block> blocks;
  for (int k = 0; k < fp.size(); ++k) {
    const Module& m = fp.get_modules()[static_cast<std::size_t>(k)];
    blocks.push_back({m.width, m.height});
  }
  // A placement has whole coordinates, so it fits exactly when it fits the
  // whole part of the outline.
  const Exact_Outline_Result r = exact_outline(blocks, static_cast<std::int64_t>(std::floor(std::min(width, most))),
                                               static_cast<std::int64_t>(std::floor(std::min(height, most))), max_nodes);
  std::printf("%s: %d blocks, outline %.6g x %.6g: ", o.input.c_str(), fp.size(), width, height);
  switch (r.verdict) {
    case Exact_Verdict::fits:
      std::printf("a placement fits (%lld tries)\n", static_cast<long long>(r.nodes));
      for (std::size_t k = 0; k < blocks.size(); ++k)
        std::printf("%s %lld %lld : %s\n", fp.get_modules()[k].name.c_str(), static_cast<long long>(r.places[k].x),
                    static_cast<long long>(r.places[k].y), r.places[k].turned ? "W" : "N");
      return EXACT_FITS;
    case Exact_Verdict::no_fit:
      std::printf("no placement fits (all %lld tries)\n", static_cast<long long>(r.nodes));
      return EXACT_NONE_FITS;
    case Exact_Verdict::undecided:
      break;
  }
  std::printf("undecided after %lld tries\n", static_cast<long long>(r.nodes));
  return EXACT_UNDECIDED;
} catch (const std::exception& e) {
  std::cerr << "outline-exact: " << e.what() << '\n';
  return EXIT_INPUT;
}
