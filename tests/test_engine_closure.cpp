// The first placement, packing by longest paths, the topological
// numbering, and the closure completion with its reduction.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <random>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "checker.h"
#include "engine_access.h"
#include "engine_failure.h"
#include "hv_matrix/top_sort.h"
#include "hv_matrix/trans_closure_reduction.h"

namespace {

// ---------------------------------------------------------------------------
// Construction and packing.

struct Init_Case {
  Sizes sizes;
  Edge_Seq h_red, h_clo, vert;  // both vertical graphs are equal
  // For the three-module row the width is the sum 4 + 5 + 6 = 15 and the height the maximum of 2,
  // 3 and 1, which is 3.
  int width, height;
};

// The edge lists are compared unsorted, so the order in which init creates edges is part of what
// is tested, not just the set of edges. In the vertical lists each module's source edge is
// directly followed by its sink edge.
TEST(EngineInit, BuildsOneRowInFileOrder) {
  const Init_Case cases[] = {
      {{{4, 2}}, {{0, 1, 0}, {1, 2, 4}}, {{0, 1, 0}, {1, 2, 4}}, {{0, 1, 0}, {1, 2, 2}}, 4, 2},
      {{{4, 2}, {5, 3}, {6, 1}},
       {{0, 1, 0}, {1, 2, 4}, {2, 3, 5}, {3, 4, 6}},
       {{0, 1, 0}, {1, 2, 4}, {1, 3, 4}, {2, 3, 5}, {3, 4, 6}},
       {{0, 1, 0}, {1, 4, 2}, {0, 2, 0}, {2, 4, 3}, {0, 3, 0}, {3, 4, 1}},
       15, 3},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.sizes.size());
    Clo_Red_Graph fp;
    load(fp, c.sizes);
    fp.init();
    EXPECT_EQ(edge_seq(fp.h_red()), c.h_red);
    EXPECT_EQ(edge_seq(fp.h_clo()), c.h_clo);
    EXPECT_EQ(edge_seq(fp.v_red()), c.vert);
    EXPECT_EQ(edge_seq(fp.v_clo()), c.vert);
    Hv_Matrix m = fp.matrix();
    for (int a = 1; a <= fp.size(); ++a)
      for (int b = a + 1; b <= fp.size(); ++b) {
        // In one row every lower-numbered module lies left of every higher one, so each cell is H
        // and must name the closure edge itself, not an equal edge of the reduction. A single
        // module has no pairs and skips this loop.
        EXPECT_EQ(m.get_edge_type(a, b), H);
        EXPECT_EQ(m.get_edge(a, b), find_edge(fp.h_clo(), a, b));
      }
    EXPECT_TRUE(check_engine(fp));
    fp.packing();
    EXPECT_EQ(fp.getWidth(), c.width);
    EXPECT_EQ(fp.getHeight(), c.height);
    // Widening one factor first makes the product 64 bits wide, so it cannot overflow int.
    EXPECT_EQ(fp.getArea(), std::int64_t{c.width} * c.height);
    EXPECT_TRUE(check_packing(fp));
  }
}

// Uses the graph's own writer, so the expected error text follows its format without repeating it
// here.
std::string dump(const Graph& G) {
  std::ostringstream os;
  G.write(os);
  return os.str();
}

struct Zero_Case {
  Sizes sizes;
  bool horizontal;  // which extent is zero first
};

// A zero chip width or height is an engine error with the message and the graph.
TEST(EnginePacking, ZeroExtentIsAnEngineError) {
  // No modules and a lone 0x5 module both give width 0, so the horizontal graph is reported.
  // Modules 3x0 and 4x0 give width 7, which passes, and then height 0, so the vertical graph is
  // reported.
  const Zero_Case cases[] = {{{}, true}, {{{0, 5}}, true}, {{{3, 0}, {4, 0}}, false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.sizes.size());
    Clo_Red_Graph fp;
    load(fp, c.sizes);
    fp.init();
    // With no modules, node 1 is the sink. The horizontal graphs link it to the source by one edge
    // of length 0, while the vertical graphs have no edges.
    if (c.sizes.empty()) {
      EXPECT_EQ(edge_seq(fp.h_red()), (Edge_Seq{{0, 1, 0}}));
      EXPECT_EQ(edge_seq(fp.h_clo()), (Edge_Seq{{0, 1, 0}}));
      EXPECT_EQ(fp.v_red().number_of_edges() + fp.v_clo().number_of_edges(), 0);
    }
    const Engine_Failure r = engine_failure([&] { fp.packing(); });
    EXPECT_TRUE(r.thrown);
    EXPECT_EQ(r.status, EXIT_ENGINE);
    const std::string want = c.horizontal
                                 ? "Error in packing for horizontal graph in clo_red\n" + dump(fp.h_red()) + "\n"
                                 : "Error in packing for vertical graph in clo_red\n" + dump(fp.v_red()) + "\n";
    EXPECT_EQ(r.printed, want);
    EXPECT_EQ(r.said, "");
  }
}

