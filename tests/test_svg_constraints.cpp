// The SVG drawing of a constrained placement: blockages, regions, halos,
// fixed and edge blocks found in the picture where the constraints put
// them, read back through the drawing's own scale and y turn (taken from
// its heading and chip rectangle); the drawing without constraints as it
// was; fplan --svg with --constraints on the documented example.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdlib>
#include <map>
#include <nlohmann/json.hpp>
#include <optional>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "constraints/constraints_json.h"
#include "plot/svg.h"
#include "test_files.h"
#include "user_run.h"
#include "work_dir.h"

using test_files::slurp;
using test_files::write_file;

namespace {

// ---- what the constraints ask, by the test's own reading of the JSON ----

using Box = std::array<double, 4>;  // x0, y0, x1, y1 in design units

struct Expected {
  std::vector<Box> blockages;
  std::map<std::string, Box> region;                       // by block
  std::map<std::string, std::array<double, 2>> halo;       // by block, when not zero
  std::map<std::string, std::array<double, 4>> fixed;      // corner and size (0 x 0: as placed), by block
  std::set<std::string> fixed_turned;                      // fixed in W, FW, FE or E
  std::map<std::string, std::string> boundary;             // by block
};

Box box_of(const nlohmann::json& a) { return {a[0].get<double>(), a[1].get<double>(), a[2].get<double>(), a[3].get<double>()}; }

Expected expected(const std::string& json_text, const std::vector<std::string>& blocks) {
  const nlohmann::json j = nlohmann::json::parse(json_text);
  Expected e;
  const nlohmann::json blockages = j.value("blockages", nlohmann::json::array());
  const nlohmann::json regions = j.value("regions", nlohmann::json::object());
  const nlohmann::json fixed = j.value("fixed", nlohmann::json::array());
  const nlohmann::json boundary = j.value("boundary", nlohmann::json::object());
  for (const auto& b : blockages) e.blockages.push_back(box_of(b));
  for (const auto& [name, r] : regions.items()) e.region[name] = box_of(r);
  const nlohmann::json halo = j.value("halo", nlohmann::json::object());
  const nlohmann::json fallback = halo.value("default", nlohmann::json::array({0, 0}));
  const nlohmann::json own = halo.value("blocks", nlohmann::json::object());
  for (const std::string& name : blocks) {
    const nlohmann::json h = own.contains(name) ? own[name] : fallback;
    if (h[0].get<double>() > 0 || h[1].get<double>() > 0) e.halo[name] = {h[0].get<double>(), h[1].get<double>()};
  }
  for (const auto& f : fixed)
    e.fixed[f["block"].get<std::string>()] = {f["x"].get<double>(), f["y"].get<double>(), f.value("width", 0.0),
                                               f.value("height", 0.0)};
  for (const auto& f : fixed)
    if (const std::string o = f.value("orientation", "N"); o == "W" || o == "FW" || o == "FE" || o == "E")
      e.fixed_turned.insert(f["block"].get<std::string>());
  for (const auto& [name, side] : boundary.items()) e.boundary[name] = side;
  return e;
}

// ---- what the picture shows ----

struct Px {
  double x = 0, y = 0, w = 0, h = 0;  // SVG pixels, y down
};

double number(const std::string& s) { return std::stod(s); }

Px px_of(const std::smatch& m, std::size_t first) {
  return {number(m[first]), number(m[first + 1]), number(m[first + 2]), number(m[first + 3])};
}

const std::string kXywh = R"re(x="([-0-9.]+)" y="([-0-9.]+)" width="([-0-9.]+)" height="([-0-9.]+)")re";

template <class F>
void each_match(const std::string& text, const std::string& pattern, F f) {
  const std::regex rx(pattern);
  for (auto it = std::sregex_iterator(text.begin(), text.end(), rx); it != std::sregex_iterator(); ++it) f(*it);
}

// Design units to pixels, as the drawing says: the chip's width and height
// in its heading, its rectangle in the picture.
struct Frame {
  double left = 0, bottom = 0, scale = 0;  // pixel column of x = 0, row of y = 0, pixels per design unit
  Px of(const Box& b) const {
    return {left + b[0] * scale, bottom - b[3] * scale, (b[2] - b[0]) * scale, (b[3] - b[1]) * scale};
  }
};

Frame frame_of(const std::string& svg) {
  std::smatch heading, chip;
  EXPECT_TRUE(std::regex_search(svg, heading, std::regex(R"re(<title>[^<]*: width ([0-9.]+), height ([0-9.]+), area)re")));
  EXPECT_TRUE(std::regex_search(svg, chip, std::regex("<rect class=\"chip\" " + kXywh)));
  if (heading.empty() || chip.empty()) return {};
  const Px c = px_of(chip, 1);
  const double s = c.w / number(heading[1]);
  EXPECT_NEAR(c.h, number(heading[2]) * s, 0.02) << "one scale both ways";
  return {c.x, c.y + c.h, s};
}

void expect_at(const Px& got, const Px& want, const std::string& what) {
  EXPECT_NEAR(got.x, want.x, 0.02) << what;
  EXPECT_NEAR(got.y, want.y, 0.02) << what;
  EXPECT_NEAR(got.w, want.w, 0.02) << what;
  EXPECT_NEAR(got.h, want.h, 0.02) << what;
}

struct Line {
  double x1, y1, x2, y2;
};

struct Drawn {
  std::map<std::string, Px> modules;
  std::map<std::string, std::string> module_attributes;  // the rectangle's, by block
  std::set<std::string> outside;                         // blocks marked as crossing the outline
  std::set<std::string> rotated;                         // blocks placed turned from their outline as read
  std::vector<Px> blockages;
  std::vector<std::pair<Px, std::string>> regions;  // rectangle and label
  std::map<std::string, Px> halos;
  std::map<std::string, std::pair<Px, std::optional<Px>>> fixed;  // the lock's body, the fixed place when drawn
  std::map<std::string, std::vector<Line>> edges;
  std::string legend;
};

Drawn drawn(const std::string& svg) {
  Drawn d;
  each_match(svg, R"re(<g( class="outside")?><title>([^<:]*): ([^<]*)</title><rect class="module" )re" + kXywh + "([^>]*)/>",
             [&](const std::smatch& m) {
               d.modules[m[2]] = px_of(m, 4);
               d.module_attributes[m[2]] = m[8];
               if (m[1].matched) d.outside.insert(m[2]);
               if (m[3].str().find(", rotated") != std::string::npos) d.rotated.insert(m[2]);
             });
  each_match(svg, "<rect class=\"blockage\" " + kXywh, [&](const std::smatch& m) { d.blockages.push_back(px_of(m, 1)); });
  each_match(svg, "<rect class=\"region\" " + kXywh + R"re(/><text class="region-label"[^>]*>([^<]*)</text>)re",
             [&](const std::smatch& m) { d.regions.emplace_back(px_of(m, 1), m[5]); });
  each_match(svg, "<rect class=\"halo\" " + kXywh + R"re(><title>halo of ([^<:]*):)re",
             [&](const std::smatch& m) { d.halos[m[5]] = px_of(m, 1); });
  each_match(svg,
             R"re(<g class="fixed-mark"><title>([^<:]*): fixed at [^<]*</title><rect )re" + kXywh +
                 R"re([^>]*/><path [^>]*/>(?:<rect class="fixed-place" )re" + kXywh + ")?",
             [&](const std::smatch& m) {
               std::optional<Px> place;
               if (m[6].matched) place = px_of(m, 6);
               d.fixed[m[1]] = {px_of(m, 2), place};
             });
  each_match(svg, R"re(<g class="edge-mark"><title>([^<:]*): [^<]*</title>((?:<line [^>]*/>)*)</g>)re",
             [&](const std::smatch& m) {
               std::vector<Line>& lines = d.edges[m[1]];
               const std::string body = m[2];
               each_match(body, R"re(<line x1="([-0-9.]+)" y1="([-0-9.]+)" x2="([-0-9.]+)" y2="([-0-9.]+)"/>)re",
                          [&](const std::smatch& l) {
                            lines.push_back({number(l[1]), number(l[2]), number(l[3]), number(l[4])});
                          });
             });
  std::smatch legend;
  if (std::regex_search(svg, legend, std::regex(R"re(<g class="legend"[^>]*>([\s\S]*?)</g>)re"))) d.legend = legend[1];
  return d;
}

// Every element closed in order, one root: the test's own walk over the tags.
void expect_well_formed(const std::string& svg) {
  std::vector<std::string> open;
  int roots = 0;
  for (std::size_t at = svg.find('<'); at != std::string::npos; at = svg.find('<', at + 1)) {
    const std::size_t end = svg.find('>', at);
    ASSERT_NE(end, std::string::npos) << "a tag left open at " << at;
    const std::string tag = svg.substr(at + 1, end - at - 1);
    if (tag.starts_with('?')) continue;
    if (tag.starts_with('/')) {
      ASSERT_FALSE(open.empty()) << "</" << tag << "> closes nothing";
      EXPECT_EQ(tag.substr(1), open.back()) << "at " << at;
      open.pop_back();
      continue;
    }
    EXPECT_EQ(std::count(tag.begin(), tag.end(), '"') % 2, 0) << "unbalanced quotes in <" << tag << ">";
    if (tag.ends_with('/')) continue;
    if (open.empty()) ++roots;
    open.push_back(tag.substr(0, tag.find_first_of(" \n/")));
  }
  EXPECT_TRUE(open.empty()) << open.size() << " elements left open";
  EXPECT_EQ(roots, 1);
}

bool have_rsvg() { return std::system("command -v rsvg-convert >/dev/null 2>&1") == 0; }

// rsvg-convert, when installed, takes the picture at its size.
void expect_renders(const Work_Dir& dir, const std::string& svg) {
  if (!have_rsvg()) return;
  write_file(dir / "drawn.svg", svg);
  const std::string cmd = "cd '" + dir.path().string() + "' && rsvg-convert drawn.svg -o drawn.png 2>/dev/null";
  ASSERT_EQ(std::system(cmd.c_str()), 0);
  EXPECT_GT(std::filesystem::file_size(dir / "drawn.png"), 0u);
}

// Each constraint where the constraints put it, by the drawing's own scale.
void expect_shown(const std::string& svg, const Expected& e) {
  expect_well_formed(svg);
  const Frame f = frame_of(svg);
  ASSERT_GT(f.scale, 0);
  const Drawn d = drawn(svg);
  ASSERT_FALSE(d.modules.empty());

  ASSERT_EQ(d.blockages.size(), e.blockages.size());
  for (std::size_t j = 0; j < e.blockages.size(); ++j) expect_at(d.blockages[j], f.of(e.blockages[j]), "blockage " + std::to_string(j + 1));

  // One rectangle per region, labelled with the names of the blocks it holds.
  std::map<Box, std::set<std::string>> holds;
  for (const auto& [name, box] : e.region) holds[box].insert(name);
  ASSERT_EQ(d.regions.size(), holds.size());
  for (const auto& [box, names] : holds) {
    const Px want = f.of(box);
    const auto found = std::find_if(d.regions.begin(), d.regions.end(), [&](const auto& r) {
      return std::abs(r.first.x - want.x) < 0.02 && std::abs(r.first.y - want.y) < 0.02 &&
             std::abs(r.first.w - want.w) < 0.02 && std::abs(r.first.h - want.h) < 0.02;
    });
    ASSERT_NE(found, d.regions.end()) << "region of " << *names.begin();
    std::set<std::string> labelled;
    std::istringstream in(found->second);
    for (std::string part; std::getline(in, part, ',');) labelled.insert(part.substr(part.find_first_not_of(' ')));
    EXPECT_EQ(labelled, names);
  }

  // A halo around each block that has one, wider than the block by exactly
  // the halo on each side; none around the others.
  EXPECT_EQ(d.halos.size(), e.halo.size());
  for (const auto& [name, h] : e.halo) {
    SCOPED_TRACE("halo of " + name);
    ASSERT_TRUE(d.halos.count(name) && d.modules.count(name));
    const Px& m = d.modules.at(name);
    const double hx = h[0] * f.scale, hy = h[1] * f.scale;
    expect_at(d.halos.at(name), {m.x - hx, m.y - hy, m.w + 2 * hx, m.h + 2 * hy}, name);
  }

  // Fixed blocks: a thick border and a lock inside, the fixed place
  // outlined where the block lies elsewhere; no other block marked.
  std::set<std::string> fixed_names, marked;
  for (const auto& [name, corner] : e.fixed) fixed_names.insert(name);
  for (const auto& [name, mark] : d.fixed) marked.insert(name);
  EXPECT_EQ(marked, fixed_names);
  for (const auto& [name, m] : d.modules) {
    SCOPED_TRACE(name);
    const bool is_fixed = fixed_names.count(name) == 1;
    // (A block past the outline has a thick red border whether fixed or not.)
    if (!d.outside.count(name)) {
      EXPECT_EQ(d.module_attributes.at(name).find("stroke-width") != std::string::npos, is_fixed);
    }
    if (!is_fixed || !d.fixed.count(name)) continue;
    const auto& [lock, place] = d.fixed.at(name);
    EXPECT_TRUE(lock.x >= m.x && lock.y >= m.y && lock.x + lock.w <= m.x + m.w && lock.y + lock.h <= m.y + m.h)
        << "the lock inside its block";
    const std::array<double, 4> fix = e.fixed.at(name);
    const Px at = f.of({fix[0], fix[1], fix[0], fix[1]});
    const bool there = std::abs(m.x - at.x) < 0.02 && std::abs(m.y + m.h - at.y) < 0.02;
    EXPECT_EQ(place.has_value(), !there);
    // The fixed place: the block's size as placed, turned when the fixed
    // orientation turns it and the placement does not (or the other way
    // round); a soft block's size as fixed when the file gives it.
    const bool swap = e.fixed_turned.count(name) != d.rotated.count(name);
    double w = swap ? m.h : m.w, h = swap ? m.w : m.h;
    if (fix[2] > 0) w = fix[2] * f.scale, h = fix[3] * f.scale;
    if (place) expect_at(*place, {at.x, at.y - h, w, h}, "fixed place");
  }

  // Edge blocks: a bar just inside each side the boundary names.
  std::set<std::string> edge_names, barred;
  for (const auto& [name, side] : e.boundary) edge_names.insert(name);
  for (const auto& [name, lines] : d.edges) barred.insert(name);
  EXPECT_EQ(barred, edge_names);
  for (const auto& [name, side] : e.boundary) {
    SCOPED_TRACE(name + " " + side);
    ASSERT_TRUE(d.modules.count(name) && d.edges.count(name));
    const Px& m = d.modules.at(name);
    const std::vector<Line>& lines = d.edges.at(name);
    // A bar along the side at `edge`, at most 3 pixels (its half width and
    // a little) inside it, `inward` +1 or -1 the way into the block.
    const auto barred_at = [&](bool vertical, double edge, double inward) {
      const auto near = [&](double v) { return (v - edge) * inward >= 0 && (v - edge) * inward <= 3; };
      return std::any_of(lines.begin(), lines.end(), [&](const Line& l) {
        return vertical ? near(l.x1) && l.x1 == l.x2 && std::min(l.y1, l.y2) >= m.y && std::max(l.y1, l.y2) <= m.y + m.h
                        : near(l.y1) && l.y1 == l.y2 && std::min(l.x1, l.x2) >= m.x && std::max(l.x1, l.x2) <= m.x + m.w;
      });
    };
    std::size_t sides = 0;
    const std::pair<const char*, bool> held[] = {{"left", barred_at(true, m.x, 1)},
                                                 {"right", barred_at(true, m.x + m.w, -1)},
                                                 {"bottom", barred_at(false, m.y + m.h, -1)},
                                                 {"top", barred_at(false, m.y, 1)}};
    for (const auto& [word, found] : held) {
      if (side.find(word) == std::string::npos) continue;
      ++sides;
      EXPECT_TRUE(found) << word;
    }
    EXPECT_EQ(lines.size(), sides);
  }

  // A legend line for each kind drawn.
  const std::pair<bool, const char*> kinds[] = {{!e.blockages.empty(), "blockage"}, {!e.region.empty(), "region"},
                                                {!e.halo.empty(), "halo"},          {!e.fixed.empty(), "and lock"},
                                                {!e.boundary.empty(), "must touch"}};
  for (const auto& [present, word] : kinds) EXPECT_EQ(d.legend.find(word) != std::string::npos, present) << word;
}

// ---- a hand-made design and placement ----

std::string module_text(const std::string& name, int w, int h) {
  const std::string W = std::to_string(w), H = std::to_string(h);
  return "MODULE " + name + ";\nTYPE GENERAL;\nDIMENSIONS 0 0 0 " + H + " " + W + " " + H + " " + W +
         " 0;\nIOLIST;\nENDIOLIST;\nENDMODULE;\n";
}

struct Hand_Block {
  std::string name;
  int w, h, x, y;  // design units
};

// A 70 x 50 chip: a fixed at its place, d fixed 5 units right and 3 up of
// where it lies, b fixed turned where it lies unturned, b and c sharing a
// region, e without a halo.
const Hand_Block kBlocks[] = {
    {"a", 40, 20, 0, 0}, {"b", 20, 30, 45, 0}, {"c", 20, 10, 45, 38}, {"d", 20, 20, 5, 25}, {"e", 6, 6, 33, 25}};

const char* kHandConstraints = R"({
  "fixed":     [{"block": "a", "x": 0, "y": 0, "orientation": "N"}, {"block": "d", "x": 10, "y": 28},
                {"block": "b", "x": 40, "y": 0, "orientation": "E"}],
  "halo":      {"default": [1, 1], "blocks": {"b": [3, 2], "e": [0, 0]}},
  "blockages": [[30, 40, 40, 50], [65, 0, 70, 10]],
  "boundary":  {"a": "left", "c": "top-right", "d": "bottom"},
  "regions":   {"b": [40, 0, 70, 50], "c": [40, 0, 70, 50], "d": [0, 22, 32, 50]}
})";

