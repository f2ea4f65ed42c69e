// The places a first placement gives modules tied to edges and regions,
// checked by plain code on random rules: every module placed touches each
// edge it is tied to and lies inside the outline and its region, covers no
// obstacle and no other placed module (halos kept), and each module keeps
// a shape it was offered. Groups of free modules packed as one item come
// back as members that touch in a row or a column.
#include <gtest/gtest.h>

#include <random>
#include <vector>

#include "search/ruled_start.h"

namespace {

// Two tests run the placement code and check what it returns with plain box arithmetic. The first
// builds random modules, rules and obstacles, places them in one call, then goes through the
// modules in order, testing each placed box against its own rules, the obstacles and the boxes
// accepted before it. The second turns a group of three into one item, expands each of its two
// shapes back into member places and checks that these form a chain. Rule arrays are indexed by
// label, one more than the index used for items and places.
struct Box {
  std::int64_t x0, y0, x1, y1;
};

// The comparisons are strict, so boxes that share only a side or a corner do not overlap: with x
// ranges 0..2 and 2..5, the test 2 < 2 fails. The group test needs this, as its members must
// touch.
bool overlap(const Box& a, const Box& b) { return a.x0 < b.x1 && b.x0 < a.x1 && a.y0 < b.y1 && b.y0 < a.y1; }

}  // namespace

TEST(RuledStart, TiedModulesStandAtTheirEdgesAndInTheirRegionsClearOfEverything) {
  std::mt19937 rng(181218);
  const auto draw = [&](int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(rng); };
  int placed_total = 0, tied_total = 0;
  for (int trial = 0; trial < 200; ++trial) {
    const int n = draw(1, 30);
    const int W = draw(60, 200), H = draw(60, 200);
    std::vector<Skyline_Item> items(static_cast<std::size_t>(n));
    Placement_Rules r;
    r.resize(n);
    r.outline_width = W;
    r.outline_height = H;
    std::vector<Box> obstacles_drawn;
    for (int k = 0; k < n; ++k) {
      const int w = draw(1, 30), h = draw(1, 30);
      // The narrow shape comes first, so widths ascend when the turned one is added. A 3 by 7
      // module offers 3 x 7 and perhaps 7 x 3; a square gets a single shape, since turning it
      // would only repeat it.
      items[static_cast<std::size_t>(k)].shapes.emplace_back(std::min(w, h), std::max(w, h));
      if (w != h && draw(0, 1)) items[static_cast<std::size_t>(k)].shapes.emplace_back(std::max(w, h), std::min(w, h));
      const auto l = static_cast<std::size_t>(k + 1);
      if (draw(0, 1)) {
        r.halo_x[l] = draw(0, 2);
        r.halo_y[l] = draw(0, 2);
      }
      // Draws 6 to 9 set no rule, so about four modules in ten stay free; the check below demands
      // that none of these is placed.
      switch (draw(0, 9)) {
        case 0: r.to_left[l] = 1; break;
        case 1: r.to_right[l] = 1; break;
        case 2: r.to_bottom[l] = 1; break;
        case 3: r.to_top[l] = 1; break;
        case 4: r.to_left[l] = r.to_top[l] = 1; break;
        case 5: {
          // The low corner lies in the lower half of the outline and the high corner at least one
          // unit beyond it, so a region is never empty. It can still be too small for its module,
          // which may then stay unplaced.
          const int x0 = draw(0, W / 2), y0 = draw(0, H / 2);
          r.x_least[l] = x0;
          r.y_least[l] = y0;
          r.x_most[l] = draw(x0 + 1, W);
          r.y_most[l] = draw(y0 + 1, H);
          break;
        }
        default: break;
      }
    }
    std::vector<Skyline_Obstacle> obstacles;
    for (int b = draw(0, 3); b > 0; --b) {
      // Corners stop 10 short of the outline and sides are at most 10, so obstacles lie wholly
      // inside it.
      const std::int64_t x0 = draw(0, W - 10), y0 = draw(0, H - 10);
      obstacles.push_back({x0, y0, x0 + draw(1, 10), y0 + draw(1, 10)});
      obstacles_drawn.push_back({obstacles.back().x0, obstacles.back().y0, obstacles.back().x1, obstacles.back().y1});
    }
    r.stamp();

    std::vector<char> placed;
    const std::vector<Skyline_Place> places = place_ruled_modules(r, items, W, H, obstacles, placed);
    ASSERT_EQ(placed.size(), items.size());
    std::vector<Box> boxes;   // of the placed modules, grown by their halos
    std::vector<int> owners;  // their indices
    for (int k = 0; k < n; ++k) {
      const auto i = static_cast<std::size_t>(k);
      const auto l = i + 1;
      // A region counts as set when x_most is not negative; those drawn above are at least 1.
      const bool tied = r.to_left[l] || r.to_right[l] || r.to_bottom[l] || r.to_top[l] || r.x_most[l] >= 0;
      tied_total += tied ? 1 : 0;
      // Staying unplaced is allowed, but the module is already in tied_total, so it weighs on the
      // ratio tested at the end.
      if (!placed[i]) continue;
      ASSERT_TRUE(tied) << "trial " << trial << ": module " << k << " placed without a rule";
      ++placed_total;
      ASSERT_GE(places[i].shape, 0);
      ASSERT_LT(static_cast<std::size_t>(places[i].shape), items[i].shapes.size());
      const auto [w, h] = items[i].shapes[static_cast<std::size_t>(places[i].shape)];
      const Box b{places[i].x, places[i].y, places[i].x + w, places[i].y + h};
      EXPECT_TRUE(b.x0 >= 0 && b.y0 >= 0 && b.x1 <= W && b.y1 <= H) << "trial " << trial << " module " << k;
      EXPECT_TRUE(!r.to_left[l] || b.x0 == 0) << "trial " << trial;
      EXPECT_TRUE(!r.to_right[l] || b.x1 == W) << "trial " << trial;
      EXPECT_TRUE(!r.to_bottom[l] || b.y0 == 0) << "trial " << trial;
      EXPECT_TRUE(!r.to_top[l] || b.y1 == H) << "trial " << trial;
      if (r.x_most[l] >= 0) {
        EXPECT_TRUE(b.x0 >= r.x_least[l] && b.y0 >= r.y_least[l] && b.x1 <= r.x_most[l] && b.y1 <= r.y_most[l])
            << "trial " << trial << " module " << k;
      }
      // Only the module itself must lie in the outline; its halo may reach past it, as from x 0 to
      // -2. Stored boxes are grown too, so halos add up: 2 and 1 facing each other need a gap of
      // 3.
      const Box grown{b.x0 - r.halo_x[l], b.y0 - r.halo_y[l], b.x1 + r.halo_x[l], b.y1 + r.halo_y[l]};
      for (const Box& o : obstacles_drawn) EXPECT_FALSE(overlap(grown, o)) << "trial " << trial << " module " << k;
      for (std::size_t j = 0; j < boxes.size(); ++j)
        EXPECT_FALSE(overlap(grown, boxes[j])) << "trial " << trial << ": modules " << k << " and " << owners[j];
      boxes.push_back(grown);
      owners.push_back(k);
    }
  }
  // Most tied modules find a place; the others are left to the packing.
  EXPECT_GT(placed_total, tied_total / 2);
}