// The node that finishes first gets the highest number, so an edge leads from a lower to a higher
// one. For 0->2->1, node 1 finishes first and gets 3, node 2 gets 2 and node 0 gets 1. With the
// sole edge 1->0, node 0 is searched first and gets 3, then node 1 gets 2 and node 2 gets 1.
TEST(TopologicSort, NumbersByFinishingOrder) {
  struct Case {
    std::vector<std::pair<int, int>> edges;
    std::vector<int> want;
  };
  const Case cases[] = {
      {{{0, 2}, {0, 1}, {1, 2}}, {1, 2, 3}},
      {{{0, 2}, {2, 1}}, {1, 3, 2}},
      {{{1, 0}}, {3, 2, 1}},  // each unvisited node starts a new search
  };
  for (const auto& c : cases) {
    Graph G;
    for (int i = 0; i < 3; ++i) G.new_node(i);
    for (const auto& [s, t] : c.edges) G.new_edge(G.node_at(s), G.node_at(t), 0);
    graph::node_array<int> top_ord(G, 0);
    Topologic_Sort(G, top_ord);
    std::vector<int> got;
    for (int i = 0; i < 3; ++i) got.push_back(top_ord[G.node_at(i)]);
    EXPECT_EQ(got, c.want);
  }
}

// ---------------------------------------------------------------------------
// Closure completion and reduction.

// A closure graph over modules 1..N holding `pairs`, with the source and
// sink edges the attachment rule demands.
Graph closure_of(int N, const std::vector<std::pair<int, int>>& pairs, char d, const Modules& modules) {
  // For N = 3 and the vertical pair 1->3, with heights 2, 3 and 1, this builds 0->1 and 0->2 of
  // length 0, then 1->3 of length 2, then 2->4 of length 3 and 3->4 of length 1. With no pairs,
  // every module is tied to both source and sink.
  Graph G;
  for (int i = 0; i <= N + 1; ++i) G.new_node(i);
  // An edge is as long as its source module's extent in direction d; module k sits at index k - 1.
  auto len = [&](int k) { return d == 'H' ? modules[k - 1].width : modules[k - 1].height; };
  for (int k = 1; k <= N; ++k)
    if (std::none_of(pairs.begin(), pairs.end(), [k](auto p) { return p.second == k; })) G.new_edge(G.node_at(0), G.node_at(k), 0);
  for (const auto& [a, b] : pairs) G.new_edge(G.node_at(a), G.node_at(b), len(a));
  for (int k = 1; k <= N; ++k)
    if (std::none_of(pairs.begin(), pairs.end(), [k](auto p) { return p.first == k; }))
      G.new_edge(G.node_at(k), G.node_at(N + 1), len(k));
  return G;
}

// Leaves out source and sink edges and sorts the rest, so the result depends neither on edge order
// nor on how modules are attached. The sink is taken to be the node with the highest label.
std::vector<std::pair<int, int>> module_pairs(const Graph& G) {
  std::vector<std::pair<int, int>> r;
  const int sink = G.number_of_nodes() - 1;
  for (edge e : G.all_edges()) {
    const int s = G.label(G.source(e)), t = G.label(G.target(e));
    if (s != 0 && t != sink) r.emplace_back(s, t);
  }
  std::sort(r.begin(), r.end());
  return r;
}

struct Closure_Case {
  const char* name;
  int N;
  std::vector<std::pair<int, int>> h_pairs, v_pairs;  // before
  std::vector<std::pair<int, int>> h_clo_after, h_red_after;
};

