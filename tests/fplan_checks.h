// Runs fplan in a directory and checks the placement files it writes: a
// legality checker of the tests' own (every block once at its size, turned
// or soft-shaped within its range, no overlaps, area = bounding box, pins
// on their modules and the wire length the summary states), shared by the
// command-line and start-placement tests.
//
// Orientations as Bookshelf names them: a quarter turn anticlockwise or
// none, then a mirror of the module as placed across its width (x) and/or
// height (y): N, W as read / turned; FN, FW mirrored in x; FS, FE mirrored in
// y; S, E mirrored in both.
#pragma once

#include <gtest/gtest.h>
#include <sys/wait.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <set>
#include <nlohmann/json.hpp>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "bookshelf/bookshelf.h"
#include "fplan/fplan.h"
#include "test_files.h"

namespace fplan_checks {

namespace fs = std::filesystem;
using test_files::slurp;

struct Outcome {
  int status = -1;
  std::string out, err;
};

inline std::string q(const std::string& s) {
  std::string r = "'";
  for (char c : s) r += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return r + "'";
}

// Runs fplan (or another program) with `args` in `dir`.
inline Outcome run_in(const fs::path& dir, const std::string& args, const std::string& exe = test_files::fplan_exe()) {
  Outcome r;
  const std::string full = "cd " + q(dir.string()) + " && " + q(exe) + " " + args + " >" +
                           q((dir / "run.out").string()) + " 2>" + q((dir / "run.err").string()) + " </dev/null";
  const int raw = std::system(full.c_str());
  r.status = WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
  r.out = slurp(dir / "run.out");
  r.err = slurp(dir / "run.err");
  fs::remove(dir / "run.out");
  fs::remove(dir / "run.err");
  return r;
}


// ---- the legality checker ----

struct Rect {
  std::int64_t x, y, rx, ry;
};

struct Rect_File {
  std::int64_t area = 0, wire = 0;  // in grid units (area: grid units squared)
  std::vector<Rect> rects;
  std::vector<std::vector<std::pair<std::int64_t, std::int64_t>>> nets;
};

// A number of fplan's files (design units, a decimal on a finer grid) in
// units of 1 / `per_unit`: false unless it is a whole number of them.
inline bool on_grid(std::istream& in, std::int64_t per_unit, std::int64_t& v) {
  std::string t;
  if (!(in >> t)) return false;
  char* end = nullptr;
  const double d = std::strtod(t.c_str(), &end);
  if (end != t.c_str() + t.size() || !std::isfinite(d)) return false;
  const double scaled = d * static_cast<double>(per_unit);
  v = std::llround(scaled);
  return std::fabs(scaled - static_cast<double>(v)) <= 1e-6;
}

// The rectangle file of a design on a grid of `grid` units per design unit.
inline ::testing::AssertionResult read_rect(const std::string& text, Rect_File& r, int grid = 1) {
  std::istringstream in(text);
  double time = 0;
  std::size_t n = 0, m = 0;
  if (!(in >> time) || !on_grid(in, std::int64_t{grid} * grid, r.area) || !on_grid(in, grid, r.wire) || !(in >> n))
    return ::testing::AssertionFailure() << "rect header unreadable";
  for (std::size_t i = 0; i < n; ++i) {
    Rect x{};
    if (!on_grid(in, grid, x.x) || !on_grid(in, grid, x.y) || !on_grid(in, grid, x.rx) || !on_grid(in, grid, x.ry))
      return ::testing::AssertionFailure() << "rectangle " << i << " unreadable";
    r.rects.push_back(x);
  }
  if (!(in >> m)) return ::testing::AssertionFailure() << "net count unreadable";
  for (std::size_t i = 0; i < m; ++i) {
    std::size_t pins = 0;
    if (!(in >> pins)) return ::testing::AssertionFailure() << "net " << i << " unreadable";
    r.nets.emplace_back();
    for (std::size_t k = 0; k < pins; ++k) {
      std::int64_t x = 0, y = 0;
      if (!on_grid(in, grid, x) || !on_grid(in, grid, y))
        return ::testing::AssertionFailure() << "net " << i << " pin " << k << " unreadable";
      r.nets.back().emplace_back(x, y);
    }
  }
  std::string rest;
  if (in >> rest) return ::testing::AssertionFailure() << "text after the block: " << rest;
  return ::testing::AssertionSuccess();
}

struct Pl_Entry {
  std::int64_t x = 0, y = 0;
  std::string orient;
  std::string comment;  // after '#', if any
};

struct Orientation {
  bool turned = false, mirror_x = false, mirror_y = false;
};

// The orientation a Bookshelf name gives; false for an unknown name.
inline bool orientation_of(const std::string& name, Orientation& o) {
  static const std::map<std::string, Orientation> names = {
      {"N", {false, false, false}}, {"FN", {false, true, false}}, {"FS", {false, false, true}},
      {"S", {false, true, true}},   {"W", {true, false, false}},  {"FW", {true, true, false}},
      {"FE", {true, false, true}},  {"E", {true, true, true}}};
  const auto it = names.find(name);
  if (it == names.end()) return false;
  o = it->second;
  return true;
}

// A soft block as its .blocks line gives it: "NAME softrectangular AREA MIN MAX".
struct Soft_Block {
  double area = 0, min_aspect = 0, max_aspect = 0;
};
using Soft_Blocks = std::map<std::string, Soft_Block>;

inline Soft_Blocks soft_blocks_of(const std::string& blocks_file) {
  Soft_Blocks soft;
  std::istringstream in(slurp(blocks_file));
  for (std::string line; std::getline(in, line);) {
    std::istringstream ls(line);
    std::string name, kind;
    Soft_Block b;
    if (ls >> name >> kind && kind == "softrectangular" && ls >> b.area >> b.min_aspect >> b.max_aspect) soft[name] = b;
  }
  return soft;
}

// A soft block's shape, w x h units of a grid of `grid` per design unit:
// its area (in design units) from the block's area to 0.5 % more, and an
// aspect (height / width) within range.
inline ::testing::AssertionResult soft_shape_legal(const std::string& name, const Soft_Block& b, std::int64_t w,
                                                   std::int64_t h, int grid = 1) {
  const long double area = static_cast<long double>(w) * h / (static_cast<long double>(grid) * grid);
  const auto fail = [&]() {
    return ::testing::AssertionFailure() << "soft block " << name << " is " << static_cast<double>(w) / grid << "x"
                                         << static_cast<double>(h) / grid;
  };
  if (w < 1 || h < 1 || area < b.area * (1 - 1e-12L)) return fail() << ": less than its area " << b.area;
  if (area > b.area * 1.005L * (1 + 1e-12L)) return fail() << ": more than 0.5 % above its area " << b.area;
  if (static_cast<double>(h) < b.min_aspect * static_cast<double>(w) * (1 - 1e-12) ||
      static_cast<double>(h) > b.max_aspect * static_cast<double>(w) * (1 + 1e-12))
    return fail() << ": aspect outside [" << b.min_aspect << ", " << b.max_aspect << "]";
  return ::testing::AssertionSuccess();
}

// Checks BASE.pl and BASE.rect against the design's modules (sizes, pins)
// and against each other; `wire` is the wire length the summary states.
// Modules named in `soft` take any legal soft shape, given in the .pl line's
// comment as "W x H", their pins scaled from the outline as read. fp holds
// the design as read, on fplan's grid (fp.grid() units per design unit, in
// which the files' decimals must be whole).
inline ::testing::AssertionResult legal(const FloorPlan& fp, const fs::path& base, double wire,
                                        const Soft_Blocks& soft = {}) {
  const std::string pl_text = slurp(base.string() + ".pl");
  const int grid = fp.grid();
  Rect_File rect;
  if (auto r = read_rect(slurp(base.string() + ".rect"), rect, grid); !r) return r;
  const int N = fp.size();
  const Modules& modules = fp.get_modules();

  // .pl: the header, then every module once, then the terminals (a
  // Bookshelf design's), none of them a module.
  std::istringstream in(pl_text);
  std::string line;
  if (!std::getline(in, line) || line != "UCLA pl 1.0") return ::testing::AssertionFailure() << "no pl header";
  std::map<std::string, Pl_Entry> pl;
  bool terminals = false;
  std::set<std::string> module_names;
  for (int k = 0; k < fp.size(); ++k) module_names.insert(modules[static_cast<std::size_t>(k)].name);
  while (std::getline(in, line)) {
    if (line.starts_with("# Terminals")) terminals = true;
    if (line.empty() || line[0] == '#') continue;
    if (terminals) {
      std::istringstream ls(line);
      std::string name;
      double x = 0, y = 0;
      if (!(ls >> name >> x >> y) || module_names.count(name))
        return ::testing::AssertionFailure() << "bad terminal line '" << line << "'";
      continue;
    }
    std::istringstream ls(line);
    std::string name, colon;
    Pl_Entry e;
    if (!(ls >> name) || !on_grid(ls, grid, e.x) || !on_grid(ls, grid, e.y) || !(ls >> colon >> e.orient) || colon != ":")
      return ::testing::AssertionFailure() << "bad pl line '" << line << "'";
    if (std::string hash; ls >> hash) {
      if (hash != "#") return ::testing::AssertionFailure() << "bad pl line '" << line << "'";
      std::getline(ls, e.comment);
    }
    if (Orientation o; !orientation_of(e.orient, o)) return ::testing::AssertionFailure() << "orientation " << e.orient;
    if (!pl.emplace(name, e).second) return ::testing::AssertionFailure() << name << " placed twice";
  }
  if (static_cast<int>(pl.size()) != N || static_cast<int>(rect.rects.size()) != N)
    return ::testing::AssertionFailure() << pl.size() << " pl lines, " << rect.rects.size() << " rectangles, "
                                         << N << " modules";

  std::int64_t width = 0, height = 0;
  for (int k = 0; k < N; ++k) {
    const Module& m = modules[static_cast<std::size_t>(k)];
    const auto it = pl.find(m.name);
    if (it == pl.end()) return ::testing::AssertionFailure() << m.name << " missing from the pl file";
    const Rect& r = rect.rects[static_cast<std::size_t>(k)];
    Orientation o;
    orientation_of(it->second.orient, o);
    const bool turned = o.turned;
    std::int64_t w = turned ? m.height : m.width, h = turned ? m.width : m.height;
    if (const auto s = soft.find(m.name); s != soft.end()) {
      w = r.rx - r.x;
      h = r.ry - r.y;
      if (turned) return ::testing::AssertionFailure() << "soft block " << m.name << " turned";
      if (auto ok = soft_shape_legal(m.name, s->second, w, h, grid); !ok) return ok;
      std::istringstream size(it->second.comment);
      std::int64_t cw = 0, ch = 0;
      std::string times, rest;
      if (!on_grid(size, grid, cw) || !(size >> times) || times != "x" || !on_grid(size, grid, ch) || size >> rest ||
          cw != w || ch != h)
        return ::testing::AssertionFailure() << m.name << ": pl gives size '" << it->second.comment << "'";
    } else if (!it->second.comment.empty()) {
      return ::testing::AssertionFailure() << "hard block " << m.name << " has a size comment";
    }
    if (r.rx - r.x != w || r.ry - r.y != h)
      return ::testing::AssertionFailure() << m.name << " is " << r.rx - r.x << "x" << r.ry - r.y << ", should be "
                                           << w << "x" << h << " (" << it->second.orient << ")";
    if (r.x != it->second.x || r.y != it->second.y)
      return ::testing::AssertionFailure() << m.name << ": pl and rect corners differ";
    if (r.x < 0 || r.y < 0) return ::testing::AssertionFailure() << m.name << " below or left of the origin";
    width = std::max(width, r.rx);
    height = std::max(height, r.ry);
  }
  for (int a = 0; a < N; ++a)
    for (int b = a + 1; b < N; ++b) {
      const Rect& A = rect.rects[static_cast<std::size_t>(a)];
      const Rect& B = rect.rects[static_cast<std::size_t>(b)];
      if (A.x < B.rx && B.x < A.rx && A.y < B.ry && B.y < A.ry)
        return ::testing::AssertionFailure() << modules[static_cast<std::size_t>(a)].name << " overlaps "
                                             << modules[static_cast<std::size_t>(b)].name;
    }
  if (rect.area != width * height)
    return ::testing::AssertionFailure() << "area " << rect.area << ", bounding box " << width * height;

  // Pins: on their modules as placed (a quarter turn anticlockwise for W,
  // then the mirrors), and the half-perimeter wire length as stated.
  const Nets& network = fp.get_network();
  if (rect.nets.size() != network.size()) return ::testing::AssertionFailure() << "net count differs";
  std::int64_t hpwl = 0;
  for (std::size_t i = 0; i < network.size(); ++i) {
    if (rect.nets[i].size() != network[i].size()) return ::testing::AssertionFailure() << "net " << i << " pins";
    std::int64_t x0 = INT64_MAX, x1 = INT64_MIN, y0 = INT64_MAX, y1 = INT64_MIN;
    for (std::size_t k = 0; k < network[i].size(); ++k) {
      const auto [px, py] = rect.nets[i][k];
      const Pin_Ref& ref = network[i][k];
      if (ref.mod < N) {
        const Module& m = modules[static_cast<std::size_t>(ref.mod)];
        const Pin& p = m.pins[static_cast<std::size_t>(ref.pin)];
        const Rect& r = rect.rects[static_cast<std::size_t>(ref.mod)];
        Orientation o;
        orientation_of(pl.at(m.name).orient, o);
        std::int64_t ex = o.turned ? r.x + m.height - p.y : r.x + p.x;
        std::int64_t ey = o.turned ? r.y + p.x : r.y + p.y;
        if (soft.count(m.name)) {
          // Scaled with the block from the outline it was read on.
          ex = r.x + std::llround(static_cast<double>(p.x) * static_cast<double>(r.rx - r.x) / m.width);
          ey = r.y + std::llround(static_cast<double>(p.y) * static_cast<double>(r.ry - r.y) / m.height);
        }
        if (o.mirror_x) ex = r.x + (r.rx - ex);
        if (o.mirror_y) ey = r.y + (r.ry - ey);
        if (px != ex || py != ey)
          return ::testing::AssertionFailure() << "pin of " << m.name << " at " << px << "," << py << ", expected "
                                               << ex << "," << ey;
      }
      x0 = std::min(x0, px);
      x1 = std::max(x1, px);
      y0 = std::min(y0, py);
      y1 = std::max(y1, py);
    }
    if (!network[i].empty()) hpwl += x1 - x0 + y1 - y0;
  }
  if (hpwl != rect.wire) return ::testing::AssertionFailure() << "wire " << rect.wire << ", pins give " << hpwl;
  if (std::fabs(wire * grid - static_cast<double>(rect.wire)) > 1e-6 * std::max(1.0, std::fabs(wire * grid)))
    return ::testing::AssertionFailure() << "summary wire " << wire << ", rect " << static_cast<double>(rect.wire) / grid;
  return ::testing::AssertionSuccess();
}

// The design as fplan reads it: a module file, or a Bookshelf BASE through
// the converter on the grid fplan takes (`grid` units per design unit,
// default 1; the soft checks find out by themselves whether it is kept).
inline FloorPlan design(const std::string& file, int grid = 1) {
  FloorPlan fp;
  testing::internal::CaptureStdout();
  if (fs::exists(file + ".blocks")) {
    std::vector<std::string> notes;
    std::istringstream in(to_module_file(read_bookshelf(file + ".blocks", file + ".nets", file + ".pl", true),
                                         fs::path(file).filename().string(), "", notes, Block_Names::kept, grid));
    fp.read(in, file);
  } else {
    fp.read(file);
  }
  fp.set_grid(grid);
  testing::internal::GetCapturedStdout();
  return fp;
}

inline nlohmann::json summary(const fs::path& p) { return nlohmann::json::parse(slurp(p)); }


}  // namespace fplan_checks
