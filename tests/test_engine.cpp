// Tests of the constraint-graph engine. Every state is judged by the
// independent checker (checker.h), never by the engine's own Test; single
// moves are driven through Engine_Access with a chosen edge.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <random>
#include <sstream>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

#include "checker.h"
#include "fplan/clo_red.h"
#include "fplan/move_policy.h"
#include "hv_matrix/top_sort.h"
#include "hv_matrix/trans_closure_reduction.h"

struct Engine_Access {
  static Modules& modules(Clo_Red_Graph& fp) { return fp.modules; }
  static Modules_Info& modules_info(Clo_Red_Graph& fp) { return fp.modules_info; }
  static Hv_Matrix& matrix(Clo_Red_Graph& fp) { return fp.triangle_matrix; }
  static Graph& h_clo(Clo_Red_Graph& fp) { return fp.h_clo_G; }
  static Graph& v_clo(Clo_Red_Graph& fp) { return fp.v_clo_G; }
  static Graph& h_red(Clo_Red_Graph& fp) { return fp.h_red_G; }
  static Graph& v_red(Clo_Red_Graph& fp) { return fp.v_red_G; }
  static void rotate(Clo_Red_Graph& fp, int label) { fp.rotate(label); }
  static bool sequence_swap(Clo_Red_Graph& fp, int a, int b, bool in_plus) { return fp.sequence_swap(a, b, in_plus); }
  static bool rebuild_edge(Clo_Red_Graph& fp, int most) { return Move_Policy::rebuild_edge(fp, most); }
  /// A critical chain of the kept orders, packed as they stand.
  static void critical_chain(const Clo_Red_Graph& fp, bool horizontal, std::vector<std::pair<int, int>>& chain) {
    Order_Packing packed;
    fp.orders_.pack(fp.modules, packed);
    fp.orders_.critical_chain(packed, horizontal, chain);
  }
  /// A move of the annealing mix (critical or not), then its take-back.
  static void move_and_take_back(Clo_Red_Graph& fp, bool critical) {
    const Move_Weights& mix = kMoveTuning.cold.weights;
    Start_Packing start;
    const Undo_Step done = critical ? Move_Policy::critical_move(fp, mix, start) : Move_Policy::random_move(fp, mix);
    Move_Policy::take_back(fp, done);
  }
  /// Moves `chosen`, an edge of the reduction of direction d, into the
  /// other direction.
  static bool move(Clo_Red_Graph& fp, char d, edge chosen) {
    return d == 'H' ? fp.move_pair(chosen, fp.h_clo_G, fp.h_red_G, fp.v_clo_G, fp.v_red_G, 'V')
                    : fp.move_pair(chosen, fp.v_clo_G, fp.v_red_G, fp.h_clo_G, fp.h_red_G, 'H');
  }
  /// Reverses `chosen`, an edge of the reduction of direction d.
  static bool reverse(Clo_Red_Graph& fp, char d, edge chosen) {
    return d == 'H' ? fp.reverse_pair(chosen, fp.h_clo_G, fp.h_red_G, fp.v_clo_G, fp.v_red_G, 'H')
                    : fp.reverse_pair(chosen, fp.v_clo_G, fp.v_red_G, fp.h_clo_G, fp.h_red_G, 'V');
  }
};

