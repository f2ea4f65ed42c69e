// Tests of the module-order model against plain references written here:
// pair relations read straight from two permutations, corners by an O(N^2)
// scan of those relations, longest paths by repeated relaxation, and the
// transitive reduction by checking every middle module. The engine's closures
// are compared with the relations its kept orders stand for.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstdlib>
#include <functional>
#include <numeric>
#include <random>
#include <set>
#include <sstream>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

#include "checker.h"
#include "fplan/clo_red.h"
#include "orders/module_orders.h"
#include "random/search_random.h"
#include "search/move_policy.h"
#include "search/placement_cost.h"

namespace {

// Two orders as lists of labels 1..N, and the module sizes.
struct Case {
  std::vector<int> first;
  std::vector<int> second;
  Modules modules;  // N placeable modules, then the parent record
};

int place_in(const std::vector<int>& order, int label) {
  return static_cast<int>(std::find(order.begin(), order.end(), label) - order.begin());
}
// x is left of y when it comes first in both orders, below y when first in
// the first order only.
bool left_of(const Case& c, int x, int y) {
  return place_in(c.first, x) < place_in(c.first, y) && place_in(c.second, x) < place_in(c.second, y);
}
bool below(const Case& c, int x, int y) {
  return place_in(c.first, x) < place_in(c.first, y) && place_in(c.second, x) > place_in(c.second, y);
}
Edge_Type pair_type(const Case& c, int a, int b) {  // a < b
  if (left_of(c, a, b)) return H;
  if (left_of(c, b, a)) return h;
  if (below(c, a, b)) return V;
  return v;
}
int size_of(const Case& c) { return static_cast<int>(c.first.size()); }
const Module& mod(const Case& c, int label) { return c.modules[static_cast<std::size_t>(label - 1)]; }

Case random_case(std::mt19937& rng, int N) {
  Case c;
  c.first.resize(static_cast<std::size_t>(N));
  std::iota(c.first.begin(), c.first.end(), 1);
  c.second = c.first;
  std::shuffle(c.first.begin(), c.first.end(), rng);
  std::shuffle(c.second.begin(), c.second.end(), rng);
  for (int k = 0; k <= N; ++k) {
    Module m;
    m.width = static_cast<int>(rng() % 9) + 1;
    m.height = static_cast<int>(rng() % 9) + 1;
    c.modules.push_back(m);
  }
  return c;
}

// The orders of a case, read through a matrix that holds its relations.
::testing::AssertionResult orders_of(const Case& c, Module_Orders& orders) {
  const int N = size_of(c);
  Hv_Matrix m;
  m.init(N);
  for (int a = 1; a <= N; ++a)
    for (int b = a + 1; b <= N; ++b) m.set_edge_type(a, b, pair_type(c, a, b));
  if (!orders.derive(m, N)) return ::testing::AssertionFailure() << "relations of two orders not read as orders";
  return ::testing::AssertionSuccess();
}

// Lower-left corners by scanning every pair: a module starts where the
// furthest module left of (below) it ends.
void reference_corners(const Case& c, std::vector<int>& x, std::vector<int>& y, int& width, int& height) {
  const int N = size_of(c);
  x.assign(static_cast<std::size_t>(N) + 1, 0);
  y.assign(static_cast<std::size_t>(N) + 1, 0);
  width = height = 0;
  for (int t : c.first)  // everything left of or below t comes earlier here
    for (int s = 1; s <= N; ++s) {
      const auto ts = static_cast<std::size_t>(t);
      const auto ss = static_cast<std::size_t>(s);
      if (left_of(c, s, t)) x[ts] = std::max(x[ts], x[ss] + mod(c, s).width);
      if (below(c, s, t)) y[ts] = std::max(y[ts], y[ss] + mod(c, s).height);
    }
  for (int k = 1; k <= N; ++k) {
    width = std::max(width, x[static_cast<std::size_t>(k)] + mod(c, k).width);
    height = std::max(height, y[static_cast<std::size_t>(k)] + mod(c, k).height);
  }
}

// A case's orders, their packing, and the reference corners beside them.
struct Packed_Case {
  Module_Orders orders;
  Order_Packing packed;
  std::vector<int> rx, ry;
  int width = 0, height = 0;
};

::testing::AssertionResult pack_case(const Case& c, Packed_Case& p) {
  if (auto read = orders_of(c, p.orders); !read) return read;
  p.orders.pack(c.modules, p.packed);
  reference_corners(c, p.rx, p.ry, p.width, p.height);
  return ::testing::AssertionSuccess();
}

// Longest distances from the first node, by relaxing every edge as often as
// there are nodes.
std::vector<int> relaxed_distances(const Graph& G) {
  std::vector<int> dist(static_cast<std::size_t>(G.number_of_nodes()), -1);
  dist[0] = 0;
  for (int round = 0; round < G.number_of_nodes(); ++round)
    for (edge e : G.all_edges()) {
      const int s = G.source(e).id;
      const int t = G.target(e).id;
      if (dist[static_cast<std::size_t>(s)] >= 0)
        dist[static_cast<std::size_t>(t)] =
            std::max(dist[static_cast<std::size_t>(t)], dist[static_cast<std::size_t>(s)] + G.label(e));
    }
  return dist;
}

using Edge_Set = std::set<std::tuple<int, int, int>>;  // (source label, target label, length)

Edge_Set edges_of(const Graph& G) {
  Edge_Set r;
  for (edge e : G.all_edges()) r.emplace(G.label(G.source(e)), G.label(G.target(e)), G.label(e));
  return r;
}

// The transitive reduction of `related` with its source and sink edges, each
// edge as long as its source module in that direction.
Edge_Set reference_reduction(const Case& c, bool horizontal) {
  const int N = size_of(c);
  const auto related = [&](int x, int y) { return horizontal ? left_of(c, x, y) : below(c, x, y); };
  const auto length = [&](int x) { return horizontal ? mod(c, x).width : mod(c, x).height; };
  Edge_Set r;
  for (int t = 1; t <= N; ++t) {
    bool has_pred = false;
    bool has_succ = false;
    for (int x = 1; x <= N; ++x) {
      has_pred = has_pred || related(x, t);
      has_succ = has_succ || related(t, x);
      if (!related(x, t)) continue;
      bool implied = false;
      for (int z = 1; z <= N && !implied; ++z) implied = related(x, z) && related(z, t);
      if (!implied) r.emplace(x, t, length(x));
    }
    if (!has_pred) r.emplace(0, t, 0);
    if (!has_succ) r.emplace(t, N + 1, length(t));
  }
  return r;
}

}  // namespace

