/*
 * Builds a Placement, the form the drawing works from, out of three sources and checks it against
 * the FloorPlan. Text blocks go through read_rect_blocks and placement_from_rect; the graph dumps
 * of a final report go through read_final_report and placement_from_report, which recovers
 * coordinates as longest paths; placement_from_corners takes corners directly. The readers check
 * only syntax and simple ranges, while the placement_from functions compare counts and sizes with
 * the design. Coordinates are whole grid units throughout. Problems are thrown as Plot_Error, with
 * the line number where one line is to blame and 0 where the file as a whole is.
 */
#include "plot/placement.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <istream>
#include <limits>
#include <map>
#include <sstream>
#include <tuple>
#include <utility>

#include "units/design_units.h"

namespace {

// Non-blank lines of a text, numbered from 1.
class Lines {
 public:
  // Keeps references to the stream and the file name, so both must outlive the object.
  Lines(std::istream& in, const std::string& file) : in_(in), file_(file) {}

  bool next(std::string& s) {
    while (std::getline(in_, s)) {
      // Blank lines are counted though they are skipped, so that fail names the line as an editor
      // shows it.
      ++no_;
      if (!s.empty() && s.back() == '\r') s.pop_back();
      if (s.find_first_not_of(" \t") != std::string::npos) return true;
    }
    return false;
  }
  [[noreturn]] void fail(const std::string& problem) const { throw Plot_Error(file_, no_, problem); }
  [[noreturn]] void fail_at_end(const std::string& problem) const { throw Plot_Error(file_, 0, problem); }

 private:
  std::istream& in_;
  const std::string& file_;
  int no_ = 0;
};

std::vector<std::string> split(const std::string& s) {
  std::vector<std::string> out;
  std::istringstream is(s);
  for (std::string t; is >> t;) out.push_back(t);
  return out;
}

// The whole token must be a number in range: \"12a\" stops early and fails on p == end, and an
// overflow is reported through ec. v may have been written even when the result is false.
bool to_int(const std::string& t, std::int64_t& v) {
  const char* end = t.data() + t.size();
  auto [p, ec] = std::from_chars(t.data(), end, v);
  return ec == std::errc() && p == end;
}

// A number of a placement file in design units onto a grid of `per_unit`
// units per design unit: whole numbers as they are, decimals when they lie
// on the grid.
bool to_grid(const std::string& t, std::int64_t per_unit, std::int64_t& v) {
  // On a grid of one unit only whole numbers pass, so \"2.0\" is refused here.
  if (per_unit == 1) return to_int(t, v);
  return grid_value(t, per_unit, v);
}

std::string quoted(const std::string& s) {
  // Caps the quote at 40 characters so that a long line does not swamp the message.
  return "'" + (s.size() > 40 ? s.substr(0, 40) + "..." : s) + "'";
}

// A line of exactly `count` numbers (count 0: any number of them), whole
// or on the grid of `per_unit` units per design unit.
std::vector<std::int64_t> int_line(const Lines& L, const std::string& s, std::size_t count, const char* what,
                                   std::int64_t per_unit = 1) {
  std::vector<std::int64_t> v;
  for (const std::string& t : split(s)) {
    std::int64_t x = 0;
    if (!to_grid(t, per_unit, x))
      L.fail(std::string("expected ") + what + (per_unit > 1 ? " on the design's grid" : "") + ", found " + quoted(t));
    v.push_back(x);
  }
  // The tokens are checked before their number, so a bad token is reported ahead of a wrong count.
  if (count != 0 && v.size() != count) {
    L.fail(std::string("expected ") + what + " (" + std::to_string(count) + " numbers), found " + quoted(s));
  }
  return v;
}

std::int64_t count_line(const Lines& L, const std::string& s, const char* what, std::int64_t per_unit = 1) {
  // Asking int_line for exactly one number makes the [0] valid.
  const std::int64_t n = int_line(L, s, 1, what, per_unit)[0];
  if (n < 0) L.fail(std::string(what) + " is negative");
  return n;
}

// A size in design units.
std::string size_text(std::int64_t w, std::int64_t h, int grid) {
  return exact_decimal(w, grid) + "x" + exact_decimal(h, grid);
}

// Checks that a placed size belongs to module k, counted from 0 here and from 1 in messages. A
// soft module accepts what soft_shape_fits accepts; a hard one of 4 x 2 accepts 4 x 2 or 2 x 4 and
// nothing else. Callers rely on this when they read a differing width as a turn.
const Module& module_checked(const FloorPlan& fp, std::size_t k, std::int64_t w, std::int64_t h, const char* where) {
  const Module& m = fp.get_modules()[k];
  const int g = fp.grid();
  if (const Soft_Shape* shape = fp.soft_shape(k)) {
    if (!soft_shape_fits(*shape, w, h))
      throw Plot_Error(std::string(where) + " " + std::to_string(k + 1) + " is " + size_text(w, h, g) +
                       ", no shape of soft module " + m.name);
    return m;
  }
  const bool upright = w == m.width && h == m.height;
  const bool turned = w == m.height && h == m.width;
  if (!upright && !turned) {
    throw Plot_Error(std::string(where) + " " + std::to_string(k + 1) + " is " + size_text(w, h, g) + " but module " +
                     m.name + " is " + size_text(m.width, m.height, g));
  }
  return m;
}

std::vector<std::string> net_names(const FloorPlan& fp) {
  std::vector<std::string> names(fp.get_network().size());
  // Net ids start at 1, names at index 0. When several names share an id the first one met stays,
  // and a net without a name keeps an empty string.
  for (const auto& [name, id] : fp.get_net_table())
    if (id >= 1 && static_cast<std::size_t>(id) <= names.size() && names[id - 1].empty()) names[id - 1] = name;
  return names;
}

// ---- graph dumps ----

class Report_Lines {
 public:
  Report_Lines(std::vector<std::string> lines, int first_no, const std::string& file)
      : lines_(std::move(lines)), first_no_(first_no), file_(file) {}

