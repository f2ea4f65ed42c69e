// Tests of the relation matrix and of the attaching edge deletion.
#include "fplan/hv_matrix.h"

#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <tuple>
#include <vector>

#include "engine_failure.h"

namespace {

using Edge_Seq = std::vector<std::tuple<int, int, int>>;  // (source, target, label)

// Lists edges by node labels in the graph's own order. Comparing two lists therefore also checks
// the order in which edges were added, not just which ones exist.
Edge_Seq edge_seq(const Graph& G) {
  Edge_Seq r;
  for (edge e : G.all_edges()) r.emplace_back(G.label(G.source(e)), G.label(G.target(e)), G.label(e));
  return r;
}

// Nodes labelled 0..n-1 (source first, sink last) and the given edges.
Graph make_graph(int n, const Edge_Seq& edges) {
  // Nodes are created in label order, so node_at(s) finds the node labelled s. Edges are added in
  // list order, which edge_seq later relies on.
  Graph G;
  for (int i = 0; i < n; ++i) G.new_node(i);
  for (const auto& [s, t, len] : edges) G.new_edge(G.node_at(s), G.node_at(t), len);
  return G;
}

// Gives the first edge from s to t, or a default edge when there is none.
edge find_edge(const Graph& G, int s, int t) {
  for (edge e : G.all_edges())
    if (G.label(G.source(e)) == s && G.label(G.target(e)) == t) return e;
  return edge();
}

TEST(MatrixShape, EveryPairHasItsOwnCell) {
  for (int N : {1, 2, 3, 6}) {
    SCOPED_TRACE(N);
    Hv_Matrix m;
    m.init(N);
    EXPECT_EQ(m.size(), N);
    // Mark every cell with its own id; an aliased or missing cell shows up
    // as a wrong read-back (and out-of-range cells under the sanitizer).
    auto id = [N](int a, int b) { return a * (N + 1) + b; };
    // The ids can't collide because b is at most N: for N = 3 the pairs (1,2), (1,3) and (2,3) get
    // 6, 7 and 11. All cells are written before the first is read, and they are read with the
    // labels swapped, so both orders must lead to the same cell. N = 1 has no pair and skips both
    // loops.
    for (int a = 1; a <= N; ++a)
      for (int b = a + 1; b <= N; ++b) m.set_edge(a, b, edge(id(a, b)));
    for (int a = 1; a <= N; ++a)
      for (int b = a + 1; b <= N; ++b) EXPECT_EQ(m.get_edge(b, a).id, id(a, b)) << a << "," << b;
  }
  Hv_Matrix one;
  one.init(1);
  std::ostringstream os;
  os << one;
  EXPECT_EQ(os.str(), "");
}

TEST(MatrixCells, BothLabelOrdersNameOneWritableCell) {
  Hv_Matrix m;
  m.init(6);
  EXPECT_EQ(&m.get_edge(3, 5), &m.get_edge(5, 3));
  m.get_edge(5, 3) = edge(42);
  EXPECT_EQ(m.get_edge(3, 5), edge(42));
  // The Edge_Type form stores the type as given, whatever the label order: V set through (5, 3)
  // reads back as V, where the character 'V' would have stored v.
  m.set_edge_type(5, 3, V);
  EXPECT_EQ(m.get_edge_type(3, 5), V);
}

// The order of i and j matters: with i < j the stored type is H or V, with i > j it is h or v.
struct Char_Type_Case {
  int i, j;
  char d;
  Edge_Type want;
};

// The character forms record an edge i -> j; anything but 'H' is vertical.
TEST(MatrixCells, CharacterDirectionGivesType) {
  const Char_Type_Case cases[] = {
      {3, 5, 'H', H}, {5, 3, 'H', h}, {3, 5, 'V', V}, {5, 3, 'V', v},
      {3, 5, 'x', V}, {5, 3, 'h', v}, {3, 5, '\0', V},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.i) + "," + std::to_string(c.j) + " '" + c.d + "'");
    Hv_Matrix m;
    m.init(6);
    m.set_edge_type(c.i, c.j, c.d);
    EXPECT_EQ(m.get_edge_type(c.i, c.j), c.want);
    EXPECT_TRUE(m.equal_type(c.i, c.j, c.d));
    EXPECT_FALSE(m.equal_type(c.j, c.i, c.d));
    EXPECT_FALSE(m.equal_type(c.i, c.j, c.d == 'H' ? 'V' : 'H'));
    // Adding 2 modulo 4 swaps H with V and h with v, so the cell starts with the wrong graph but
    // the right direction. For 5, 3, 'H' it holds v, and rev_edge_type must bring it back to h.
    m.set_edge_type(c.i, c.j, Edge_Type((c.want + 2) % 4));  // the other graph
    m.rev_edge_type(c.i, c.j, c.d);
    EXPECT_EQ(m.get_edge_type(c.i, c.j), c.want);
  }
}