struct Hand_Drawing {
  FloorPlan fp;
  Placement pl;
  std::vector<Block_Shape> shapes;
  std::vector<std::string> names;
};

// The design on a grid of `grid` units per design unit, placed as kBlocks say.
Hand_Drawing hand_drawing(int grid) {
  Hand_Drawing h;
  std::string yal, network;
  for (const Hand_Block& b : kBlocks) {
    yal += module_text(b.name, b.w * grid, b.h * grid);
    network += "C_" + b.name + " " + b.name + " ;\n";
    h.pl.modules.push_back({std::int64_t{b.x} * grid, std::int64_t{b.y} * grid, std::int64_t{b.w} * grid,
                            std::int64_t{b.h} * grid, false});
    Block_Shape s;
    s.name = b.name;
    s.width = b.w;
    s.height = b.h;
    h.shapes.push_back(s);
    h.names.push_back(b.name);
  }
  yal += "MODULE top;\nTYPE PARENT;\nDIMENSIONS 0 0 0 10 10 10 10 0;\nIOLIST;\nENDIOLIST;\nNETWORK;\n" + network +
         "ENDNETWORK;\nENDMODULE;\n";
  std::istringstream in(yal);
  std::ostringstream warnings;  // the instances' nets, which the drawing does not need
  h.fp.read(in, "hand.yal", warnings);
  h.fp.set_grid(grid);
  h.pl.width = 70 * grid;
  h.pl.height = 50 * grid;
  h.pl.area = h.pl.width * h.pl.height;
  return h;
}

}  // namespace