  const std::string& next() {
    // A report that stops early ends up here, so the parsing code need not test for the end before
    // each line. The returned reference stays valid, as lines_ is not changed after construction.
    if (at_ >= lines_.size()) throw Plot_Error(file_, 0, "the final report is cut off");
    return lines_[at_++];
  }
  bool done() const { return at_ >= lines_.size(); }
  void expect(const std::string& text) {
    if (next() != text) fail("expected " + quoted(text) + ", found " + quoted(lines_[at_ - 1]));
  }
  [[noreturn]] void fail(const std::string& problem) const {
    // at_ has already moved past the line being blamed, hence the - 1: with first_no_ 10 and one
    // line taken, the message says 10.
    throw Plot_Error(file_, first_no_ + static_cast<int>(at_) - 1, problem);
  }

 private:
  std::vector<std::string> lines_;
  int first_no_;
  const std::string& file_;
  std::size_t at_ = 0;
};

const char* const kStars = "*******************************************";

// "|{n}|" -> n
bool braced(const std::string& t, std::int64_t& v) {
  // Four characters are the brackets, so the length must exceed 4 for a digit to be left:
  // \"|{7}|\" has 5 and gives 7.
  return t.size() > 4 && t.starts_with("|{") && t.ends_with("}|") && to_int(t.substr(2, t.size() - 4), v);
}

// Reads one graph from the current line and stops just after its last edge, so the caller can
// expect the next separator at once. Nodes are numbered from 1 in the text and from 0 in the
// result.
Graph_Dump read_dump(Report_Lines& R) {
  R.expect("LEDA.GRAPH");
  R.expect("int");
  R.expect("int");
  Graph_Dump g;
  std::int64_t n = 0;
  // A graph holds at least a source and a sink, hence the minimum of 2.
  if (!to_int(R.next(), n) || n < 2 || n > (1 << 24)) R.fail("expected the node count of a graph");
  for (std::int64_t i = 0; i < n; ++i) {
    std::int64_t label = 0;
    if (!braced(R.next(), label)) R.fail("expected a node line |{label}|");
    g.node_label.push_back(label);
  }
  std::int64_t m = 0;
  if (!to_int(R.next(), m) || m < 0) R.fail("expected the edge count of a graph");
  for (std::int64_t i = 0; i < m; ++i) {
    const std::vector<std::string> t = split(R.next());
    std::int64_t s = 0, d = 0, zero = 0, length = 0;
    // The third field has to be a whole number, but its value is not used.
    if (t.size() != 4 || !to_int(t[0], s) || !to_int(t[1], d) || !to_int(t[2], zero) || !braced(t[3], length))
      R.fail("expected an edge line 'SOURCE TARGET 0 |{length}|'");
    // Checked before the edge is stored, since longest_paths uses both ends as indices.
    if (s < 1 || s > n || d < 1 || d > n) R.fail("edge names a node that does not exist");
    g.edges.push_back({static_cast<int>(s - 1), static_cast<int>(d - 1), length});
  }
  return g;
}

// Node position of every label 0 .. N + 1.
std::vector<int> positions(const Graph_Dump& g, int N, const char* name) {
  // With exactly N + 2 nodes, and each label in range and used once, every label must occur; so no
  // -1 is left in the result.
  if (static_cast<int>(g.node_label.size()) != N + 2) {
    throw Plot_Error(std::string("the ") + name + " graph has " + std::to_string(g.node_label.size()) +
                     " nodes, the module file asks for " + std::to_string(N + 2) + " (" + std::to_string(N) +
                     " modules, source and sink)");
  }
  std::vector<int> at(static_cast<std::size_t>(N) + 2, -1);
  for (std::size_t p = 0; p < g.node_label.size(); ++p) {
    const std::int64_t label = g.node_label[p];
    if (label < 0 || label > N + 1 || at[static_cast<std::size_t>(label)] != -1)
      throw Plot_Error(std::string("the ") + name + " graph has a bad or repeated node label " + std::to_string(label));
    at[static_cast<std::size_t>(label)] = static_cast<int>(p);
  }
  return at;
}

struct Longest {
  std::vector<std::int64_t> dist;  // by label
  std::vector<std::int64_t> size;  // by label: length of the node's out-edges
};

// Longest paths from the source in a reduction graph, and each module's
// extent read from its out-edges.
Longest longest_paths(const Graph_Dump& g, int N, const char* name) {
  // Edges refer to node positions, while modules are known by label; at translates from label to
  // position.
  const std::vector<int> at = positions(g, N, name);
  const std::size_t n = g.node_label.size();
  std::vector<std::vector<std::size_t>> out(n);
  std::vector<int> indeg(n, 0);
  for (std::size_t e = 0; e < g.edges.size(); ++e) {
    out[static_cast<std::size_t>(g.edges[e].source)].push_back(e);
    ++indeg[static_cast<std::size_t>(g.edges[e].target)];
  }
  constexpr std::int64_t kUnreached = std::numeric_limits<std::int64_t>::min();
  std::vector<std::int64_t> dist(n, kUnreached);
  // Label 0 is the source. The other nodes start as unreached, which keeps a node without a path
  // from the source apart from one at distance 0.
  dist[static_cast<std::size_t>(at[0])] = 0;
  std::vector<std::size_t> ready;
  for (std::size_t v = 0; v < n; ++v)
    if (indeg[v] == 0) ready.push_back(v);
  std::size_t seen = 0;
  // Takes a node only once all its incoming edges have been followed, so dist[v] is final when it
  // is passed on. Which ready node goes first does not matter. For example, source to 1 with
  // length 0, 1 to 2 with 4 and 2 to sink with 3 give distances 0, 4 and 7.
  while (!ready.empty()) {
    const std::size_t v = ready.back();
    ready.pop_back();
    ++seen;
    for (std::size_t e : out[v]) {
      const Graph_Dump::Edge& E = g.edges[e];
      const auto w = static_cast<std::size_t>(E.target);
      // Adding a length to the unreached marker could overflow or pass for a real distance, so
      // such nodes pass nothing on. They still lower indeg, or their successors would look like
      // part of a cycle.
      if (dist[v] != kUnreached) dist[w] = std::max(dist[w], dist[v] + E.length);
      if (--indeg[w] == 0) ready.push_back(w);
    }
  }
  // Nodes on a cycle, and those behind one, are never ready; their distances would be unfinished,
  // so this comes before any are read.
  if (seen != n) throw Plot_Error(std::string("the ") + name + " graph has a cycle");

  Longest r;
  r.dist.resize(static_cast<std::size_t>(N) + 2);
  r.size.assign(static_cast<std::size_t>(N) + 2, -1);
  for (int label = 0; label <= N + 1; ++label) {
    const auto v = static_cast<std::size_t>(at[static_cast<std::size_t>(label)]);
    if (dist[v] == kUnreached)
      throw Plot_Error(std::string("the ") + name + " graph does not reach module " + std::to_string(label) +
                       " from its source");
    r.dist[static_cast<std::size_t>(label)] = dist[v];
    // Source and sink have no extent of their own, so their size stays -1.
    if (label == 0 || label == N + 1) continue;
    for (std::size_t e : out[v]) {
      const std::int64_t len = g.edges[e].length;
      std::int64_t& size = r.size[static_cast<std::size_t>(label)];
      // Each edge leaving a module carries its width or height, so all of them must agree; -1
      // means none has been seen yet.
      if (len < 0 || (size != -1 && size != len))
        throw Plot_Error(std::string("the ") + name + " graph gives module " + std::to_string(label) +
                         " out-edges of different lengths");
      size = len;
    }
    if (r.size[static_cast<std::size_t>(label)] == -1)
      throw Plot_Error(std::string("module ") + std::to_string(label) + " has no out-edge in the " + name + " graph");
  }
  return r;
}

// Pin k of module m placed at `pm`, as the engine places it: a turned
// module carries its pins a quarter turn anticlockwise.
Point pin_on(const Pin& p, const Placed_Module& pm) {
  // pm.w is the width after the turn, that is the module's own height. On a 4 x 2 module the pin
  // (3, 0) lands at (2, 3) within the turned 2 x 4 block.
  if (pm.rotated) return {pm.x + pm.w - p.y, pm.y + p.x};
  return {pm.x + p.x, pm.y + p.y};
}

}  // namespace