namespace {

using Edge_Seq = std::vector<std::tuple<int, int, int>>;  // (source, target, length)
using Sizes = std::vector<std::pair<int, int>>;           // (width, height)
using A = Engine_Access;

Edge_Seq edge_seq(const Graph& G) {
  Edge_Seq r;
  for (edge e : G.all_edges()) r.emplace_back(G.label(G.source(e)), G.label(G.target(e)), G.label(e));
  return r;
}
Edge_Seq sorted(Edge_Seq s) {
  std::sort(s.begin(), s.end());
  return s;
}
edge find_edge(const Graph& G, int s, int t) {
  for (edge e : G.all_edges())
    if (G.label(G.source(e)) == s && G.label(G.target(e)) == t) return e;
  return edge();
}

void load(Clo_Red_Graph& fp, const Sizes& sizes) {
  std::istringstream in(yal_of(sizes));
  fp.read(in, "sizes.yal");
}

// Everything a snapshot must bring back.
struct Engine_State {
  std::array<Edge_Seq, 4> graphs;
  Sizes sizes;
  std::vector<int> types;  // matrix cells in row order
  std::int64_t area = 0;
  bool operator==(const Engine_State&) const = default;
};

Engine_State capture(const Clo_Red_Graph& fp) {
  Engine_State s;
  s.graphs = {edge_seq(fp.h_clo()), edge_seq(fp.v_clo()), edge_seq(fp.h_red()), edge_seq(fp.v_red())};
  for (int k = 0; k < fp.size(); ++k) s.sizes.emplace_back(fp.get_modules()[k].width, fp.get_modules()[k].height);
  for (int a = 1; a <= fp.size(); ++a)
    for (int b = a + 1; b <= fp.size(); ++b) s.types.push_back(fp.matrix().get_edge_type(a, b));
  s.area = fp.getArea();
  return s;
}

void seed_all(unsigned seed) {
  std::srand(seed);
  graph::Graph::seed_random(seed);
}

std::string examples(const char* file) { return std::string(FPLAN_EXAMPLES_DIR) + "/" + file; }

// ---------------------------------------------------------------------------
// Seeded random walks, every state checked.

struct Walk {
  const char* name;
  Sizes sizes;       // used when path is empty
  std::string path;  // a module file
  bool optional;     // skip when the file is absent
  int runs;
  int moves;  // per run
};

void PrintTo(const Walk& w, std::ostream* os) { *os << w.name; }

void load_walk(Clo_Red_Graph& fp, const Walk& w) {
  if (w.path.empty())
    load(fp, w.sizes);
  else
    fp.read(w.path);
}

class EngineWalk : public ::testing::TestWithParam<Walk> {};

// Moves until `moves` have been made; every so often a snapshot is taken and
// restored some moves later, after passing through an assigned copy.
TEST_P(EngineWalk, EveryMoveKeepsInvariantsAndRecoverRestores) {
  const Walk& w = GetParam();
  if (!w.path.empty() && w.optional && !std::filesystem::exists(w.path)) GTEST_SKIP() << w.path << " not present";
  for (int run = 0; run < w.runs; ++run) {
    const unsigned seed = 1000u * static_cast<unsigned>(run) + 17u;
    SCOPED_TRACE(std::string(w.name) + " seed " + std::to_string(seed));
    seed_all(seed);
    std::mt19937 pick(seed);

    Clo_Red_Graph fp;
    load_walk(fp, w);
    fp.init();
    ASSERT_TRUE(check_engine(fp)) << "after init";
    fp.packing();
    ASSERT_TRUE(check_packing(fp)) << "after init";
    // All modules in one row.
    int sum_w = 0, max_h = 0;
    for (int k = 0; k < fp.size(); ++k) {
      sum_w += fp.get_modules()[k].width;
      max_h = std::max(max_h, fp.get_modules()[k].height);
    }
    ASSERT_EQ(fp.getWidth(), sum_w);
    ASSERT_EQ(fp.getHeight(), max_h);

    Solution latest, older;
    Engine_State older_state;
    int restore_at = -1;
    for (int i = 0; i < w.moves; ++i) {
      if (restore_at < 0 && pick() % 16 == 0) {
        fp.get_solution(latest);
        older = latest;
        older_state = capture(fp);
        restore_at = i + static_cast<int>(pick() % 40);
      }
      fp.permutate();
      ASSERT_TRUE(check_engine(fp)) << "after move " << i;
      fp.packing();
      ASSERT_TRUE(check_packing(fp)) << "after move " << i;
      if (i == restore_at) {
        fp.get_solution(latest);  // overwritten; `older` must not share with it
        fp.recover(older);
        ASSERT_TRUE(capture(fp) == older_state) << "recover after move " << i;
        ASSERT_TRUE(check_engine(fp)) << "recover after move " << i;
        fp.packing();
        ASSERT_TRUE(check_packing(fp)) << "recover after move " << i;
        ASSERT_EQ(fp.getArea(), older_state.area);
        restore_at = -1;
      }
    }
  }
}

// 25,300 moves in all.
INSTANTIATE_TEST_SUITE_P(
    Inputs, EngineWalk,
    ::testing::Values(Walk{"N1", {{4, 2}}, "", false, 4, 500}, Walk{"N2", {{4, 2}, {3, 3}}, "", false, 5, 600},
                      Walk{"N3", {{4, 2}, {5, 3}, {6, 1}}, "", false, 5, 800},
                      Walk{"tiny", {}, examples("tiny.yal"), false, 4, 1000},
                      Walk{"small", {}, examples("small.yal"), false, 4, 1000},
                      Walk{"gen30", {}, examples("gen30.yal"), false, 3, 2000},
                      Walk{"ami33", {}, std::string(FPLAN_BENCHMARK_DIR) + "/mcnc/ami33.yal", true, 2, 2000}),
    [](const ::testing::TestParamInfo<Walk>& info) { return std::string(info.param.name); });

TEST(EngineRun, SameSeedSameRun) {
  Engine_State end[2];
  for (Engine_State& s : end) {
    seed_all(4242);
    Clo_Red_Graph fp;
    fp.read(examples("small.yal"));
    fp.init();
    for (int i = 0; i < 300; ++i) fp.permutate();
    fp.packing();
    s = capture(fp);
  }
  EXPECT_TRUE(end[0] == end[1]);
}

struct Fault {
  const char* name;
  void (*apply)(Clo_Red_Graph&);
  bool packing;        // judged by check_packing instead of check_engine
  const char* reason;  // part of the checker's message
};

void add(Graph& G, int s, int t, int len) { G.new_edge(G.node_at(s), G.node_at(t), len); }
void del(Graph& G, int s, int t) { G.del_edge(find_edge(G, s, t)); }

// The checker itself: each planted fault in the one-row placement of 4x2,
// 5x3, 6x1 is found and named.
TEST(Checker, FindsPlantedFaults) {
  const Fault cases[] = {
      {"redundant reduction edge", [](Clo_Red_Graph& fp) { add(A::h_red(fp), 1, 3, 4); }, false,
       "h_red_G holds edge <1, 3>"},
      {"missing reduction edge",
       [](Clo_Red_Graph& fp) {
         del(A::h_red(fp), 2, 3);
         add(A::h_red(fp), 2, 4, 5);
         add(A::h_red(fp), 0, 3, 0);
       },
       false, "h_red_G lacks edge <2, 3>"},
      {"closure not closed", [](Clo_Red_Graph& fp) { del(A::h_clo(fp), 1, 3); }, false, "1 reaches 3"},
      {"cycle", [](Clo_Red_Graph& fp) { add(A::h_clo(fp), 3, 1, 6); }, false, "cycle"},
      {"pair related twice", [](Clo_Red_Graph& fp) { add(A::v_clo(fp), 1, 2, 2); }, false, "related by 2"},
      {"parallel edges", [](Clo_Red_Graph& fp) { add(A::h_clo(fp), 1, 2, 4); }, false, "parallel edges <1, 2>"},
      {"needless source edge", [](Clo_Red_Graph& fp) { add(A::h_red(fp), 0, 2, 0); }, false,
       "module 2 has module predecessor but an edge from the source node"},
      {"missing sink edge", [](Clo_Red_Graph& fp) { del(A::v_red(fp), 1, 4); }, false,
       "module 1 has no module successor but no edge to the sink node"},
      {"length", [](Clo_Red_Graph& fp) { A::modules(fp)[1].width = 9; }, false, "edge <2, 3> has length 5"},
      {"matrix type", [](Clo_Red_Graph& fp) { A::matrix(fp).set_edge_type(1, 2, V); }, false, "cell (1, 2)"},
      {"matrix edge", [](Clo_Red_Graph& fp) { A::matrix(fp).set_edge(1, 2, find_edge(fp.h_clo(), 1, 3)); }, false,
       "cell (1, 2) of type H names edge <1, 3>"},
      {"stale width", [](Clo_Red_Graph& fp) { A::rotate(fp, 1); }, true, "Width x Height 15 x 3"},
      {"stale rectangle", [](Clo_Red_Graph& fp) { A::modules_info(fp)[2].rx += 1; }, true, "modules_info of module 3"},
      {"overlap",
       [](Clo_Red_Graph& fp) {
         for (Graph* G : {&A::h_clo(fp), &A::h_red(fp)}) {
           del(*G, 1, 2);
           add(*G, 0, 2, 0);
         }
         add(A::h_red(fp), 1, 3, 4);
         fp.packing();
       },
       true, "overlap"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Clo_Red_Graph fp;
    load(fp, {{4, 2}, {5, 3}, {6, 1}});
    fp.init();
    fp.packing();
    ASSERT_TRUE(check_engine(fp));
    ASSERT_TRUE(check_packing(fp));
    c.apply(fp);
    const ::testing::AssertionResult r = c.packing ? check_packing(fp) : check_engine(fp);
    EXPECT_FALSE(r);
    EXPECT_NE(std::string(r.message()).find(c.reason), std::string::npos) << r.message();
  }
}

// ---------------------------------------------------------------------------
// Construction and packing.

struct Init_Case {
  Sizes sizes;
  Edge_Seq h_red, h_clo, vert;  // both vertical graphs are equal
  int width, height;
};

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
        EXPECT_EQ(m.get_edge_type(a, b), H);
        EXPECT_EQ(m.get_edge(a, b), find_edge(fp.h_clo(), a, b));
      }
    EXPECT_TRUE(check_engine(fp));
    fp.packing();
    EXPECT_EQ(fp.getWidth(), c.width);
    EXPECT_EQ(fp.getHeight(), c.height);
    EXPECT_EQ(fp.getArea(), std::int64_t{c.width} * c.height);
    EXPECT_TRUE(check_packing(fp));
  }
}