class SvgConstraintsOnGrid : public ::testing::TestWithParam<int> {};

// Every constraint drawn where it belongs, on a grid of one and on finer
// grids (the placement's units then finer than the constraints').
TEST_P(SvgConstraintsOnGrid, EachConstraintIsDrawnWhereItHolds) {
  const Hand_Drawing h = hand_drawing(GetParam());
  const Constraints c = read_constraints(kHandConstraints, "hand.json", h.shapes);
  Svg_Options opt;
  opt.title = "hand";
  opt.constraints = &c;
  const std::string svg = draw_svg(h.fp, h.pl, opt);
  const Expected e = expected(kHandConstraints, h.names);
  ASSERT_EQ(e.halo.size(), 4u);  // e's halo is zero
  expect_shown(svg, e);
  // The blocks themselves where the placement puts them.
  const Frame f = frame_of(svg);
  const Drawn d = drawn(svg);
  for (const Hand_Block& b : kBlocks)
    expect_at(d.modules.at(b.name), f.of({double(b.x), double(b.y), double(b.x + b.w), double(b.y + b.h)}), b.name);
  Work_Dir dir;
  expect_renders(dir, svg);
}

INSTANTIATE_TEST_SUITE_P(Grids, SvgConstraintsOnGrid, ::testing::Values(1, 2, 10));

