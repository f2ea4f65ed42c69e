// Reads the text morvane writes back into plain data: the module listing
// near the top and the final report (four graph dumps, the relation matrix
// and the best area) at the end. Header-only and free of the engine, so
// tests and tools can judge or draw a run from its output alone.
//
//   report::Report r;
//   std::string why;
//   if (!report::parse(stdout_text, r, why)) ...;
//   std::vector<report::Rect> rects;   // rects[k - 1] is module label k
//   report::placement(r, rects, why);
#pragma once

#include <charconv>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace report {

/// One entry of the module listing, sizes as read (before any turn).
struct Module_Size {
  std::string name;
  std::int64_t width = 0;
  std::int64_t height = 0;
  std::int64_t area = 0;
};

/// One graph dump. Edges name node labels, not dump positions.
struct Dump {
  struct Edge {
    int s = 0;  // source label
    int t = 0;  // target label
    std::int64_t length = 0;
  };
  std::vector<int> labels;  // node labels in node order
  std::vector<Edge> edges;  // in dump order
};

/// One line "<a, b>=type" of the matrix listing, numbers turned back into
/// module labels (the listing prints label + 1).
struct Pair_Type {
  int a = 0;
  int b = 0;
  int type = 0;  // 0 H: a left of b, 1 h: b left of a, 2 V: a below b, 3 v: b below a
};

struct Report {
  std::vector<Module_Size> modules;  // label k is modules[k - 1]; the parent record last
  Dump h_clo, h_red, v_clo, v_red;
  std::vector<Pair_Type> matrix;
  std::int64_t best_area = 0;
  /// Placeable modules: the listing without its parent record.
  int N() const { return static_cast<int>(modules.size()) - 1; }
};

/// A placed module: lower-left corner and extent after any turn.
struct Rect {
  std::int64_t x = 0;
  std::int64_t y = 0;
  std::int64_t width = 0;
  std::int64_t height = 0;
};

namespace detail {

inline std::vector<std::string_view> split_lines(std::string_view text) {
  std::vector<std::string_view> lines;
  while (!text.empty()) {
    const std::size_t nl = text.find('\n');
    lines.push_back(text.substr(0, nl));
    if (nl == std::string_view::npos) break;
    text.remove_prefix(nl + 1);
  }
  return lines;
}

inline bool starts_with(std::string_view s, std::string_view p) { return s.substr(0, p.size()) == p; }

/// Reads a decimal integer at s[at...], moving `at` past it.
inline bool take_int(std::string_view s, std::size_t& at, std::int64_t& v) {
  if (at > s.size()) return false;
  const auto [end, ec] = std::from_chars(s.data() + at, s.data() + s.size(), v);
  if (ec != std::errc()) return false;
  at = static_cast<std::size_t>(end - s.data());
  return true;
}

inline bool take_text(std::string_view s, std::size_t& at, std::string_view lit) {
  if (s.substr(at, lit.size()) != lit) return false;
  at += lit.size();
  return true;
}

/// The whole line is `prefix` followed by one integer.
inline bool int_after(std::string_view line, std::string_view prefix, std::int64_t& v) {
  std::size_t at = 0;
  return take_text(line, at, prefix) && take_int(line, at, v) && at == line.size();
}

class Cursor {
 public:
  explicit Cursor(std::vector<std::string_view> lines) : lines_(std::move(lines)) {}
  bool done() const { return at_ >= lines_.size(); }
  std::size_t line_no() const { return at_ + 1; }
  std::string_view next() { return done() ? std::string_view() : lines_[at_++]; }
  void seek(std::size_t i) { at_ = i; }
  const std::vector<std::string_view>& lines() const { return lines_; }

  bool fail(std::string& why, const std::string& what) const {
    why = "line " + std::to_string(at_) + ": " + what;
    return false;
  }

