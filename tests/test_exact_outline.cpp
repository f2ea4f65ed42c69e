// The exact outline search against an enumeration of its own: every pair of
// block orders (a sequence pair represents every packing) with every turn,
// packed by a plain longest path.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <numeric>
#include <random>

#include "input/input.h"
#include "exact/exact_outline.h"
#include "fplan/fplan.h"
#include "test_files.h"

namespace {

bool enumeration_fits(const std::vector<Exact_Block>& b, std::int64_t width, std::int64_t height) {
  const std::size_t n = b.size();
  std::vector<std::size_t> plus(n), minus(n);
  std::iota(plus.begin(), plus.end(), 0);
  do {
    std::iota(minus.begin(), minus.end(), 0);
    do {
      std::vector<std::size_t> at_plus(n), at_minus(n);
      for (std::size_t i = 0; i < n; ++i) at_plus[plus[i]] = at_minus[minus[i]] = i;
      for (unsigned turns = 0; turns < (1u << n); ++turns) {
        std::vector<std::int64_t> x(n, 0), y(n, 0), w(n), h(n);
        for (std::size_t k = 0; k < n; ++k) {
          const bool t = (turns >> k) & 1;
          w[k] = t ? b[k].height : b[k].width;
          h[k] = t ? b[k].width : b[k].height;
        }
        std::int64_t right = 0, top = 0;
        for (std::size_t j : minus) {  // every block before j in `minus` is left of or below it
          for (std::size_t i = 0; i < n; ++i) {
            if (at_minus[i] >= at_minus[j]) continue;
            if (at_plus[i] < at_plus[j]) x[j] = std::max(x[j], x[i] + w[i]);
            else y[j] = std::max(y[j], y[i] + h[i]);
          }
          right = std::max(right, x[j] + w[j]);
          top = std::max(top, y[j] + h[j]);
        }
        if (right <= width && top <= height) return true;
      }
    } while (std::next_permutation(minus.begin(), minus.end()));
  } while (std::next_permutation(plus.begin(), plus.end()));
  return false;
}

void expect_legal(const std::vector<Exact_Block>& b, const std::vector<Exact_Place>& p, std::int64_t width,
                  std::int64_t height) {
  ASSERT_EQ(p.size(), b.size());
  auto w = [&](std::size_t k) { return p[k].turned ? b[k].height : b[k].width; };
  auto h = [&](std::size_t k) { return p[k].turned ? b[k].width : b[k].height; };
  for (std::size_t k = 0; k < b.size(); ++k) {
    EXPECT_GE(p[k].x, 0);
    EXPECT_GE(p[k].y, 0);
    EXPECT_LE(p[k].x + w(k), width);
    EXPECT_LE(p[k].y + h(k), height);
    for (std::size_t j = 0; j < k; ++j) {
      const bool apart = p[j].x + w(j) <= p[k].x || p[k].x + w(k) <= p[j].x || p[j].y + h(j) <= p[k].y ||
                         p[k].y + h(k) <= p[j].y;
      EXPECT_TRUE(apart) << "blocks " << j << " and " << k << " overlap";
    }
  }
}

TEST(ExactOutline, AgreesWithEveryPairOfOrders) {
  std::mt19937 rng(7);
  int fitting = 0, not_fitting = 0;
  for (int trial = 0; trial < 400; ++trial) {
    const std::size_t n = 1 + rng() % (trial < 360 ? 4 : 5);
    std::vector<Exact_Block> b(n);
    std::int64_t area = 0;
    for (Exact_Block& e : b) {
      e = {1 + static_cast<std::int64_t>(rng() % 6), 1 + static_cast<std::int64_t>(rng() % 6)};
      area += e.width * e.height;
    }
    if (trial % 5 == 0 && n > 1) b[1] = b[0];  // twins take the symmetry cut
    // Outlines near the total area, where both answers occur.
    const std::int64_t width = 1 + static_cast<std::int64_t>(rng() % 9);
    const std::int64_t height = std::max<std::int64_t>(1, (area + static_cast<std::int64_t>(rng() % 8)) / width);
    const Exact_Outline_Result r = exact_outline(b, width, height, 1'000'000'000);
    const bool expected = enumeration_fits(b, width, height);
    ASSERT_EQ(r.verdict == Exact_Verdict::fits, expected) << "trial " << trial;
    ASSERT_NE(r.verdict, Exact_Verdict::undecided);
    if (expected) {
      ++fitting;
      expect_legal(b, r.places, width, height);
    } else {
      ++not_fitting;
    }
  }
  EXPECT_GT(fitting, 40);
  EXPECT_GT(not_fitting, 40);
}

// An outline far wider than the blocks, and a block that fits it no way:
// the search backs out of every choice, cycles of separations among them,
// which must end at once, not lift block after block towards the far edge.
TEST(ExactOutline, HugeOutline) {
  const std::vector<Exact_Block> b = {{5, 1}, {5, 1}, {5, 1}, {2, 2}};
  const Exact_Outline_Result r = exact_outline(b, std::int64_t{1} << 40, 1, 1'000'000);
  EXPECT_EQ(r.verdict, Exact_Verdict::no_fit);
}

TEST(ExactOutline, GivesUpAtTheTryLimit) {
  const std::vector<Exact_Block> b(7, Exact_Block{3, 2});
  const Exact_Outline_Result r = exact_outline(b, 5, 8, 10);
  EXPECT_EQ(r.verdict, Exact_Verdict::undecided);
}

// hp's four long blocks stand side by side in any outline of aspect 2 or 3
// at 10 % whitespace (see docs/results.md); its least-area placement fits.
TEST(ExactOutline, Hp) {
  const std::string hp_file = test_files::benchmark("mcnc/hp.yal");
  if (!std::filesystem::exists(hp_file)) GTEST_SKIP() << hp_file << " is absent";
  Clo_Red_Graph fp;
  load_design(hp_file, fp);
  std::vector<Exact_Block> hp;
  for (int k = 0; k < fp.size(); ++k)
    hp.push_back({fp.get_modules()[static_cast<std::size_t>(k)].width, fp.get_modules()[static_cast<std::size_t>(k)].height});
  struct Case {
    std::int64_t width, height;
    Exact_Verdict verdict;
  } cases[] = {{2203, 4407, Exact_Verdict::no_fit},  // aspect 2, whitespace 10
               {1799, 5398, Exact_Verdict::no_fit},  // aspect 3
               {2016, 4438, Exact_Verdict::fits},
               {2223, 4447, Exact_Verdict::fits}};  // aspect 2, whitespace 12
  for (const Case& c : cases) {
    const Exact_Outline_Result r = exact_outline(hp, c.width, c.height, 2'000'000'000);
    EXPECT_EQ(r.verdict, c.verdict) << c.width << " x " << c.height;
    if (r.verdict == Exact_Verdict::fits) expect_legal(hp, r.places, c.width, c.height);
  }
}

}  // namespace
