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

#include "box_checks.h"
#include "orders/group_closing.h"
#include "orders/module_orders.h"
#include "random_orders.h"
#include "rules/placement_rules.h"

namespace {

using Box = Check_Box;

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

namespace {

std::vector<Box> boxes_of(const Modules& modules, const std::vector<int>& x, const std::vector<int>& y) {
  std::vector<Box> box(modules.size() + 1);
  for (std::size_t i = 1; i <= modules.size(); ++i)
    box[i] = {x[i], y[i], x[i] + modules[i - 1].width, y[i] + modules[i - 1].height};
  return box;
}

// Whether the members form one piece in `box` (by label).
bool connected(const std::vector<int>& members, const std::vector<Box>& box) {
  return ::connected(members, [&](int label) { return box[static_cast<std::size_t>(label)]; });
}

// close_groups on a packing's corners by label (x, y) and extents.
bool close_packing(const Modules& modules, const Placement_Rules& r, int n, std::vector<int>& x, std::vector<int>& y,
                   int& W, int& H) {
  Modules_Info info(static_cast<std::size_t>(n));
  for (std::size_t k = 0; k < info.size(); ++k)
    info[k] = {x[k + 1], y[k + 1], x[k + 1] + modules[k].width, y[k + 1] + modules[k].height, modules[k].width,
               modules[k].height, 0};
  const bool moved = close_groups(r, n, info, W, H);
  for (std::size_t k = 0; k < info.size(); ++k) {
    x[k + 1] = info[k].x;
    y[k + 1] = info[k].y;
  }
  return moved;
}

}  // namespace

// A group a packing leaves in pieces is closed: a 10 x 50 module c, a
// 40 x 20 module a on it and a 30 x 30 module b right of both pack with b
// on the floor, apart from a; b, a's group mate, moves up beside a.
TEST(PackingRules, AGroupLeftApartIsClosed) {
  Modules modules(3);
  const int sizes[3][2] = {{40, 20}, {30, 30}, {10, 50}};
  for (std::size_t k = 0; k < 3; ++k) {
    modules[k].width = sizes[k][0];
    modules[k].height = sizes[k][1];
  }
  // Labels a = 1, b = 2, c = 3: c below a, both left of b.
  Module_Orders orders;
  ASSERT_TRUE(orders.assign({3, 1, 2}, {1, 3, 2}));
  Placement_Rules r;
  r.resize(3);
  r.outline_width = 100;
  r.outline_height = 100;
  r.groups.push_back({1, 2});
  r.group[1] = r.group[2] = 0;
  r.stamp();

  std::vector<int> x, y;
  int W = 0, H = 0;
  orders.pack(modules, x, y, W, H, &r);
  ASSERT_FALSE(connected({1, 2}, boxes_of(modules, x, y))) << "b at " << x[2] << ", " << y[2];
  close_packing(modules, r, 3, x, y, W, H);
  const std::vector<Box> box = boxes_of(modules, x, y);
  EXPECT_TRUE(connected({1, 2}, box)) << "b at " << x[2] << ", " << y[2];
  for (int a = 1; a <= 3; ++a)
    for (int b = a + 1; b <= 3; ++b) EXPECT_FALSE(overlap(box[static_cast<std::size_t>(a)], box[static_cast<std::size_t>(b)]));
  EXPECT_EQ(x[1], 0);  // a and c stay
  EXPECT_EQ(y[1], 50);
  EXPECT_EQ(W, std::max(box[1].x1, box[2].x1));
  EXPECT_EQ(H, std::max({box[1].y1, box[2].y1, box[3].y1}));
}

// Random orders with random groups in a roomy outline, packed, then
// closed: closing never makes an overlap, a broken halo nor a module
// outside the outline or off its edge; packings whose groups are whole stay
// as they were; and some groups left apart are closed.
TEST(PackingRules, ClosingGroupsKeepsEveryOtherRule) {
  std::mt19937 rng(20261219);
  const auto draw = [&](int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(rng); };
  int closed = 0;
  for (int trial = 0; trial < 300; ++trial) {
    SCOPED_TRACE("trial " + std::to_string(trial));
    const int n = draw(4, 14);
    const Modules modules = random_modules(rng, n);
    Module_Orders orders = random_orders(rng, n);
    Placement_Rules r;
    r.resize(n);
    r.outline_width = r.outline_height = 400;
    const bool halos = draw(0, 1) == 1;
    std::vector<int> labels(static_cast<std::size_t>(n));
    std::iota(labels.begin(), labels.end(), 1);
    std::shuffle(labels.begin(), labels.end(), rng);
    for (int g = 0; g < 2 && 3 * g + 3 <= n; ++g) {
      r.groups.push_back({labels[3 * g], labels[3 * g + 1], labels[3 * g + 2]});
      for (int l : r.groups.back()) r.group[static_cast<std::size_t>(l)] = g;
    }
    if (draw(0, 1)) r.to_left[static_cast<std::size_t>(labels.back())] = 1;
    if (halos)
      for (int l = 1; l <= n; ++l) r.halo_x[static_cast<std::size_t>(l)] = r.halo_y[static_cast<std::size_t>(l)] = draw(0, 2);
    if (draw(0, 1)) r.blockages.push_back({draw(0, 50), draw(0, 50), draw(60, 90), draw(60, 90)});
    r.stamp();

    std::vector<int> x0, y0;
    int W0 = 0, H0 = 0;
    orders.pack(modules, x0, y0, W0, H0, &r);
    std::vector<int> x = x0, y = y0;
    int W = W0, H = H0;
    close_packing(modules, r, n, x, y, W, H);
    const std::vector<Box> before = boxes_of(modules, x0, y0), box = boxes_of(modules, x, y);
    bool whole = true;
    for (const std::vector<int>& g : r.groups) {
      const bool was = connected(g, before), is = connected(g, box);
      whole = whole && was;
      closed += !was && is;
    }
    if (whole) {
      EXPECT_EQ(x, x0);
      EXPECT_EQ(y, y0);
    }
    for (int a = 1; a <= n; ++a) {
      const auto i = static_cast<std::size_t>(a);
      EXPECT_LE(box[i].x1, std::max(W, r.outline_width));
      EXPECT_LE(box[i].y1, std::max(H, r.outline_height));
      EXPECT_GE(box[i].x0, 0);
      EXPECT_GE(box[i].y0, 0);
      if (r.to_left[i] && before[i].x0 == 0) {
        EXPECT_EQ(box[i].x0, 0);
      }
      for (const Rule_Box& b : r.blockages) EXPECT_FALSE(overlap(box[i], {b.x0, b.y0, b.x1, b.y1}));
      for (int c = a + 1; c <= n; ++c) {
        const auto j = static_cast<std::size_t>(c);
        EXPECT_FALSE(overlap(box[i], box[j])) << a << " and " << c;
        if (!(r.group[i] >= 0 && r.group[i] == r.group[j])) {
          EXPECT_TRUE(halos_kept(box[i], box[j], r.halo_x[i], r.halo_y[i], r.halo_x[j], r.halo_y[j]))
              << a << " and " << c;
        }
      }
    }
    int right = 0, top = 0;
    for (int a = 1; a <= n; ++a) {
      right = std::max(right, box[static_cast<std::size_t>(a)].x1);
      top = std::max(top, box[static_cast<std::size_t>(a)].y1);
    }
    EXPECT_EQ(W, right);
    EXPECT_EQ(H, top);
  }
  EXPECT_GT(closed, 30);
}
