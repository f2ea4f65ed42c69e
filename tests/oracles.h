// Plain re-derivations of what every placement must satisfy, shared by the
// engine checker, the report checks of the command-line tests and the fuzz
// harness. Each works on a simple view of its own (a matrix of edge counts
// over node labels, a list of rectangles), knows nothing of the engine, and
// returns "" when the property holds, else one line saying where it fails.
#pragma once

#include <cstdint>
#include <sstream>
#include <string>
#include <vector>

namespace oracle {

/// The parts written one after another, as one line of text.
template <class... Parts>
std::string text(const Parts&... parts) {
  std::ostringstream os;
  (os << ... << parts);
  return os.str();
}

/// adj[s][t] is the number of edges from label s to label t; labels run
/// from 0 (the source node) to N + 1 (the sink node).
using Adj = std::vector<std::vector<int>>;

/// An all-zero view of a graph over N modules.
inline Adj empty_adj(int N) {
  const auto n = static_cast<std::size_t>(N + 2);
  return Adj(n, std::vector<int>(n, 0));
}

inline bool has(const Adj& g, int a, int b) { return g[static_cast<std::size_t>(a)][static_cast<std::size_t>(b)] != 0; }

/// Source edges go exactly to the modules without a module predecessor,
/// sink edges leave exactly those without a module successor, and no edge
/// runs from the source straight to the sink while there are modules.
inline std::string attachment_fault(const Adj& g, const std::string& name, int N) {
  if (N >= 1 && has(g, 0, N + 1)) return text(name, ": edge from the source node straight to the sink node");
  for (int k = 1; k <= N; ++k) {
    bool pred = false;
    bool succ = false;
    for (int x = 1; x <= N; ++x) {
      pred = pred || has(g, x, k);
      succ = succ || has(g, k, x);
    }
    if (has(g, 0, k) == pred)
      return text(name, ": module ", k, pred ? " has" : " has no", " module predecessor but ", pred ? "an" : "no",
                  " edge from the source node");
    if (has(g, k, N + 1) == succ)
      return text(name, ": module ", k, succ ? " has" : " has no", " module successor but ", succ ? "an" : "no",
                  " edge to the sink node");
  }
  return "";
}

/// Acyclic and transitively closed over the modules, by a breadth-first
/// search from every module.
inline std::string closure_fault(const Adj& g, const std::string& name, int N) {
  std::vector<char> reached;
  std::vector<int> queue;
  for (int a = 1; a <= N; ++a) {
    reached.assign(static_cast<std::size_t>(N + 1), 0);
    queue.assign(1, a);
    for (std::size_t q = 0; q < queue.size(); ++q)
      for (int b = 1; b <= N; ++b) {
        if (!has(g, queue[q], b) || reached[static_cast<std::size_t>(b)]) continue;
        reached[static_cast<std::size_t>(b)] = 1;
        queue.push_back(b);
      }
    if (reached[static_cast<std::size_t>(a)]) return text(name, ": module ", a, " lies on a cycle");
    for (int b = 1; b <= N; ++b)
      if (reached[static_cast<std::size_t>(b)] && !has(g, a, b))
        return text(name, ": not transitively closed, ", a, " reaches ", b, " but has no edge to it");
  }
  return "";
}

/// By definition: `red` keeps a -> b exactly when `clo` has it and no c
/// has a -> c -> b.
inline std::string reduction_fault(const Adj& red, const std::string& red_name, const Adj& clo,
                                   const std::string& clo_name, int N) {
  for (int a = 1; a <= N; ++a)
    for (int b = 1; b <= N; ++b) {
      bool keep = has(clo, a, b);
      for (int c = 1; keep && c <= N; ++c)
        if (has(clo, a, c) && has(clo, c, b)) keep = false;
      const bool kept = has(red, a, b);
      if (kept != keep)
        return text(red_name, kept ? " holds" : " lacks", " edge <", a, ", ", b, ">, the transitive reduction of ",
                    clo_name, keep ? " has" : " does not");
    }
  return "";
}

/// Every pair of modules related by exactly one edge of the two closures.
inline std::string relation_fault(const Adj& h_clo, const Adj& v_clo, int N) {
  const auto at = [](const Adj& g, int a, int b) {
    return g[static_cast<std::size_t>(a)][static_cast<std::size_t>(b)];
  };
  for (int a = 1; a <= N; ++a)
    for (int b = a + 1; b <= N; ++b) {
      const int count = at(h_clo, a, b) + at(h_clo, b, a) + at(v_clo, a, b) + at(v_clo, b, a);
      if (count != 1)
        return text("modules ", a, " and ", b, " are related by ", count, " closure edges, expected exactly 1");
    }
  return "";
}

/// A placed module: lower-left corner (x, y), upper-right corner (rx, ry).
struct Box {
  std::int64_t x = 0, y = 0, rx = 0, ry = 0;
};

inline std::string box_text(const Box& b) { return text("(", b.x, ", ", b.y, ")-(", b.rx, ", ", b.ry, ")"); }

/// No two boxes share an inner point; boxes are numbered from 1.
inline std::string overlap_fault(const std::vector<Box>& boxes) {
  for (std::size_t a = 0; a < boxes.size(); ++a)
    for (std::size_t b = a + 1; b < boxes.size(); ++b) {
      const Box& p = boxes[a];
      const Box& q = boxes[b];
      if (p.x < q.rx && q.x < p.rx && p.y < q.ry && q.y < p.ry)
        return text("modules ", a + 1, " at ", box_text(p), " and ", b + 1, " at ", box_text(q), " overlap");
    }
  return "";
}

/// Every box lies within the chip from (0, 0) to (W, H).
inline std::string outside_fault(const std::vector<Box>& boxes, std::int64_t W, std::int64_t H) {
  for (std::size_t k = 0; k < boxes.size(); ++k) {
    const Box& b = boxes[k];
    if (b.x < 0 || b.y < 0 || b.rx > W || b.ry > H)
      return text("module ", k + 1, " at ", box_text(b), " leaves the chip ", W, " x ", H);
  }
  return "";
}

}  // namespace oracle