std::string dump(const Graph& G) {
  std::ostringstream os;
  G.write(os);
  return os.str();
}

struct Zero_Case {
  Sizes sizes;
  bool horizontal;  // which extent is zero first
};

// A zero chip width or height ends the run with the message and the graph.
TEST(EnginePacking, ZeroExtentEndsRun) {
  const Zero_Case cases[] = {{{}, true}, {{{0, 5}}, true}, {{{3, 0}, {4, 0}}, false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.sizes.size());
    Clo_Red_Graph fp;
    load(fp, c.sizes);
    fp.init();
    if (c.sizes.empty()) {
      EXPECT_EQ(edge_seq(fp.h_red()), (Edge_Seq{{0, 1, 0}}));
      EXPECT_EQ(edge_seq(fp.h_clo()), (Edge_Seq{{0, 1, 0}}));
      EXPECT_EQ(fp.v_red().number_of_edges() + fp.v_clo().number_of_edges(), 0);
    }
    const Child_Result r = run_in_child([&] { fp.packing(); });
    EXPECT_FALSE(r.returned);
    EXPECT_EQ(r.status, 3);
    const std::string want = c.horizontal
                                 ? "Error in packing for horizontal graph in clo_red\n" + dump(fp.h_red()) + "\n"
                                 : "Error in packing for vertical graph in clo_red\n" + dump(fp.v_red()) + "\n";
    EXPECT_EQ(r.out, want);
  }
}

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
  Graph G;
  for (int i = 0; i <= N + 1; ++i) G.new_node(i);
  auto len = [&](int k) { return d == 'H' ? modules[k - 1].width : modules[k - 1].height; };
  for (int k = 1; k <= N; ++k)
    if (std::none_of(pairs.begin(), pairs.end(), [k](auto p) { return p.second == k; })) G.new_edge(G.node_at(0), G.node_at(k), 0);
  for (const auto& [a, b] : pairs) G.new_edge(G.node_at(a), G.node_at(b), len(a));
  for (int k = 1; k <= N; ++k)
    if (std::none_of(pairs.begin(), pairs.end(), [k](auto p) { return p.first == k; }))
      G.new_edge(G.node_at(k), G.node_at(N + 1), len(k));
  return G;
}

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
    sizes.resize(static_cast<std::size_t>(c.N));
    load(fp, sizes);
    fp.init();
    Modules& mods = A::modules(fp);
    Graph& hc = A::h_clo(fp);
    Graph& vc = A::v_clo(fp);
    hc = closure_of(c.N, c.h_pairs, 'H', mods);
    vc = closure_of(c.N, c.v_pairs, 'V', mods);
    Hv_Matrix& m = A::matrix(fp);
    for (const auto& [a, b] : c.h_pairs) {
      m.set_edge(a, b, find_edge(hc, a, b));
      m.set_edge_type(a, b, 'H');
    }
    for (const auto& [a, b] : c.v_pairs) {
      m.set_edge(a, b, find_edge(vc, a, b));
      m.set_edge_type(a, b, 'V');
    }
    const Edge_Seq h_before = edge_seq(hc);
    const Edge_Seq v_before = edge_seq(vc);

    A::h_red(fp) = hc;
    Trans_Closure_Reduction(A::h_red(fp), hc, m, vc, 'H', mods);
    EXPECT_EQ(module_pairs(hc), c.h_clo_after);
    EXPECT_EQ(module_pairs(A::h_red(fp)), c.h_red_after);
    if (c.v_pairs.empty()) {
      EXPECT_EQ(edge_seq(hc), h_before);
      EXPECT_EQ(edge_seq(vc), v_before);
    }
    for (const auto& [a, b] : c.h_clo_after) {
      EXPECT_EQ(m.get_edge_type(a, b), a < b ? H : h) << a << "," << b;
      EXPECT_EQ(m.get_edge(a, b), find_edge(hc, a, b)) << a << "," << b;
    }
    // The other direction, as the moves do it; then the whole state holds.
    A::v_red(fp) = vc;
    Trans_Closure_Reduction(A::v_red(fp), vc, m, hc, 'V', mods);
    EXPECT_TRUE(check_engine(fp));
  }
}