TEST(MatrixCells, CopyIsIndependentAndSharesEdges) {
  Hv_Matrix m;
  m.init(3);
  m.set_edge(1, 2, edge(7));
  m.set_edge_type(1, 2, H);
  Hv_Matrix c(m);
  Hv_Matrix assigned;
  // Starts at another size on purpose: assignment must take over the size of 3 as well as the
  // cells.
  assigned.init(5);
  assigned = m;
  EXPECT_EQ(assigned.size(), 3);
  // The copies hold equal edge handles but their own cells, so writing to them must leave m as it
  // was.
  for (Hv_Matrix* copy : {&c, &assigned}) {
    EXPECT_EQ(copy->get_edge(1, 2), edge(7));
    copy->set_edge(1, 2, edge(9));
    copy->set_edge_type(2, 1, 'V');
  }
  EXPECT_EQ(m.get_edge(1, 2), edge(7));
  EXPECT_EQ(m.get_edge_type(1, 2), H);
}

// Labels are printed one higher than they are used in calls, so pair (1, 2) appears as <2, 3>. The
// types print as numbers: H is 0, h is 1, V is 2 and v is 3.
TEST(MatrixPrint, OneLinePerPairInLabelOrderPlusOne) {
  Hv_Matrix m;
  m.init(3);
  m.set_edge_type(1, 2, H);
  m.set_edge_type(1, 3, H);
  m.set_edge_type(2, 3, H);
  std::ostringstream all_h;
  all_h << m;
  EXPECT_EQ(all_h.str(), "<2, 3>=0\n<2, 4>=0\n<3, 4>=0\n");
  m.set_edge_type(3, 1, 'H');
  m.set_edge_type(2, 3, 'V');
  m.set_edge_type(2, 1, 'V');
  std::ostringstream mixed;
  mixed << m;
  EXPECT_EQ(mixed.str(), "<2, 3>=3\n<2, 4>=1\n<3, 4>=2\n");
}

// The lambdas in the table capture nothing, which lets them convert to this plain function
// pointer. Each gets the matrix and graph that the loop has just built.
struct Fatal_Case {
  const char* name;
  void (*call)(Hv_Matrix&, Graph&);
  const char* out;
};

// Fatal errors are engine errors of one line, the engine-failure status.
TEST(MatrixErrors, FatalCallsAreEngineErrors) {
  const Fatal_Case cases[] = {
      {"get_edge i = j", [](Hv_Matrix& m, Graph&) { (void)m.get_edge(2, 2); }, "Error!!!get_edge in hv_matrix\n"},
      {"set_edge i = j", [](Hv_Matrix& m, Graph&) { m.set_edge(2, 2, edge()); }, "Error!!!set_edge in hv_matrix.\n"},
      {"set_edge_type(Edge_Type) i = j", [](Hv_Matrix& m, Graph&) { m.set_edge_type(4, 4, H); },
       "Error!!!set_edge_type in hv_matrix\n"},
      {"set_edge_type(char) i = j", [](Hv_Matrix& m, Graph&) { m.set_edge_type(4, 4, 'H'); },
       "Error!!!set_edge_type in hv_matrix\n"},
      {"Update_Matrix 'X'", [](Hv_Matrix& m, Graph& G) { m.Update_Matrix(3, 5, 'X', G, edge()); },
       "update matrix error (not H or V)!!!\n"},
      {"Update_Matrix 'h'", [](Hv_Matrix& m, Graph& G) { m.Update_Matrix(3, 5, 'h', G, edge()); },
       "update matrix error (not H or V)!!!\n"},
      {"Update_Matrix onto h", [](Hv_Matrix& m, Graph& G) {
         // The pair is already h, and an 'H' edge from 5 to 3 would make it h again. An update
         // that changes nothing is an error, reported with labels one higher.
         m.set_edge_type(3, 5, h);
         m.Update_Matrix(5, 3, 'H', G, edge());
       },
       "update matrix error of h edge <4,6>\n"},
      {"Update_Matrix onto V", [](Hv_Matrix& m, Graph& G) {
         m.set_edge_type(3, 5, V);
         m.Update_Matrix(3, 5, 'V', G, edge());
       },
       "update matrix error of v edge <4,6>\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const Engine_Failure r = engine_failure([&] {
      // Built anew for each case, since a failed call may leave them half changed. Six modules
      // need eight nodes: 0 is the source and 7 the sink. Pair (3, 5) starts as V with its real
      // edge, so Update_Matrix has an old edge to find.
      Hv_Matrix m;
      m.init(6);
      Graph G = make_graph(8, {{0, 3, 0}, {3, 5, 1}, {5, 7, 1}});
      m.set_edge(3, 5, find_edge(G, 3, 5));
      m.set_edge_type(3, 5, 'V');
      c.call(m, G);
    });
    EXPECT_TRUE(r.thrown);
    EXPECT_EQ(r.status, EXIT_ENGINE);
    EXPECT_EQ(r.printed, c.out);
    EXPECT_EQ(r.said, "");
  }
}