 private:
  std::vector<std::string_view> lines_;
  std::size_t at_ = 0;
};

inline bool expect(Cursor& c, std::string_view want, std::string& why) {
  const std::string_view got = c.next();
  if (got == want) return true;
  return c.fail(why, "expected \"" + std::string(want) + "\", found \"" + std::string(got) + "\"");
}

// "LEDA.GRAPH", two type names, n, n lines "|{label}|", m, m lines
// "s t 0 |{label}|" with s and t counted from 1 in node order.
inline bool parse_dump(Cursor& c, Dump& d, std::string& why) {
  if (!expect(c, "LEDA.GRAPH", why) || !expect(c, "int", why) || !expect(c, "int", why)) return false;
  std::int64_t n = 0;
  std::string_view line = c.next();
  if (!int_after(line, "", n) || n < 0) return c.fail(why, "bad node count \"" + std::string(line) + "\"");
  d.labels.clear();
  for (std::int64_t i = 0; i < n; ++i) {
    line = c.next();
    std::size_t at = 0;
    std::int64_t label = 0;
    if (!take_text(line, at, "|{") || !take_int(line, at, label) || !take_text(line, at, "}|") || at != line.size())
      return c.fail(why, "bad node line \"" + std::string(line) + "\"");
    d.labels.push_back(static_cast<int>(label));
  }
  std::int64_t m = 0;
  line = c.next();
  if (!int_after(line, "", m) || m < 0) return c.fail(why, "bad edge count \"" + std::string(line) + "\"");
  d.edges.clear();
  for (std::int64_t i = 0; i < m; ++i) {
    line = c.next();
    std::size_t at = 0;
    std::int64_t s = 0, t = 0, len = 0;
    if (!take_int(line, at, s) || !take_text(line, at, " ") || !take_int(line, at, t) ||
        !take_text(line, at, " 0 |{") || !take_int(line, at, len) || !take_text(line, at, "}|") || at != line.size())
      return c.fail(why, "bad edge line \"" + std::string(line) + "\"");
    if (s < 1 || s > n || t < 1 || t > n) return c.fail(why, "edge names a node outside 1.." + std::to_string(n));
    d.edges.push_back({d.labels[static_cast<std::size_t>(s - 1)], d.labels[static_cast<std::size_t>(t - 1)], len});
  }
  return true;
}

}  // namespace detail

/// Parses morvane's standard output. The module listing is every
/// "Module:" entry before the report; the report is the last one in the
/// text. On failure `why` names the line and what was wrong.
inline bool parse(std::string_view text, Report& r, std::string& why) {
  using namespace detail;
  const std::string stars(43, '*');
  Cursor c(split_lines(text));
  const auto& L = c.lines();

  std::size_t report_at = L.size();
  for (std::size_t i = L.size(); i-- > 0;)
    if (L[i] == "transitive closure horizontal graph" && i > 0 && L[i - 1] == stars) {
      report_at = i - 1;
      break;
    }
  if (report_at == L.size()) {
    why = "no final report";
    return false;
  }

  r.modules.clear();
  for (std::size_t i = 0; i + 2 < report_at; ++i) {
    if (!starts_with(L[i], "Module: ")) continue;
    Module_Size m;
    m.name = std::string(L[i].substr(8));
    std::size_t at = 0;
    if (!take_text(L[i + 1], at, "  Width = ") || !take_int(L[i + 1], at, m.width) ||
        !take_text(L[i + 1], at, "  Height= ") || !take_int(L[i + 1], at, m.height) || at != L[i + 1].size() ||
        !int_after(L[i + 2], "  Area  = ", m.area)) {
      c.seek(i + 1);
      return c.fail(why, "module listing entry of " + m.name + " is malformed");
    }
    r.modules.push_back(std::move(m));
    i += 2;
  }
  if (r.modules.empty()) {
    why = "no module listing";
    return false;
  }

  c.seek(report_at);
  const std::pair<const char*, Dump*> sections[] = {
      {"transitive closure horizontal graph", &r.h_clo},
      {"transitive reduction horizontal graph", &r.h_red},
      {"transitive closure vertical graph", &r.v_clo},
      {"transitive reduction vertical graph", &r.v_red},
  };
  for (const auto& [title, dump] : sections)
    if (!expect(c, stars, why) || !expect(c, title, why) || !parse_dump(c, *dump, why)) return false;

  if (!expect(c, stars, why)) return false;
  r.matrix.clear();
  for (std::string_view line = c.next(); line != stars; line = c.next()) {
    if (c.done() && line.empty()) return c.fail(why, "report ends inside the matrix listing");
    std::size_t at = 0;
    std::int64_t a = 0, b = 0, type = 0;
    if (!take_text(line, at, "<") || !take_int(line, at, a) || !take_text(line, at, ", ") || !take_int(line, at, b) ||
        !take_text(line, at, ">=") || !take_int(line, at, type) || at != line.size())
      return c.fail(why, "bad matrix line \"" + std::string(line) + "\"");
    r.matrix.push_back({static_cast<int>(a - 1), static_cast<int>(b - 1), static_cast<int>(type)});
  }
  const std::string_view last = c.next();
  if (!int_after(last, "Best Area=", r.best_area))
    return c.fail(why, "expected \"Best Area=<area>\", found \"" + std::string(last) + "\"");
  return true;
}