// Orders read from a matrix of pair relations are the orders the relations
// came from, and give every pair back its relation.
TEST(ModuleOrders, ReadFromTheMatrixGiveBackEveryRelation) {
  for (unsigned seed = 1; seed <= 60; ++seed) {
    std::mt19937 rng(seed);
    const Case c = random_case(rng, 1 + static_cast<int>(seed % 12));
    SCOPED_TRACE("seed " + std::to_string(seed));
    Module_Orders orders;
    ASSERT_TRUE(orders_of(c, orders));
    const int N = size_of(c);
    ASSERT_EQ(orders.size(), N);
    EXPECT_EQ(orders.first_order(), c.first);
    for (int k = 1; k <= N; ++k) {
      EXPECT_EQ(orders.first_places()[static_cast<std::size_t>(k)], place_in(c.first, k)) << "module " << k;
      EXPECT_EQ(orders.second_places()[static_cast<std::size_t>(k)], place_in(c.second, k)) << "module " << k;
    }
    for (int a = 1; a <= N; ++a)
      for (int b = a + 1; b <= N; ++b) ASSERT_EQ(orders.relation(a, b), pair_type(c, a, b)) << a << ", " << b;
  }
}

// Three modules each left of the next but the first right of the last: no
// pair of orders says that.
TEST(ModuleOrders, CyclicRelationsDoNotReadAsOrders) {
  Hv_Matrix m;
  m.init(3);
  m.set_edge_type(1, 2, H);
  m.set_edge_type(2, 3, H);
  m.set_edge_type(1, 3, h);
  Module_Orders orders;
  EXPECT_FALSE(orders.derive(m, 3));
}

