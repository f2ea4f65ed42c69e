// Packings of random module orders under random placement rules, checked
// by plain code: no two modules overlap, nor do their halo-grown
// rectangles unless both are of one group, no module covers a blockage or
// a fixed module's grown rectangle, fixed modules lie at their corners,
// every module at or beyond its least corner, far-edge modules reach their
// edge, and the same orders pack the same with or without a kept reference.
#include <gtest/gtest.h>

#include <algorithm>
#include <numeric>
#include <random>
#include <string>
#include <vector>

#include "orders/module_orders.h"
#include "random_orders.h"
#include "rules/placement_rules.h"

namespace {

struct Box {
  int x0, y0, x1, y1;
};

bool overlap(const Box& a, const Box& b) { return a.x0 < b.x1 && b.x0 < a.x1 && a.y0 < b.y1 && b.y0 < a.y1; }

Box grown(const Box& b, int hx, int hy) { return {b.x0 - hx, b.y0 - hy, b.x1 + hx, b.y1 + hy}; }

// Whether a and b keep halos (ha, hb) apart: hx_a + hx_b in x or hy_a + hy_b in y.
bool halos_kept(const Box& a, const Box& b, int hxa, int hya, int hxb, int hyb) {
  const int gx = std::max(a.x0, b.x0) - std::min(a.x1, b.x1);
  const int gy = std::max(a.y0, b.y0) - std::min(a.y1, b.y1);
  return gx >= hxa + hxb || gy >= hya + hyb;
}

}  // namespace

TEST(PackingRules, RandomRulesHoldInEveryPacking) {
  std::mt19937 rng(20261218);
  const auto draw = [&](int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(rng); };
  for (int trial = 0; trial < 300; ++trial) {
    const int n = draw(2, 14);
    const Modules modules = random_modules(rng, n);
    Module_Orders orders = random_orders(rng, n);
    ASSERT_EQ(orders.size(), n);

    Placement_Rules r;
    r.resize(n);
    r.outline_width = draw(0, 1) ? draw(30, 80) : 0;
    r.outline_height = r.outline_width > 0 ? draw(30, 80) : 0;
    const bool halos = draw(0, 1) == 1;
    std::vector<Box> fixed_boxes;
    for (int l = 1; l <= n; ++l) {
      const auto i = static_cast<std::size_t>(l);
      const Module& m = modules[i - 1];
      if (halos) {
        r.halo_x[i] = draw(0, 3);
        r.halo_y[i] = draw(0, 3);
      }
      const int kind = draw(0, 9);
      if (kind == 0) {
        // Fixed where it overlaps no fixed one before it, halos included.
        const Box b{draw(0, 60), draw(0, 60), 0, 0};
        const Box placed{b.x0, b.y0, b.x0 + m.width, b.y0 + m.height};
        bool clear = true;
        for (std::size_t k = 0; k < fixed_boxes.size(); ++k) clear = clear && !overlap(grown(placed, 6, 6), fixed_boxes[k]);
        if (!clear) continue;
        fixed_boxes.push_back(placed);
        r.fixed[i] = 1;
        r.x_least[i] = placed.x0;
        r.y_least[i] = placed.y0;
        r.x_most[i] = placed.x1;
        r.y_most[i] = placed.y1;
      } else if (kind == 1) {
        r.x_least[i] = draw(0, 40);
        r.y_least[i] = draw(0, 40);
      } else if (kind == 2) {
        r.to_right[i] = 1;
      } else if (kind == 3) {
        r.to_top[i] = 1;
      }
    }
    for (int b = draw(0, 3); b > 0; --b) {
      const int x = draw(0, 70), y = draw(0, 70);
      const Box box{x, y, x + draw(1, 15), y + draw(1, 15)};
      if (std::none_of(fixed_boxes.begin(), fixed_boxes.end(), [&](const Box& f) { return overlap(f, box); }))
        r.blockages.push_back({box.x0, box.y0, box.x1, box.y1});
    }
    if (n >= 4 && draw(0, 1)) {
      const std::vector<int>& first = orders.first_order();
      r.groups.push_back({first[0], first[1], first[2]});
      for (int l : r.groups.back()) r.group[static_cast<std::size_t>(l)] = 0;
    }
    r.stamp();

    std::vector<int> x, y;
    int W = 0, H = 0;
    orders.pack(modules, x, y, W, H, &r);
    std::vector<Box> box(static_cast<std::size_t>(n) + 1);
    for (int l = 1; l <= n; ++l) {
      const auto i = static_cast<std::size_t>(l);
      box[i] = {x[i], y[i], x[i] + modules[i - 1].width, y[i] + modules[i - 1].height};
      SCOPED_TRACE("trial " + std::to_string(trial) + ", module " + std::to_string(l));
      if (r.fixed[i]) {
        EXPECT_EQ(x[i], r.x_least[i]);
        EXPECT_EQ(y[i], r.y_least[i]);
      } else {
        EXPECT_GE(x[i], r.x_least[i]);
        EXPECT_GE(y[i], r.y_least[i]);
        if (r.to_right[i] && r.outline_width > 0) {
          EXPECT_GE(box[i].x1, r.outline_width);
        }
        if (r.to_top[i] && r.outline_height > 0) {
          EXPECT_GE(box[i].y1, r.outline_height);
        }
        for (const Rule_Box& b : r.blockages) EXPECT_FALSE(overlap(box[i], {b.x0, b.y0, b.x1, b.y1}));
      }
      EXPECT_LE(box[i].x1, W);
      EXPECT_LE(box[i].y1, H);
    }
    for (int a = 1; a <= n; ++a)
      for (int b = a + 1; b <= n; ++b) {
        const auto i = static_cast<std::size_t>(a), j = static_cast<std::size_t>(b);
        SCOPED_TRACE("trial " + std::to_string(trial) + ", modules " + std::to_string(a) + ", " + std::to_string(b));
        EXPECT_FALSE(overlap(box[i], box[j]));
        const bool one_group = r.group[i] >= 0 && r.group[i] == r.group[j];
        if (!one_group) {
          EXPECT_TRUE(halos_kept(box[i], box[j], r.halo_x[i], r.halo_y[i], r.halo_x[j], r.halo_y[j]));
        }
      }

    // A reference kept for these orders packs them the same.
    orders.keep_for_packing(modules, &r);
    std::vector<int> x2, y2;
    int W2 = 0, H2 = 0;
    orders.pack(modules, x2, y2, W2, H2, &r);
    EXPECT_EQ(x2, x);
    EXPECT_EQ(y2, y);
    EXPECT_EQ(W2, W);
    EXPECT_EQ(H2, H);
  }
}
