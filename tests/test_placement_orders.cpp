// The module orders read from a placement, checked against the rectangles
// themselves: every pair apart keeps a relation it has, packing moves no
// module right or up, overlaps are counted by a plain scan, and the engine
// set to the orders holds exactly them.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include "checker.h"
#include "engine_access.h"
#include "fplan/clo_red.h"
#include "orders/placement_orders.h"

namespace {

bool apart_left(const Placed_Rect& a, const Placed_Rect& b) { return a.x + a.width <= b.x; }
bool apart_below(const Placed_Rect& a, const Placed_Rect& b) { return a.y + a.height <= b.y; }
bool overlap(const Placed_Rect& a, const Placed_Rect& b) {
  return !apart_left(a, b) && !apart_left(b, a) && !apart_below(a, b) && !apart_below(b, a);
}

// Random sizes scattered without overlap in a box, then (when `compact`)
// slid down and left against their neighbours until nothing moves, which
// leaves many shared edges and pairs apart both ways.
std::vector<Placed_Rect> random_legal(std::mt19937& rng, int N, bool compact) {
  std::uniform_int_distribution<int> side(1, 20);
  std::vector<Placed_Rect> r;
  std::int64_t area = 0;
  for (int k = 0; k < N; ++k) {
    r.push_back({0, 0, side(rng), side(rng)});
    area += r.back().width * r.back().height;
  }
  const int box = static_cast<int>(3 * std::sqrt(static_cast<double>(area))) + 20;
  std::uniform_int_distribution<int> at(0, box);
  for (int k = 0; k < N; ++k) {
    for (bool clash = true; clash;) {
      r[static_cast<std::size_t>(k)].x = at(rng) - box / 2;  // corners may be negative
      r[static_cast<std::size_t>(k)].y = at(rng) - box / 2;
      clash = false;
      for (int j = 0; j < k; ++j) clash = clash || overlap(r[static_cast<std::size_t>(j)], r[static_cast<std::size_t>(k)]);
    }
  }
  if (!compact) return r;
  const std::int64_t floor = -box;
  for (bool moved = true; moved;) {
    moved = false;
    for (Placed_Rect& m : r)
      for (const bool down : {true, false}) {
        // The nearest edge below (left of) m among the modules beside it.
        std::int64_t to = floor;
        for (const Placed_Rect& o : r) {
          if (&o == &m) continue;
          const bool beside = down ? o.x < m.x + m.width && m.x < o.x + o.width
                                   : o.y < m.y + m.height && m.y < o.y + o.height;
          const std::int64_t end = down ? o.y + o.height : o.x + o.width;
          if (beside && end <= (down ? m.y : m.x)) to = std::max(to, end);
        }
        std::int64_t& c = down ? m.y : m.x;
        if (to < c) {
          c = to;
          moved = true;
        }
      }
  }
  return r;
}

Modules modules_of(const std::vector<Placed_Rect>& r) {
  Modules m(r.size() + 1);
  for (std::size_t k = 0; k < r.size(); ++k) {
    m[k].width = static_cast<int>(r[k].width);
    m[k].height = static_cast<int>(r[k].height);
  }
  return m;
}

TEST(PlacementOrders, LegalPlacementsKeepEveryPairsRelationAndPackNoFurther) {
  std::mt19937 rng(17);
  for (int trial = 0; trial < 300; ++trial) {
    const int N = 2 + trial % 24;
    const std::vector<Placed_Rect> r = random_legal(rng, N, trial % 3 != 0);
    int overlaps = -1;
    const Module_Orders orders = orders_of_placement(r, overlaps);
    ASSERT_EQ(overlaps, 0) << "trial " << trial;
    ASSERT_EQ(orders.size(), N) << "trial " << trial;
    const auto at = [&](int k) -> const Placed_Rect& { return r[static_cast<std::size_t>(k - 1)]; };
    for (int a = 1; a <= N; ++a)
      for (int b = a + 1; b <= N; ++b) {
        const Edge_Type t = orders.relation(a, b);
        const bool holds = t == H   ? apart_left(at(a), at(b))
                           : t == h ? apart_left(at(b), at(a))
                           : t == V ? apart_below(at(a), at(b))
                                    : apart_below(at(b), at(a));
        ASSERT_TRUE(holds) << "trial " << trial << ": pair " << a << ", " << b << " given relation "
                           << static_cast<int>(t);
      }
    std::int64_t x0 = INT64_MAX, y0 = INT64_MAX;
    for (const Placed_Rect& m : r) {
      x0 = std::min(x0, m.x);
      y0 = std::min(y0, m.y);
    }
    std::vector<int> x, y;
    int width = 0, height = 0;
    orders.pack(modules_of(r), x, y, width, height);
    for (int k = 1; k <= N; ++k) {
      EXPECT_LE(x[static_cast<std::size_t>(k)], at(k).x - x0) << "trial " << trial << " module " << k;
      EXPECT_LE(y[static_cast<std::size_t>(k)], at(k).y - y0) << "trial " << trial << " module " << k;
    }
  }
}

TEST(PlacementOrders, OverlapsAreCountedAndStillGiveTwoOrders) {
  std::mt19937 rng(5);
  std::uniform_int_distribution<int> side(1, 12), at(0, 30);
  for (int trial = 0; trial < 100; ++trial) {
    const int N = 2 + trial % 15;
    std::vector<Placed_Rect> r;
    for (int k = 0; k < N; ++k) r.push_back({at(rng), at(rng), side(rng), side(rng)});
    int expected = 0;
    for (int a = 0; a < N; ++a)
      for (int b = a + 1; b < N; ++b) expected += overlap(r[static_cast<std::size_t>(a)], r[static_cast<std::size_t>(b)]);
    int overlaps = -1;
    const Module_Orders orders = orders_of_placement(r, overlaps);
    EXPECT_EQ(overlaps, expected) << "trial " << trial;
    ASSERT_EQ(orders.size(), N) << "trial " << trial;
    std::vector<int> first = orders.first_order();
    std::sort(first.begin(), first.end());
    for (int k = 1; k <= N; ++k) EXPECT_EQ(first[static_cast<std::size_t>(k - 1)], k) << "trial " << trial;
  }
}

TEST(PlacementOrders, AssignRefusesWhatIsNoPairOfOrders) {
  Module_Orders o;
  EXPECT_TRUE(o.assign({2, 1, 3}, {3, 1, 2}));
  const Module_Orders kept = o;
  EXPECT_FALSE(o.assign({1, 1, 3}, {1, 2, 3}));  // a label twice
  EXPECT_FALSE(o.assign({1, 2, 4}, {1, 2, 3}));  // beyond N
  EXPECT_FALSE(o.assign({1, 2}, {1, 2, 3}));     // lengths differ
  EXPECT_FALSE(o.assign({1, 0, 2}, {1, 2, 3}));
  EXPECT_EQ(o, kept);
  EXPECT_EQ(o.relation(1, 2), v);  // 2 first in the first order, 1 first in the second: 2 below 1
  EXPECT_EQ(o.relation(1, 3), V);  // 1 below 3
  EXPECT_EQ(o.relation(2, 3), V);
}

// A pinwheel (no cut separates it) with turned modules: the engine set to
// its orders holds them, passes the checker, and packs every module where
// the orders put it.
TEST(PlacementOrders, EngineSetToTheOrdersHoldsThemWithTheTurns) {
  // Sizes as read; modules 2 and 4 are turned in the placement.
  const Sizes read = {{20, 10}, {30, 10}, {20, 10}, {30, 10}, {10, 20}};
  const std::vector<char> turned = {0, 1, 0, 1, 0};
  const std::vector<Placed_Rect> r = {{0, 30, 20, 10}, {20, 10, 10, 30}, {10, 0, 20, 10},
                                      {0, 0, 10, 30},  {10, 10, 10, 20}};
  int overlaps = -1;
  const Module_Orders orders = orders_of_placement(r, overlaps);
  ASSERT_EQ(overlaps, 0);
  Clo_Red_Graph fp;
  testing::internal::CaptureStdout();
  load(fp, read);
  testing::internal::GetCapturedStdout();
  fp.set_placement(orders, turned);
  EXPECT_TRUE(check_engine(fp));
  std::vector<int> first, second;
  ASSERT_TRUE(fp.module_orders(first, second));
  EXPECT_EQ(first, orders.first_places());
  EXPECT_EQ(second, orders.second_places());
  for (int k = 0; k < 5; ++k) {
    const Module& m = fp.get_modules()[static_cast<std::size_t>(k)];
    EXPECT_EQ(m.rotated, turned[static_cast<std::size_t>(k)] != 0) << k;
    EXPECT_EQ(m.width, r[static_cast<std::size_t>(k)].width) << k;
  }
  fp.packing();
  EXPECT_TRUE(check_packing(fp));
  EXPECT_EQ(fp.getWidth(), 30);
  EXPECT_EQ(fp.getHeight(), 40);
  for (int k = 0; k < 5; ++k) {
    const Module_Info& info = fp.get_modules_info()[static_cast<std::size_t>(k)];
    EXPECT_EQ(info.x, r[static_cast<std::size_t>(k)].x) << k;
    EXPECT_EQ(info.y, r[static_cast<std::size_t>(k)].y) << k;
  }
}

}  // namespace