// Packing in O(N log N) against corners from every pair, and against the
// longest paths of the reductions, which must be exactly the transitive
// reductions of the relations.
TEST(ModuleOrders, PackingIsTheLongestPathsOfTheReductions) {
  for (unsigned seed = 1; seed <= 80; ++seed) {
    std::mt19937 rng(seed);
    const Case c = random_case(rng, 1 + static_cast<int>(seed % 16));
    SCOPED_TRACE("seed " + std::to_string(seed));
    Module_Orders orders;
    ASSERT_TRUE(orders_of(c, orders));
    const int N = size_of(c);

    std::vector<int> x, y, rx, ry;
    int width = 0, height = 0, r_width = 0, r_height = 0;
    orders.pack(c.modules, x, y, width, height);
    reference_corners(c, rx, ry, r_width, r_height);
    ASSERT_EQ(width, r_width);
    ASSERT_EQ(height, r_height);
    for (int k = 1; k <= N; ++k) {
      ASSERT_EQ(x[static_cast<std::size_t>(k)], rx[static_cast<std::size_t>(k)]) << "module " << k;
      ASSERT_EQ(y[static_cast<std::size_t>(k)], ry[static_cast<std::size_t>(k)]) << "module " << k;
    }

    Graph h_red, v_red;
    orders.reductions(h_red, v_red, c.modules);
    ASSERT_EQ(h_red.number_of_nodes(), N + 2);
    ASSERT_EQ(v_red.number_of_nodes(), N + 2);
    EXPECT_EQ(edges_of(h_red), reference_reduction(c, true));
    EXPECT_EQ(edges_of(v_red), reference_reduction(c, false));
    EXPECT_EQ(static_cast<std::size_t>(h_red.number_of_edges()), edges_of(h_red).size()) << "repeated edges";
    EXPECT_EQ(static_cast<std::size_t>(v_red.number_of_edges()), edges_of(v_red).size()) << "repeated edges";
    const std::vector<int> h_dist = relaxed_distances(h_red);
    const std::vector<int> v_dist = relaxed_distances(v_red);
    EXPECT_EQ(h_dist.back(), width);
    EXPECT_EQ(v_dist.back(), height);
    for (int k = 1; k <= N; ++k) {
      EXPECT_EQ(h_dist[static_cast<std::size_t>(k)], x[static_cast<std::size_t>(k)]) << "module " << k;
      EXPECT_EQ(v_dist[static_cast<std::size_t>(k)], y[static_cast<std::size_t>(k)]) << "module " << k;
    }
  }
}

// The far-edge lists of a packing, against the reference corners sorted by
// (edge, label): small sizes give many equal edges, large ones edges of
// more than 22 bits.
// Packing starts from a kept reference where the orders agree with it: the
// corners must stay those of the pair scan however far the orders and sizes
// have moved from the reference, the reference's size included (the cases
// alternate between sizes without clearing it).
TEST(ModuleOrders, PackingFromAKeptReferenceIsTheFullPacking) {
  for (unsigned seed = 1; seed <= 24; ++seed) {
    std::mt19937 rng(seed);
    const int N = std::array{1, 2, 7, 16, 37, 60}[seed % 6];
    Case c = random_case(rng, N);
    SCOPED_TRACE("seed " + std::to_string(seed) + ", " + std::to_string(N) + " modules");
    Module_Orders orders;
    ASSERT_TRUE(orders_of(c, orders));
    orders.keep_for_packing(c.modules);
    for (int step = 0; step < 40; ++step) {
      const auto pick = [&] { return static_cast<std::size_t>(rng() % static_cast<unsigned>(N)); };
      switch (rng() % 4) {
        case 0:
          std::swap(c.first[pick()], c.first[pick()]);
          break;
        case 1:
          std::swap(c.second[pick()], c.second[pick()]);
          break;
        case 2:
          std::swap(c.modules[pick()].width, c.modules[pick()].height);
          break;
        default:
          c.modules[pick()].width = static_cast<int>(rng() % 9) + 1;
          break;
      }
      ASSERT_TRUE(orders_of(c, orders));
      if (rng() % 5 == 0) orders.keep_for_packing(c.modules);
      std::vector<int> x, y, rx, ry;
      int width = 0, height = 0, r_width = 0, r_height = 0;
      orders.pack(c.modules, x, y, width, height);
      reference_corners(c, rx, ry, r_width, r_height);
      ASSERT_EQ(width, r_width) << "step " << step;
      ASSERT_EQ(height, r_height) << "step " << step;
      for (int k = 1; k <= N; ++k) {
        ASSERT_EQ(x[static_cast<std::size_t>(k)], rx[static_cast<std::size_t>(k)]) << "step " << step << ", module " << k;
        ASSERT_EQ(y[static_cast<std::size_t>(k)], ry[static_cast<std::size_t>(k)]) << "step " << step << ", module " << k;
      }
    }
  }
}

