/*
 * Turns the outcome of a set of runs into the text of each result file; the functions return
 * strings and write nothing themselves. Apart from json_text, they describe the best run alone and
 * need one to exist, since they reach it through best_of. The DEF and LEF texts come from one
 * intermediate layout built by layout_of, which joins the modules as read with their placed
 * positions and with the run's turns and mirrors. Figures arrive in grid units and are converted
 * here or by the helper that is handed the grid.
 */
#include "fplan-cli/outputs.h"

#include <cmath>

#include <cstdio>
#include <map>
#include <nlohmann/json.hpp>
#include <sstream>

#include "api/pad_model.h"
#include "api/placement_text.h"
#include "api/run_costs.h"
#include "errors/errors.h"
#include "exchange/layout.h"
#include "input/orientation.h"
#include "plot/placement.h"
#include "plot/svg.h"
#include "units/design_units.h"

namespace {

const Run_Result& best_of(const Outcome& out) { return out.runs.at(static_cast<std::size_t>(out.best)); }

Placement best_placement(const Outcome& out) { return run_placement(out.fp, best_of(out)); }

// The width alone decides: an outline height without a width counts as no outline.
bool outlined(const Outcome& out) { return out.outline_width > 0; }

// By turned * 4 + mirror, as orientation_name names them.
constexpr Orient kOrients[8] = {Orient::N, Orient::FN, Orient::FS, Orient::S,
                                Orient::W, Orient::FW, Orient::FE, Orient::E};

// The pads of the design: a Bookshelf design's terminals on a net, named
// and placed as its files say; a module file's pads, named after their
// nets, where the best run's wire length counted them.
std::vector<Layout_Pad> pads_of(const Outcome& out, const Placement& pl) {
  std::vector<Layout_Pad> pads;
  // A non-empty terminal list settles the source of the pads. If none of its entries is both
  // placed and on a net, the result is an empty list, not the pads of the nets below.
  if (out.terminals != nullptr && !out.terminals->empty()) {
    for (const Loaded_Pad& t : *out.terminals)
      if (t.placed && !t.net.empty()) pads.push_back({t.name, t.net, t.x, t.y});
    return pads;
  }
  // Counts by net name across all nets, so two nets of the same name share one count and their
  // pads still get different names.
  std::map<std::string, int> seen;
  for (const Placed_Net& n : pl.nets)
    for (std::size_t k = 0; k < n.pins.size(); ++k) {
      if (!n.pad[k]) continue;
      // A second pad on one net is told apart by a suffix.
      const int count = ++seen[n.name];
      // Three pads on net clk become clk, clk_2 and clk_3; the net itself keeps its plain name in
      // the second field.
      const std::string name = count == 1 ? n.name : n.name + "_" + std::to_string(count);
      const int g = out.fp.grid();
      // These pins lie on the placement's grid and are converted, while the terminals above are
      // passed on as they are stored.
      pads.push_back({name, n.name, in_design_units(n.pins[k].x, g), in_design_units(n.pins[k].y, g)});
    }
  return pads;
}

// What DEF and LEF describe, from the best run, in design units.
Layout layout_of(const Outcome& out) {
  const Run_Result& r = best_of(out);
  const Placement pl = best_placement(out);
  const Modules& modules = out.fp.get_modules();
  const int g = out.fp.grid();
  const auto units = [g](std::int64_t v) { return in_design_units(v, g); };
  Layout L;
  // The last entry of the module list supplies the design's name. The loop below is bounded by
  // pl.modules, not by this list.
  L.design = modules.back().name;
  // The outline is a double in grid units, so it is divided directly; passing it through units
  // would cut it to an integer first.
  L.die_x1 = outlined(out) ? out.outline_width / g : units(pl.width);
  L.die_y1 = outlined(out) ? out.outline_height / g : units(pl.height);
  for (std::size_t k = 0; k < pl.modules.size(); ++k) {
    const Module& m = modules[k];
    const Placed_Module& at = pl.modules[k];
    // The run's rotated and mirror lists may be shorter than the list of modules; a block beyond
    // their end counts as unturned and unmirrored.
    const bool turned = k < r.rotated.size() && r.rotated[k];
    const unsigned char mirror = k < r.mirror.size() ? r.mirror[k] : 0;
    Layout_Block b;
    b.name = m.name;
    b.x = units(at.x);
    b.y = units(at.y);
    // The layout holds the size before turning, while the placement holds the size as it lies. A
    // block read as 30 x 10 and turned is placed 10 wide and 30 high, so the swap gives 30 x 10
    // again; the turn itself is carried by orient.
    b.width = units(turned ? at.h : at.w);
    b.height = units(turned ? at.w : at.h);
    // Masking keeps only the two mirror bits, so other flags in the byte cannot push the index
    // past the eight entries. Unturned and unmirrored gives 0, N; turned and unmirrored gives 4,
    // W.
    b.orient = kOrients[(turned ? 4 : 0) + (mirror & (kMirrorX | kMirrorY))];
    // FIXED only where the block lies as the constraints fix it.
    if (const Fixed_Block* f = out.constraints ? out.constraints->fixed_of(static_cast<int>(k)) : nullptr)
      // (the constraints in design units, the placement on the design's grid)
      b.fixed = std::llround(f->x * out.fp.grid()) == at.x && std::llround(f->y * out.fp.grid()) == at.y &&
                f->orientation == orientation_name(turned, mirror);
    // Null for a block without a soft shape, whose pins then stay as read.
    const Soft_Shape* shape = out.fp.soft_shape(k);
    for (std::size_t p = 0; p < m.pins.size(); ++p) {
      // A soft block's pins follow its final shape, as the wire length took them.
      std::pair<int, int> xy{m.pins[p].x, m.pins[p].y};
      // The pins are scaled to the unturned size, the same width and height as the block above,
      // because they too are given before the turn.
      if (shape)
        xy = scaled_pin(*shape, shape->read_pins[p], static_cast<int>(turned ? at.h : at.w),
                        static_cast<int>(turned ? at.w : at.h));
      std::string pin = "P";  // appended, not "P" + ...: GCC 12 warns falsely on that (-Wrestrict)
      pin += std::to_string(p + 1);
      b.pins.push_back({std::move(pin), units(xy.first), units(xy.second)});
    }
    L.blocks.push_back(std::move(b));
  }
  L.pads = pads_of(out, pl);
  return L;
}

}  // namespace

