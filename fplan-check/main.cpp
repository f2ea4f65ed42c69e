// fplan-check: checks a placement (.pl) of a design on its own reading of
// the placement: every block placed once at a size it can take, no
// overlaps, within an outline when one is given, and every constraint of a
// constraints file.
#include <CLI/CLI.hpp>
#include <charconv>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <string>

#include "api/run_constraints.h"
#include "api/version.h"
#include "bookshelf/design_files.h"
#include "bookshelf/pl_fixed.h"
#include "constraints/constraints_json.h"
#include "errors/exit_status.h"
#include "fplan-check/placement_check.h"
#include "input/input.h"

namespace {

// Returns the status so that a caller can report and leave in one statement.
int fail(const std::string& message) {
  std::cerr << "fplan-check: " << message << std::endl;
  return EXIT_INPUT;
}

// The number must fill the whole text, so "12x", " 5" and an empty string fail. from_chars also
// accepts "inf" and "nan", which isfinite turns away. v may already be overwritten when the result
// is false, as with "-3".
bool positive(const std::string& t, double& v) {
  const char* end = t.data() + t.size();
  auto [p, ec] = std::from_chars(t.data(), end, v);
  return ec == std::errc() && p == end && std::isfinite(v) && v > 0;
}

int check_main(int argc, char** argv) {
  std::string design, pl, constraints_file, outline;
  CLI::App app{"Checks a placement (.pl) of DESIGN (a module file, or a Bookshelf design BASE or\n"
               "BASE.blocks with BASE.nets and BASE.pl): every block placed once at a size it can\n"
               "take (a soft block's size from the '# W x H' fplan writes after it), no two\n"
               "overlapping, within the outline when given, every constraint of FILE.json, and\n"
               "every block the design's own .pl fixes (/FIXED) where it fixes it.\n"
               "Prints one line per problem, then 'OK: N blocks, every check passed' or 'K\n"
               "violations'.",
               "fplan-check"};
  app.set_version_flag("-V,--version", std::string(kFplanVersion) + " (fplan-check)");
  app.add_option("DESIGN", design, "module file, or Bookshelf design BASE / BASE.blocks")->required();
  app.add_option("PLACEMENT", pl, "the placement, a Bookshelf .pl (fplan -o)")->required();
  app.add_option("--constraints", constraints_file, "constraints the placement must meet (JSON, see fplan(1))")
      ->type_name("FILE");
  app.add_option("--outline", outline, "fixed outline [0,W] x [0,H] every block must lie in")->type_name("W,H");
  try {
    // CLI11 signals help and version by throwing too. Both types derive from ParseError, so their
    // handlers must come before the general one or they would end as bad options.
    app.parse(argc, argv);
  } catch (const CLI::CallForHelp&) {
    std::cout << app.help() << "Exit status: 0 every check passed, 1 some check failed, 2 bad input or option.\n";
    return EXIT_DONE;
  } catch (const CLI::CallForVersion& e) {
    std::cout << e.what() << '\n';
    return EXIT_DONE;
  } catch (const CLI::ParseError& e) {
    return fail(std::string(e.what()) + " (try --help)");
  }
  Check_Input in;
  if (!outline.empty()) {
    const std::size_t comma = outline.find(',');
    // The comma test comes first, because npos + 1 wraps to 0 and the second substr would then
    // take the whole text. "800,600" gives 800 and 600; "1,2,3" fails, as "2,3" is not one number.
    if (comma == std::string::npos || !positive(outline.substr(0, comma), in.outline_width) ||
        !positive(outline.substr(comma + 1), in.outline_height))
      return fail("--outline needs W,H with W and H greater than 0, got '" + outline + "'");
  }
  Clo_Red_Graph fp;
  // A Bookshelf design's .pl may fix blocks: they are checked as fixed
  // blocks, as fplan holds them.
  const std::optional<Bookshelf_Input> shelf = read_bookshelf_input(design);
  // Loading fills fp, so the block shapes can only be taken from it afterwards.
  const Loaded_Design loaded = shelf ? load_bookshelf(shelf->design, shelf->blocks_file, fp) : load_design(design, fp);
  in.blocks = block_shapes(fp);
  in.pads = loaded.pads;
  std::optional<Constraints> constraints;
  if (!constraints_file.empty()) constraints.emplace(read_constraints_file(constraints_file, in.blocks));
  if (shelf) add_pl_fixed(shelf->design, shelf->pl_file, in.blocks, constraints_file, constraints);
  // Taken after add_pl_fixed has had its turn at the optional, and pointing into this function's
  // local, which outlives the check_placement call below.
  if (constraints) in.constraints = &*constraints;
  std::error_code ec;
  // On some platforms a directory opens as a stream without error, so it is ruled out by itself.
  // With ec the test doesn't throw; a path that doesn't exist gives false and is reported by the
  // open below.
  if (std::filesystem::is_directory(pl, ec)) return fail(pl + ": is a directory");
  std::ifstream text(pl, std::ios::binary);
  if (!text) return fail(pl + ": cannot open for reading");
  in.file = pl;
  in.lines = read_pl_lines(text, pl);
  const std::vector<std::string> problems = check_placement(in);
  for (const std::string& p : problems) std::cout << p << '\n';
  if (problems.empty()) {
    std::cout << "OK: " << in.blocks.size() << (in.blocks.size() == 1 ? " block" : " blocks") << ", every check passed\n";
  } else {
    std::cout << problems.size() << (problems.size() == 1 ? " violation" : " violations") << '\n';
  }
  // Buffered text may fail only when it is written out, so the flush must precede the test;
  // otherwise a full disk could still end in status 0.
  std::cout.flush();
  if (!std::cout) return fail("standard output: write error");
  return problems.empty() ? CHECK_PASSED : CHECK_FAILED;
}

}  // namespace

int main(int argc, char** argv) {
  try {
    // Exceptions from loading or checking all end in status 2, which leaves 1 to mean that the
    // placement was checked and failed.
    return check_main(argc, argv);
  } catch (const Fplan_Error& e) {
    return fail(e.what());
  } catch (const std::exception& e) {
    // Out of memory, or a library's own failure: said, not an abort.
    return fail(e.what());
  }
}