TEST(RuledStart, AGroupItemComesBackAsTouchingMembers) {
  std::vector<Skyline_Item> items(4);
  items[0].shapes = {{2, 5}, {5, 2}};
  items[1].shapes = {{3, 3}};
  items[2].shapes = {{1, 4}, {4, 1}};
  items[3].shapes = {{6, 6}};
  Placement_Rules r;
  r.resize(4);
  // Labels 1 to 3 are items 0 to 2, and the value 0 is the index of their list in groups. Item 3
  // belongs to no group.
  r.group[1] = r.group[2] = r.group[3] = 0;
  r.groups = {{1, 2, 3}};
  r.stamp();
  const std::vector<char> placed(4, 0);
  const std::vector<Group_Item> groups = group_items(r, items, placed);
  ASSERT_EQ(groups.size(), 1U);
  for (int shape = 0; shape < 2; ++shape) {
    std::vector<Skyline_Place> places(4);
    // With a corner off the origin and unequal coordinates, a lost or swapped offset fails the
    // extent check below.
    place_group(groups[0], {10, 20, shape}, items, places);
    std::vector<Box> b;
    for (int k = 0; k < 3; ++k) {
      const auto [w, h] = items[static_cast<std::size_t>(k)].shapes[static_cast<std::size_t>(places[static_cast<std::size_t>(k)].shape)];
      b.push_back({places[static_cast<std::size_t>(k)].x, places[static_cast<std::size_t>(k)].y,
                   places[static_cast<std::size_t>(k)].x + w, places[static_cast<std::size_t>(k)].y + h});
    }
    // The item's extent holds the members, which share sides in a chain.
    const auto [iw, ih] = groups[0].item.shapes[static_cast<std::size_t>(shape)];
    for (int k = 0; k < 3; ++k) {
      EXPECT_TRUE(b[k].x0 >= 10 && b[k].y0 >= 20 && b[k].x1 <= 10 + iw && b[k].y1 <= 20 + ih) << "shape " << shape;
      for (int j = 0; j < k; ++j) EXPECT_FALSE(overlap(b[k], b[j])) << "shape " << shape;
    }
    for (int k = 1; k < 3; ++k) {
      // Member k must begin exactly where member k - 1 ends, so the order along the chain counts.
      // The strict test on the other axis rules out members that meet only at a corner.
      const bool side_by_side = b[k].x0 == b[k - 1].x1 && b[k].y0 < b[k - 1].y1 && b[k - 1].y0 < b[k].y1;
      const bool stacked = b[k].y0 == b[k - 1].y1 && b[k].x0 < b[k - 1].x1 && b[k - 1].x0 < b[k].x1;
      EXPECT_TRUE(side_by_side || stacked) << "shape " << shape << " member " << k;
    }
  }
}
