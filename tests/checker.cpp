/*
 * Reads an engine's four graphs into plain edge lists and count matrices, then judges those copies
 * instead of trusting what the engine says of itself. Both public checks start with the module
 * count and the graph reading, since all later indexing by label rests on them. check_engine then
 * hands the matrices to the oracles and ties each relation cell to a closure edge, while
 * check_packing computes coordinates from the edge lists and compares them with the engine's
 * stored results. The first fault found ends a check and becomes its failure message. yal_of
 * stands apart and writes module files as test input.
 */
#include "checker.h"

#include <algorithm>
#include <cstdint>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "oracles.h"

namespace {

using ::testing::AssertionFailure;
using ::testing::AssertionResult;
using ::testing::AssertionSuccess;

// Adapts the oracles' convention, where an empty string means no fault, to a test result.
AssertionResult verdict(const std::string& fault) {
  return fault.empty() ? AssertionSuccess() : AssertionFailure() << fault;
}

struct Edge_Rec {
  int id;
  int s;  // source label
  int t;  // target label
  int length;
};

// One graph as read through its node and edge walks; `adj` counts its
// edges by source and target label.
struct Graph_View {
  const char* name;
  char d;  // 'H' or 'V'
  std::vector<Edge_Rec> edges;
  oracle::Adj adj;
  std::vector<int> by_id;  // edge id -> index in `edges`, -1 for none
};

// Fills gv, whose name must already be set, and proves that labels equal node positions. For N = 3
// the labels are 0 to 4: 0 is the source node, 4 the sink, and 1 to 3 the modules. gv is complete
// only on success.
AssertionResult read_graph(const Graph& G, int N, Graph_View& gv) {
  const int n = N + 2;
  if (G.number_of_nodes() != n)
    return AssertionFailure() << gv.name << " has " << G.number_of_nodes() << " nodes, expected N + 2 = " << n;
  int p = 0;
  // The bound on p ends the walk even if the node list loops back on itself; a walk that is too
  // long leaves p above n and fails below.
  for (node w = G.first_node(); w.valid() && p <= n; w = G.succ_node(w), ++p)
    if (G.label(w) != p) return AssertionFailure() << gv.name << ": node at position " << p << " has label " << G.label(w);
  if (p != n) return AssertionFailure() << gv.name << ": node walk has " << p << " nodes, expected " << n;

  const int m = G.number_of_edges();
  std::vector<int> outdeg(static_cast<std::size_t>(n), 0);
  std::vector<int> indeg(static_cast<std::size_t>(n), 0);
  std::vector<char> seen(static_cast<std::size_t>(n) * static_cast<std::size_t>(n), 0);
  gv.adj = oracle::empty_adj(N);
  gv.edges.clear();
  for (edge e = G.first_edge(); e.valid(); e = G.next_edge(e)) {
    // Tested before the edge is stored, so a looping edge list stops after m edges.
    if (static_cast<int>(gv.edges.size()) >= m)
      return AssertionFailure() << gv.name << ": edge walk longer than number_of_edges " << m;
    const int s = G.label(G.source(e));
    const int t = G.label(G.target(e));
    // The range test must come before the labels index seen, outdeg, indeg and adj.
    if (s < 0 || s >= n || t < 0 || t >= n)
      return AssertionFailure() << gv.name << ": edge <" << s << ", " << t << "> has a label outside 0.." << n - 1;
    if (s == t) return AssertionFailure() << gv.name << ": self edge on label " << s;
    if (t == 0) return AssertionFailure() << gv.name << ": edge <" << s << ", 0> enters the source node";
    if (s == n - 1) return AssertionFailure() << gv.name << ": edge <" << s << ", " << t << "> leaves the sink node";
    // Row s, column t of a flat n x n table: with n = 5, edge <2, 3> uses cell 13.
    char& dup = seen[static_cast<std::size_t>(s) * static_cast<std::size_t>(n) + static_cast<std::size_t>(t)];
    if (dup) return AssertionFailure() << gv.name << ": parallel edges <" << s << ", " << t << ">";
    dup = 1;
    ++outdeg[static_cast<std::size_t>(s)];
    ++indeg[static_cast<std::size_t>(t)];
    ++gv.adj[static_cast<std::size_t>(s)][static_cast<std::size_t>(t)];
    gv.edges.push_back({e.id, s, t, G.label(e)});
  }
  if (static_cast<int>(gv.edges.size()) != m)
    return AssertionFailure() << gv.name << ": edge walk has " << gv.edges.size() << " edges, number_of_edges " << m;
  // The degrees the nodes report must match those counted on the walk, so an edge missing from a
  // node's own count shows up here.
  for (int k = 0; k < n; ++k) {
    const node w = G.node_at(k);
    if (G.outdeg(w) != outdeg[static_cast<std::size_t>(k)] || G.indeg(w) != indeg[static_cast<std::size_t>(k)])
      return AssertionFailure() << gv.name << ": node " << k << " reports outdeg/indeg " << G.outdeg(w) << "/"
                                << G.indeg(w) << ", its edges give " << outdeg[static_cast<std::size_t>(k)] << "/"
                                << indeg[static_cast<std::size_t>(k)];
  }
  // Edge ids may have gaps, so the table reaches to the largest id and holds -1 in between. With
  // no edges, max_id stays -1 and the table is empty.
  int max_id = -1;
  for (const Edge_Rec& r : gv.edges) max_id = std::max(max_id, r.id);
  gv.by_id.assign(static_cast<std::size_t>(max_id + 1), -1);
  for (std::size_t i = 0; i < gv.edges.size(); ++i) gv.by_id[static_cast<std::size_t>(gv.edges[i].id)] = static_cast<int>(i);
  return AssertionSuccess();
}

// An edge is as long as its source module is wide (in 'H') or high (in 'V'), and edges out of the
// source node have length 0. Label k is record k - 1; read_graph has refused edges leaving the
// sink, so the index stays among the placeable modules.
AssertionResult check_lengths(const Graph_View& gv, const Modules& modules) {
  for (const Edge_Rec& r : gv.edges) {
    int want = 0;
    if (r.s != 0) {
      const Module& m = modules[static_cast<std::size_t>(r.s - 1)];
      want = gv.d == 'H' ? m.width : m.height;
    }
    if (r.length != want)
      return AssertionFailure() << gv.name << ": edge <" << r.s << ", " << r.t << "> has length " << r.length
                                << ", its source demands " << want;
  }
  return AssertionSuccess();
}

const char* type_name(int t) {
  static const char* const names[] = {"H", "h", "V", "v"};
  return t >= 0 && t < 4 ? names[t] : "?";
}

// Longest distances from the source node by repeated relaxation; false on a
// cycle reachable from the source.
bool longest_paths(const Graph_View& gv, int N, std::vector<std::int64_t>& dist) {
  const int n = N + 2;
  // -1 marks a label not reached yet; check_packing relies on it to spot modules cut off from the
  // source node.
  dist.assign(static_cast<std::size_t>(n), -1);
  dist[0] = 0;
  // A longest path without repeated nodes has at most n - 1 edges, so distances settle within n -
  // 1 rounds and one more sees no change. If they still grow after n + 1 rounds, a cycle is adding
  // length.
  for (int round = 0; round <= n; ++round) {
    bool changed = false;
    for (const Edge_Rec& r : gv.edges) {
      const std::int64_t ds = dist[static_cast<std::size_t>(r.s)];
      // Relaxing from an unreached label would turn its -1 into a false distance.
      if (ds < 0) continue;
      if (ds + r.length > dist[static_cast<std::size_t>(r.t)]) {
        dist[static_cast<std::size_t>(r.t)] = ds + r.length;
        changed = true;
      }
    }
    if (!changed) return true;
  }
  return false;
}

// Names and directions are preset because read_graph uses the name in its messages and
// check_lengths picks width or height by d.
struct Four_Views {
  Graph_View h_clo{"h_clo_G", 'H', {}, {}, {}};
  Graph_View v_clo{"v_clo_G", 'V', {}, {}, {}};
  Graph_View h_red{"h_red_G", 'H', {}, {}, {}};
  Graph_View v_red{"v_red_G", 'V', {}, {}, {}};
};

// Stops at the first graph that fails, leaving the later views empty, so callers must return on
// failure.
AssertionResult read_all(const Clo_Red_Graph& fp, int N, Four_Views& fv) {
  if (auto r = read_graph(fp.h_clo(), N, fv.h_clo); !r) return r;
  if (auto r = read_graph(fp.v_clo(), N, fv.v_clo); !r) return r;
  if (auto r = read_graph(fp.h_red(), N, fv.h_red); !r) return r;
  return read_graph(fp.v_red(), N, fv.v_red);
}

// The last record is the parent, which is not placed: three modules make four records. The
// emptiness test comes first so that the subtraction below starts from at least one.
AssertionResult module_count(const Clo_Red_Graph& fp) {
  if (fp.get_modules().empty()) return AssertionFailure() << "no module list (not even the parent record)";
  if (fp.size() != static_cast<int>(fp.get_modules().size()) - 1)
    return AssertionFailure() << "size() " << fp.size() << " but " << fp.get_modules().size() << " module records";
  return AssertionSuccess();
}

}  // namespace