std::vector<Rect_Block> read_rect_blocks(std::istream& in, const std::string& file, int grid) {
  Lines L(in, file);
  std::vector<Rect_Block> blocks;
  std::string s;
  // Fetches a line that must exist. It returns the shared s, which the next call overwrites, so
  // each line has to be parsed before another is asked for.
  auto need = [&](const char* what) -> const std::string& {
    if (!L.next(s)) {
      L.fail_at_end("file ends inside block " + std::to_string(blocks.size() + 1) + " where " + what +
                    " should follow");
    }
    return s;
  };
  // The file may end only here, between blocks; once a block has begun, need treats the end as an
  // error.
  while (L.next(s)) {
    Rect_Block b;
    {
      const std::vector<std::string> t = split(s);
      const char* end = t[0].data() + t[0].size();
      auto [p, ec] = std::from_chars(t[0].data(), end, b.time);
      if (t.size() != 1 || ec != std::errc() || p != end)
        L.fail("expected the run time that starts block " + std::to_string(blocks.size() + 1) + ", found " +
               quoted(s));
    }
    // An area scales with the square of the grid and a length with the grid itself: on a grid of
    // 10, an area of 2.5 is read as 250 and a wire length of 2.5 as 25.
    b.area = count_line(L, need("the area"), "the area", std::int64_t{grid} * grid);
    b.wire = count_line(L, need("the wire length"), "the wire length", grid);
    const std::int64_t n = count_line(L, need("the rectangle count"), "the rectangle count");
    for (std::int64_t i = 0; i < n; ++i) {
      const std::vector<std::int64_t> v = int_line(L, need("a rectangle"), 4, "a rectangle 'x y rx ry'", grid);
      // The last two numbers are the opposite corner, not a size. Equal corners pass, so a side
      // may be 0 at this point.
      if (v[2] < v[0] || v[3] < v[1]) L.fail("rectangle's upper-right corner lies below or left of its lower-left");
      if (v[0] < 0 || v[1] < 0) L.fail("rectangle lies left of or below the origin");
      b.rects.push_back({v[0], v[1], v[2], v[3]});
    }
    const std::int64_t m = count_line(L, need("the net count"), "the net count");
    for (std::int64_t i = 0; i < m; ++i) {
      // The pin count is whole, the places on the grid.
      const std::vector<std::string> t = split(need("a net line"));
      std::vector<std::int64_t> v;
      for (std::size_t k = 0; k < t.size(); ++k) {
        std::int64_t x = 0;
        if (!(k == 0 ? to_int(t[k], x) : to_grid(t[k], grid, x)))
          L.fail(std::string("expected a net line 'PINS X Y X Y ...'") + (k > 0 && grid > 1 ? " on the design's grid" : "") +
                 ", found " + quoted(t[k]));
        v.push_back(x);
      }
      // A net of two pins needs five numbers, as in \"2 0 0 5 5\"; a lone \"0\" is a net without
      // pins.
      if (v.empty() || v[0] < 0 || static_cast<std::size_t>(v[0]) * 2 + 1 != v.size())
        L.fail("net line should hold its pin count and two numbers per pin");
      std::vector<Point> pins;
      for (std::size_t k = 1; k < v.size(); k += 2) pins.push_back({v[k], v[k + 1]});
      b.nets.push_back(std::move(pins));
    }
    blocks.push_back(std::move(b));
  }
  if (blocks.empty()) L.fail_at_end("no block in the file");
  return blocks;
}

