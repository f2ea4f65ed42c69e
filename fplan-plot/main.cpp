// fplan-plot: draws a placement of a module file or Bookshelf design as SVG.
#include <sys/stat.h>

#include <charconv>
#include <exception>
#include <fstream>
#include <iostream>
#include <set>
#include <string>

#include <CLI/CLI.hpp>

#include "errors/exit_status.h"
#include "input/input.h"
#include "input/start_placement.h"
#include "plot/placement.h"
#include "plot/svg.h"
#include "units/design_units.h"

namespace {

void usage(std::ostream& os) {
  os << "Usage: fplan-plot DESIGN --rect FILE [--block K] [options]\n"
        "       fplan-plot DESIGN --report FILE [options]\n"
        "       fplan-plot DESIGN --pl FILE [options]\n"
        "Draws a placement of DESIGN (a module file, or a Bookshelf design BASE or\n"
        "BASE.blocks with BASE.nets and BASE.pl) as SVG: the last (or K-th) block of a\n"
        "rectangle file (quenlix, fplan -o), the final report in morvane's standard\n"
        "output, or a Bookshelf placement (.pl: fplan -o, a benchmark's own .pl).\n"
        "Options:\n"
        "  -o FILE          write the SVG to FILE (default: standard output)\n"
        "  --nets[=bbox]    draw pins and each net's bounding box\n"
        "  --nets=star      draw pins and a star from each net's centroid\n"
        "  --size PIXELS    length of the drawing's longer side (default 1000)\n";
}

// Every failure, an output file's too, ends with the input-error status.
int fail(const std::string& message) {
  std::cerr << "fplan-plot: " << message << std::endl;
  return EXIT_INPUT;
}

// Returns true only when the whole text is a decimal number above zero that fits a long. "12x"
// fails because from_chars stops at the x, and empty text, "+5", "0" and overflowing digits fail
// too. v may already be overwritten on a false return ("12x" leaves 12), so callers must give up
// then.
bool positive(const std::string& t, long& v) {
  auto [p, ec] = std::from_chars(t.data(), t.data() + t.size(), v);
  return ec == std::errc() && p == t.data() + t.size() && v > 0;
}

// Without a slash find_last_of gives npos, and npos + 1 wraps to 0, so the whole path is returned.
std::string base_name(const std::string& path) { return path.substr(path.find_last_of('/') + 1); }

// Follows symbolic links; a directory or a missing path counts as no file.
bool is_file(const std::string& path) {
  struct stat st {};
  return ::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

// A Bookshelf design is read as fplan reads it; a module file as before, by
// the module-file reader (whose messages name a missing file).
Loaded_Design read_design(const std::string& input, Clo_Red_Graph& fp) {
  // A regular file called DESIGN wins over DESIGN.blocks beside it; only the full name with
  // .blocks selects the Bookshelf reader then.
  if (input.ends_with(".blocks") || (!is_file(input) && is_file(input + ".blocks"))) {
    Loaded_Design d = load_design(input, fp);
    for (const std::string& n : d.notes) std::cerr << "fplan-plot: note: " << n << '\n';
    return d;
  }
  fp.read(input, std::cerr);
  // The empty result carries no pads, and main takes that as leave to size the chip from the
  // parent's outline.
  return {};
}

// An empty string means the option was not given; for out, that selects standard output.
struct Args {
  std::string design, rect, report, pl, out;
  long block = 0;  // 0: the last
  Svg_Options svg;
};

// Parses the command line into a; empty on success, else the problem.
// Throws CLI::CallForHelp for -h and --help.
std::string parse(int argc, char** argv, Args& a) {
  // Kept as text so that a bad number gets this program's own message, and so that empty can stand
  // for "not given".
  std::string block, size, nets;
  try {
    CLI::App app{"Draws a placement of a design as SVG.", "fplan-plot"};
    app.add_option("MODULE_FILE", a.design);
    // With take_last a repeated option is no error: the last value counts.
    app.add_option("--rect", a.rect)->take_last();
    app.add_option("--report", a.report)->take_last();
    app.add_option("--pl", a.pl)->take_last();
    app.add_option("-o", a.out)->take_last();
    app.add_option("--block", block)->take_last();
    app.add_option("--size", size)->take_last();
    // A flag, so that it never takes the next argument: --nets or --nets=STYLE.
    app.add_flag("--nets{bbox}", nets)->take_last();
    app.parse(argc, argv);
  } catch (const CLI::CallForHelp&) {
    // CallForHelp derives from CLI::Error, so this handler must stay ahead of the next one, or a
    // request for help would be reported as a problem.
    throw;
  } catch (const CLI::Error& e) {
    return e.what();
  }
  if (!block.empty() && !positive(block, a.block)) return "--block needs a block number from 1";
  if (!size.empty()) {
    long px = 0;
    // The range is checked on the long, before the cast to int below could cut off a large value.
    if (!positive(size, px) || px < 50 || px > 20000) return "--size needs a number of pixels from 50 to 20000";
    a.svg.size = static_cast<int>(px);
  }
  // A bare --nets arrives here as "bbox", the flag's default value; without the flag nets stays
  // empty and the style in Svg_Options is kept.
  if (nets == "bbox")
    a.svg.nets = Net_Style::bbox;
  else if (nets == "star")
    a.svg.nets = Net_Style::star;
  else if (!nets.empty())
    return "--nets takes bbox or star, got '" + nets + "'";
  if (a.design.empty()) return "no module file given";
  // The negations add up as 0 or 1 each, so one comparison catches both none and too many: --rect
  // with --pl gives 1 + 0 + 1 = 2.
  if (!a.rect.empty() + !a.report.empty() + !a.pl.empty() != 1)
    return "give exactly one of --rect FILE, --report FILE and --pl FILE";
  // positive() lets no 0 through, so a nonzero block means that the option was given.
  if (a.block != 0 && a.rect.empty()) return "--block applies to --rect only";
  return "";
}

}  // namespace

int main(int argc, char** argv) {
  Args a;
  try {
    // No arguments at all count as a request for help, with the usage on standard output and a
    // successful exit.
    if (argc == 1) throw CLI::CallForHelp();
    if (const std::string problem = parse(argc, argv, a); !problem.empty())
      return fail(problem + " (try --help)");
  } catch (const CLI::CallForHelp&) {
    usage(std::cout);
    return EXIT_DONE;
  }

  // The drawing is completed in memory before the output is opened, so a failure while reading or
  // drawing leaves an existing output file untouched.
  std::string svg;
  try {
    Clo_Red_Graph fp;
    // The design has to come first: the placement readers below need its modules, grid and pads.
    const Loaded_Design design = read_design(a.design, fp);
    Placement pl;
    if (!a.pl.empty()) {
      // A drawing moves nothing: blocks fixed in the .pl are drawn where they are.
      std::set<std::string> every_block;
      for (int k = 0; k < fp.size(); ++k) every_block.insert(fp.get_modules()[static_cast<std::size_t>(k)].name);
      const Start_Placement start = read_start_file(a.pl, fp, design.pads, &every_block);
      try {
        // A module file's pads lie on its parent's outline, which the chip takes.
        pl = placement_from_corners(fp, {start.x, start.y, start.turned, start.mirror, start.width, design.pads.empty()});
      } catch (const Plot_Error& e) {
        // Caught here instead of at the end of the outer try, so that the message can name both
        // the placement and the design.
        return fail(a.pl + ": the placement does not fit " + a.design + ": " + e.what());
      }
      a.svg.note = base_name(a.pl);
    } else if (!a.rect.empty()) {
      std::ifstream in(a.rect, std::ios::binary);
      if (!in) return fail(a.rect + ": cannot open for reading");
      const std::vector<Rect_Block> blocks = read_rect_blocks(in, a.rect, fp.grid());
      const long count = static_cast<long>(blocks.size());
      // Blocks count from 1 and 0 stands for the last: with three blocks in the file, no --block
      // gives k = 3, read as blocks[2].
      const long k = a.block == 0 ? count : a.block;
      if (k > count)
        return fail(a.rect + ": block " + std::to_string(k) + " out of range: the file holds " +
                    std::to_string(count) + (count == 1 ? " block" : " blocks"));
      try {
        pl = placement_from_rect(fp, blocks[static_cast<std::size_t>(k - 1)]);
      } catch (const Plot_Error& e) {
        return fail(a.rect + ": block " + std::to_string(k) + " does not fit " + a.design + ": " + e.what());
      }
      a.svg.note = base_name(a.rect) + ", block " + std::to_string(k) + " of " + std::to_string(count);
    } else {
      std::ifstream in(a.report, std::ios::binary);
      if (!in) return fail(a.report + ": cannot open for reading");
      const Final_Report report = read_final_report(in, a.report);
      try {
        pl = placement_from_report(fp, report);
      } catch (const Plot_Error& e) {
        return fail(a.report + ": the final report does not fit " + a.design + ": " + e.what());
      }
      a.svg.note = "final report of " + base_name(a.report);
    }
    // A mismatch only warns, and the drawing goes on. Lengths are in grid units and areas in their
    // squares, hence g * g: at grid 10 a chip of 25 x 40 has area 1000, which is 10 design units
    // squared, from 2.5 x 4.
    if (pl.area != pl.width * pl.height) {
      const std::int64_t g = fp.grid();
      std::cerr << "fplan-plot: warning: the stated area " << exact_decimal(pl.area, g * g) << " differs from the drawn chip's "
                << exact_decimal(pl.width, g) << " x " << exact_decimal(pl.height, g) << std::endl;
    }
    a.svg.title = base_name(a.design);
    svg = draw_svg(fp, pl, a.svg);
  } catch (const Read_Error& e) {  // the design's, or the placement's (Plot_Error)
    return fail(e.what());
  } catch (const std::exception& e) {
    return fail(std::string("cannot draw: ") + e.what());
  }

  if (a.out.empty() || a.out == "-") {
    std::cout << svg << std::flush;
    // The flush above pushes the text out first, so that a full disk or closed pipe shows in the
    // stream's state.
    if (!std::cout) return fail("cannot write to standard output");
    return EXIT_DONE;
  }
  std::ofstream out(a.out, std::ios::binary | std::ios::trunc);
  if (!out) return fail(a.out + ": cannot open for writing");
  out << svg;
  // Closing writes out what is still buffered, so the check must follow it; a failed last write
  // would otherwise pass as success.
  out.close();
  if (!out) return fail(a.out + ": write failed");
  return EXIT_DONE;
}