// ---------------------------------------------------------------------------
// Single moves on two modules, applied in sequence.

struct Step {
  const char* name;
  char kind;  // 'R' reverse, 'M' move
  char d;     // direction of the reduction the edge is taken from
  int s, t;   // the chosen reduction edge
  bool made;
  Edge_Seq hor, vert;  // both graphs of a direction, sorted
  Edge_Type cell;      // of the pair (1, 2)
};

TEST(EngineMoves, ReverseAndMoveTwoModules) {
  const Edge_Seq row = {{0, 1, 0}, {1, 2, 4}, {2, 3, 5}};
  const Edge_Seq apart_v = {{0, 1, 0}, {0, 2, 0}, {1, 3, 2}, {2, 3, 3}};
  const Edge_Seq apart_h = {{0, 1, 0}, {0, 2, 0}, {1, 3, 4}, {2, 3, 5}};
  const Step steps[] = {
      {"source edge rejected", 'R', 'H', 0, 1, false, row, apart_v, H},
      {"sink edge rejected", 'M', 'H', 2, 3, false, row, apart_v, H},
      {"reverse 1->2", 'R', 'H', 1, 2, true, {{0, 2, 0}, {1, 3, 4}, {2, 1, 5}}, apart_v, h},
      {"move 2->1 below", 'M', 'H', 2, 1, true, apart_h, {{0, 2, 0}, {1, 3, 2}, {2, 1, 3}}, v},
      {"reverse 2->1 vertically", 'R', 'V', 2, 1, true, apart_h, {{0, 1, 0}, {1, 2, 2}, {2, 3, 3}}, V},
      {"move 1->2 back to the row", 'M', 'V', 1, 2, true, row, apart_v, H},
  };
  Clo_Red_Graph fp;
  load(fp, {{4, 2}, {5, 3}});
  fp.init();
  for (const auto& st : steps) {
    SCOPED_TRACE(st.name);
    const Graph& red = st.d == 'H' ? fp.h_red() : fp.v_red();
    const edge chosen = find_edge(red, st.s, st.t);
    ASSERT_TRUE(chosen.valid());
    const edge cell_before = A::matrix(fp).get_edge(1, 2);
    const bool made = st.kind == 'R' ? A::reverse(fp, st.d, chosen) : A::move(fp, st.d, chosen);
    EXPECT_EQ(made, st.made);
    EXPECT_EQ(sorted(edge_seq(fp.h_clo())), st.hor);
    EXPECT_EQ(sorted(edge_seq(fp.h_red())), st.hor);
    EXPECT_EQ(sorted(edge_seq(fp.v_clo())), st.vert);
    EXPECT_EQ(sorted(edge_seq(fp.v_red())), st.vert);
    EXPECT_EQ(A::matrix(fp).get_edge_type(1, 2), st.cell);
    if (st.kind == 'R') {
      EXPECT_EQ(A::matrix(fp).get_edge(1, 2), cell_before);  // reversed in place
    }
    EXPECT_TRUE(check_engine(fp));
  }
}

TEST(EngineMoves, RotateTwiceRestores) {
  seed_all(99);
  Clo_Red_Graph fp;
  fp.read(examples("tiny.yal"));
  fp.init();
  for (int i = 0; i < 20; ++i) fp.permutate();
  fp.packing();
  for (int k = 1; k <= fp.size(); ++k) {
    SCOPED_TRACE(k);
    const Engine_State before = capture(fp);
    const Module m = fp.get_modules()[k - 1];
    A::rotate(fp, k);
    EXPECT_EQ(fp.get_modules()[k - 1].width, m.height);
    EXPECT_EQ(fp.get_modules()[k - 1].height, m.width);
    EXPECT_EQ(fp.get_modules()[k - 1].area, m.area);
    EXPECT_TRUE(check_engine(fp));
    if (m.width == m.height) {
      EXPECT_TRUE(capture(fp) == before);
    }
    A::rotate(fp, k);
    EXPECT_TRUE(capture(fp) == before);
  }
}