// Writes the lines in the order read_rect_blocks expects them. The time is rounded to one decimal,
// so it may not read back exactly.
std::string rect_block_text(const Rect_Block& block, int grid) {
  const auto length = [grid](std::int64_t v) { return exact_decimal(v, grid); };
  char time[64];
  std::snprintf(time, sizeof time, "%.1f\n", block.time);
  std::string s = time;
  s += exact_decimal(block.area, std::int64_t{grid} * grid) + "\n" + length(block.wire) + "\n";
  s += std::to_string(block.rects.size()) + "\n";
  for (const Rect_Block::Rect& r : block.rects)
    s += length(r.x) + " " + length(r.y) + " " + length(r.rx) + " " + length(r.ry) + "\n";
  s += std::to_string(block.nets.size()) + "\n";
  for (const std::vector<Point>& net : block.nets) {
    s += std::to_string(net.size());
    for (const Point& p : net) {
      // Appended piece by piece: GCC 12 warns falsely on " " + std::string (-Wrestrict).
      s += ' ';
      s += length(p.x);
      s += ' ';
      s += length(p.y);
    }
    s += "\n";
  }
  return s;
}

Placement placement_from_rect(const FloorPlan& fp, const Rect_Block& block) {
  const int N = fp.size();
  const Nets& network = fp.get_network();
  // Both counts are settled before the loops, which index the design and the block with the same
  // number.
  if (static_cast<int>(block.rects.size()) != N)
    throw Plot_Error("the block holds " + std::to_string(block.rects.size()) + " rectangles, the module file has " +
                     std::to_string(N) + " modules");
  if (block.nets.size() != network.size())
    throw Plot_Error("the block holds " + std::to_string(block.nets.size()) + " nets, the module file has " +
                     std::to_string(network.size()));
  Placement pl;
  pl.area = block.area;
  pl.wire = block.wire;
  pl.time = block.time;
  for (std::size_t k = 0; k < block.rects.size(); ++k) {
    const Rect_Block::Rect& r = block.rects[k];
    const std::int64_t w = r.rx - r.x, h = r.ry - r.y;
    const Module& m = module_checked(fp, k, w, h, "rectangle");
    // module_checked has left only two sizes for a hard module, so another width means it was
    // turned. A square one counts as upright, and a soft one is never marked as turned.
    pl.modules.push_back({r.x, r.y, w, h, w != m.width && !fp.soft_shape(k)});
    pl.width = std::max(pl.width, r.rx);
    pl.height = std::max(pl.height, r.ry);
  }
  const std::vector<std::string> names = net_names(fp);
  for (std::size_t i = 0; i < network.size(); ++i) {
    if (block.nets[i].size() != network[i].size())
      throw Plot_Error("net " + std::to_string(i + 1) + " (" + names[i] + ") has " +
                       std::to_string(block.nets[i].size()) + " pins in the block, " +
                       std::to_string(network[i].size()) + " in the module file");
    Placed_Net net{names[i], block.nets[i], {}};
    // Index N is the module after the N blocks, whose pins are the pads. The pin positions come
    // from the block as they stand, so none is turned or scaled.
    for (const Pin_Ref& r : network[i]) net.pad.push_back(r.mod == N);
    pl.nets.push_back(std::move(net));
  }
  return pl;
}