std::string pl_text(const Outcome& out) {
  return placement_pl_text({out.fp, out.o.input, out.runs.size(), best_of(out), out.outline_width, out.outline_height,
                            out.terminals, out.constraints, out.o.constraints});
}

// On a grid of one the run's own text is already in design units and is returned unchanged.
// Otherwise it is parsed back and its first block is written again with the grid.
std::string rect_text(const Outcome& out) {
  const std::string& rect = best_of(out).rect;
  if (out.fp.grid() == 1) return rect;
  std::istringstream in(rect);
  return rect_block_text(read_rect_blocks(in, "the run's placement").front(), out.fp.grid());
}

std::string svg_text(const Outcome& out) {
  const Run_Result& r = best_of(out);
  Svg_Options opt;
  opt.title = out.o.input;
  char note[160];
  // snprintf cuts an overlong mode name to fit the buffer. The wire length is appended afterwards
  // as a string, so it is not subject to that limit.
  std::snprintf(note, sizeof note, "fplan, mode %s, seed %u: dead space %.2f%%, wire ", out.o.mode_name.c_str(),
                r.seed, r.dead_space);
  opt.note = note + exact_decimal(r.wire, out.fp.grid());
  opt.outline_width = out.outline_width;
  opt.outline_height = out.outline_height;
  opt.constraints = out.constraints;
  Placement pl = best_placement(out);
  pl.time = r.cpu_seconds;  // the placement's own text holds no time
  return draw_svg(out.fp, pl, opt);
}

// Builds the layout in the same way as lef_text, so that block names, sizes and pins agree between
// the two files.
std::string def_text(const Outcome& out) { return def_document(layout_of(out)); }

std::string lef_text(const Outcome& out) { return lef_document(layout_of(out)); }