// ---------------------------------------------------------------------------
// The engine's own check and report.

TEST(EngineTest, SilentOnConsistentStates) {
  for (int moves : {0, 200}) {
    seed_all(7);
    Clo_Red_Graph fp;
    fp.read(examples("small.yal"));
    fp.init();
    for (int i = 0; i < moves; ++i) fp.permutate();
    const Child_Result r = run_in_child([&] { fp.Test(); });
    EXPECT_TRUE(r.returned) << moves;
    EXPECT_EQ(r.out, "") << moves;
  }
}

struct Corruption {
  const char* first_lines;
  void (*apply)(Clo_Red_Graph&);
};

// Three modules 4x2, 5x3, 6x1 in one row; the first violation in pass order
// (h_clo, h_red, v_clo, v_red; type before length) is reported, then the
// whole report, and the process ends.
TEST(EngineTest, ReportsFirstViolationAndEnds) {
  const Corruption cases[] = {
      {"Length Error of h_clo_G edge <2, 3>!!!\n", [](Clo_Red_Graph& fp) { A::modules(fp)[0].width = 9; }},
      {"Length Error of h_red_G edge <1, 2>!!!\n",
       [](Clo_Red_Graph& fp) { A::h_red(fp).label(find_edge(fp.h_red(), 0, 1)) = 7; }},
      {"type error of h_clo_G in clo_red!!!\n<2, 3>\n",
       [](Clo_Red_Graph& fp) {
         A::h_clo(fp).label(find_edge(fp.h_clo(), 1, 2)) = 99;
         A::matrix(fp).set_edge_type(1, 2, V);
       }},
      {"Length Error of v_clo_G edge <4, 5>!!!\n", [](Clo_Red_Graph& fp) { A::modules(fp)[2].height = 5; }},
      {"Length Error of v_red_G edge <1, 3>!!!\n",
       [](Clo_Red_Graph& fp) { A::v_red(fp).label(find_edge(fp.v_red(), 0, 2)) = 3; }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.first_lines);
    Clo_Red_Graph fp;
    load(fp, {{4, 2}, {5, 3}, {6, 1}});
    fp.init();
    fp.packing();
    c.apply(fp);
    std::ostringstream report;
    fp.list_information(report);
    const Child_Result r = run_in_child([&] { fp.Test(); });
    EXPECT_FALSE(r.returned);
    EXPECT_EQ(r.status, 3);
    EXPECT_EQ(r.out, c.first_lines + report.str());
  }
}

std::vector<std::string> lines_of(const std::string& s) {
  std::vector<std::string> r;
  std::istringstream in(s);
  for (std::string l; std::getline(in, l);) r.push_back(l);
  return r;
}

TEST(EngineReport, ListInformationLayout) {
  const std::string stars(43, '*');
  for (const char* file : {"tiny.yal", "gen30.yal"}) {
    SCOPED_TRACE(file);
    seed_all(3);
    Clo_Red_Graph fp;
    fp.read(examples(file));
    fp.init();
    for (int i = 0; i < 50; ++i) fp.permutate();
    fp.packing();
    std::ostringstream os;
    fp.list_information(os);
    ASSERT_EQ(os.str().back(), '\n');
    const std::vector<std::string> L = lines_of(os.str());
    const int N = fp.size();
    std::size_t at = 0;
    auto next = [&]() -> std::string { return at < L.size() ? L[at++] : std::string("<end of report>"); };
    const std::pair<const char*, const Graph*> sections[] = {
        {"transitive closure horizontal graph", &fp.h_clo()},
        {"transitive reduction horizontal graph", &fp.h_red()},
        {"transitive closure vertical graph", &fp.v_clo()},
        {"transitive reduction vertical graph", &fp.v_red()},
    };
    for (const auto& [title, G] : sections) {
      EXPECT_EQ(next(), stars);
      EXPECT_EQ(next(), title);
      EXPECT_EQ(next(), "LEDA.GRAPH");
      next();
      next();  // label type names
      EXPECT_EQ(next(), std::to_string(N + 2));
      for (int k = 0; k < N + 2; ++k) EXPECT_EQ(next(), "|{" + std::to_string(k) + "}|");
      EXPECT_EQ(next(), std::to_string(G->number_of_edges()));
      for (int k = 0; k < G->number_of_edges(); ++k) next();
    }
    EXPECT_EQ(next(), stars);
    for (int a = 1; a <= N; ++a)
      for (int b = a + 1; b <= N; ++b)
        EXPECT_EQ(next(), std::string("<").append(std::to_string(a + 1)) + ", " + std::to_string(b + 1) + ">=" +
                              std::to_string(fp.matrix().get_edge_type(a, b)));
    EXPECT_EQ(next(), stars);
    EXPECT_EQ(next(), "Best Area=" + std::to_string(fp.getArea()));
    EXPECT_EQ(at, L.size());
    EXPECT_EQ(std::count(L.begin(), L.end(), stars), 6);
  }
}

}  // namespace