Final_Report read_final_report(std::istream& in, const std::string& file) {
  // Keep only what follows the last report heading.
  std::vector<std::string> lines;
  std::string prev, s;
  int no = 0, first_no = 0;
  bool found = false;
  while (std::getline(in, s)) {
    ++no;
    if (!s.empty() && s.back() == '\r') s.pop_back();
    // The heading counts only right below an asterisk line. Each new one discards what was
    // gathered before, so the last report in the file wins; first_no is the line after it.
    if (s == "transitive closure horizontal graph" && prev == kStars) {
      lines.clear();
      found = true;
      first_no = no + 1;
    } else if (found) {
      lines.push_back(s);
    }
    // Moves s away, so it must stay the last use of s in the loop.
    prev = std::move(s);
  }
  if (!found) throw Plot_Error(file, 0, "no final report (no line 'transitive closure horizontal graph')");

  Report_Lines R(std::move(lines), first_no, file);
  Final_Report rep;
  // The four graphs have a fixed order, closure before reduction and horizontal before vertical,
  // and any departure from it fails at an expect.
  rep.h_clo = read_dump(R);
  R.expect(kStars);
  R.expect("transitive reduction horizontal graph");
  rep.h_red = read_dump(R);
  R.expect(kStars);
  R.expect("transitive closure vertical graph");
  rep.v_clo = read_dump(R);
  R.expect(kStars);
  R.expect("transitive reduction vertical graph");
  rep.v_red = read_dump(R);
  R.expect(kStars);
  // The matrix listing runs up to the last asterisk line.
  for (;;) {
    if (R.done()) throw Plot_Error(file, 0, "the final report ends before its 'Best Area=' line");
    // Matrix lines are passed over, and so is an asterisk line with nothing after it; the test at
    // the top of the loop then reports the missing end.
    if (R.next() != kStars || R.done()) continue;
    const std::string& last = R.next();
    if (!last.starts_with("Best Area=")) continue;
    // The prefix is 10 characters long, and the rest must be a bare number: even a space after the
    // equals sign is refused.
    if (!to_int(last.substr(10), rep.best_area) || rep.best_area < 0) R.fail("malformed " + quoted(last));
    return rep;
  }
}

