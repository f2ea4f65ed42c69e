// morvane's schedule: after step n >= 3 the iteration line shows
// Actual_T = P^(1 / r^(n - 2)), and the run cools until it falls below
// Term_T. Schedules that would need more than 10000 temperature steps are
// refused before the file is read; the others run exactly the steps this
// formula gives when the reject ratio cannot end them first.
#include <gtest/gtest.h>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <filesystem>
#include <string>
#include <vector>

#include "user_run.h"
#include "test_files.h"
#include "work_dir.h"

namespace {

namespace fs = std::filesystem;
const std::string kBanner = "Floorplanning Version:08/21/00_12:41:00\n";
constexpr long kMaxSteps = 10000;

float as_float(const std::string& s) {
  float v = 0;
  std::from_chars(s.data(), s.data() + s.size(), v);
  return v;
}

// The steps the cooling rule allows, by walking the formula step by step
// (in double, from the single-precision parameters the program holds).
long steps_by_formula(const std::string& P, const std::string& Term_T, const std::string& r) {
  const double p = as_float(P), term = as_float(Term_T), scale = as_float(r);
  if (term > 1) return 1;
  for (long n = 3;; ++n) {
    if (std::pow(p, std::pow(scale, -(n - 2.0))) < term) return n;
    if (n > 10 * kMaxSteps) return n;
  }
}

struct Schedule {
  std::string P, Term_T, r;
};

TEST(MorvaneBounds, RefusesSchedulesBeyondTheStepLimit) {
  const Schedule cases[] = {
      {"0.99999", "1e-30", "0.9999999"},  // the run of 216,000 steps and more
      {"0.9", "0.5", "0.99999"},
      {"0.9", "1e-30", "0.9999"},
      {"0.9", "0.5", "0.99982"},  // just past the limit
      {"0.999999", "1e-38", "0.9999"},
  };
  Work_Dir dir;
  fs::copy_file(test_files::examples("tiny.yal"), dir / "tiny.yal");
  for (const Schedule& s : cases) {
    SCOPED_TRACE(s.P + " " + s.Term_T + " " + s.r);
    ASSERT_GT(steps_by_formula(s.P, s.Term_T, s.r), kMaxSteps) << "not a case beyond the limit";
    const program_run::Result r =
        program_run::run(test_files::morvane_exe(), {"tiny.yal", "1", s.P, s.Term_T, s.r}, program_run::in_dir(dir.path()));
    EXPECT_EQ(r.status, 2);
    ASSERT_TRUE(r.out.starts_with(kBanner)) << r.out;
    const std::string line = r.out.substr(kBanner.size());
    EXPECT_TRUE(line.starts_with("inital-temp " + s.P + ", terminal-temp " + s.Term_T + " and temp-scale " + s.r +
                                 " cool in "))
        << line;
    EXPECT_TRUE(line.ends_with(" temperature steps, more than the 10000 allowed\n")) << line;
    EXPECT_EQ(std::count(line.begin(), line.end(), '\n'), 1) << line;
    EXPECT_FALSE(fs::exists(dir / "debug"));
  }
}

TEST(MorvaneBounds, TakenSchedulesRunTheirSteps) {
  const Schedule cases[] = {
      {"0.9", "0.5", "0.95"},     // the defaults: 39 steps
      {"0.9", "2", "0.95"},       // above 1: one step
      {"0.9", "1", "0.95"},       // the first measured step already ends it
      {"0.5", "0.01", "0.7"},
      {"0.99", "1e-20", "0.9"},
      {"0.9", "0.5", "0.99981"},  // just within the limit
  };
  Work_Dir dir;
  fs::copy_file(test_files::examples("tiny.yal"), dir / "tiny.yal");
  for (const Schedule& s : cases) {
    SCOPED_TRACE(s.P + " " + s.Term_T + " " + s.r);
    const long expected = steps_by_formula(s.P, s.Term_T, s.r);
    ASSERT_LE(expected, kMaxSteps);
    // A convergence ratio above 1 is never reached: only cooling ends the run.
    const program_run::Result r =
        program_run::run(test_files::morvane_exe(), {"tiny.yal", "1", s.P, s.Term_T, s.r, "2"}, program_run::in_dir(dir.path()));
    ASSERT_EQ(r.status, 1) << r.err;
    EXPECT_EQ(r.err, "");
    long steps = 0;
    for (std::size_t p = r.out.find("\nIteration "); p != std::string::npos; p = r.out.find("\nIteration ", p + 1))
      ++steps;
    EXPECT_EQ(steps, expected);
    EXPECT_NE(r.out.find("\nCooling Enough!\n"), std::string::npos);
  }
}

}  // namespace
