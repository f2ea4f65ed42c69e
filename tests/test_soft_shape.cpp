// The shapes of a soft module against a brute-force enumeration of every
// width, and the squarest start shape against a search over all of them.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

#include "shapes/soft_shape.h"

namespace {

struct Range_Case {
  std::int64_t area;
  double lo, hi;
  std::int64_t max_area = 0;  // 0: 0.5 % above the area
  std::int64_t limit() const { return max_area > 0 ? max_area : area + area / 200; }
};

// Legal by definition: h = ceil(area / w), lo <= h / w <= hi, and w * h
// within the limit.
bool legal_width(const Range_Case& c, std::int64_t w, std::int64_t& h) {
  h = (c.area + w - 1) / w;
  return c.lo * static_cast<double>(w) <= static_cast<double>(h) && static_cast<double>(h) <= c.hi * static_cast<double>(w) &&
         w * h <= c.limit();
}

}  // namespace

TEST(SoftShape, LegalWidthsAreExactlyTheEnumeratedOnes) {
  const Range_Case cases[] = {
      {100, 0.25, 4}, {1, 1, 1},     {7, 0.5, 2},     {19836, 1.0 / 3, 3}, {1000, 0.9, 1.1},   {64, 1, 1},
      {12, 3, 3},     {5000, 0.1, 0.2}, {999, 2, 50}, {10, 1, 1},         {22, 0.33, 3},      {45, 0.33, 3},
      {88, 0.33, 3},  {352, 0.33, 3}, {157, 0.33, 3}, {2512, 0.33, 3},    {45000, 0.33, 3},   {1419, 0.33, 3},
      // Limits other than 0.5 %: every width of legal aspect, and a few.
      {100, 0.25, 4, 1000}, {19836, 1.0 / 3, 3, 19900}, {7, 0.5, 2, 7}};
  for (const Range_Case& c : cases) {
    SCOPED_TRACE("area " + std::to_string(c.area) + " [" + std::to_string(c.lo) + ", " + std::to_string(c.hi) +
                 "] up to " + std::to_string(c.limit()));
    std::vector<int> legal;
    std::int64_t h = 0;
    for (std::int64_t w = 1; w <= c.area; ++w)
      if (legal_width(c, w, h)) legal.push_back(static_cast<int>(w));
    Soft_Shape s;
    std::string why;
    const bool made = make_soft_shape(c.area, c.limit(), c.lo, c.hi, s, why);
    ASSERT_EQ(made, !legal.empty()) << why;
    if (!made) {
      EXPECT_NE(why.find("no shape"), std::string::npos);
      continue;
    }
    ASSERT_EQ(s.count(), static_cast<int>(legal.size()));
    EXPECT_EQ(s.narrowest(), legal.front());
    EXPECT_EQ(s.widest(), legal.back());
    for (int k = 0; k < s.count(); ++k) {
      EXPECT_EQ(s.width_at(k), legal[static_cast<std::size_t>(k)]) << "legal width number " << k;
      EXPECT_EQ(s.index_of(legal[static_cast<std::size_t>(k)]), k);
    }
    for (std::int64_t w = 1; w <= c.area; ++w) {
      const bool is_legal = legal_width(c, w, h);
      EXPECT_EQ(soft_shape_fits(s, w, h), is_legal) << "width " << w;
      EXPECT_EQ(s.legal_width(w), is_legal) << "width " << w;
      EXPECT_FALSE(soft_shape_fits(s, w, h + 1)) << "width " << w;  // a row to spare
    }
    // The start shape: of all legal widths, the aspect nearest the squarest
    // the range allows, by ratio.
    const double target = std::min(std::max(1.0, c.lo), c.hi);
    const int start = squarest_width(s);
    ASSERT_TRUE(legal_width(c, start, h));
    const double off = std::fabs(std::log(static_cast<double>(h) / start / target));
    for (const int w : legal) {
      legal_width(c, w, h);
      EXPECT_LE(off, std::fabs(std::log(static_cast<double>(h) / static_cast<double>(w) / target)) + 1e-12)
          << "width " << w << " is squarer than " << start;
    }
  }
}

// The 0.5 % limit on a grid: whole products of the grid count exactly (a
// double's 1.005 * 200 lies below 201), decimals of area are taken onto it.
TEST(SoftShape, AreaLimitOnAGrid) {
  struct Case {
    double area;
    int per_unit;
    std::int64_t grid_area, limit;
  };
  const Case cases[] = {{200, 1, 200, 201},      {22, 1, 22, 22},         {22, 4, 352, 353},
                        {45, 10, 4500, 4522},     {22.1, 10, 2210, 2221},  {0.5, 2, 2, 2},
                        {1000000, 10, 100000000, 100500000}, {22.25, 1, 23, 22}};
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.area) + " on 1/" + std::to_string(c.per_unit));
    EXPECT_EQ(soft_grid_area(c.area, c.per_unit), c.grid_area);
    EXPECT_EQ(soft_area_limit(c.area, c.per_unit), c.limit);
  }
}

TEST(SoftShape, PinsScaleWithTheOutline) {
  Soft_Shape s;
  s.read_width = 10;
  s.read_height = 20;
  EXPECT_EQ(scaled_pin(s, {5, 20}, 30, 5), std::make_pair(15, 5));
  EXPECT_EQ(scaled_pin(s, {0, 0}, 3, 7), std::make_pair(0, 0));
  EXPECT_EQ(scaled_pin(s, {-10, 10}, 4, 3), std::make_pair(-4, 2));  // 1.5 rounds away from zero
}