std::string json_text(const Outcome& out) {
  using nlohmann::json;
  const Fplan_Options& o = out.o;
  const int g = out.fp.grid();
  // Design units: whole numbers as integers (every figure on a grid of one).
  const auto in_units = [](std::int64_t v, std::int64_t per_unit) {
    // On a grid of 100, a length of 300 gives the integer 3 and 250 gives 2.5.
    return v % per_unit == 0 ? json(v / per_unit) : json(in_design_units(v, per_unit));
  };
  const auto length = [&](std::int64_t v) { return in_units(v, g); };
  // An area is counted in squared grid units. The grid is widened to 64 bits before the
  // multiplication, so the square is not computed in int.
  const auto area = [&](std::int64_t v) { return in_units(v, std::int64_t{g} * g); };
  const auto text_or_null = [](const std::string& v) { return v.empty() ? json(nullptr) : json(v); };
  // The weights are floats, and go through as_given because 0.45f simply widened to double would
  // print as 0.44999998...
  json options = {{"alpha", as_given(o.alpha)}, {"beta", as_given(o.beta)}, {"seed", o.seed},
                  {"seed_given", o.seed_given},  {"runs", o.runs},           {"jobs", o.jobs},
                  {"out", text_or_null(o.out_base)}, {"svg", text_or_null(o.svg)}, {"def", text_or_null(o.def)},
                  {"lef", text_or_null(o.lef)}};
  // The run length follows either the time limit or the effort, never both.
  options["time_limit"] = o.time_limit > 0 ? json(o.time_limit) : json(nullptr);
  options["effort"] = o.time_limit > 0 ? json(nullptr) : json(o.effort);
  options["outline"] =
      outlined(out) ? json{{"width", out.outline_width / g}, {"height", out.outline_height / g}} : json(nullptr);
  // Reports the pad model that results for this outline, not the option's text, which may be empty
  // when the choice was left open.
  options["pads"] = outlined(out) ? json(pad_model_name(pad_model_for(out.fp, o.pads, out.outline_width, out.outline_height)))
                                  : json(nullptr);
  options["aspect"] = o.aspect ? json(*o.aspect) : json(nullptr);
  options["whitespace"] = o.whitespace ? json(*o.whitespace) : json(nullptr);
  options["start"] = text_or_null(o.start);
  // The temperature matters only when annealing from a given placement, so without one its default
  // is not reported as a setting.
  options["start_temp"] = o.start.empty() ? json(nullptr) : json(as_given(o.start_temp));
  options["constraints"] = text_or_null(o.constraints);
  json runs = json::array();
  int fit = 0, meet = 0;
  for (const Run_Result& r : out.runs) {
    // Runs are numbered from 0 inside the program and from 1 in the file.
    runs.push_back({{"run", r.run + 1},
                    {"seed", r.seed},
                    {"area", area(r.area)},
                    {"width", length(r.width)},
                    {"height", length(r.height)},
                    {"dead_space", r.dead_space},
                    {"wire", length(r.wire)},
                    {"cost", r.cost},
                    {"cpu_seconds", r.cpu_seconds},
                    {"perturbations", r.perturbations},
                    {"fits_outline", r.fits},
                    {"meets_constraints", r.meets_constraints},
                    {"violations", r.violations},
                    {"interrupted", r.stopped}});
    fit += r.fits ? 1 : 0;
    meet += r.meets_constraints ? 1 : 0;
  }
  // With no runs both shares are 0, which avoids 0/0: a NaN would be written as null. Three
  // fitting runs of four give 0.75. The interrupted flag here tells of a signal to the whole
  // command, the one in each run of that run being stopped.
  json j = {{"program", kFplanVersion},
            {"input", o.input},
            {"modules", out.fp.size()},
            {"module_area", area(out.fp.getTotalArea())},
            {"mode", o.mode_name},
            {"options", options},
            {"runs", runs},
            {"fit_share", out.runs.empty() ? 0.0 : static_cast<double>(fit) / static_cast<double>(out.runs.size())},
            {"meet_share", out.runs.empty() ? 0.0 : static_cast<double>(meet) / static_cast<double>(out.runs.size())},
            {"interrupted", out.signal != 0}};
  if (out.start) {
    const Run_Result& s = *out.start;
    j["start"] = {{"area", area(s.area)},  {"width", length(s.width)}, {"height", length(s.height)},
                  {"dead_space", s.dead_space}, {"wire", length(s.wire)},  {"fits_outline", s.fits}};
  } else {
    // The key is written as null rather than left out, so a reader finds the same keys in every
    // summary; best below follows the same rule.
    j["start"] = nullptr;
  }
  // This test is what lets the summary be written when no run finished, as best_of would throw for
  // -1.
  if (out.best >= 0) {
    const Run_Result& b = best_of(out);
    j["best"] = {{"run", b.run + 1},     {"seed", b.seed},   {"area", area(b.area)},
                 {"width", length(b.width)},     {"height", length(b.height)}, {"dead_space", b.dead_space},
                 {"wire", length(b.wire)},       {"cost", b.cost},   {"fits_outline", b.fits},
                 {"meets_constraints", b.meets_constraints}, {"violations", b.violations}};
  } else {
    j["best"] = nullptr;
  }
  return j.dump(2) + '\n';
}