AssertionResult check_engine(const Clo_Red_Graph& fp) {
  if (auto r = module_count(fp); !r) return r;
  const int N = fp.size();
  const Modules& modules = fp.get_modules();
  Four_Views fv;
  if (auto r = read_all(fp, N, fv); !r) return r;

  for (const Graph_View* gv : {&fv.h_clo, &fv.v_clo})
    if (auto r = verdict(oracle::closure_fault(gv->adj, gv->name, N)); !r) return r;
  if (auto r = verdict(oracle::relation_fault(fv.h_clo.adj, fv.v_clo.adj, N)); !r) return r;
  // The closures have passed by now, so a mismatch here points at the reduction.
  for (const auto& [red, clo] : {std::pair{&fv.h_red, &fv.h_clo}, std::pair{&fv.v_red, &fv.v_clo}})
    if (auto r = verdict(oracle::reduction_fault(red->adj, red->name, clo->adj, clo->name, N)); !r) return r;
  for (const Graph_View* gv : {&fv.h_clo, &fv.v_clo, &fv.h_red, &fv.v_red}) {
    if (auto r = verdict(oracle::attachment_fault(gv->adj, gv->name, N)); !r) return r;
    if (auto r = check_lengths(*gv, modules); !r) return r;
  }

  Hv_Matrix m = fp.matrix();  // get_edge is non-const
  if (m.size() != N) return AssertionFailure() << "matrix has " << m.size() << " rows, expected N = " << N;
  for (int a = 1; a <= N; ++a)
    for (int b = a + 1; b <= N; ++b) {
      const int type = m.get_edge_type(a, b);
      const edge e = m.get_edge(a, b);
      if (type < 0 || type > 3) return AssertionFailure() << "cell (" << a << ", " << b << ") has type " << type;
      // Types H and h live in the horizontal closure, V and v in the vertical one; the capitals
      // mean a comes before b. For cell (2, 5), type h thus expects edge <5, 2> of h_clo.
      const Graph_View& gv = type <= h ? fv.h_clo : fv.v_clo;
      const bool forward = type == H || type == V;
      const int want_s = forward ? a : b;
      const int want_t = forward ? b : a;
      // Validity and range are tested before the lookup, and an id within range that no live edge
      // carries gives -1 as well.
      const int i = e.valid() && e.id < static_cast<int>(gv.by_id.size()) ? gv.by_id[static_cast<std::size_t>(e.id)] : -1;
      if (i < 0)
        return AssertionFailure() << "cell (" << a << ", " << b << ") of type " << type_name(type) << " names edge "
                                  << e.id << ", not a live edge of " << gv.name;
      const Edge_Rec& r = gv.edges[static_cast<std::size_t>(i)];
      if (r.s != want_s || r.t != want_t)
        return AssertionFailure() << "cell (" << a << ", " << b << ") of type " << type_name(type) << " names edge <"
                                  << r.s << ", " << r.t << "> of " << gv.name << ", expected <" << want_s << ", "
                                  << want_t << ">";
    }
  return AssertionSuccess();
}

