// Modules kept from turning or mirroring (FloorPlan::limit_orientations):
// no move of the search, no edge rebuild, no skyline start and no mirror
// pass turns or mirrors them, and a turn drawn on one is a real move that
// its take-back undoes.
#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <string>
#include <vector>

#include "engine_access.h"
#include "search/skyline_start.h"

namespace {

// Which modules of gen30 may do what: about a third turn freely, a third
// only mirror, a third neither (drawn from a fixed seed).
struct Limits {
  std::vector<char> turn, mirror;
};

Limits limit(Clo_Red_Graph& fp, unsigned seed) {
  std::mt19937 pick(seed);
  Limits l;
  for (int k = 0; k < fp.size(); ++k) {
    const unsigned kind = pick() % 3;  // 0 any, 1 flip, 2 none
    l.turn.push_back(kind == 0 ? 1 : 0);
    l.mirror.push_back(kind == 2 ? 0 : 1);
    if (kind != 0) fp.limit_orientations(static_cast<std::size_t>(k), kind == 0, kind != 2);
  }
  return l;
}

// The test's own account: every module kept from turning stands as read
// (its width as read, not turned), every one kept from mirroring unmirrored.
::testing::AssertionResult kept(const Clo_Red_Graph& fp, const Limits& l, const std::vector<std::pair<int, int>>& read) {
  for (int k = 0; k < fp.size(); ++k) {
    const Module& m = fp.get_modules()[static_cast<std::size_t>(k)];
    if (!l.turn[static_cast<std::size_t>(k)] && (m.rotated || m.width != read[static_cast<std::size_t>(k)].first))
      return ::testing::AssertionFailure() << m.name << " turned";
    if (!l.mirror[static_cast<std::size_t>(k)] && m.mirror != 0)
      return ::testing::AssertionFailure() << m.name << " mirrored " << int{m.mirror};
  }
  return ::testing::AssertionSuccess();
}

std::vector<std::pair<int, int>> sizes_of(const Clo_Red_Graph& fp) {
  std::vector<std::pair<int, int>> s;
  for (int k = 0; k < fp.size(); ++k) s.emplace_back(fp.get_modules()[k].width, fp.get_modules()[k].height);
  return s;
}

TEST(EngineOrientations, NoMoveTurnsOrMirrorsAModuleKeptFromIt) {
  for (const unsigned seed : {3u, 17u}) {
    SCOPED_TRACE(seed);
    Clo_Red_Graph fp;
    seed_all(fp, seed);
    fp.read(examples("gen30.yal"));
    const std::vector<std::pair<int, int>> read = sizes_of(fp);
    const Limits l = limit(fp, seed);
    fp.init_square();
    Search_Moves search(fp);
    int turned_free = 0;  // turns of the modules that may turn: the walk did draw turns
    for (int i = 0; i < 3000; ++i) {
      switch (i % 5) {
        case 0: search.policy.sampling_move(); break;
        case 1: search.policy.warm_move(); break;
        case 2: search.policy.cold_move(); break;
        case 3: A::rebuild_edge(fp, 4); break;
        default: {
          // Critical and random moves alike, left made.
          Move_Weights rotations_only{1, 0, 0};
          A::random_move(fp, rotations_only);
          A::move_and_take_back(fp, i % 2 == 0);
        }
      }
      ASSERT_TRUE(kept(fp, l, read)) << "move " << i;
      for (int k = 0; k < fp.size(); ++k) turned_free += fp.get_modules()[static_cast<std::size_t>(k)].rotated ? 1 : 0;
    }
    EXPECT_GT(turned_free, 0);
    fp.packing();
    ASSERT_TRUE(check_engine(fp));
    ASSERT_TRUE(check_packing(fp));

    // The mirror pass, as the wire modes end: mirrors only where allowed.
    search.cost.update_wire(fp);
    fp.mirror_for_wire(search.cost.wire_model());
    EXPECT_TRUE(kept(fp, l, read));

    // The skyline start takes them as read.
    init_skyline(fp, std::sqrt(static_cast<double>(fp.getTotalArea())), 1e9, true);
    EXPECT_TRUE(kept(fp, l, read));
  }
}

// A turn drawn on a module kept from turning moves it in the orders
// instead, and taking it back restores the placement.
TEST(EngineOrientations, ATurnDrawnOnAFixedModuleIsAMoveItsTakeBackUndoes) {
  Clo_Red_Graph fp;
  seed_all(fp, 5);
  fp.read(examples("gen30.yal"));
  for (int k = 0; k < fp.size(); ++k) fp.limit_orientations(static_cast<std::size_t>(k), false, true);
  fp.init_square();
  ASSERT_TRUE(A::keep_orders(fp));
  for (int m = 1; m <= fp.size(); ++m) {
    SCOPED_TRACE(m);
    std::vector<int> minus_before, plus_before;
    ASSERT_TRUE(fp.module_orders(minus_before, plus_before));
    fp.packing();
    Engine_State before = capture(fp);
    const Undo_Step done = A::turn(fp, m);
    EXPECT_EQ(done.kind, Move_Kind::sequence_swap);
    EXPECT_EQ(done.a, m);
    std::vector<int> minus_after, plus_after;
    ASSERT_TRUE(fp.module_orders(minus_after, plus_after));
    EXPECT_TRUE(minus_after != minus_before || plus_after != plus_before) << "nothing moved";
    EXPECT_FALSE(fp.get_modules()[static_cast<std::size_t>(m - 1)].rotated);
    A::take_back(fp, done);
    fp.packing();
    Engine_State after = capture(fp);
    ASSERT_TRUE(check_engine(fp));
    // The graphs list their edges in the order they were made.
    before.graphs = {};
    after.graphs = {};
    EXPECT_TRUE(after == before);
    std::vector<int> minus_back, plus_back;
    ASSERT_TRUE(fp.module_orders(minus_back, plus_back));
    EXPECT_EQ(minus_back, minus_before);
    EXPECT_EQ(plus_back, plus_before);
  }
}

}  // namespace