TEST(TransClosureReduction, CompletesClosureAndReducesCopy) {
  // In each case the two pair lists together relate every two modules exactly once. Where the
  // horizontal chain implies a pair that is still vertical, as 1->2->3 implies 1->3, that pair
  // must change over to the horizontal closure, while the reduction keeps only the chain.
  const Closure_Case cases[] = {
      {"already closed", 3, {{1, 2}, {2, 3}, {1, 3}}, {}, {{1, 2}, {1, 3}, {2, 3}}, {{1, 2}, {2, 3}}},
      {"p->q->r gains p->r", 3, {{1, 2}, {2, 3}}, {{1, 3}}, {{1, 2}, {1, 3}, {2, 3}}, {{1, 2}, {2, 3}}},
      {"r->q->p gains r->p", 3, {{3, 2}, {2, 1}}, {{3, 1}}, {{2, 1}, {3, 1}, {3, 2}}, {{2, 1}, {3, 2}}},
      {"chain completes",
       4,
       {{1, 2}, {2, 3}, {3, 4}},
       {{1, 3}, {1, 4}, {2, 4}},
       {{1, 2}, {1, 3}, {1, 4}, {2, 3}, {2, 4}, {3, 4}},
       {{1, 2}, {2, 3}, {3, 4}}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Clo_Red_Graph fp;
    Sizes sizes = {{4, 2}, {5, 3}, {6, 1}, {7, 4}};
    // Only the first N sizes are used, so the module count matches the graphs built below.
    sizes.resize(static_cast<std::size_t>(c.N));
    load(fp, sizes);
    fp.init();
    // These are references into the engine, so the assignments below replace its own graphs.
    Modules& mods = A::modules(fp);
    Graph& hc = A::h_clo(fp);
    Graph& vc = A::v_clo(fp);
    hc = closure_of(c.N, c.h_pairs, 'H', mods);
    vc = closure_of(c.N, c.v_pairs, 'V', mods);
    Hv_Matrix& m = A::matrix(fp);
    // Replacing the graphs leaves the cells from init naming edges of the old ones. As the pairs
    // cover all cells, these two loops renew every one.
    for (const auto& [a, b] : c.h_pairs) {
      m.set_edge(a, b, find_edge(hc, a, b));
      m.set_edge_type(a, b, 'H');
    }
    for (const auto& [a, b] : c.v_pairs) {
      m.set_edge(a, b, find_edge(vc, a, b));
      m.set_edge_type(a, b, 'V');
    }
    // Recorded beforehand because the call changes both closures in place.
    const Edge_Seq h_before = edge_seq(hc);
    const Edge_Seq v_before = edge_seq(vc);

    // The reduction starts as a full copy of the closure, from which the call removes the implied
    // edges.
    A::h_red(fp) = hc;
    Trans_Closure_Reduction(A::h_red(fp), hc, m, vc, 'H', mods);
    EXPECT_EQ(module_pairs(hc), c.h_clo_after);
    EXPECT_EQ(module_pairs(A::h_red(fp)), c.h_red_after);
    // An already closed graph gains nothing, so both closures must stay the same edge for edge,
    // order included.
    if (c.v_pairs.empty()) {
      EXPECT_EQ(edge_seq(hc), h_before);
      EXPECT_EQ(edge_seq(vc), v_before);
    }
    for (const auto& [a, b] : c.h_clo_after) {
      // The cell's letter case carries the direction: H when the lower-numbered module is on the
      // left, h when the higher one is, as for 3->2.
      EXPECT_EQ(m.get_edge_type(a, b), a < b ? H : h) << a << "," << b;
      EXPECT_EQ(m.get_edge(a, b), find_edge(hc, a, b)) << a << "," << b;
    }
    // The other direction, as the moves do it; then the whole state holds.
    A::v_red(fp) = vc;
    // The graphs swap roles here. The vertical reduction has to be copied after the horizontal
    // call, because that call may take pairs out of the vertical closure and an earlier copy would
    // still hold them.
    Trans_Closure_Reduction(A::v_red(fp), vc, m, hc, 'V', mods);
    EXPECT_TRUE(check_engine(fp));
  }
}

}  // namespace
