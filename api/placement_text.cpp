/*
 * Rebuilds a run's rectangles from the text the run carries and writes them as a Bookshelf
 * placement: header comments, a line for each module, then the placed terminals. Design,
 * rectangles and the run's turn and mirror flags are matched by module index. Module places are
 * whole grid units printed as exact decimals in design units; terminal positions are printed
 * without any scaling.
 */
#include "api/placement_text.h"

#include <cstdio>
#include <sstream>

#include "api/version.h"
#include "input/orientation.h"
#include "units/design_units.h"

namespace {

std::string plural(std::size_t n, const char* one, const char* many) { return std::to_string(n) + ' ' + (n == 1 ? one : many); }

}  // namespace

// Parses the text anew on each call and uses only the first group of rectangles in it.
Placement run_placement(const FloorPlan& fp, const Run_Result& r) {
  std::istringstream in(r.rect);
  const std::vector<Rect_Block> blocks = read_rect_blocks(in, "the run's placement");
  return placement_from_rect(fp, blocks.front());
}

std::string placement_pl_text(const Pl_Source& out) {
  const Run_Result& r = out.best;
  const Placement pl = run_placement(out.fp, r);
  const Modules& modules = out.fp.get_modules();
  std::string s = "UCLA pl 1.0\n";
  char line[512];
  // The path goes in whole, whatever its length.
  s += std::string("# ") + kFplanVersion + ": best of " + plural(out.runs, "run", "runs") + " on " + out.input;
  const int g = out.fp.grid();
  std::snprintf(line, sizeof line, ", seed %u, area ", r.seed);
  s += line;
  // Lengths are divided by the grid but the area by its square: at grid 10, an area of 2500 prints
  // as 25.
  s += exact_decimal(r.area, std::int64_t{g} * g) + " (" + exact_decimal(r.width, g) + " x " +
       exact_decimal(r.height, g) + "), wire " + exact_decimal(r.wire, g) + "\n";
  s += "# Lower-left corners; N: as read, W: turned a quarter turn anticlockwise.\n";
  bool mirrored = false;
  // The legend for mirrored orientations is written only when at least one module uses them.
  for (unsigned char m : r.mirror) mirrored = mirrored || m != 0;
  if (mirrored)
    s += "# Then mirrored as placed: FN across the width, FS across the height, S both;\n"
         "# turned then mirrored: FW across the width, FE across the height, E both.\n";
  if (out.fp.has_soft()) s += "# Soft blocks end in a comment giving their final width x height.\n";
  if (out.outline_width > 0) {
    std::snprintf(line, sizeof line, "# Outline %.6g x %.6g: %s\n", out.outline_width / g, out.outline_height / g,
                  r.fits ? "fits" : "DOES NOT FIT");
    s += line;
  }
  if (out.constraints != nullptr) {
    s += "# Constraints " + out.constraints_file + ": ";
    s += r.meets_constraints ? std::string("met") : "NOT MET (" + plural(r.violations.size(), "violation", "violations") + ")";
    s += out.constraints->fixed.empty() ? "\n" : "; /FIXED: a block placed where they fix it\n";
  }
  s += '\n';
  for (std::size_t k = 0; k < pl.modules.size(); ++k) {
    // A module beyond the end of a flag list is written as not turned or not mirrored.
    const bool turned = k < r.rotated.size() && r.rotated[k];
    const unsigned char mirror = k < r.mirror.size() ? r.mirror[k] : 0;
    s += modules[k].name;
    // Appended piece by piece: GCC 12 warns falsely on "\t" + std::string (-Wrestrict).
    s += '\t';
    s += exact_decimal(pl.modules[k].x, g);
    s += '\t';
    s += exact_decimal(pl.modules[k].y, g);
    s += "\t: ";
    s += orientation_name(turned, mirror);
    // Marked only where it holds: a reader takes a /FIXED line's place as the fixed one.
    if (const Fixed_Block* f = out.constraints ? out.constraints->fixed_of(static_cast<int>(k)) : nullptr;
        f && f->x * g == static_cast<double>(pl.modules[k].x) && f->y * g == static_cast<double>(pl.modules[k].y) &&
        f->orientation == orientation_name(turned, mirror))
      s += " /FIXED";
    // A placement line has no field for a size, so a soft block's final shape goes into a trailing
    // comment.
    if (out.fp.soft_shape(k)) {
      s += "\t# ";
      s += exact_decimal(pl.modules[k].w, g) + " x " + exact_decimal(pl.modules[k].h, g);
    }
    s += '\n';
  }
  if (out.terminals != nullptr && !out.terminals->empty()) {
    s += "\n# Terminals, where the design puts them.\n";
    for (const Loaded_Pad& t : *out.terminals) {
      // A terminal without a position is left out rather than written at a made-up point.
      if (!t.placed) continue;
      s += t.name;
      std::snprintf(line, sizeof line, "\t%.10g\t%.10g\t: N\n", t.x, t.y);
      s += line;
    }
  }
  return s;
}
