// The fixed-outline penalty in the engine's cost: planted placements (all
// modules in one row) whose area outside the outline and excess width and
// height are worked out here, by hand, from the module sizes.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>

#include "engine_access.h"

namespace {

struct Outline_Case {
  const char* name;
  Sizes sizes;  // laid out left to right, lower edges at 0
  double width, height, weight;
  char mode;
};
void PrintTo(const Outline_Case& c, std::ostream* os) { *os << c.name; }

// Area of the row's modules outside [0, W] x [0, H], plus (excess width) x H
// plus (excess height) x W.
double excess_of_row(const Sizes& sizes, double W, double H) {
  double x = 0, outside = 0, height = 0;
  for (const auto& [w, h] : sizes) {
    const double in_w = std::max(0.0, std::min(x + w, W) - x);
    outside += static_cast<double>(w) * h - in_w * std::min<double>(h, H);
    x += w;
    height = std::max<double>(height, h);
  }
  if (x <= W && height <= H) return 0;
  return outside + std::max(0.0, x - W) * H + std::max(0.0, height - H) * W;
}

class OutlineCost : public ::testing::TestWithParam<Outline_Case> {};

}  // namespace

TEST_P(OutlineCost, CostIsEngineCostPlusWeighedExcess) {
  const Outline_Case& c = GetParam();
  Clo_Red_Graph fp;
  load(fp, c.sizes);
  fp.init();
  fp.packing();
  fp.Compute_Wire_Length();
  std::int64_t A_norm = 1000, W = 50;
  const double alpha = 0.45, beta = 0.55;
  fp.Compute_Cost(c.mode, alpha, beta, A_norm, W);
  const double plain = fp.get_mixed_cost();
  double area_weight = 1;
  if (c.mode == 'w') area_weight = alpha;
  if (c.mode == 's') area_weight = alpha / static_cast<double>(A_norm);

  fp.set_outline(c.width, c.height, c.weight);
  fp.Compute_Cost(c.mode, alpha, beta, A_norm, W);
  const double expected_excess = excess_of_row(c.sizes, c.width, c.height);
  EXPECT_DOUBLE_EQ(fp.outline_excess(), expected_excess);
  EXPECT_DOUBLE_EQ(fp.get_mixed_cost(), plain + c.weight * area_weight * expected_excess);

  fp.set_outline(0, 0, 0);
  fp.Compute_Cost(c.mode, alpha, beta, A_norm, W);
  EXPECT_EQ(fp.get_mixed_cost(), plain);
}

// Row of 10x20, 30x10, 20x40: 60 wide, 40 tall.
INSTANTIATE_TEST_SUITE_P(
    Rows, OutlineCost,
    ::testing::Values(Outline_Case{"fits", {{10, 20}, {30, 10}, {20, 40}}, 60, 40, 5, 'a'},
                      Outline_Case{"roomy", {{10, 20}, {30, 10}, {20, 40}}, 100, 100, 5, 'a'},
                      Outline_Case{"too_narrow", {{10, 20}, {30, 10}, {20, 40}}, 35, 40, 5, 'a'},
                      Outline_Case{"too_low", {{10, 20}, {30, 10}, {20, 40}}, 60, 15, 3, 'a'},
                      Outline_Case{"both", {{10, 20}, {30, 10}, {20, 40}}, 25, 15, 2, 'a'},
                      Outline_Case{"both_wire", {{10, 20}, {30, 10}, {20, 40}}, 25, 15, 2, 'w'},
                      Outline_Case{"both_scaled", {{10, 20}, {30, 10}, {20, 40}}, 25, 15, 2, 's'}));