/// Longest distance from the node labelled 0 to every label 0..n-1 of a
/// dump whose labels are 0..n-1; -1 for labels it does not reach. False
/// (with `why`) on a cycle or a label out of range.
inline bool longest_paths(const Dump& d, std::vector<std::int64_t>& dist, std::string& why) {
  const std::size_t n = d.labels.size();
  std::vector<std::vector<const Dump::Edge*>> out(n);
  std::vector<int> indeg(n, 0);
  for (const Dump::Edge& e : d.edges) {
    if (e.s < 0 || e.t < 0 || static_cast<std::size_t>(e.s) >= n || static_cast<std::size_t>(e.t) >= n) {
      why = "edge <" + std::to_string(e.s) + ", " + std::to_string(e.t) + "> names a label outside the graph";
      return false;
    }
    out[static_cast<std::size_t>(e.s)].push_back(&e);
    ++indeg[static_cast<std::size_t>(e.t)];
  }
  dist.assign(n, -1);
  if (n == 0) return true;
  dist[0] = 0;
  std::vector<std::size_t> ready;
  for (std::size_t v = 0; v < n; ++v)
    if (indeg[v] == 0) ready.push_back(v);
  std::size_t seen = 0;
  while (!ready.empty()) {
    const std::size_t v = ready.back();
    ready.pop_back();
    ++seen;
    for (const Dump::Edge* e : out[v]) {
      const auto w = static_cast<std::size_t>(e->t);
      if (dist[v] >= 0 && dist[v] + e->length > dist[w]) dist[w] = dist[v] + e->length;
      if (--indeg[w] == 0) ready.push_back(w);
    }
  }
  if (seen != n) {
    why = "graph has a cycle";
    return false;
  }
  return true;
}

/// Rectangles of the placement the report describes: each module sits at
/// its longest distance from the source in the two reductions, with the
/// extent its outgoing edges carry. rects[k - 1] is module label k.
inline bool placement(const Report& r, std::vector<Rect>& rects, std::string& why) {
  const int N = r.N();
  std::vector<std::int64_t> x, y;
  if (!longest_paths(r.h_red, x, why) || !longest_paths(r.v_red, y, why)) return false;
  if (static_cast<int>(x.size()) != N + 2 || static_cast<int>(y.size()) != N + 2) {
    why = "reductions do not have N + 2 = " + std::to_string(N + 2) + " nodes";
    return false;
  }
  rects.assign(static_cast<std::size_t>(N), Rect{});
  // Every module has an edge out (to a successor or to the sink), and all
  // of them carry its extent in that direction.
  std::vector<char> has_w(static_cast<std::size_t>(N), 0), has_h(static_cast<std::size_t>(N), 0);
  for (const Dump::Edge& e : r.h_red.edges)
    if (e.s >= 1 && e.s <= N) {
      rects[static_cast<std::size_t>(e.s - 1)].width = e.length;
      has_w[static_cast<std::size_t>(e.s - 1)] = 1;
    }
  for (const Dump::Edge& e : r.v_red.edges)
    if (e.s >= 1 && e.s <= N) {
      rects[static_cast<std::size_t>(e.s - 1)].height = e.length;
      has_h[static_cast<std::size_t>(e.s - 1)] = 1;
    }
  for (int k = 1; k <= N; ++k) {
    const auto i = static_cast<std::size_t>(k - 1);
    if (!has_w[i] || !has_h[i] || x[static_cast<std::size_t>(k)] < 0 || y[static_cast<std::size_t>(k)] < 0) {
      why = "module " + std::to_string(k) + " is not reached from the source in both reductions";
      return false;
    }
    rects[i].x = x[static_cast<std::size_t>(k)];
    rects[i].y = y[static_cast<std::size_t>(k)];
  }
  return true;
}

}  // namespace report
