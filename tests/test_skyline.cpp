// The skyline packing, checked by brute force: every item once, in one of
// its own shapes, inside the strip, no two overlapping; and the engine's
// first placement from it, which packs no wider than the strip.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <random>
#include <stdexcept>
#include <string>
#include <vector>

#include "checker.h"
#include "engine_access.h"
#include "search/skyline_start.h"
#include "skyline/skyline_packing.h"

namespace {

struct Box {
  std::int64_t x0, y0, x1, y1;
};

// Every pair compared: no two boxes share an area.
bool any_overlap(const std::vector<Box>& b) {
  for (std::size_t i = 0; i < b.size(); ++i)
    for (std::size_t j = i + 1; j < b.size(); ++j)
      if (b[i].x0 < b[j].x1 && b[j].x0 < b[i].x1 && b[i].y0 < b[j].y1 && b[j].y0 < b[i].y1) return true;
  return false;
}

Skyline_Item hard(int w, int h) {
  Skyline_Item it;
  it.shapes.emplace_back(std::min(w, h), std::max(w, h));
  if (w != h) it.shapes.emplace_back(std::max(w, h), std::min(w, h));
  return it;
}

// Area `a`, widths lo..hi, height the least that holds the area.
Skyline_Item soft(int a, int lo, int hi) {
  Skyline_Item it;
  for (int w = lo; w <= hi; ++w) it.shapes.emplace_back(w, (a + w - 1) / w);
  return it;
}

}  // namespace

TEST(Skyline, RandomMixesPackInsideTheStripWithoutOverlap) {
  std::mt19937 gen(7);
  for (int round = 0; round < 40; ++round) {
    SCOPED_TRACE(round);
    std::uniform_int_distribution<int> side(1, 40), count(1, 60);
    const std::int64_t width = 40 + round * 3;
    std::vector<Skyline_Item> items;
    const int n = count(gen);
    for (int i = 0; i < n; ++i) {
      if (i % 3 == 2) {
        const int a = side(gen) * side(gen);
        items.push_back(soft(a, std::max(1, a / 60), std::min(a, 40)));
      } else {
        items.push_back(hard(side(gen), side(gen)));
      }
    }
    const std::vector<Skyline_Place> places = skyline_pack(items, width);
    ASSERT_EQ(places.size(), items.size());
    std::vector<Box> boxes;
    for (std::size_t i = 0; i < items.size(); ++i) {
      ASSERT_GE(places[i].shape, 0);
      ASSERT_LT(static_cast<std::size_t>(places[i].shape), items[i].shapes.size());
      const auto [w, h] = items[i].shapes[static_cast<std::size_t>(places[i].shape)];
      EXPECT_GE(places[i].x, 0);
      EXPECT_GE(places[i].y, 0);
      EXPECT_LE(places[i].x + w, width) << "item " << i;
      boxes.push_back({places[i].x, places[i].y, places[i].x + w, places[i].y + h});
    }
    EXPECT_FALSE(any_overlap(boxes));
  }
}

TEST(Skyline, FillsTheStripWhenTheItemsTileIt) {
  // 12 squares of 3 in a strip of 12: three full rows. Soft items of area
  // 12, widths 2..6, fill a strip of 6 with no loss.
  std::vector<Skyline_Item> squares(12, hard(3, 3));
  std::int64_t top = 0;
  for (const Skyline_Place& p : skyline_pack(squares, 12)) top = std::max(top, p.y + 3);
  EXPECT_EQ(top, 9);
  std::vector<Skyline_Item> softs(6, soft(12, 2, 6));
  const std::vector<Skyline_Place> places = skyline_pack(softs, 6);
  top = 0;
  for (std::size_t i = 0; i < softs.size(); ++i) {
    const auto [w, h] = softs[i].shapes[static_cast<std::size_t>(places[i].shape)];
    top = std::max(top, places[i].y + h);
  }
  EXPECT_EQ(top, 12);  // 72 units of area in a strip 6 wide
}

TEST(Skyline, ItemsWiderThanTheStripGoOnTopAndBadItemsAreRefused) {
  const std::vector<Skyline_Place> places = skyline_pack({hard(2, 2), hard(10, 12), hard(3, 1)}, 5);
  EXPECT_EQ(places[1].x, 0);
  EXPECT_GE(places[1].y, 1);  // above what lies in the strip
  EXPECT_THROW(skyline_pack({Skyline_Item{}}, 5), std::invalid_argument);
  EXPECT_THROW(skyline_pack({Skyline_Item{{{0, 3}}}}, 5), std::invalid_argument);
  EXPECT_THROW(skyline_pack({Skyline_Item{{{4, 3}, {2, 6}}}}, 5), std::invalid_argument);
}

TEST(Skyline, EngineStartPacksNoWiderThanTheStripWithLegalShapes) {
  Clo_Red_Graph fp;
  std::mt19937 gen(3);
  std::uniform_int_distribution<int> side(2, 30);
  Sizes sizes;
  for (int i = 0; i < 60; ++i) sizes.push_back({side(gen), side(gen)});
  load(fp, sizes);
  std::string why;
  // Shapes up to 10 % above the area: many widths, with gaps between them.
  for (int label = 5; label <= 60; label += 5)
    ASSERT_TRUE(fp.make_soft(label, 150 + label, (150 + label) * 11 / 10, 0.33, 3.0, why)) << why;
  const std::int64_t area = fp.getTotalArea();
  for (const double strip : {70.0, 120.5, 200.0}) {
    SCOPED_TRACE(strip);
    init_skyline(fp, strip, 1e9, strip > 100);
    fp.packing();
    EXPECT_TRUE(check_engine(fp));
    EXPECT_LE(fp.getWidth(), static_cast<int>(strip));
    EXPECT_GE(fp.getArea(), area);
    const Modules_Info& info = fp.get_modules_info();
    std::vector<Box> boxes;
    for (int k = 0; k < fp.size(); ++k) {
      const Modules_Info::value_type& r = info[static_cast<std::size_t>(k)];
      boxes.push_back({r.x, r.y, r.rx, r.ry});
      if (const Soft_Shape* s = fp.soft_shape(static_cast<std::size_t>(k))) {
        EXPECT_TRUE(soft_shape_fits(*s, r.rx - r.x, r.ry - r.y)) << "module " << k + 1;
      }
    }
    EXPECT_FALSE(any_overlap(boxes));
  }
}