// A vertical edge 2 -> 3 moves to the horizontal graph as 3 -> 2.
TEST(MatrixUpdate, MovesRelationAndDeletesOldEdge) {
  Graph vert = make_graph(5, {{0, 2, 0}, {2, 3, 7}, {3, 4, 8}, {0, 1, 0}, {1, 4, 6}});
  Graph hor = make_graph(5, {{0, 3, 0}, {3, 2, 5}, {2, 4, 4}});
  Hv_Matrix m;
  m.init(3);
  m.set_edge(2, 3, find_edge(vert, 2, 3));
  m.set_edge_type(2, 3, V);
  const edge ne = find_edge(hor, 3, 2);
  // The graph passed is the one that loses the old edge; the new edge must already exist in the
  // other. Since 3 > 2, 'H' is stored as h.
  m.Update_Matrix(3, 2, 'H', vert, ne);
  EXPECT_EQ(m.get_edge_type(2, 3), h);
  EXPECT_EQ(m.get_edge(2, 3), ne);
  // Edge 2 -> 3 was the last way out of 2 and the last way into 3. So 2 gets an edge to the sink
  // with the old label 7, then 3 gets one from the source with label 0.
  EXPECT_EQ(edge_seq(vert), (Edge_Seq{{0, 2, 0}, {3, 4, 8}, {0, 1, 0}, {1, 4, 6}, {2, 4, 7}, {0, 3, 0}}));
}

struct Del_Case {
  const char* name;
  Edge_Seq before;  // the edge deleted is 1 -> 2; nodes 0..4, sink 4
  Edge_Seq after;
};

TEST(ChangeGraphAsDelEdge, KeepsBothEndsAttached) {
  // Replacement edges come last in the order: first 1 -> 4, which takes over label 5 from the
  // deleted edge, then 0 -> 2 with label 0. Each appears just when its node has lost its last link
  // on that side.
  const Del_Case cases[] = {
      {"both ends keep other links",
       {{0, 1, 0}, {1, 2, 5}, {1, 3, 5}, {0, 2, 0}, {2, 4, 6}, {0, 3, 0}, {3, 4, 7}},
       {{0, 1, 0}, {1, 3, 5}, {0, 2, 0}, {2, 4, 6}, {0, 3, 0}, {3, 4, 7}}},
      {"last link of both ends: sink edge first, then source edge",
       {{0, 1, 0}, {1, 2, 5}, {2, 4, 6}, {0, 3, 0}, {3, 4, 7}},
       {{0, 1, 0}, {2, 4, 6}, {0, 3, 0}, {3, 4, 7}, {1, 4, 5}, {0, 2, 0}}},
      {"last out-edge of the source only",
       {{0, 1, 0}, {1, 2, 5}, {3, 2, 7}, {2, 4, 6}, {0, 3, 0}},
       {{0, 1, 0}, {3, 2, 7}, {2, 4, 6}, {0, 3, 0}, {1, 4, 5}}},
      {"last in-edge of the target only",
       {{0, 1, 0}, {1, 2, 5}, {1, 3, 5}, {2, 4, 6}, {0, 3, 0}, {3, 4, 7}},
       {{0, 1, 0}, {1, 3, 5}, {2, 4, 6}, {0, 3, 0}, {3, 4, 7}, {0, 2, 0}}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Graph G = make_graph(5, c.before);
    // Taken before the deletion, to show afterwards that a handle to another edge still names the
    // same edge.
    const edge keep = find_edge(G, 0, 1);
    change_graph_as_del_edge(find_edge(G, 1, 2), G);
    EXPECT_EQ(edge_seq(G), c.after);
    EXPECT_EQ(G.label(G.source(keep)), 0);  // other handles survive
    EXPECT_EQ(G.label(G.target(keep)), 1);
  }
}

}  // namespace