// Uses edge lengths as the graphs state them; comparing them with the module sizes is left to
// check_engine.
AssertionResult check_packing(const Clo_Red_Graph& fp) {
  if (auto r = module_count(fp); !r) return r;
  const int N = fp.size();
  const Modules& modules = fp.get_modules();
  Four_Views fv;
  if (auto r = read_all(fp, N, fv); !r) return r;
  std::vector<std::int64_t> x, y, x_clo, y_clo;
  if (!longest_paths(fv.h_red, N, x) || !longest_paths(fv.v_red, N, y) || !longest_paths(fv.h_clo, N, x_clo) ||
      !longest_paths(fv.v_clo, N, y_clo))
    return AssertionFailure() << "a graph has a cycle reachable from its source node";
  // The distance to the sink is the chip's extent. Two modules 30 and 20 wide, side by side, give
  // x = 0 and 30, and 50 at the sink.
  const auto sink = static_cast<std::size_t>(N + 1);
  if (x[sink] != fp.getWidth() || y[sink] != fp.getHeight())
    return AssertionFailure() << "Width x Height " << fp.getWidth() << " x " << fp.getHeight()
                              << ", longest paths of the reductions give " << x[sink] << " x " << y[sink];
  // A closure edge that the reduction drops only shortcuts a path at least as long, so both graphs
  // must give the same extents.
  if (x_clo[sink] != x[sink] || y_clo[sink] != y[sink])
    return AssertionFailure() << "longest paths of the closures " << x_clo[sink] << " x " << y_clo[sink]
                              << " differ from the reductions' " << x[sink] << " x " << y[sink];
  if (fp.getArea() != x[sink] * y[sink])
    return AssertionFailure() << "Area " << fp.getArea() << " is not Width * Height = " << x[sink] * y[sink];
  if (fp.getArea() < fp.getTotalArea())
    return AssertionFailure() << "Area " << fp.getArea() << " below TotalArea " << fp.getTotalArea();

  const Modules_Info& info = fp.get_modules_info();
  if (static_cast<int>(info.size()) != N)
    return AssertionFailure() << "modules_info holds " << info.size() << " records, expected " << N;
  for (int k = 1; k <= N; ++k) {
    const auto uk = static_cast<std::size_t>(k);
    const Module& m = modules[uk - 1];
    // Must precede the bounds test, which a coordinate of -1 could pass.
    if (x[uk] < 0 || y[uk] < 0)
      return AssertionFailure() << "module " << k << " is not reached from the source node";
    if (x[uk] + m.width > x[sink] || y[uk] + m.height > y[sink])
      return AssertionFailure() << "module " << k << " at (" << x[uk] << ", " << y[uk] << ") sticks out of the chip";
    const Module_Info& mi = info[uk - 1];
    if (mi.x != x[uk] || mi.y != y[uk] || mi.rx != x[uk] + m.width || mi.ry != y[uk] + m.height)
      return AssertionFailure() << "modules_info of module " << k << " is (" << mi.x << ", " << mi.y << ")-(" << mi.rx
                                << ", " << mi.ry << "), expected (" << x[uk] << ", " << y[uk] << ")-("
                                << x[uk] + m.width << ", " << y[uk] + m.height << ")";
  }
  // Built from the recomputed coordinates, not from modules_info; box i belongs to module i + 1.
  std::vector<oracle::Box> boxes;
  for (int k = 1; k <= N; ++k) {
    const auto uk = static_cast<std::size_t>(k);
    boxes.push_back({x[uk], y[uk], x[uk] + modules[uk - 1].width, y[uk] + modules[uk - 1].height});
  }
  if (auto r = verdict(oracle::overlap_fault(boxes)); !r) return r;
  return AssertionSuccess();
}

std::string yal_of(const std::vector<std::pair<int, int>>& sizes) {
  std::ostringstream os;
  int k = 0;
  for (const auto& [w, ht] : sizes) {
    // The corners run from the origin up the left side and around: a module 30 wide and 20 high
    // gives 0 0 0 20 30 20 30 0. Names count from m1 and so match the labels in the graphs.
    os << "MODULE m" << ++k << ";\n TYPE GENERAL;\n DIMENSIONS 0 0 0 " << ht << ' ' << w << ' ' << ht << ' ' << w
       << " 0;\n IOLIST;\n ENDIOLIST;\nENDMODULE;\n";
  }
  // Written even when sizes is empty, so the file always has its parent record.
  os << "MODULE top;\n TYPE PARENT;\n DIMENSIONS 0 0 0 100 100 100 100 0;\n IOLIST;\n ENDIOLIST;\n NETWORK;\n"
        " ENDNETWORK;\nENDMODULE;\n";
  return os.str();
}