TEST(ModuleOrders, PackingListsModulesByFarEdgeThenLabel) {
  for (unsigned seed = 1; seed <= 40; ++seed) {
    std::mt19937 rng(seed);
    // Large cases take the radix sort, small ones a comparison sort.
    Case c = random_case(rng, seed % 3 == 0 ? 250 + static_cast<int>(seed) * 3 : 2 + static_cast<int>(seed % 30));
    if (seed % 2 == 1)
      for (Module& m : c.modules) {
        m.width = static_cast<int>(rng() % (1u << 22)) + 1;
        m.height = static_cast<int>(rng() % (1u << 22)) + 1;
      }
    SCOPED_TRACE("seed " + std::to_string(seed));
    Packed_Case p;
    ASSERT_TRUE(pack_case(c, p));
    auto& [orders, packed, rx, ry, width, height] = p;
    std::vector<std::pair<int, int>> right, top;
    for (int k = 1; k <= size_of(c); ++k) {
      right.emplace_back(rx[static_cast<std::size_t>(k)] + mod(c, k).width, k);
      top.emplace_back(ry[static_cast<std::size_t>(k)] + mod(c, k).height, k);
    }
    std::sort(right.begin(), right.end());
    std::sort(top.begin(), top.end());
    EXPECT_EQ(packed.by_right, right);
    EXPECT_EQ(packed.by_top, top);
  }
}

// Placed modules never overlap, and the planted cases come out as planted.
TEST(ModuleOrders, PlantedPlacements) {
  struct Planted {
    const char* name;
    std::vector<int> first, second;
    std::vector<std::pair<int, int>> sizes;
    int width, height;
  };
  const std::vector<Planted> cases = {
      {"one row", {1, 2, 3}, {1, 2, 3}, {{4, 2}, {5, 3}, {6, 1}}, 15, 3},
      {"one column", {1, 2, 3}, {3, 2, 1}, {{4, 2}, {5, 3}, {6, 1}}, 6, 6},
      {"two by two", {1, 2, 3, 4}, {3, 1, 4, 2}, {{2, 2}, {2, 2}, {2, 2}, {2, 2}}, 4, 4},
      {"one module", {1}, {1}, {{7, 3}}, 7, 3},
  };
  for (const Planted& p : cases) {
    SCOPED_TRACE(p.name);
    Case c{p.first, p.second, {}};
    for (const auto& [w, h] : p.sizes) {
      Module m;
      m.width = w;
      m.height = h;
      c.modules.push_back(m);
    }
    c.modules.emplace_back();
    Module_Orders orders;
    ASSERT_TRUE(orders_of(c, orders));
    std::vector<int> x, y;
    int width = 0, height = 0;
    orders.pack(c.modules, x, y, width, height);
    EXPECT_EQ(width, p.width);
    EXPECT_EQ(height, p.height);
  }
}

namespace {

// Random orders of 2 to 11 modules (seeds 1 to 40), 20 steps each: `step`
// changes `orders` and `c`'s permutations alike, and checks.
void walk_random_orders(const std::function<void(std::mt19937&, Case&, Module_Orders&, int, int)>& step) {
  for (unsigned seed = 1; seed <= 40; ++seed) {
    std::mt19937 rng(seed);
    Case c = random_case(rng, 2 + static_cast<int>(seed % 10));
    SCOPED_TRACE("seed " + std::to_string(seed));
    Module_Orders orders;
    ASSERT_TRUE(orders_of(c, orders));
    for (int k = 0; k < 20; ++k) {
      step(rng, c, orders, size_of(c), k);
      if (::testing::Test::HasFatalFailure()) return;
    }
  }
}

}  // namespace