namespace {

// Placements as a pair of module orders: x before y in `minus` when x is
// left of or below y, in `plus` when x is left of or above y. Read here from
// the closure edges alone, by sorting.
struct Sequence_Pair {
  std::vector<int> minus, plus;  // labels in order
};

bool read_sequence_pair(const Clo_Red_Graph& fp, Sequence_Pair& sp) {
  const int N = fp.size();
  std::vector<std::vector<char>> left(N + 2, std::vector<char>(N + 2, 0)), below(left);
  for (edge e : fp.h_clo().all_edges()) left[fp.h_clo().label(fp.h_clo().source(e))][fp.h_clo().label(fp.h_clo().target(e))] = 1;
  for (edge e : fp.v_clo().all_edges()) below[fp.v_clo().label(fp.v_clo().source(e))][fp.v_clo().label(fp.v_clo().target(e))] = 1;
  const auto minus_first = [&](int x, int y) { return left[x][y] || below[x][y]; };
  const auto plus_first = [&](int x, int y) { return left[x][y] || below[y][x]; };
  sp.minus.clear();
  for (int i = 1; i <= N; ++i) sp.minus.push_back(i);
  sp.plus = sp.minus;
  // Insertion sorts: they never assume the relation is a total order, which
  // is checked afterwards pair by pair.
  const auto sort_by = [](std::vector<int>& v, const auto& first) {
    for (std::size_t i = 1; i < v.size(); ++i)
      for (std::size_t j = i; j > 0 && first(v[j], v[j - 1]); --j) std::swap(v[j], v[j - 1]);
  };
  sort_by(sp.minus, minus_first);
  sort_by(sp.plus, plus_first);
  for (int i = 0; i < N; ++i)
    for (int j = i + 1; j < N; ++j)
      if (!minus_first(sp.minus[i], sp.minus[j]) || !plus_first(sp.plus[i], sp.plus[j])) return false;
  return true;
}

// Each pair in exactly the relation the two orders give it.
::testing::AssertionResult follows(const Clo_Red_Graph& fp, const Sequence_Pair& sp) {
  const int N = fp.size();
  std::vector<int> at_minus(N + 1), at_plus(N + 1);
  for (int i = 0; i < N; ++i) {
    at_minus[sp.minus[i]] = i;
    at_plus[sp.plus[i]] = i;
  }
  for (int x = 1; x <= N; ++x)
    for (int y = 1; y <= N; ++y) {
      if (x == y) continue;
      const bool want_left = at_minus[x] < at_minus[y] && at_plus[x] < at_plus[y];
      const bool want_below = at_minus[x] < at_minus[y] && at_plus[x] > at_plus[y];
      if (find_edge(fp.h_clo(), x, y).valid() != want_left)
        return ::testing::AssertionFailure() << "left of (" << x << ", " << y << ") should be " << want_left;
      if (find_edge(fp.v_clo(), x, y).valid() != want_below)
        return ::testing::AssertionFailure() << "below (" << x << ", " << y << ") should be " << want_below;
    }
  return ::testing::AssertionSuccess();
}

// The modules of `sizes`, or small.yal when there are none, in the square
// first placement.
void load_or_small(Clo_Red_Graph& fp, const Sizes& sizes) {
  if (sizes.empty())
    fp.read(examples("small.yal"));
  else
    load(fp, sizes);
  fp.init_square();
}

// The module orders the engine keeps, when it keeps any, must be the ones
// its closures stand for.
::testing::AssertionResult orders_agree(const Clo_Red_Graph& fp) {
  std::vector<int> minus_place, plus_place;
  if (!fp.module_orders(minus_place, plus_place)) return ::testing::AssertionSuccess();
  Sequence_Pair sp;
  if (!read_sequence_pair(fp, sp))
    return ::testing::AssertionFailure() << "orders kept, but the closures do not read as two orders";
  for (int i = 0; i < fp.size(); ++i) {
    if (minus_place[static_cast<std::size_t>(sp.minus[i])] != i || plus_place[static_cast<std::size_t>(sp.plus[i])] != i)
      return ::testing::AssertionFailure() << "kept orders differ from the closures' at place " << i;
  }
  return ::testing::AssertionSuccess();
}

}  // namespace

// The moves of the area-and-wire search (interchanges, critical-path moves,
// moves filtered by cost), from the square first placement, every state
// checked; snapshots restored as above.
TEST_P(EngineWalk, MixedMovesKeepInvariants) {
  const Walk& w = GetParam();
  if (!w.path.empty() && w.optional && !std::filesystem::exists(w.path)) GTEST_SKIP() << w.path << " not present";
  const unsigned seed = 4242u;
  SCOPED_TRACE(std::string(w.name) + " seed " + std::to_string(seed));
  seed_all(seed);
  Clo_Red_Graph fp;
  load_walk(fp, w);
  fp.init_square();
  ASSERT_TRUE(check_engine(fp)) << "after init_square";
  std::int64_t A = 0, W = 0;
  const auto evaluate = [&] {
    fp.packing();
    fp.Compute_Wire_Length();
    fp.Compute_Cost('w', 0.45, 0.55, A, W);
  };
  evaluate();
  ASSERT_TRUE(check_packing(fp)) << "after init_square";
  Solution E;
  fp.get_solution(E);
  const int moves = std::max(200, w.moves / 4);
  for (int i = 0; i < moves; ++i) {
    switch (i % 3) {
      case 0: fp.permutate1(); break;
      case 1: fp.permutate2(); break;
      default: fp.permutate3(); break;
    }
    ASSERT_TRUE(check_engine(fp)) << "after move " << i;
    ASSERT_TRUE(orders_agree(fp)) << "after move " << i;
    evaluate();
    ASSERT_TRUE(check_packing(fp)) << "after move " << i;
    if (i % 5 == 4) {
      fp.recover(E);
      ASSERT_TRUE(check_engine(fp)) << "recover after move " << i;
      ASSERT_TRUE(orders_agree(fp)) << "recover after move " << i;
    } else {
      fp.get_solution(E);
    }
  }
}


