// Tests of the graph layer. Every mutation is followed by the structural
// checker; behaviour is compared against expectations re-derived by hand or
// by a plain reference model, never against the layer's own view.
#include "graph/graph.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <functional>
#include <map>
#include <random>
#include <sstream>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

#include "random/run_random.h"
#include "random/search_random.h"

namespace {

using graph::edge;
using graph::Edge_Random;
using graph::Graph;
using graph::node;
using graph::node_array;

// Walks every list of g with a step bound (a corrupted link must fail, not
// hang) and cross-checks the walks against the stored counts.
::testing::AssertionResult IsWellFormed(const Graph& g) {
  // The stored counts are read once up front and serve two purposes: they bound each walk below,
  // and each walk's length must match them at the end.
  const int n = g.number_of_nodes();
  const int m = g.number_of_edges();

  int p = 0;
  node last;
  for (node v = g.first_node(); v.valid(); v = g.succ_node(v), ++p) {
    // The bound is tested before the node is used, so a cycle in the successor links ends in a
    // failure after n nodes instead of looping on.
    if (p >= n) return ::testing::AssertionFailure() << "node walk longer than number_of_nodes " << n;
    // A node's id must equal its position in the walk. The loop over node(i) further down relies
    // on this, as do the tests that build handles from plain integers.
    if (v.id != p) return ::testing::AssertionFailure() << "node at position " << p << " has id " << v.id;
    // In an empty graph last keeps its default value, so the comparison after the loop then
    // requires last_node() to equal a default-constructed node.
    last = v;
  }
  if (p != n) return ::testing::AssertionFailure() << "node walk has " << p << " nodes, number_of_nodes " << n;
  if (g.last_node() != last) return ::testing::AssertionFailure() << "last_node is not the end of the node walk";

  std::map<int, int> pos;  // edge id -> position in the edge sequence
  std::vector<edge> seq;
  for (edge e = g.first_edge(); e.valid(); e = g.next_edge(e)) {
    if (static_cast<int>(seq.size()) >= m)
      return ::testing::AssertionFailure() << "edge walk longer than number_of_edges " << m;
    // emplace reports false when the id is already a key, so an edge reached twice is caught at
    // its second visit, before the length limit would trip.
    if (!pos.emplace(e.id, static_cast<int>(seq.size())).second)
      return ::testing::AssertionFailure() << "edge " << e.id << " twice in the edge sequence";
    const int s = g.source(e).id, t = g.target(e).id;
    if (s < 0 || s >= n || t < 0 || t >= n)
      return ::testing::AssertionFailure() << "edge " << e.id << " runs " << s << "->" << t << " outside the nodes";
    seq.push_back(e);
  }
  if (static_cast<int>(seq.size()) != m)
    return ::testing::AssertionFailure() << "edge walk has " << seq.size() << " edges, number_of_edges " << m;
  // The range must yield the same handles in the same order as the first_edge/next_edge walk, not
  // merely the same set.
  std::vector<edge> ranged;
  for (edge e : g.all_edges()) ranged.push_back(e);
  if (ranged != seq) return ::testing::AssertionFailure() << "all_edges() differs from the edge walk";

  // These count how often each edge turns up across the lists of all nodes. The per-node checks
  // alone would not notice an edge that is missing from the lists altogether.
  std::map<int, int> out_seen, in_seen;
  for (int i = 0; i < n; ++i) {
    const node v(i);
    std::vector<edge> outs, ins;
    for (edge e = g.first_out_edge(v); e.valid(); e = g.next_out_edge(e)) {
      if (static_cast<int>(outs.size()) >= m)
        return ::testing::AssertionFailure() << "out walk of node " << i << " longer than number_of_edges";
      // Membership in the edge sequence is checked before the source is asked for, so a list that
      // still links a deleted edge is reported as such and its endpoints are not read.
      if (!pos.count(e.id))
        return ::testing::AssertionFailure() << "out-edge " << e.id << " of node " << i << " not in the edge sequence";
      if (g.source(e) != v)
        return ::testing::AssertionFailure() << "out-edge " << e.id << " of node " << i << " has source "
                                             << g.source(e).id;
      ++out_seen[e.id];
      outs.push_back(e);
    }
    for (edge e = g.first_in_edge(v); e.valid(); e = g.next_in_edge(e)) {
      if (static_cast<int>(ins.size()) >= m)
        return ::testing::AssertionFailure() << "in walk of node " << i << " longer than number_of_edges";
      if (!pos.count(e.id))
        return ::testing::AssertionFailure() << "in-edge " << e.id << " of node " << i << " not in the edge sequence";
      if (g.target(e) != v)
        return ::testing::AssertionFailure() << "in-edge " << e.id << " of node " << i << " has target "
                                             << g.target(e).id;
      ++in_seen[e.id];
      ins.push_back(e);
    }
    if (static_cast<int>(outs.size()) != g.outdeg(v))
      return ::testing::AssertionFailure() << "node " << i << ": out walk " << outs.size() << ", outdeg "
                                           << g.outdeg(v);
    if (static_cast<int>(ins.size()) != g.indeg(v))
      return ::testing::AssertionFailure() << "node " << i << ": in walk " << ins.size() << ", indeg " << g.indeg(v);

    std::vector<edge> out_range, in_range;
    std::vector<node> targets;
    // The comma joins two pushes into one loop body, so targets stays parallel to out_range: entry
    // k is the target of out-edge k, with repeats kept.
    for (edge e : g.out(v)) out_range.push_back(e), targets.push_back(g.target(e));
    for (edge e : g.in(v)) in_range.push_back(e);
    if (out_range != outs || g.out_edges(v) != outs)
      return ::testing::AssertionFailure() << "node " << i << ": out(v)/out_edges(v) differ from the out walk";
    if (in_range != ins || g.in_edges(v) != ins)
      return ::testing::AssertionFailure() << "node " << i << ": in(v)/in_edges(v) differ from the in walk";
    if (g.adj_nodes(v) != targets)
      return ::testing::AssertionFailure() << "node " << i << ": adj_nodes differs from the out-edge targets";
  }
  // An edge must be in exactly one out-list and one in-list. A self-loop also counts once in each.
  // operator[] creates a missing counter as 0, so an edge absent from the lists is reported as
  // seen 0 times.
  for (edge e : seq) {
    if (out_seen[e.id] != 1 || in_seen[e.id] != 1)
      return ::testing::AssertionFailure() << "edge " << e.id << " seen " << out_seen[e.id] << " times in out lists, "
                                           << in_seen[e.id] << " times in in lists";
  }
  return ::testing::AssertionSuccess();
}

using Triple = std::tuple<int, int, int>;  // (source position, target position, label)

// Collects the handles in sequence order into a vector, so a caller may change the graph while
// looping over the result. There is no step bound here, unlike in IsWellFormed: a cyclic sequence
// would keep this looping.
std::vector<edge> Sequence(const Graph& g) {
  std::vector<edge> r;
  for (edge e = g.first_edge(); e.valid(); e = g.next_edge(e)) r.push_back(e);
  return r;
}

// Endpoints are given as node ids, which equal node positions in a well-formed graph, so a triple
// can be compared directly with the plans written in the tests.
Triple TripleOf(const Graph& g, edge e) { return {g.source(e).id, g.target(e).id, g.label(e)}; }

// A handle-free picture of a graph: node labels in order, the edge sequence
// as triples, and every node's out- and in-lists as positions in the edge
// sequence. Two graphs with equal shapes are the same graph.
struct Shape {
  std::vector<int> node_labels;
  // Indexed by position in the edge sequence; the numbers stored in outs and ins are indices into
  // this vector.
  std::vector<Triple> edges;
  // Both are indexed by node position and keep list order, so two graphs with the same edges but
  // differently ordered adjacency lists have different shapes.
  std::vector<std::vector<int>> outs, ins;
  friend bool operator==(const Shape&, const Shape&) = default;
};

Shape ShapeOf(const Graph& g) {
  Shape s;
  // Edge ids may have gaps or be out of order after deletions and slot reuse, so they are
  // translated to positions. If the sequence holds ids 4, 1, 7, an out-list of 7, 4 is stored as
  // 2, 0.
  std::map<int, int> pos;
  for (edge e : Sequence(g)) {
    pos[e.id] = static_cast<int>(s.edges.size());
    s.edges.push_back(TripleOf(g, e));
  }
  for (node v = g.first_node(); v.valid(); v = g.succ_node(v)) {
    s.node_labels.push_back(g.label(v));
    s.outs.emplace_back();
    s.ins.emplace_back();
    // The edge pass has to be complete before this lookup. at() throws if a list names an edge
    // that the sequence lacks, rather than quietly inserting position 0.
    for (edge e : g.out_edges(v)) s.outs.back().push_back(pos.at(e.id));
    for (edge e : g.in_edges(v)) s.ins.back().push_back(pos.at(e.id));
  }
  return s;
}

// Returns the new handles in label order. On an empty graph the i-th handle has id i, which lets
// the tests use v[i] and position i interchangeably.
std::vector<node> AddNodes(Graph& g, const std::vector<int>& labels) {
  std::vector<node> r;
  for (int l : labels) r.push_back(g.new_node(l));
  return r;
}

// ---------------------------------------------------------------- building

TEST(GraphBuild, NewNodeAppends) {
  Graph g;
  EXPECT_FALSE(g.first_node().valid());
  EXPECT_FALSE(g.last_node().valid());
  EXPECT_TRUE(IsWellFormed(g));

  // The label 7 occurs twice and one label is negative, so a label can serve neither as an
  // identity nor as an index.
  const std::vector<int> labels = {0, 7, -4, 7, 12};
  for (int p = 0; p < static_cast<int>(labels.size()); ++p) {
    const node v = g.new_node(labels[p]);
    EXPECT_EQ(v.id, p);
    EXPECT_EQ(g.node_at(p), v);
    EXPECT_EQ(g.last_node(), v);
    // Appending must not move the front: node 0 stays first while last_node advances.
    EXPECT_EQ(g.first_node(), node(0));
    EXPECT_FALSE(g.succ_node(v).valid());
    EXPECT_EQ(g.outdeg(v), 0);
    EXPECT_EQ(g.indeg(v), 0);
    ASSERT_TRUE(IsWellFormed(g));
  }
  std::vector<int> walked;
  for (node v = g.first_node(); v.valid(); v = g.succ_node(v)) walked.push_back(g.label(v));
  EXPECT_EQ(walked, labels);

  g.label(node(2)) = 99;
  // as_const selects the const overload, so this checks that reading through a const graph sees
  // what was written through the non-const reference.
  EXPECT_EQ(std::as_const(g).label(node(2)), 99);
}

TEST(GraphBuild, NewEdgeAppendsToSequenceAndBothLists) {
  Graph g;
  const auto v = AddNodes(g, {0, 1, 2, 3});
  // Parallel edges, a self-loop and an edge back to the first node included.
  const std::vector<Triple> plan = {{0, 1, 5}, {0, 2, 0}, {1, 3, 7}, {0, 1, 5},
                                    {2, 2, -1}, {3, 0, 4}, {1, 3, 8}, {2, 1, 3}};
  std::vector<edge> made;
  for (const auto& [s, t, l] : plan) {
    // Each new edge has to be last in three orders at once: the whole sequence, the out-list of
    // its source and the in-list of its target.
    const edge e = g.new_edge(v[s], v[t], l);
    ASSERT_TRUE(IsWellFormed(g));
    EXPECT_EQ(TripleOf(g, e), Triple(s, t, l));
    EXPECT_EQ(Sequence(g).back(), e);
    EXPECT_EQ(g.out_edges(v[s]).back(), e);
    EXPECT_EQ(g.in_edges(v[t]).back(), e);
    made.push_back(e);
  }
  EXPECT_EQ(Sequence(g), made);
  EXPECT_EQ(g.number_of_edges(), static_cast<int>(plan.size()));
  // Plan entries 0 and 3 are the same triple (0, 1, 5), so only the handles tell these two
  // parallel edges apart. Each pair is compared once.
  for (int i = 0; i < static_cast<int>(made.size()); ++i)
    for (int j = 0; j < i; ++j) EXPECT_NE(made[i], made[j]);

  // made[2] and made[6] both run 1->3, with labels 7 and 8. Relabelling the first must leave its
  // parallel edge at 8.
  g.label(made[2]) = 40;
  EXPECT_EQ(std::as_const(g).label(made[2]), 40);
  EXPECT_EQ(g.label(made[6]), 8);
}

// ---------------------------------------------------------------- deletion

TEST(GraphDelete, DeleteLeavesOtherHandlesValid) {
  const std::vector<Triple> plan = {{0, 1, 10}, {0, 2, 11}, {1, 2, 12}, {0, 1, 13}, {2, 3, 14},
                                    {1, 3, 15}, {3, 3, 16}, {0, 3, 17}, {2, 1, 18}};
  // Positions (in plan order) to delete, in the order they are deleted.
  const std::vector<std::vector<int>> cases = {
      {4}, {0}, {8}, {3, 2, 5}, {1, 7, 0, 8}, {0, 1, 2, 3, 4, 5, 6, 7}, {0, 1, 2, 3, 4, 5, 6, 7, 8}};
  // The cases cover a middle, the first and the last edge alone, mixed orders, all but the last
  // edge, and finally the whole plan. Each one starts from a fresh graph.
  for (const auto& del : cases) {
    SCOPED_TRACE(::testing::PrintToString(del));
    Graph g;
    const auto v = AddNodes(g, {0, 1, 2, 3});
    std::vector<edge> h;
    for (const auto& [s, t, l] : plan) h.push_back(g.new_edge(v[s], v[t], l));

    std::vector<bool> gone(plan.size(), false);
    for (int i : del) {
      g.del_edge(h[i]);
      gone[i] = true;
      ASSERT_TRUE(IsWellFormed(g));
    }
    // Survivors keep their triple, their order in the sequence and in both lists.
    std::vector<edge> expect_seq;
    // Edges were created in plan order and none is reversed, so walking the plan and skipping
    // deleted entries gives the list order too. After deleting 3, 2 and 5, node 0 keeps out-edges
    // 0, 1, 7, node 1 keeps none, and node 3 keeps in-edges 4, 6, 7.
    std::vector<std::vector<edge>> expect_out(4), expect_in(4);
    for (int i = 0; i < static_cast<int>(plan.size()); ++i) {
      if (gone[i]) continue;
      EXPECT_EQ(TripleOf(g, h[i]), plan[i]) << "edge " << i;
      expect_seq.push_back(h[i]);
      expect_out[std::get<0>(plan[i])].push_back(h[i]);
      expect_in[std::get<1>(plan[i])].push_back(h[i]);
    }
    EXPECT_EQ(Sequence(g), expect_seq);
    for (int i = 0; i < 4; ++i) {
      EXPECT_EQ(g.out_edges(v[i]), expect_out[i]) << "node " << i;
      EXPECT_EQ(g.in_edges(v[i]), expect_in[i]) << "node " << i;
    }

    // New edges (more than were deleted, so freed slots are reused and the
    // table grows) go to the end of the sequence, whatever slot they take.
    std::vector<Triple> extra;
    // One edge more than was deleted. The endpoints step round the four nodes: k = 0 gives 0->1
    // with label 100, k = 3 gives 3->0 with label 103.
    for (int k = 0; k <= static_cast<int>(del.size()); ++k) extra.emplace_back(k % 4, (k + 1) % 4, 100 + k);
    for (const auto& [s, t, l] : extra) {
      const edge e = g.new_edge(v[s], v[t], l);
      ASSERT_TRUE(IsWellFormed(g));
      // Only live handles are compared. The new handle may well equal that of a deleted edge,
      // because its slot can be reused.
      for (edge old : expect_seq) EXPECT_NE(e, old);
      expect_seq.push_back(e);
      EXPECT_EQ(Sequence(g), expect_seq);
      EXPECT_EQ(g.out_edges(v[s]).back(), e);
      EXPECT_EQ(g.in_edges(v[t]).back(), e);
      EXPECT_EQ(TripleOf(g, e), Triple(s, t, l));
    }
    // Checked again after the additions, since reusing slots or growing the table could have
    // overwritten a survivor's data.
    for (int i = 0; i < static_cast<int>(plan.size()); ++i) {
      if (gone[i]) continue;
      EXPECT_EQ(TripleOf(g, h[i]), plan[i]) << "edge " << i << " after re-adding";
    }
  }
}

// ---------------------------------------------------------------- reversal

TEST(GraphReverse, ReverseKeepsHandleAndLabel) {
  const std::vector<Triple> plan = {{0, 1, 1}, {1, 2, 2}, {0, 2, 3}, {2, 0, 4}, {0, 1, 5}, {1, 1, 6}, {2, 1, 7}};
  // One fresh graph per edge, so each reversal starts from the same lists. The plan contains
  // parallel edges and the self-loop 1->1 at position 5.
  for (int r = 0; r < static_cast<int>(plan.size()); ++r) {
    SCOPED_TRACE("reversing edge " + std::to_string(r));
    Graph g;
    const auto v = AddNodes(g, {0, 1, 2});
    std::vector<edge> h;
    for (const auto& [s, t, l] : plan) h.push_back(g.new_edge(v[s], v[t], l));
    std::vector<std::vector<edge>> out_before, in_before;
    // The lists are captured before the reversal, and the expected lists are derived from these
    // copies instead of from what the graph reports afterwards.
    for (node x : v) out_before.push_back(g.out_edges(x)), in_before.push_back(g.in_edges(x));

    const edge e = h[r];
    const auto [s, t, l] = plan[r];
    g.rev_edge(e);
    ASSERT_TRUE(IsWellFormed(g));
    EXPECT_EQ(TripleOf(g, e), Triple(t, s, l));
    // Reversal changes the endpoints and the adjacency lists, but the edge keeps its place in the
    // global sequence.
    EXPECT_EQ(Sequence(g), h);
    // e leaves its old lists and is appended to the new source's out-edges
    // and the new target's in-edges; every other list keeps its order.
    for (int i = 0; i < 3; ++i) {
      // Reversing edge 0 (0->1) turns node 0's out-list from 0, 2, 4 into 2, 4 and node 1's from
      // 1, 5 into 1, 5, 0. For the self-loop both appends hit node 1, whose in-list 0, 4, 5, 6
      // becomes 0, 4, 6, 5.
      auto out = out_before[i], in = in_before[i];
      std::erase(out, e);
      std::erase(in, e);
      if (i == t) out.push_back(e);
      if (i == s) in.push_back(e);
      EXPECT_EQ(g.out_edges(v[i]), out) << "node " << i;
      EXPECT_EQ(g.in_edges(v[i]), in) << "node " << i;
    }
    for (int i = 0; i < static_cast<int>(plan.size()); ++i) {
      if (i == r) continue;
      EXPECT_EQ(TripleOf(g, h[i]), plan[i]);
    }

    // A second reversal restores the endpoints but not the old list position: the edge is appended
    // again and ends up last among the out-edges of its original source.
    g.rev_edge(e);
    ASSERT_TRUE(IsWellFormed(g));
    EXPECT_EQ(TripleOf(g, e), plan[r]);
    EXPECT_EQ(g.out_edges(v[s]).back(), e);
  }
}

// ---------------------------------------------------------------- lists

TEST(GraphLists, OwnedListsAndAdjacentNodesWithRepeats) {
  Graph g;
  const auto v = AddNodes(g, {0, 1, 2, 3});
  const edge ab1 = g.new_edge(v[0], v[1]);
  const edge ac = g.new_edge(v[0], v[2]);
  const edge db = g.new_edge(v[3], v[1]);
  const edge ab2 = g.new_edge(v[0], v[1]);
  const edge aa = g.new_edge(v[0], v[0]);
  const edge ab3 = g.new_edge(v[0], v[1]);
  ASSERT_TRUE(IsWellFormed(g));
  // Targets are listed once per out-edge, so the three parallel edges to v[1] give three entries
  // and the self-loop lists v[0] as its own neighbour.
  EXPECT_EQ(g.adj_nodes(v[0]), (std::vector<node>{v[1], v[2], v[1], v[0], v[1]}));

  // Captured before the mutations below. These results must keep their contents, including the
  // handle ab2 after its deletion, which is then only compared and not handed back to the graph.
  const auto outs = g.out_edges(v[0]);
  const auto ins = g.in_edges(v[1]);
  const auto adj = g.adj_nodes(v[0]);
  g.del_edge(ab2);
  g.rev_edge(ab1);
  g.new_edge(v[0], v[3]);
  g.new_edge(v[2], v[1]);
  ASSERT_TRUE(IsWellFormed(g));
  EXPECT_EQ(outs, (std::vector<edge>{ab1, ac, ab2, aa, ab3}));
  EXPECT_EQ(ins, (std::vector<edge>{ab1, db, ab2, ab3}));
  EXPECT_EQ(adj, (std::vector<node>{v[1], v[2], v[1], v[0], v[1]}));
  // Node 0's out-edges are now ac, aa, ab3 and the new edge to v[3]: ab2 is deleted and ab1,
  // reversed, has become the one out-edge of v[1].
  EXPECT_EQ(g.adj_nodes(v[0]), (std::vector<node>{v[2], v[0], v[1], v[3]}));
  EXPECT_EQ(g.adj_nodes(v[1]), (std::vector<node>{v[0]}));
}

TEST(NodeArray, IndexedByNode) {
  Graph g;
  const auto v = AddNodes(g, {4, 5, 6});
  const edge e = g.new_edge(v[2], v[0]);

  // The second argument fills the entry of each existing node, so entries can be read before they
  // are assigned.
  node_array<int> a(g, -1);
  EXPECT_EQ(a.size(), 3);
  for (node x : v) EXPECT_EQ(a[x], -1);
  // With labels 4, 5 and 6 the entries become 40, 50 and 60, distinct values that would expose two
  // nodes sharing an entry.
  for (node x : v) a[x] = 10 * g.label(x);
  const node_array<int>& ca = a;
  EXPECT_EQ(ca[v[0]], 40);
  EXPECT_EQ(ca[v[1]], 50);
  EXPECT_EQ(ca[v[2]], 60);

  // Without a fill value the entries are default-constructed, which for edge means not valid.
  node_array<edge> first_out(g);
  for (node x : v) EXPECT_FALSE(first_out[x].valid());
  first_out[v[2]] = e;
  EXPECT_EQ(first_out[v[2]], e);
  EXPECT_FALSE(first_out[v[0]].valid());

  const node w = g.new_node(7);
  // The array was set up for three nodes. init sizes it for the four that now exist before w is
  // used as an index, and it replaces the old values 40, 50 and 60 with 0.
  a.init(g, 0);
  EXPECT_EQ(a.size(), 4);
  for (node x : v) EXPECT_EQ(a[x], 0);
  a[w] = 3;
  EXPECT_EQ(a[w], 3);
}

// ---------------------------------------------------------------- copies

// Graphs with different histories, each built from scratch.
struct History {
  const char* name;
  // Applied to a graph that is still empty; the builders index the handles they create themselves,
  // so they do not depend on the caller.
  std::function<void(Graph&)> build;
};

const std::vector<History>& Histories() {
  // Built on the first call and shared afterwards, so the returned reference stays valid for the
  // whole run.
  static const std::vector<History> h = {
      {"empty", [](Graph&) {}},
      {"nodes only", [](Graph& g) { AddNodes(g, {3, 1, 4}); }},
      {"fresh edges",
       [](Graph& g) {
         const auto v = AddNodes(g, {0, 2, 2, 9});
         g.new_edge(v[0], v[1], 0);
         g.new_edge(v[1], v[3], 2);
         g.new_edge(v[0], v[1], 0);
         g.new_edge(v[2], v[2], 5);
         g.new_edge(v[3], v[0], -7);
       }},
      {"deletions, reuse, reversals",
       [](Graph& g) {
         const auto v = AddNodes(g, {0, 1, 2, 3, 4});
         std::vector<edge> e;
         // Edges i and i + 5 have the same endpoints, for example 0->1 for 0 and 5, and edges 2
         // and 7 are both self-loops on node 2. After the changes below, eight of the edges
         // created here remain live.
         for (int i = 0; i < 10; ++i) e.push_back(g.new_edge(v[i % 5], v[(i * 3 + 1) % 5], i));
         g.del_edge(e[2]);
         g.del_edge(e[7]);
         g.del_edge(e[0]);
         g.rev_edge(e[4]);
         g.new_edge(v[4], v[0], 20);  // takes a freed slot
         g.rev_edge(e[9]);
         g.del_edge(e[5]);
         g.new_edge(v[1], v[2], 21);
         g.label(e[3]) = 33;
         g.label(v[2]) = -2;
       }},
  };
  return h;
}

TEST(GraphCopy, CopyConstructionAndAssignmentGiveTheSameGraph) {
  for (const History& h : Histories()) {
    SCOPED_TRACE(h.name);
    Graph g;
    h.build(g);
    ASSERT_TRUE(IsWellFormed(g));
    // Taken before any copy is made, so it also serves to show later that changes to the original
    // did not reach the copies.
    const Shape before = ShapeOf(g);

    Graph constructed(g);
    Graph assigned;  // non-empty target: its old content must vanish
    const auto junk = AddNodes(assigned, {8, 8, 8, 8, 8, 8});
    assigned.new_edge(junk[5], junk[0], 1);
    // Leaves a freed edge slot in the target as well as a live edge, so assignment has to replace
    // leftover bookkeeping and not just visible content.
    assigned.del_edge(assigned.new_edge(junk[1], junk[2], 2));
    assigned = g;

    for (Graph* c : {&constructed, &assigned}) {
      ASSERT_TRUE(IsWellFormed(*c));
      EXPECT_EQ(ShapeOf(*c), before);
    }

    // Mutating the original leaves both copies as they were, and back.
    g.new_node(77);
    g.label(g.first_node()) = 123;
    const edge added = g.new_edge(g.last_node(), g.first_node(), 5);
    g.rev_edge(added);
    // If the added edge is the only one it is kept, so g has at least one edge from here on. The
    // deletion from its copy further down depends on that.
    if (g.number_of_edges() > 1) g.del_edge(g.first_edge());
    ASSERT_TRUE(IsWellFormed(g));
    const Shape mutated = ShapeOf(g);
    for (Graph* c : {&constructed, &assigned}) EXPECT_EQ(ShapeOf(*c), before);

    assigned.new_node(1);
    // Clearing one copy and reversing in the other must leave the original untouched, which the
    // comparison with mutated confirms.
    assigned.clear();
    if (constructed.number_of_edges() > 0) constructed.rev_edge(constructed.first_edge());
    constructed.new_node(0);
    EXPECT_EQ(ShapeOf(g), mutated);

    // A copy's handles work on the copy.
    Graph again(g);
    // Sequence returns a separate vector, so the loop does not follow the graph's own links while
    // rev_edge rewrites adjacency lists.
    for (edge e : Sequence(again)) again.rev_edge(e);
    again.del_edge(again.first_edge());
    ASSERT_TRUE(IsWellFormed(again));
    EXPECT_EQ(again.number_of_edges(), g.number_of_edges() - 1);
    EXPECT_EQ(ShapeOf(g), mutated);
  }
}

TEST(GraphCopy, ClearRemovesEverything) {
  for (const History& h : Histories()) {
    SCOPED_TRACE(h.name);
    Graph g;
    h.build(g);
    g.clear();
    ASSERT_TRUE(IsWellFormed(g));
    EXPECT_EQ(g.number_of_nodes(), 0);
    EXPECT_EQ(g.number_of_edges(), 0);
    EXPECT_FALSE(g.first_node().valid());
    EXPECT_FALSE(g.first_edge().valid());
    Edge_Random random;
    EXPECT_FALSE(g.choose_edge(random).valid());

    // The cleared graph is as good as a new one.
    const auto v = AddNodes(g, {5, 6});
    // Node numbering must restart at 0 after clear, even for histories that had several nodes.
    EXPECT_EQ(v[0].id, 0);
    const edge e = g.new_edge(v[1], v[0], 3);
    ASSERT_TRUE(IsWellFormed(g));
    EXPECT_EQ(Sequence(g), std::vector<edge>{e});
    EXPECT_EQ(TripleOf(g, e), Triple(1, 0, 3));
  }
}

// ---------------------------------------------------------------- choose_edge

TEST(ChooseEdge, UniformOverLiveEdges) {
  Graph g;
  const auto v = AddNodes(g, {0, 1, 2, 3, 4});
  std::vector<edge> h;
  for (int i = 0; i < 14; ++i) h.push_back(g.new_edge(v[i % 5], v[(i + 2) % 5], i));
  // Six of fourteen edges go, the first and the last created among them. Two additions bring the
  // count to ten and leave four freed slots unfilled, so a draw that picked slots without regard
  // to liveness would show up.
  for (int i : {2, 5, 6, 11, 0, 13}) g.del_edge(h[i]);
  g.new_edge(v[0], v[4], 50);  // two edges in freed slots
  g.new_edge(v[3], v[1], 51);
  ASSERT_TRUE(IsWellFormed(g));
  const std::vector<edge> live = Sequence(g);
  ASSERT_EQ(live.size(), 10u);

  Edge_Random random(20240601);
  constexpr int kDraws = 200000;
  std::map<int, int> count;
  // Tallies by edge id. A dead edge or an invalid result would add a key that is not among the
  // live ids.
  for (int i = 0; i < kDraws; ++i) ++count[g.choose_edge(random).id];
  // Equal sizes alone could hide one dead edge standing in for one missed edge; the lookup of each
  // live id below rules that out.
  ASSERT_EQ(count.size(), live.size()) << "drew an edge that is not live, or missed one";
  const double expected = static_cast<double>(kDraws) / static_cast<double>(live.size());
  double chi2 = 0;
  for (edge e : live) {
    ASSERT_TRUE(count.count(e.id)) << "edge " << e.id << " never drawn";
    // Each edge is expected 20000 times. A count off by 100 adds 100 * 100 / 20000 = 0.5 to the
    // sum, while one off by 900 adds 40.5 and fails the test by itself.
    const double d = count[e.id] - expected;
    chi2 += d * d / expected;
  }
  // 9 degrees of freedom: P(chi2 > 40) is about 1e-5.
  EXPECT_LT(chi2, 40.0);
}

TEST(ChooseEdge, NoEdgeWhenGraphHasNone) {
  Edge_Random random;
  Graph g;
  EXPECT_FALSE(g.choose_edge(random).valid());
  const auto v = AddNodes(g, {0, 1});
  // Nodes without edges are a separate case from a wholly empty graph.
  EXPECT_FALSE(g.choose_edge(random).valid());
  const edge e = g.new_edge(v[0], v[1]);
  // With a single live edge the draw has just one possible outcome, whatever the random number.
  EXPECT_EQ(g.choose_edge(random), e);
  g.del_edge(e);
  // The graph once had an edge, so a freed slot may remain; it must not be drawn.
  EXPECT_FALSE(g.choose_edge(random).valid());
}

// The source is taken by reference and advances with each draw, so calling this twice on one
// source gives consecutive stretches of its sequence. Ids are compared, which is meaningful
// because the graph is not changed between calls.
std::vector<int> Draws(const Graph& g, Edge_Random& random, int k) {
  std::vector<int> r;
  for (int i = 0; i < k; ++i) r.push_back(g.choose_edge(random).id);
  return r;
}

// The edge choices of one source depend on its seed alone: not on the
// search's numbers, seeded otherwise and drawn in between, nor on another
// edge source; and drawing edges takes nothing from the search's numbers.
TEST(ChooseEdge, SeededAndSeparateFromTheSearchNumbers) {
  Graph g;
  const auto v = AddNodes(g, {0, 1, 2});
  for (int i = 0; i < 7; ++i) g.new_edge(v[i % 3], v[(i + 1) % 3], i);

  Edge_Random edges(42);
  EXPECT_EQ(edges.seed(), 42u);
  Search_Random search(1);
  static_cast<void>(search.next());
  // The reference for seed 42. The comparisons below replay this seed under different
  // circumstances and must reproduce these 50 ids.
  const auto first = Draws(g, edges, 50);
  Edge_Random again(42);
  Search_Random other(2);
  // The other search source has a different seed and a different number of draws, so any state
  // shared with the edge source would shift its sequence.
  for (int i = 0; i < 13; ++i) static_cast<void>(other.next());
  EXPECT_EQ(Draws(g, again, 50), first) << "choose_edge depends on the search's numbers";
  // Continues with draws 51 to 100 of the same source; a source that stood still or restarted on
  // each call would repeat the first 50.
  EXPECT_NE(Draws(g, again, 50), first) << "the random source does not advance";
  again.reseed(42);
  EXPECT_EQ(again.seed(), 42u);
  EXPECT_EQ(Draws(g, again, 50), first) << "reseeding does not start the sequence anew";

  // Interleaved with draws of another source, a source draws as alone.
  Edge_Random mine(42), others(42);
  std::vector<int> interleaved_edges;
  for (int i = 0; i < 10; ++i) {
    Draws(g, others, 3);
    // Ten rounds of five draws give the 50 ids that are compared with the uninterrupted run.
    const auto five = Draws(g, mine, 5);
    interleaved_edges.insert(interleaved_edges.end(), five.begin(), five.end());
  }
  EXPECT_EQ(interleaved_edges, first) << "one edge source's draws move another";

  // Same seeds agree, different ones differ; unseeded is the default seed.
  Edge_Random seven(7), seven_too(7), eight(8);
  const auto drawn_seven = Draws(g, seven, 50);
  EXPECT_EQ(Draws(g, seven_too, 50), drawn_seven);
  EXPECT_NE(Draws(g, eight, 50), drawn_seven);
  Edge_Random unseeded, default_seeded(Edge_Random::kDefaultSeed);
  EXPECT_EQ(unseeded.seed(), Edge_Random::kDefaultSeed);
  // The two calls may be evaluated in either order; they use separate sources, so the result is
  // the same.
  EXPECT_EQ(Draws(g, unseeded, 50), Draws(g, default_seeded, 50));

  Search_Random plain_source(7);
  std::vector<int> plain;
  for (int i = 0; i < 20; ++i) plain.push_back(plain_source.next());
  Search_Random interleaved_source(7);
  Edge_Random between(42);
  std::vector<int> interleaved;
  for (int i = 0; i < 20; ++i) {
    // The opposite direction from the checks above: three edge draws are put before each search
    // number, and the 20 numbers must still match the plain run.
    Draws(g, between, 3);
    interleaved.push_back(interleaved_source.next());
  }
  EXPECT_EQ(interleaved, plain) << "choose_edge consumes the search's numbers";
}

// A run's two streams, seeded together, are each the stream of that seed,
// and each draws the same whatever the other draws in between.
TEST(ChooseEdge, RunRandomSeedsTwoIndependentStreams) {
  Graph g;
  const auto v = AddNodes(g, {0, 1, 2, 3});
  for (int i = 0; i < 9; ++i) g.new_edge(v[i % 4], v[(i + 1) % 4], i);

  // The values include the largest 32-bit number and one beyond 32 bits, so the handling of a wide
  // seed is covered for both streams.
  for (const std::uint64_t seed : {1ull, 42ull, 4294967295ull, 0x100000005ull}) {
    SCOPED_TRACE(seed);
    Edge_Random edges_alone(seed);
    const auto edge_draws = Draws(g, edges_alone, 60);
    // The search source is seeded with the value narrowed to unsigned. With a 32-bit unsigned,
    // 0x100000005 becomes 5, whereas the edge source is given the full 64-bit value.
    Search_Random search_alone(static_cast<unsigned>(seed));
    std::vector<int> search_draws;
    for (int i = 0; i < 60; ++i) search_draws.push_back(search_alone.next());

    Run_Random run;
    run.seed(seed);
    EXPECT_EQ(run.edges.seed(), seed);
    std::vector<int> run_edges, run_search;
    // Twenty rounds of three draws from each stream make 60 apiece, the length of the separately
    // drawn references.
    for (int i = 0; i < 20; ++i) {
      for (int k = 0; k < 3; ++k) run_search.push_back(run.draws.next());
      for (int k = 0; k < 3; ++k) run_edges.push_back(g.choose_edge(run.edges).id);
    }
    EXPECT_EQ(run_edges, edge_draws) << "the edge stream depends on the search's";
    EXPECT_EQ(run_search, search_draws) << "the search's stream depends on the edges'";

    // Seeding again starts both anew.
    run.seed(seed);
    // Here each stream is drained in one piece instead of in turns, and it must give the same 60
    // values as the interleaved run.
    EXPECT_EQ(Draws(g, run.edges, 60), edge_draws);
    for (int i = 0; i < 60; ++i) ASSERT_EQ(run.draws.next(), search_draws[static_cast<std::size_t>(i)]) << i;
  }
}

// ---------------------------------------------------------------- write

TEST(GraphWrite, ExactLayout) {
  struct Case {
    const char* name;
    std::function<void(Graph&)> build;
    std::string expected;
  };
  const std::vector<Case> cases = {
      {"empty", [](Graph&) {}, "LEDA.GRAPH\nint\nint\n0\n0\n"},
      {"nodes only", [](Graph& g) { AddNodes(g, {0, -5}); }, "LEDA.GRAPH\nint\nint\n2\n|{0}|\n|{-5}|\n0\n"},
      {"after deletion, reversal and slot reuse",
       [](Graph& g) {
         const auto v = AddNodes(g, {0, 5, -3});
         g.new_edge(v[0], v[1], 4);
         const edge gone = g.new_edge(v[0], v[2], 0);
         const edge back = g.new_edge(v[1], v[2], 9);
         g.new_edge(v[2], v[0], -1);
         g.del_edge(gone);
         // The edge keeps its second place in the sequence but now runs from node 2 to node 1.
         // Node numbers are written from 1, so its line in the expected text begins with 3 2.
         g.rev_edge(back);
         // May take the slot of the deleted edge, yet it must be written last, since the output
         // follows the sequence and not the slots.
         g.new_edge(v[0], v[1], 12);
       },
       "LEDA.GRAPH\nint\nint\n3\n|{0}|\n|{5}|\n|{-3}|\n4\n"
       "1 2 0 |{4}|\n3 2 0 |{9}|\n3 1 0 |{-1}|\n1 2 0 |{12}|\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Graph g;
    c.build(g);
    std::ostringstream os;
    g.write(os);
    EXPECT_EQ(os.str(), c.expected);
  }
}

// ---------------------------------------------------------------- property loop

// The reference: edges in sequence order with their endpoints, label and the
// moment they last joined an out-list and an in-list (lists are append-only,
// so sorting by that moment gives the expected list order).
struct Model_Edge {
  // A handle into the graph under test. It has to be replaced when the test moves on to a copy,
  // because handles are not assumed to carry over.
  edge h;
  int src, tgt, label;
  // An edge joins both lists in the same operation, so the two stamps are set to the same clock
  // value.
  long out_stamp, in_stamp;
};

struct Model {
  std::vector<int> node_labels;
  std::vector<Model_Edge> edges;
  // Advanced once for each insertion and each reversal, so no two edges share a stamp and sorting
  // by it leaves no ties.
  long clock = 0;
};

::testing::AssertionResult MatchesModel(const Graph& g, const Model& m) {
  // The bounded check runs first, so the walks below, which have no step limit, start from links
  // already known to end.
  if (auto ok = IsWellFormed(g); !ok) return ok;
  const int n = static_cast<int>(m.node_labels.size());
  if (g.number_of_nodes() != n)
    return ::testing::AssertionFailure() << g.number_of_nodes() << " nodes, model has " << n;
  for (int i = 0; i < n; ++i)
    if (g.label(node(i)) != m.node_labels[i])
      return ::testing::AssertionFailure() << "node " << i << " label " << g.label(node(i)) << ", model "
                                           << m.node_labels[i];
  const auto seq = Sequence(g);
  if (seq.size() != m.edges.size())
    return ::testing::AssertionFailure() << seq.size() << " edges, model has " << m.edges.size();
  for (std::size_t i = 0; i < seq.size(); ++i) {
    const Model_Edge& me = m.edges[i];
    if (seq[i] != me.h || TripleOf(g, seq[i]) != Triple(me.src, me.tgt, me.label))
      return ::testing::AssertionFailure() << "edge sequence differs at position " << i;
  }
  for (int i = 0; i < n; ++i) {
    // The pointers refer to elements of m.edges, which is const here and cannot reallocate. A
    // self-loop is collected in both vectors.
    std::vector<const Model_Edge*> outs, ins;
    for (const Model_Edge& me : m.edges) {
      if (me.src == i) outs.push_back(&me);
      if (me.tgt == i) ins.push_back(&me);
    }
    // An edge 0->1 stamped 3 and later reversed at clock 9 sorts behind one that joined node 1's
    // out-list at 5, just as the graph appends it.
    std::sort(outs.begin(), outs.end(), [](auto a, auto b) { return a->out_stamp < b->out_stamp; });
    std::sort(ins.begin(), ins.end(), [](auto a, auto b) { return a->in_stamp < b->in_stamp; });
    std::vector<edge> want_out, want_in;
    for (auto* me : outs) want_out.push_back(me->h);
    for (auto* me : ins) want_in.push_back(me->h);
    if (g.out_edges(node(i)) != want_out) return ::testing::AssertionFailure() << "out-list of node " << i;
    if (g.in_edges(node(i)) != want_in) return ::testing::AssertionFailure() << "in-list of node " << i;
  }
  return ::testing::AssertionSuccess();
}

TEST(GraphProperty, RandomOperationsMatchReferenceModel) {
  constexpr int kSeeds = 24;
  constexpr int kSteps = 400;
  constexpr int kMaxNodes = 7;
  for (std::uint64_t seed = 1; seed <= kSeeds; ++seed) {
    std::mt19937_64 rng(seed);
    // A source of its own for choose_edge, so the sequence of operations drawn from rng does not
    // depend on how many numbers an edge draw uses.
    Edge_Random edges(seed);
    // Yields 0 to n - 1. n must be positive, as the remainder by zero is undefined; the branches
    // below ensure that there are nodes or edges to pick from.
    auto pick = [&rng](int n) { return static_cast<int>(rng() % static_cast<std::uint64_t>(n)); };
    Graph g;
    Model m;
    // Updates graph and model together. The label is drawn once and given to both.
    auto add_node = [&] {
      const int l = pick(50);
      g.new_node(l);
      m.node_labels.push_back(l);
    };
    for (int i = 0; i < 3; ++i) add_node();
    // The edge to delete or reverse: half the time from choose_edge, which
    // must name a live edge.
    auto pick_edge = [&]() -> int {
      // Needs at least one edge. The step loop guarantees it by always inserting when the model
      // has none.
      if (pick(2) == 0) return pick(static_cast<int>(m.edges.size()));
      const edge e = g.choose_edge(edges);
      for (int i = 0; i < static_cast<int>(m.edges.size()); ++i)
        if (m.edges[i].h == e) return i;
      // Reached when the drawn handle matches no live edge in the model; the callers assert on the
      // negative index before using it.
      return -1;
    };

    for (int step = 0; step < kSteps; ++step) {
      // Out of 100: 35 insert, 20 delete, 20 reverse, 8 relabel an edge, 4 relabel a node, 3 add a
      // node, 9 copy and 1 clears. When no edge is left, the step inserts whatever was drawn.
      const int r = pick(100);
      std::string op;
      if (r < 35 || m.edges.empty()) {
        op = "new_edge";
        const int s = pick(static_cast<int>(m.node_labels.size()));
        const int t = pick(static_cast<int>(m.node_labels.size()));
        const int l = pick(100) - 20;
        const edge e = g.new_edge(node(s), node(t), l);
        m.edges.push_back({e, s, t, l, m.clock, m.clock});
        ++m.clock;
      } else if (r < 55) {
        op = "del_edge";
        const int i = pick_edge();
        ASSERT_GE(i, 0) << "choose_edge gave a dead edge; seed " << seed << " step " << step;
        g.del_edge(m.edges[i].h);
        // erase closes the gap and keeps the order of the rest, matching a graph whose sequence
        // loses one edge.
        m.edges.erase(m.edges.begin() + i);
      } else if (r < 75) {
        op = "rev_edge";
        const int i = pick_edge();
        ASSERT_GE(i, 0) << "choose_edge gave a dead edge; seed " << seed << " step " << step;
        g.rev_edge(m.edges[i].h);
        std::swap(m.edges[i].src, m.edges[i].tgt);
        // The right-hand increment yields the old clock value for both stamps and then advances
        // the clock, so the edge sorts last in its new lists. Its place in m.edges stays the same.
        m.edges[i].out_stamp = m.edges[i].in_stamp = m.clock++;
      } else if (r < 83) {
        op = "relabel edge";
        const int i = pick(static_cast<int>(m.edges.size()));
        m.edges[i].label = pick(100);
        g.label(m.edges[i].h) = m.edges[i].label;
      } else if (r < 87) {
        op = "relabel node";
        const int i = pick(static_cast<int>(m.node_labels.size()));
        m.node_labels[i] = pick(100);
        g.label(node(i)) = m.node_labels[i];
      } else if (r < 90) {
        op = "new_node";
        // At seven nodes the step changes nothing. The limit keeps the graph small, so parallel
        // edges and self-loops are frequent.
        if (static_cast<int>(m.node_labels.size()) < kMaxNodes) add_node();
      } else if (r < 99) {
        // Carry on with a copy; the old graph is then mutated to show the
        // copy does not share anything with it.
        const bool construct = pick(2) == 0;
        op = construct ? "copy construction" : "copy assignment";
        Graph c;
        if (construct) {
          Graph tmp(g);
          // Swapping moves the constructed copy into c, so both ways of copying continue below
          // with the same variable.
          std::swap(c, tmp);
        } else {
          // The bound is drawn anew before each round. pick(4) is at most 3, so c ends up with
          // zero to three nodes before it is assigned over.
          for (int i = 0; i < pick(4); ++i) c.new_node(i);
          if (c.number_of_nodes() > 0) c.new_edge(c.first_node(), c.last_node(), 1);
          c = g;
        }
        ASSERT_EQ(ShapeOf(c), ShapeOf(g)) << "seed " << seed << " step " << step << " after " << op;
        const auto copy_seq = Sequence(c);
        // Equal shapes mean equal order, so the model's edge i is now the copy's edge i and takes
        // its handle from there.
        for (std::size_t i = 0; i < copy_seq.size(); ++i) m.edges[i].h = copy_seq[i];
        // From here g is the copy and c the old graph. The handles just stored in the model belong
        // to g.
        std::swap(g, c);
        // Inserting first guarantees that first_edge() exists for the deletion below. There are
        // nodes to connect, because the model starts with three and none is ever removed without
        // three being added back.
        c.new_edge(c.first_node(), c.last_node(), 999);
        c.del_edge(c.first_edge());
        c.label(c.first_node()) = -999;
        c.new_node(-1);
      } else {
        op = "clear";
        g.clear();
        // Resets the clock along with the nodes and edges. Old stamps vanish with their edges, so
        // restarting at 0 cannot mix with earlier ones.
        m = Model{};
        for (int i = 0; i < 3; ++i) add_node();
      }
      ASSERT_TRUE(MatchesModel(g, m)) << "seed " << seed << " step " << step << " after " << op;
    }
  }
}

}  // namespace

// Exchanging two nodes relabels every edge end and keeps handles, labels
// and the edge sequence.
TEST(GraphSwapNodes, RelabelsEveryEdgeEnd) {
  graph::Graph g;
  for (int i = 0; i < 5; ++i) g.new_node(i);
  struct E { int s, t, label; };
  // Includes edges between nodes 1 and 2 in both directions, where both ends change, as well as
  // edges with one end or neither end among the two.
  const std::vector<E> edges = {{0, 1, 1}, {1, 2, 2}, {2, 1, 3}, {1, 3, 4}, {3, 2, 5}, {4, 1, 6}, {2, 4, 7}};
  std::vector<graph::edge> handles;
  for (const E& e : edges) handles.push_back(g.new_edge(g.node_at(e.s), g.node_at(e.t), e.label));
  g.swap_nodes(g.node_at(1), g.node_at(2));
  // The expected renumbering: 0->1 becomes 0->2, 1->2 becomes 2->1, and 4->1 becomes 4->2.
  const auto swapped = [](int k) { return k == 1 ? 2 : (k == 2 ? 1 : k); };
  // Besides the endpoints read below, this shows that the out-lists and in-lists of the two nodes
  // were exchanged to match.
  ASSERT_TRUE(IsWellFormed(g));
  std::size_t k = 0;
  for (graph::edge e : g.all_edges()) {
    // Stops before edges[k] and handles[k] would be read past their end if the graph yields too
    // many edges; the count after the loop catches too few.
    ASSERT_LT(k, edges.size());
    EXPECT_EQ(e, handles[k]);
    EXPECT_EQ(g.source(e).id, swapped(edges[k].s));
    EXPECT_EQ(g.target(e).id, swapped(edges[k].t));
    EXPECT_EQ(g.label(e), edges[k].label);
    ++k;
  }
  EXPECT_EQ(k, edges.size());
  // Node labels stay with their positions: node 1 still has label 1 after the exchange, and only
  // the edge ends have moved.
  for (int v = 0; v < 5; ++v) EXPECT_EQ(g.label(g.node_at(v)), v);
}