// Without constraints, or with none that draw anything, the picture is the
// one a drawing without a constraints pointer gives; with them it differs.
TEST(SvgConstraints, NoConstraintsLeaveTheDrawingAsItWas) {
  const Hand_Drawing h = hand_drawing(1);
  Svg_Options opt;
  opt.title = "hand";
  opt.outline_width = 75;
  opt.outline_height = 55;
  const std::string plain = draw_svg(h.fp, h.pl, opt);
  for (const char* cls : {"blockage", "region", "halo", "fixed-mark", "edge-mark"})
    EXPECT_EQ(plain.find(std::string("class=\"") + cls + "\""), std::string::npos) << cls;

  const Constraints none(h.names);
  opt.constraints = &none;
  EXPECT_EQ(draw_svg(h.fp, h.pl, opt), plain);
  const Constraints orientations_only = read_constraints(R"({"orientation": {"default": "flip"}})", "o.json", h.shapes);
  opt.constraints = &orientations_only;
  EXPECT_EQ(draw_svg(h.fp, h.pl, opt), plain);

  const Constraints c = read_constraints(kHandConstraints, "hand.json", h.shapes);
  opt.constraints = &c;
  EXPECT_NE(draw_svg(h.fp, h.pl, opt), plain);
}

// fplan --svg with --constraints: the documented example's constraints in
// the picture of the best run, wherever the search put the blocks.
TEST(SvgConstraints, FplanDrawsTheConstraintsOfItsRun) {
  Work_Dir dir;
  const std::string cons = test_files::examples("constrained.json");
  const program_run::Result r = program_run::run(
      test_files::fplan_exe(),
      {"-q", "-s", "1", "--effort", "1", "--outline", "140,110", "--constraints", cons, "-o", "out", "--svg", "out.svg",
       test_files::examples("constrained")},
      program_run::in_dir(dir.path()));
  ASSERT_TRUE(r.status == 0 || r.status == 5) << r.err;
  const std::string svg = slurp(dir / "out.svg");
  std::vector<std::string> names;
  for (const auto& [name, rect] : drawn(svg).modules) names.push_back(name);
  ASSERT_EQ(names.size(), 10u);
  const Expected e = expected(slurp(cons), names);
  EXPECT_EQ(e.halo.size(), 10u);
  expect_shown(svg, e);
  expect_renders(dir, svg);

  // The same run without constraints draws none of them.
  const program_run::Result plain = program_run::run(
      test_files::fplan_exe(),
      {"-q", "-s", "1", "--effort", "1", "--outline", "140,110", "-o", "plain", "--svg", "plain.svg",
       test_files::examples("constrained")},
      program_run::in_dir(dir.path()));
  ASSERT_TRUE(plain.status == 0 || plain.status == 5) << plain.err;
  expect_shown(slurp(dir / "plain.svg"), Expected{});
}
