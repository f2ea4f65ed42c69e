// The search's schedule as quenlix prints it: step temperatures and the
// bound on cooling (the statistics the adaptive cooling uses are tested in
// test_running_spread.cpp).
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include "quenlix_files.h"
#include "quenlix_run.h"
#include "mixed/quenlix.h"
#include "work_dir.h"

using namespace quenlix_test;

namespace {

TEST(QuenlixSearch, StepTemperaturesAsPrinted) {
  struct Case {
    const char* what;
    std::vector<std::string> params;  // after the file name
    int stage;                        // hill-climbing steps
    double P;                         // init_temp
    bool one_step;
  };
  const Case cases[] = {
      {"defaults", {}, 4, 0.9, false},
      {"init 0.85, stage 2", {"w", "10", "2", "150", "-1", "-1", "0.85"}, 2, 0.85, false},
      // Convergence ratio 0 ends the run when the first annealing step is
      // done: here that is step 1.
      {"stage 0", {"s", "10", "0", "150", "-1", "-1", "0.7", "0.3", "0.9", "0"}, 0, 0, true},
      {"terminal-temp of 1 or more", {"a", "10", "4", "150", "-1", "-1", "0.9", "1"}, 4, 0, true},
  };
  Work_Dir dir;
  const std::string file = copy_in(dir, examples("tiny.yal"));
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::vector<std::string> args{file};
    args.insert(args.end(), c.params.begin(), c.params.end());
    const Outcome r = quenlix(dir.path(), args);
    ASSERT_EQ(r.status, 1) << tail_of(r.out);
    const std::vector<Step> steps = steps_of(r.out);
    ASSERT_FALSE(steps.empty());
    for (std::size_t i = 0; i < steps.size(); ++i) EXPECT_EQ(steps[i].count, static_cast<int>(i) + 1);
    if (c.one_step) {
      EXPECT_EQ(steps.size(), 1u);
      EXPECT_EQ(steps[0].T, "1");
      continue;
    }
    const auto stage = static_cast<std::size_t>(c.stage);
    ASSERT_GT(steps.size(), stage) << "an initial temperature above 0.8 goes on past hill climbing";
    for (std::size_t i = 0; i < stage; ++i) EXPECT_EQ(steps[i].T, "1") << "step " << i + 1;
    for (std::size_t i = stage; i < steps.size(); ++i) {
      const double T = std::stod(steps[i].T);
      EXPECT_TRUE(T > 0 && T < 1) << steps[i].T;
      EXPECT_LE(significant_digits(steps[i].T), 4) << steps[i].T;
    }
    EXPECT_NEAR(std::stod(steps[stage].T), c.P, 1.5e-4) << steps[stage].T;
  }
}


TEST(QuenlixSearch, SlowCoolingStillEnds) {
  // Costs that spread far more than the temperature make the adaptive factor
  // almost 1; these runs once took thousands of steps or never ended. Each
  // step must now lower the temperature by at least half a percent, so the
  // annealing stage is bounded by the initial and terminal temperatures.
  struct Case {
    const char* file;
    std::vector<std::string> params;  // after the file name
    int stage;
    double P, Term_T;
  };
  const Case cases[] = {
      {"gen30.yal", {"w", "1", "4", "100000"}, 4, 0.9, 0.3},
      {"small.yal", {"w", "1"}, 4, 0.9, 0.3},
      // Never converges by reject rate: only the temperature ends it.
      {"small.yal", {"w", "1", "0", "1000000", kHuge, kHuge, "0.99", "0.01", "0.9", "1.5"}, 0, 0.99, 0.01},
  };
  Work_Dir dir;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.file);
    std::vector<std::string> args{copy_in(dir, examples(c.file))};
    args.insert(args.end(), c.params.begin(), c.params.end());
    const Outcome r = quenlix(dir.path(), args);
    ASSERT_EQ(r.status, 1) << tail_of(r.out);
    const std::vector<Step> steps = steps_of(r.out);
    const double annealing_bound = std::ceil(std::log(std::log(c.Term_T) / std::log(c.P)) / -std::log(0.995));
    EXPECT_LE(static_cast<double>(steps.size()), c.stage + annealing_bound + 1);
    for (std::size_t i = static_cast<std::size_t>(c.stage) + 1; i < steps.size(); ++i)
      EXPECT_LE(std::stod(steps[i].T), std::stod(steps[i - 1].T)) << "step " << i + 1;
  }
}

}  // namespace