Placement placement_from_report(const FloorPlan& fp, const Final_Report& report) {
  const int N = fp.size();
  // Called for its checks alone: the closures must have the right labels, but the coordinates come
  // from the reductions.
  positions(report.h_clo, N, "horizontal closure");
  positions(report.v_clo, N, "vertical closure");
  const Longest h = longest_paths(report.h_red, N, "horizontal reduction");
  const Longest v = longest_paths(report.v_red, N, "vertical reduction");

  Placement pl;
  pl.area = report.best_area;
  // The distance of the sink, label N + 1, is the far side of the chip, and a module's distance is
  // its lower-left corner. The area is the one the report states, not a product of these two.
  pl.width = h.dist[static_cast<std::size_t>(N) + 1];
  pl.height = v.dist[static_cast<std::size_t>(N) + 1];
  for (int k = 1; k <= N; ++k) {
    const auto u = static_cast<std::size_t>(k);
    const Module& m = module_checked(fp, u - 1, h.size[u], v.size[u], "module");
    pl.modules.push_back({h.dist[u], v.dist[u], h.size[u], v.size[u], h.size[u] != m.width && !fp.soft_shape(u - 1)});
  }
  const Modules& modules = fp.get_modules();
  const Module& root = modules.back();
  const std::vector<std::string> names = net_names(fp);
  const Nets& network = fp.get_network();
  for (std::size_t i = 0; i < network.size(); ++i) {
    Placed_Net net{names[i], {}, {}};
    for (const Pin_Ref& r : network[i]) {
      const Pin& p = modules[static_cast<std::size_t>(r.mod)].pins[static_cast<std::size_t>(r.pin)];
      // Pads have no entry in pl.modules, so they must not reach pin_on. Multiplying before
      // dividing keeps the precision: a pad at 50 on an outline 100 wide goes to 40 on a chip 80
      // wide.
      if (r.mod == N) {
        // Pads keep their place on the outline, scaled to the chip.
        net.pins.push_back({root.width > 0 ? std::int64_t{p.x} * pl.width / root.width : 0,
                            root.height > 0 ? std::int64_t{p.y} * pl.height / root.height : 0});
      } else {
        net.pins.push_back(pin_on(p, pl.modules[static_cast<std::size_t>(r.mod)]));
      }
      net.pad.push_back(r.mod == N);
    }
    pl.nets.push_back(std::move(net));
  }
  return pl;
}