// A sequence swap exchanges two modules in one order, an interchange their
// places in both; either undoes itself when made again.
TEST(ModuleOrders, SwapsFollowThePermutations) {
  walk_random_orders([](std::mt19937& rng, Case& c, Module_Orders& orders, int N, int step) {
    const int a = static_cast<int>(rng() % static_cast<unsigned>(N)) + 1;
    const int b = a % N + 1;
    const int kind = static_cast<int>(rng() % 3);  // in the first order, in the second, in both
    const auto make = [&](Module_Orders& o) {
      if (kind == 2)
        o.interchange(a, b);
      else
        o.sequence_swap(a, b, kind == 1);
    };
    const auto swap_in = [&](std::vector<int>& order) {
      std::iter_swap(std::find(order.begin(), order.end(), a), std::find(order.begin(), order.end(), b));
    };
    const Module_Orders before = orders;
    make(orders);
    if (kind != 1) swap_in(c.first);
    if (kind != 0) swap_in(c.second);
    Module_Orders expected;
    ASSERT_TRUE(orders_of(c, expected));
    ASSERT_TRUE(orders == expected) << "step " << step;
    Module_Orders again = orders;
    make(again);
    ASSERT_TRUE(again == before) << "step " << step;
  });
}

// Moving a module to places p and q is erasing it from both orders and
// inserting it at p in the first and q in the second; moved back to its old
// places, the orders are as before.
TEST(ModuleOrders, MoveToIsEraseAndInsertAndMovesBack) {
  walk_random_orders([](std::mt19937& rng, Case& c, Module_Orders& orders, int N, int step) {
    const int a = static_cast<int>(rng() % static_cast<unsigned>(N)) + 1;
    const int p = static_cast<int>(rng() % static_cast<unsigned>(N));
    const int q = static_cast<int>(rng() % static_cast<unsigned>(N));
    const Module_Orders before = orders;
    const int old_p = orders.first_places()[static_cast<std::size_t>(a)];
    const int old_q = orders.second_places()[static_cast<std::size_t>(a)];
    orders.move_to(a, p, q);
    for (const auto& [order, place] : {std::pair{&c.first, p}, std::pair{&c.second, q}}) {
      order->erase(std::find(order->begin(), order->end(), a));
      order->insert(order->begin() + place, a);
    }
    Module_Orders expected;
    ASSERT_TRUE(orders_of(c, expected));
    ASSERT_TRUE(orders == expected) << "step " << step;
    Module_Orders back = orders;
    back.move_to(a, old_p, old_q);
    ASSERT_TRUE(back == before) << "step " << step;
  });
}

// A critical chain abuts from the far edge back to 0, each module before the
// next in the chain's direction by the permutations themselves.
TEST(ModuleOrders, CriticalChainsAbutFromEdgeToEdge) {
  int checked = 0;
  for (unsigned seed = 1; seed <= 60; ++seed) {
    std::mt19937 rng(seed);
    Search_Random random(seed);
    const Case c = random_case(rng, 2 + static_cast<int>(seed % 14));
    SCOPED_TRACE("seed " + std::to_string(seed));
    Packed_Case p;
    ASSERT_TRUE(pack_case(c, p));
    auto& [orders, packed, rx, ry, width, height] = p;
    for (const bool horizontal : {true, false}) {
      std::vector<std::pair<int, int>> chain;
      orders.critical_chain(packed, horizontal, chain, random);
      const auto low = [&](int k) { return (horizontal ? rx : ry)[static_cast<std::size_t>(k)]; };
      const auto high = [&](int k) { return low(k) + (horizontal ? mod(c, k).width : mod(c, k).height); };
      if (chain.empty()) continue;
      ++checked;
      EXPECT_EQ(high(chain.front().second), horizontal ? width : height);
      EXPECT_EQ(low(chain.back().first), 0);
      for (std::size_t k = 0; k < chain.size(); ++k) {
        const auto [x, t] = chain[k];
        EXPECT_TRUE(horizontal ? left_of(c, x, t) : below(c, x, t)) << x << " -> " << t;
        EXPECT_EQ(high(x), low(t)) << x << " -> " << t;
        if (k + 1 < chain.size()) {
          EXPECT_EQ(chain[k + 1].second, x);
        }
      }
    }
  }
  EXPECT_GT(checked, 60);
}

