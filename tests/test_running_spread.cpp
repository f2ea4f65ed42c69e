// The step statistics of quenlix's cooling, kept as running sums, against
// the two-pass mean and sample standard deviation over the stored list.
#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <vector>

#include "search/running_spread.h"

namespace {

// The two-pass formulas over the stored list.
double mean(const std::vector<double>& xs) {
  // The list must not be empty, or this divides zero by zero; the callers here pass at least one
  // value.
  double sum = 0;
  for (double x : xs) sum += x;
  return sum / static_cast<double>(xs.size());
}

double std_var(const std::vector<double>& xs) {
  const double m = mean(xs);
  double sum = 0;
  for (double x : xs) sum += (x - m) * (x - m);
  // Dividing by n - 1 needs two values or more, so agrees() uses 0 for a single value instead of
  // calling this.
  return std::sqrt(sum / static_cast<double>(xs.size() - 1));
}

Running_Spread spread_of(const std::vector<double>& xs) {
  Running_Spread s;
  for (double x : xs) s.add(x);
  return s;
}

TEST(RunningSpread, MeanAndSampleStandardDeviation) {
  EXPECT_DOUBLE_EQ(spread_of({2, 4, 4, 4, 5, 5, 7, 9}).mean(), 5);
  // The values sum to 40, so the mean is 5; the squared deviations 9 + 1 + 1 + 1 + 0 + 0 + 4 + 16
  // make 32, divided by 8 - 1.
  EXPECT_DOUBLE_EQ(spread_of({2, 4, 4, 4, 5, 5, 7, 9}).std_var(), std::sqrt(32.0 / 7));
  EXPECT_DOUBLE_EQ(spread_of({-1.5}).mean(), -1.5);
  EXPECT_DOUBLE_EQ(spread_of({1, 3}).std_var(), std::sqrt(2.0));
  EXPECT_DOUBLE_EQ(spread_of({7, 7, 7}).std_var(), 0);
}

::testing::AssertionResult agrees(const std::vector<double>& xs) {
  const Running_Spread s = spread_of(xs);
  if (s.count() != xs.size()) return ::testing::AssertionFailure() << "count " << s.count() << " of " << xs.size();
  const double m = mean(xs);
  const double sd = xs.size() < 2 ? 0.0 : std_var(xs);
  const double tol = 1e-12;
  // The tolerance is relative to the two-pass mean, so large costs get proportionally more room.
  if (std::abs(s.mean() - m) > tol * std::abs(m))
    return ::testing::AssertionFailure() << "mean " << s.mean() << " two-pass " << m;
  // For equal values sd is 0 and the floor leaves a bound of about 1e-312, so the running result
  // must be practically zero.
  if (std::abs(s.std_var() - sd) > tol * std::max(sd, 1e-300))
    return ::testing::AssertionFailure() << "std_var " << s.std_var() << " two-pass " << sd;
  return ::testing::AssertionSuccess();
}

TEST(RunningSpread, MatchesTwoPassOnTable) {
  const std::vector<std::vector<double>> cases = {
      {2, 4, 4, 4, 5, 5, 7, 9},
      {1, 3},
      {7, 7, 7},
      {-1.5},
      // Large, close costs: the naive sum of squares would cancel here.
      {1e9 + 1, 1e9 + 2, 1e9 + 3, 1e9 + 4},
      {3.25e7, 3.25e7 + 0.5, 3.25e7 - 0.25},
  };
  for (const auto& c : cases) EXPECT_TRUE(agrees(c)) << "case of " << c.size() << " values from " << c.front();
}

TEST(RunningSpread, MatchesTwoPassOnSeededStreams) {
  for (unsigned seed = 1; seed <= 20; ++seed) {
    std::mt19937 gen(seed);
    std::uniform_real_distribution<double> offset(-1e8, 1e8), spread(1e-3, 1e5);
    std::normal_distribution<double> cost(offset(gen), spread(gen));
    // One to 5000 values, never none, as the two-pass mean requires.
    std::vector<double> xs(1 + gen() % 5000);
    for (double& x : xs) x = cost(gen);
    EXPECT_TRUE(agrees(xs)) << "seed " << seed;
  }
}

TEST(RunningSpread, ClearStartsAnewAndFewValuesHaveNoSpread) {
  Running_Spread s;
  EXPECT_EQ(s.std_var(), 0);
  s.add(5);
  EXPECT_EQ(s.std_var(), 0);
  s.add(9);
  // The mean is 7 and the squared deviations 4 + 4 are divided by 1.
  EXPECT_DOUBLE_EQ(s.std_var(), std::sqrt(8.0));
  s.clear();
  EXPECT_EQ(s.count(), 0u);
  s.add(1);
  s.add(3);
  // Had clear() left 5 and 9 in the sums, the mean would be 18 / 4 = 4.5.
  EXPECT_DOUBLE_EQ(s.mean(), 2);
  EXPECT_DOUBLE_EQ(s.std_var(), std::sqrt(2.0));
}

}  // namespace