// Expects the lists in c to have an entry for each block of the design. Blocks are placed first,
// because pads that follow the chip need its final width and height.
Placement placement_from_corners(const FloorPlan& fp, const Corner_Placement& c) {
  const int N = fp.size();
  const Modules& modules = fp.get_modules();
  Placement pl;
  for (std::size_t k = 0; k < static_cast<std::size_t>(N); ++k) {
    const Module& m = modules[k];
    if (c.x[k] < 0 || c.y[k] < 0)
      throw Plot_Error("module " + m.name + " lies left of or below the origin (" + exact_decimal(c.x[k], fp.grid()) +
                       ", " + exact_decimal(c.y[k], fp.grid()) + ")");
    Placed_Module at{c.x[k], c.y[k], m.width, m.height, false};
    if (const Soft_Shape* shape = fp.soft_shape(k)) {
      // A soft block without a given width keeps the module's current shape; with one, its height
      // follows from the area. It is not turned in either case.
      if (c.width[k] > 0) at.w = c.width[k], at.h = soft_height(shape->area, c.width[k]);
    } else if (c.turned[k]) {
      std::swap(at.w, at.h);
      at.rotated = true;
    }
    pl.width = std::max(pl.width, at.x + at.w);
    pl.height = std::max(pl.height, at.y + at.h);
    pl.modules.push_back(at);
  }
  pl.area = pl.width * pl.height;

  const Module& root = modules.back();
  const std::vector<std::string> names = net_names(fp);
  const Nets& network = fp.get_network();
  for (std::size_t i = 0; i < network.size(); ++i) {
    Placed_Net net{names[i], {}, {}};
    for (const Pin_Ref& r : network[i]) {
      const auto k = static_cast<std::size_t>(r.mod);
      const Pin& p = modules[k].pins[static_cast<std::size_t>(r.pin)];
      if (r.mod == N) {
        // Pads either stretch with the chip, as in placement_from_report, or stay at their offset
        // from the root module's own corner.
        if (c.pads_on_chip)
          net.pins.push_back({root.width > 0 ? std::int64_t{p.x} * pl.width / root.width : 0,
                              root.height > 0 ? std::int64_t{p.y} * pl.height / root.height : 0});
        else
          net.pins.push_back({std::int64_t{root.x} + p.x, std::int64_t{root.y} + p.y});
        net.pad.push_back(true);
        continue;
      }
      const Placed_Module& at = pl.modules[k];
      Pin q = p;
      // A soft block's pins depend on its shape, so they are worked out anew from the pins as read
      // for the size placed here.
      if (const Soft_Shape* shape = fp.soft_shape(k))
        std::tie(q.x, q.y) = scaled_pin(*shape, shape->read_pins[static_cast<std::size_t>(r.pin)],
                                        static_cast<int>(at.w), static_cast<int>(at.h));
      Point xy = pin_on(q, at);
      // Mirroring comes after the turn and acts on the placed block, about its centre: with at.x =
      // 10 and at.w = 4, a pin at 11 moves to 13. Both bits may be set.
      if (c.mirror[k] & kMirrorX) xy.x = 2 * at.x + at.w - xy.x;
      if (c.mirror[k] & kMirrorY) xy.y = 2 * at.y + at.h - xy.y;
      net.pins.push_back(xy);
      net.pad.push_back(false);
    }
    pl.nets.push_back(std::move(net));
  }
  return pl;
}