// The annealing's own pattern: a snapshot after each accepted move, a
// restore after each rejected one, and nothing that reads the graphs in
// between, so restores land on graphs several moves out of date. Checked
// only every few moves; every restore must bring back the snapshot's very
// placement.
TEST_P(EngineWalk, SnapshotsRestoreWithoutReadingTheGraphs) {
  const Walk& w = GetParam();
  if (!w.path.empty() && w.optional && !std::filesystem::exists(w.path)) GTEST_SKIP() << w.path << " not present";
  seed_all(99u);
  Clo_Red_Graph fp;
  load_walk(fp, w);
  fp.init_square();
  std::int64_t A = 0, W = 0;
  const auto evaluate = [&] {
    fp.packing();
    fp.Compute_Wire_Length();
    fp.Compute_Cost('a', 0.45, 0.55, A, W);
  };
  const auto corners = [&] {
    std::vector<std::pair<int, int>> at;
    for (const Module_Info& mi : fp.get_modules_info()) at.emplace_back(mi.x, mi.y);
    return at;
  };
  evaluate();
  Solution E;
  fp.get_solution(E);
  std::int64_t kept_area = fp.getArea();
  std::vector<std::pair<int, int>> kept_corners = corners();
  const int moves = std::max(300, w.moves / 2);
  for (int i = 0; i < moves; ++i) {
    if (i % 4 == 0)
      fp.permutate1();
    else if (i % 4 == 1)
      fp.permutate2();
    else
      fp.permutate3();
    evaluate();
    if (i % 7 == 6) {
      ASSERT_TRUE(check_engine(fp)) << "after move " << i;
      ASSERT_TRUE(orders_agree(fp)) << "after move " << i;
      ASSERT_TRUE(check_packing(fp)) << "after move " << i;
    }
    if (std::rand() % 3 == 0) {
      fp.recover(E);
      evaluate();
      ASSERT_EQ(fp.getArea(), kept_area) << "restore after move " << i;
      ASSERT_TRUE(corners() == kept_corners) << "restore after move " << i;
      if (i % 5 == 4) {
        ASSERT_TRUE(check_engine(fp)) << "restore after move " << i;
        ASSERT_TRUE(check_packing(fp)) << "restore after move " << i;
      }
    } else {
      fp.get_solution(E);
      kept_area = fp.getArea();
      kept_corners = corners();
    }
  }
  ASSERT_TRUE(check_engine(fp)) << "at the end";
  ASSERT_TRUE(orders_agree(fp)) << "at the end";
  ASSERT_TRUE(check_packing(fp)) << "at the end";
}

// The sequence swap against the pair of orders read independently from the
// closures: the orders with the two modules exchanged must be what the
// closures say afterwards, every invariant intact.
TEST(EngineSequenceSwap, ExchangesTwoModulesInOneOrder) {
  const std::vector<std::pair<const char*, Sizes>> cases = {
      {"two", {{4, 2}, {3, 5}}}, {"five", {{4, 2}, {3, 5}, {1, 1}, {6, 2}, {2, 7}}}, {"small", {}}};
  for (const auto& [name, sizes] : cases) {
    SCOPED_TRACE(name);
    seed_all(77);
    Clo_Red_Graph fp;
    load_or_small(fp, sizes);
    const int N = fp.size();
    for (int i = 0; i < 150; ++i) {
      // Other moves in between, so the swaps start from varied placements.
      if (i % 3 == 0) fp.permutate1();
      Sequence_Pair sp;
      ASSERT_TRUE(read_sequence_pair(fp, sp)) << "the closures do not read as two orders, step " << i;
      const int a = std::rand() % N + 1;
      const int b = (a + std::rand() % (N - 1)) % N + 1;
      const bool in_plus = std::rand() % 2 == 0;
      std::vector<int>& order = in_plus ? sp.plus : sp.minus;
      std::iter_swap(std::find(order.begin(), order.end(), a), std::find(order.begin(), order.end(), b));
      ASSERT_TRUE(A::sequence_swap(fp, a, b, in_plus));
      ASSERT_TRUE(check_engine(fp)) << "after swapping " << a << " and " << b << ", step " << i;
      ASSERT_TRUE(follows(fp, sp)) << "after swapping " << a << " and " << b << ", step " << i;
      ASSERT_TRUE(orders_agree(fp)) << "after swapping " << a << " and " << b << ", step " << i;
    }
  }
}

// A filtered try that raises the cost is undone by making it again: every
// pair relation and module size must be back, the placement as large as
// before, all invariants intact (edge handles may differ).
TEST(EngineTakeBack, RepeatingAMoveUndoesIt) {
  const std::vector<std::pair<const char*, Sizes>> cases = {
      {"five", {{4, 2}, {3, 5}, {1, 1}, {6, 2}, {2, 7}}}, {"small", {}}};
  for (const auto& [name, sizes] : cases) {
    SCOPED_TRACE(name);
    seed_all(91);
    Clo_Red_Graph fp;
    load_or_small(fp, sizes);
    for (int i = 0; i < 200; ++i) {
      if (i % 4 == 0) fp.permutate3();  // varied placements, with and without kept orders
      fp.packing();
      Engine_State before = capture(fp);
      A::move_and_take_back(fp, i % 2 == 0);
      fp.packing();
      Engine_State after = capture(fp);
      ASSERT_TRUE(check_engine(fp)) << "step " << i;
      ASSERT_TRUE(orders_agree(fp)) << "step " << i;
      before.graphs = {};
      after.graphs = {};
      ASSERT_TRUE(after == before) << "step " << i;
    }
  }
}

