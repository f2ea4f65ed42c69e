// Settling edge-tied modules in random orders, checked by plain code: the
// relations are read pair by pair from the places (left of: before in both
// orders; below: before in the first only), a tie counts as open when some
// module lies on the side of its edge, and the packing puts every module
// whose ties are closed at its edges. Undoing a settle gives the orders
// back.
#include <gtest/gtest.h>

#include <numeric>
#include <random>
#include <vector>

#include "orders/edge_settling.h"
#include "orders/module_orders.h"
#include "random_orders.h"
#include "rules/placement_rules.h"

namespace {

// Some module lies on the side of one of b's edges, by the places alone.
bool side_taken(const Module_Orders& o, const Placement_Rules& r, int b) {
  const auto p1 = [&](int l) { return o.first_places()[static_cast<std::size_t>(l)]; };
  const auto p2 = [&](int l) { return o.second_places()[static_cast<std::size_t>(l)]; };
  const auto i = static_cast<std::size_t>(b);
  for (int a = 1; a <= o.size(); ++a) {
    if (a == b) continue;
    const bool left = p1(a) < p1(b) && p2(a) < p2(b), right = p1(a) > p1(b) && p2(a) > p2(b);
    const bool below = p1(a) < p1(b) && p2(a) > p2(b), above = p1(a) > p1(b) && p2(a) < p2(b);
    if ((r.to_left[i] && left) || (r.to_right[i] && right) || (r.to_bottom[i] && below) || (r.to_top[i] && above))
      return true;
  }
  return false;
}

}  // namespace

TEST(EdgeSettling, SettledModulesPackAtTheirEdgesAndUndoRestores) {
  std::mt19937 rng(1218);
  const auto draw = [&](int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(rng); };
  int settled_all = 0;
  const int trials = 400;
  for (int trial = 0; trial < trials; ++trial) {
    const int n = draw(2, 40);
    const Modules modules = random_modules(rng, n);
    Module_Orders orders = random_orders(rng, n);
    ASSERT_EQ(orders.size(), n);

    // Ties as a published setting draws them: a third of the modules on a
    // side, one module in each corner; an outline beyond any chain of
    // modules, so that the far edges are packed to.
    Placement_Rules r;
    r.resize(n);
    r.outline_width = 1000;
    r.outline_height = 1000;
    std::vector<int> tied;
    bool corner_taken[4] = {false, false, false, false};
    for (int l = 1; l <= n; ++l) {
      const auto i = static_cast<std::size_t>(l);
      if (draw(0, 2) != 0) continue;
      const int kind = draw(0, 7);
      if (kind >= 4 && corner_taken[kind - 4]) continue;
      switch (kind) {
        case 0: r.to_left[i] = 1; break;
        case 1: r.to_right[i] = 1; break;
        case 2: r.to_bottom[i] = 1; break;
        case 3: r.to_top[i] = 1; break;
        case 4: r.to_left[i] = r.to_bottom[i] = 1; break;
        case 5: r.to_right[i] = r.to_top[i] = 1; break;
        case 6: r.to_left[i] = r.to_top[i] = 1; break;
        default: r.to_right[i] = r.to_bottom[i] = 1; break;
      }
      if (kind >= 4) corner_taken[kind - 4] = true;
      tied.push_back(l);
    }
    r.stamp();

    Edge_Settling settling(r);
    ASSERT_EQ(settling.any(), !tied.empty());
    int open_before = 0;
    for (const int b : tied) open_before += side_taken(orders, r, b) ? 1 : 0;
    ASSERT_EQ(settling.unsettled(orders), open_before);

    const Module_Orders before = orders;
    std::vector<Edge_Settling::Settled> moved;
    const bool changed = settling.settle(orders, moved);
    ASSERT_EQ(changed, !moved.empty());
    if (open_before == 0) {
      ASSERT_FALSE(changed) << "trial " << trial;
    }

    std::vector<int> x, y;
    int W = 0, H = 0;
    orders.pack(modules, x, y, W, H, &r);
    int open_after = 0;
    for (const int b : tied) open_after += side_taken(orders, r, b) ? 1 : 0;
    // Settled, every tied module packs at its edges: nothing lies between
    // it and a near edge, nor is anything packed to a far edge before it.
    for (const int b : tied) {
      if (open_after > 0) break;
      const auto i = static_cast<std::size_t>(b);
      const Module& m = modules[i - 1];
      EXPECT_TRUE(!r.to_left[i] || x[i] == 0) << "trial " << trial << " module " << b;
      EXPECT_TRUE(!r.to_bottom[i] || y[i] == 0) << "trial " << trial << " module " << b;
      EXPECT_TRUE(!r.to_right[i] || x[i] + m.width == r.outline_width) << "trial " << trial << " module " << b;
      EXPECT_TRUE(!r.to_top[i] || y[i] + m.height == r.outline_height) << "trial " << trial << " module " << b;
    }
    EXPECT_EQ(settling.unsettled(orders), open_after);
    EXPECT_LE(open_after, open_before);
    settled_all += open_after == 0 ? 1 : 0;

    Edge_Settling::undo(orders, moved);
    EXPECT_TRUE(orders == before) << "trial " << trial;
  }
  // A few rounds settle nearly every draw; what stays open is for the
  // search's cost (ties on all four sides can block each other).
  EXPECT_GE(settled_all, trials * 19 / 20);
}
