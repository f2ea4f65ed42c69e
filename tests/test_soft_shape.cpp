// The shapes of a soft module against a brute-force enumeration of every
// width, and the squarest start shape against a search over all of them.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <string>

#include "shapes/soft_shape.h"

namespace {

struct Range_Case {
  std::int64_t area;
  double lo, hi;
};

// Legal by definition: h = ceil(area / w) and lo <= h / w <= hi.
bool legal_width(const Range_Case& c, std::int64_t w, std::int64_t& h) {
  h = (c.area + w - 1) / w;
  return c.lo * static_cast<double>(w) <= static_cast<double>(h) && static_cast<double>(h) <= c.hi * static_cast<double>(w);
}

}  // namespace

TEST(SoftShape, LegalWidthsAreExactlyTheEnumeratedOnes) {
  const Range_Case cases[] = {{100, 0.25, 4}, {1, 1, 1}, {7, 0.5, 2}, {19836, 1.0 / 3, 3}, {1000, 0.9, 1.1},
                              {64, 1, 1},     {12, 3, 3}, {5000, 0.1, 0.2}, {999, 2, 50}, {10, 1, 1}};
  for (const Range_Case& c : cases) {
    SCOPED_TRACE("area " + std::to_string(c.area) + " [" + std::to_string(c.lo) + ", " + std::to_string(c.hi) + "]");
    std::int64_t first = 0, last = 0, h = 0;
    for (std::int64_t w = 1; w <= c.area; ++w)
      if (legal_width(c, w, h)) {
        if (first == 0) first = w;
        last = w;
      }
    Soft_Shape s;
    std::string why;
    const bool made = make_soft_shape(c.area, c.lo, c.hi, s, why);
    ASSERT_EQ(made, first != 0) << why;
    if (!made) {
      EXPECT_NE(why.find("no shape"), std::string::npos);
      continue;
    }
    EXPECT_EQ(s.min_width, first);
    EXPECT_EQ(s.max_width, last);
    for (std::int64_t w = 1; w <= c.area; ++w) {
      const bool legal = legal_width(c, w, h);
      EXPECT_EQ(soft_shape_fits(s, w, h), legal) << "width " << w;
      EXPECT_FALSE(soft_shape_fits(s, w, h + 1)) << "width " << w;  // a row to spare
    }
    // The start shape: of all legal widths, the aspect nearest the squarest
    // the range allows, by ratio.
    const double target = std::min(std::max(1.0, c.lo), c.hi);
    const int start = squarest_width(s);
    ASSERT_TRUE(legal_width(c, start, h));
    const double off = std::fabs(std::log(static_cast<double>(h) / start / target));
    for (std::int64_t w = first; w <= last; ++w) {
      legal_width(c, w, h);
      EXPECT_LE(off, std::fabs(std::log(static_cast<double>(h) / static_cast<double>(w) / target)) + 1e-12)
          << "width " << w << " is squarer than " << start;
    }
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