// A critical chain read from the orders: modules related in the closure
// of its direction, each ending exactly where the next begins, from the
// chip's edge at 0 to its far edge.
TEST(EngineCriticalChain, AbutsFromEdgeToEdge) {
  seed_all(17);
  Clo_Red_Graph fp;
  fp.read(examples("small.yal"));
  fp.init_square();
  std::vector<std::pair<int, int>> chain;
  int checked = 0;
  for (int i = 0; i < 100; ++i) {
    fp.permutate3();
    std::vector<int> minus_place, plus_place;
    if (!fp.module_orders(minus_place, plus_place)) continue;
    fp.packing();
    for (bool horizontal : {true, false}) {
      SCOPED_TRACE(std::string(horizontal ? "horizontal" : "vertical") + " step " + std::to_string(i));
      A::critical_chain(fp, horizontal, chain);
      const Modules_Info& info = fp.get_modules_info();
      const auto low = [&](int k) { return horizontal ? info[k - 1].x : info[k - 1].y; };
      const auto high = [&](int k) { return horizontal ? info[k - 1].rx : info[k - 1].ry; };
      if (chain.empty()) continue;
      ++checked;
      ASSERT_EQ(high(chain.front().second), horizontal ? fp.getWidth() : fp.getHeight());
      ASSERT_EQ(low(chain.back().first), 0);
      for (std::size_t k = 0; k < chain.size(); ++k) {
        const auto [x, t] = chain[k];
        ASSERT_TRUE(find_edge(horizontal ? fp.h_clo() : fp.v_clo(), x, t).valid()) << x << " -> " << t;
        ASSERT_EQ(high(x), low(t)) << x << " -> " << t;
        if (k + 1 < chain.size()) {
          ASSERT_EQ(chain[k + 1].second, x);
        }
      }
    }
  }
  EXPECT_GT(checked, 50);
}

// A long thin module across the top of a two-high stack: turning it and
// standing it beside the stack shrinks the chip, but neither the turn nor
// the move does on its own. Rebuilding the top edge finds it; rebuilding the
// right edge (the stack) cannot turn the thin module and keeps the chip.
TEST(EngineRebuildEdge, StandsATopRowBesideTheStack) {
  int stood = 0;
  for (unsigned seed = 1; seed <= 12; ++seed) {
    SCOPED_TRACE("seed " + std::to_string(seed));
    seed_all(seed);
    Clo_Red_Graph fp;
    load(fp, {{10, 4}, {10, 4}, {8, 1}});
    fp.init_square();
    fp.packing();
    ASSERT_EQ(fp.getArea(), 10 * 9);
    ASSERT_TRUE(A::rebuild_edge(fp, 4));
    fp.packing();
    if (fp.getArea() == 11 * 8)
      ++stood;
    else
      EXPECT_EQ(fp.getArea(), 10 * 9);
    ASSERT_TRUE(check_engine(fp));
    ASSERT_TRUE(orders_agree(fp));
    ASSERT_TRUE(check_packing(fp));
  }
  EXPECT_GE(stood, 3);
}

// Taking one module out and back can always put it where it was, so the
// chip never grows; several at a time may. Every module keeps its size,
// turned or not, and every invariant holds.
TEST(EngineRebuildEdge, KeepsModulesAndInvariants) {
  seed_all(31);
  Clo_Red_Graph fp;
  fp.read(examples("small.yal"));
  fp.init_square();
  fp.packing();
  const auto sizes = [&] {
    std::vector<std::pair<int, int>> s;
    for (int k = 0; k < fp.size(); ++k) {
      const Module& m = fp.get_modules()[k];
      s.emplace_back(std::min(m.width, m.height), std::max(m.width, m.height));
    }
    return s;
  };
  const auto before_sizes = sizes();
  int rebuilt = 0;
  for (int i = 0; i < 200; ++i) {
    SCOPED_TRACE("step " + std::to_string(i));
    const std::int64_t before = fp.getArea();
    const bool one = i % 2 == 0;
    if (A::rebuild_edge(fp, one ? 1 : 4)) ++rebuilt;
    fp.packing();
    if (one) {
      ASSERT_LE(fp.getArea(), before);
    }
    ASSERT_TRUE(sizes() == before_sizes);
    ASSERT_TRUE(check_engine(fp));
    ASSERT_TRUE(orders_agree(fp));
    ASSERT_TRUE(check_packing(fp));
    fp.permutate2();  // somewhere else to start from
    fp.packing();
  }
  EXPECT_GT(rebuilt, 150);
}

// Designs too large to weigh every place are left alone.
TEST(EngineRebuildEdge, LeavesLargeDesignsAlone) {
  seed_all(5);
  Clo_Red_Graph fp;
  fp.read(examples("gen30.yal"));
  fp.init_square();
  fp.packing();
  const Engine_State start = capture(fp);
  EXPECT_FALSE(A::rebuild_edge(fp, 4));
  fp.packing();
  EXPECT_TRUE(capture(fp) == start);
}
