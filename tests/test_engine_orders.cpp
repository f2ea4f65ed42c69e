// The moves that work on the pair of module orders a placement stands for:
// sequence swaps, take-backs of filtered tries, critical chains and the
// edge rebuild, judged against the orders read back from the closures.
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
#include "orders/edge_settling.h"
#include "random/search_random.h"

namespace {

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
// A move (settled, with `settle`) and its take-back leave the engine
// consistent, its orders agreeing with its closures, and as it was.
::testing::AssertionResult taken_back_whole(Clo_Red_Graph& fp, bool critical, bool settle = false) {
  fp.packing();
  Engine_State before = capture(fp);
  A::move_and_take_back(fp, critical, settle);
  fp.packing();
  Engine_State after = capture(fp);
  if (!check_engine(fp)) return ::testing::AssertionFailure() << "the engine is inconsistent";
  if (::testing::AssertionResult agree = orders_agree(fp); !agree) return agree;
  before.graphs = {};
  after.graphs = {};
  if (!(after == before)) return ::testing::AssertionFailure() << "not as before the move";
  return ::testing::AssertionSuccess();
}

void load_or_small(Clo_Red_Graph& fp, const Sizes& sizes) {
  if (sizes.empty())
    fp.read(examples("small.yal"));
  else
    load(fp, sizes);
  fp.init_square();
}

}  // namespace

// The sequence swap against the pair of orders read independently from the
// closures: the orders with the two modules exchanged must be what the
// closures say afterwards, every invariant intact.
TEST(EngineSequenceSwap, ExchangesTwoModulesInOneOrder) {
  const std::vector<std::pair<const char*, Sizes>> cases = {
      {"two", {{4, 2}, {3, 5}}}, {"five", {{4, 2}, {3, 5}, {1, 1}, {6, 2}, {2, 7}}}, {"small", {}}};
  for (const auto& [name, sizes] : cases) {
    SCOPED_TRACE(name);
    Clo_Red_Graph fp;
    seed_all(fp, 77);
    load_or_small(fp, sizes);
    Search_Moves moves(fp);
    const int N = fp.size();
    for (int i = 0; i < 150; ++i) {
      // Other moves in between, so the swaps start from varied placements.
      if (i % 3 == 0) moves.policy.sampling_move();
      Sequence_Pair sp;
      ASSERT_TRUE(read_sequence_pair(fp, sp)) << "the closures do not read as two orders, step " << i;
      const int a = fp.random().draws.next() % N + 1;
      const int b = (a + fp.random().draws.next() % (N - 1)) % N + 1;
      const bool in_plus = fp.random().draws.next() % 2 == 0;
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
    Clo_Red_Graph fp;
    seed_all(fp, 91);
    load_or_small(fp, sizes);
    Search_Moves moves(fp);
    for (int i = 0; i < 200; ++i) {
      if (i % 4 == 0) moves.policy.cold_move();  // varied placements, with and without kept orders
      ASSERT_TRUE(taken_back_whole(fp, i % 2 == 0)) << "step " << i;
    }
  }
}

// Under edge rules every move is followed by a settle, which the take-back
// undoes first: the engine comes back whole, and the moves the search keeps
// leave every tied module with nothing between it and its edge.
TEST(EngineTakeBack, SettledMovesAreTakenBackWholeAndKeepEdgesSettled) {
  Clo_Red_Graph fp;
  seed_all(fp, 17);
  load_or_small(fp, {});
  const int N = fp.size();
  Placement_Rules r;
  r.resize(N);
  r.outline_width = r.outline_height = 100000;
  r.to_left[1] = r.to_left[6] = 1;
  r.to_bottom[2] = r.to_bottom[7] = 1;
  r.to_right[3] = r.to_top[3] = 1;
  r.to_top[4] = 1;
  r.to_left[5] = r.to_bottom[5] = 1;
  r.stamp();
  fp.set_rules(r);
  Search_Moves moves(fp);
  int kept = 0, settled = 0;
  for (int i = 0; i < 300; ++i) {
    if (i % 3 == 0) {
      moves.policy.cold_move();
      std::vector<int> first_place, second_place;
      ASSERT_TRUE(fp.module_orders(first_place, second_place));
      std::vector<int> first(static_cast<std::size_t>(N)), second(static_cast<std::size_t>(N));
      for (int l = 1; l <= N; ++l) {
        first[static_cast<std::size_t>(first_place[static_cast<std::size_t>(l)])] = l;
        second[static_cast<std::size_t>(second_place[static_cast<std::size_t>(l)])] = l;
      }
      Module_Orders orders;
      ASSERT_TRUE(orders.assign(first, second));
      ++kept;
      settled += Edge_Settling(r).unsettled(orders) == 0 ? 1 : 0;
    }
    ASSERT_TRUE(taken_back_whole(fp, i % 2 == 0, true)) << "step " << i;
  }
  EXPECT_EQ(settled, kept);
}

// A critical chain read from the orders: modules related in the closure
// of its direction, each ending exactly where the next begins, from the
// chip's edge at 0 to its far edge.
TEST(EngineCriticalChain, AbutsFromEdgeToEdge) {
  Clo_Red_Graph fp;
  seed_all(fp, 17);
  fp.read(examples("small.yal"));
  fp.init_square();
  Search_Moves moves(fp);
  std::vector<std::pair<int, int>> chain;
  int checked = 0;
  for (int i = 0; i < 100; ++i) {
    moves.policy.cold_move();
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
    Clo_Red_Graph fp;
    seed_all(fp, seed);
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
  Clo_Red_Graph fp;
  seed_all(fp, 31);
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
  Search_Moves moves(fp);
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
    moves.policy.warm_move();  // somewhere else to start from
    fp.packing();
  }
  EXPECT_GT(rebuilt, 150);
}

// Designs too large to weigh every place are left alone.
TEST(EngineRebuildEdge, LeavesLargeDesignsAlone) {
  Clo_Red_Graph fp;
  seed_all(fp, 5);
  fp.read(examples("gen30.yal"));
  fp.init_square();
  fp.packing();
  const Engine_State start = capture(fp);
  EXPECT_FALSE(A::rebuild_edge(fp, 4));
  fp.packing();
  EXPECT_TRUE(capture(fp) == start);
}