// The edge rebuild keeps two permutations, turns only modules it took out,
// and with one module taken out never makes the chip larger (the module can
// always go back where it was).
TEST(ModuleOrders, RebuildKeepsPermutationsAndNeverGrowsWithOneModule) {
  int rebuilt = 0;
  for (unsigned seed = 1; seed <= 60; ++seed) {
    std::mt19937 rng(seed);
    Search_Random random(seed);
    Case c = random_case(rng, 2 + static_cast<int>(seed % 8));
    SCOPED_TRACE("seed " + std::to_string(seed));
    Module_Orders orders;
    ASSERT_TRUE(orders_of(c, orders));
    const int N = size_of(c);
    std::vector<int> x, y;
    int width = 0, height = 0;
    orders.pack(c.modules, x, y, width, height);
    std::vector<int> turned;
    const bool made = orders.rebuild_edge(c.modules, 1, [&](int k) {
      turned.push_back(k);
      Module& m = c.modules[static_cast<std::size_t>(k - 1)];
      std::swap(m.width, m.height);
    }, random);
    if (!made) {
      EXPECT_TRUE(turned.empty());
      continue;
    }
    ++rebuilt;
    EXPECT_LE(turned.size(), 1u);
    for (const std::vector<int>* place : {&orders.first_places(), &orders.second_places()}) {
      std::vector<int> sorted(place->begin() + 1, place->end());
      std::sort(sorted.begin(), sorted.end());
      std::vector<int> all(static_cast<std::size_t>(N));
      std::iota(all.begin(), all.end(), 0);
      ASSERT_EQ(sorted, all);
    }
    for (int k = 1; k <= N; ++k)
      ASSERT_EQ(orders.first_order()[static_cast<std::size_t>(orders.first_places()[static_cast<std::size_t>(k)])], k);
    int new_width = 0, new_height = 0;
    orders.pack(c.modules, x, y, new_width, new_height);
    EXPECT_LE(std::int64_t{new_width} * new_height, std::int64_t{width} * height);
  }
  EXPECT_GT(rebuilt, 30);
}

// The engine's closures are the relations its kept orders stand for, through
// the search's moves, snapshots and restores.
TEST(ModuleOrders, EngineClosuresAgreeWithTheKeptOrders) {
  Clo_Red_Graph fp;
  fp.random().seed(7);
  std::istringstream in(yal_of({{4, 2}, {3, 5}, {1, 1}, {6, 2}, {2, 7}, {5, 5}, {3, 1}, {2, 2}}));
  fp.read(in, "eight.yal");
  fp.init_square();
  Placement_Cost cost;
  Move_Policy moves(fp, cost);
  std::int64_t A = 0, W = 0;
  Solution kept;
  int compared = 0;
  for (int i = 0; i < 300; ++i) {
    switch (i % 3) {
      case 0: moves.sampling_move(); break;
      case 1: moves.warm_move(); break;
      default: moves.cold_move(); break;
    }
    fp.packing();
    cost.weigh(fp, {'a', 0.45, 0.55, A, W});
    if (i % 4 == 0) fp.get_solution(kept);
    if (i % 7 == 3) fp.recover(kept);
    std::vector<int> first, second;
    if (!fp.module_orders(first, second)) continue;
    ++compared;
    const int N = fp.size();
    Case c;
    c.first.resize(static_cast<std::size_t>(N));
    c.second.resize(static_cast<std::size_t>(N));
    for (int k = 1; k <= N; ++k) {
      c.first[static_cast<std::size_t>(first[static_cast<std::size_t>(k)])] = k;
      c.second[static_cast<std::size_t>(second[static_cast<std::size_t>(k)])] = k;
    }
    Edge_Set h_expected, v_expected;
    for (int a = 1; a <= N; ++a)
      for (int b = 1; b <= N; ++b) {
        const Module& m = fp.get_modules()[static_cast<std::size_t>(a - 1)];
        if (left_of(c, a, b)) h_expected.emplace(a, b, m.width);
        if (below(c, a, b)) v_expected.emplace(a, b, m.height);
      }
    const auto module_edges = [N](const Graph& G) {
      Edge_Set r;
      for (const auto& e : edges_of(G))
        if (std::get<0>(e) != 0 && std::get<1>(e) != N + 1) r.insert(e);
      return r;
    };
    ASSERT_EQ(module_edges(fp.h_clo()), h_expected) << "move " << i;
    ASSERT_EQ(module_edges(fp.v_clo()), v_expected) << "move " << i;
    ASSERT_TRUE(check_engine(fp)) << "move " << i;
  }
  EXPECT_GT(compared, 250);
}
