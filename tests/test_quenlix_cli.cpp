// Command-line tests of quenlix: the real binary runs in a fresh temporary
// working directory with the module file copied there, so its result log
// and rectangle file land in that directory. Here: the command line, the
// result log and the appending of rectangle blocks.
#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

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
#include "work_dir.h"

using namespace quenlix_test;

namespace {

// Tests the parser that the later log tests rely on. The two accepted lines fix the form: one
// decimal in the time, two in the last two fields, single blanks between, and a minus sign allowed
// in the ratio and the temperatures.
TEST(LogCheck, RefusesPartialOrMixedLines) {
  Log_Line r;
  EXPECT_TRUE(parse_log_line("0.1 200 15 1 4 150 0.90 0.90", r));
  EXPECT_TRUE(parse_log_line("12.0 200 15 3 0 -7 0.50 -0.10", r));
  // Each string breaks the form in one way: a field short, three decimals or one at the end, a
  // trailing or doubled blank, a line cut after seven fields with a whole one run into it, two
  // decimals in the time, a negative wire length, an exponent.
  for (const char* bad : {"0.1 200 15 1 4 150 0.90", "0.1 200 15 1 4 150 0.90 0.900", "0.1 200 15 1 4 150 0.90 0.9",
                          "0.1 200 15 1 4 150 0.90 0.90 ", "0.1  200 15 1 4 150 0.90 0.90",
                          "0.1 200 15 1 4 150 0.90 0.1 200 15 1 4 150 0.90 0.90", "0.12 200 15 1 4 150 0.90 0.90",
                          "0.1 200 -15 1 4 150 0.90 0.90", "0.1 200 15 1 4 1e2 0.90 0.90"})
    EXPECT_FALSE(parse_log_line(bad, r)) << bad;
  std::vector<Log_Line> lines;
  // One broken line makes parse_log refuse the whole text, so a test that asserts parse_log has
  // checked every line of the log.
  EXPECT_FALSE(parse_log("0.1 200 15 1 4 150 0.90 0.90\n0.1 200 15", lines)) << "a cut last line";
}

// ---- command line ----

TEST(QuenlixCli, NoArgumentPrintsUsage) {
  Work_Dir dir;
  const Outcome r = quenlix(dir.path(), {});
  // The exit statuses the tests expect are 0 for the usage text, 2 for refused arguments and 1 for
  // a finished run, so 1 is the good result of a search.
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.out,
            "Usage: quenlix <filename> [times=10] [hill_climb_stage=4]\n"
            "             [avg_ratio=150]\n"
            "             [inital-temp=0.90] [terminal-temp=0.30]\n"
            "             [temp-scale=0.90]  [convergence-ratio=0.98\n");
  EXPECT_TRUE(names_in(dir.path()).empty());
}

TEST(QuenlixCli, BadModeEndsBeforeReading) {
  Work_Dir dir;
  const std::string file = copy_in(dir, examples("tiny.yal"));
  // "A" shows that case matters, "-a" that a leading dash is not skipped, and "" covers a word
  // with no first letter.
  for (const std::string mode : {"x", "A", "", "-a"}) {
    // The absent file must give the very same message as the present one; that is what shows the
    // mode is judged before the file is opened.
    for (const std::string& f : {file, std::string("absent.yal")}) {
      SCOPED_TRACE("mode \"" + mode + "\" on " + f);
      const Outcome r = quenlix(dir.path(), {f, mode, "1"});
      EXPECT_EQ(r.status, 2);
      EXPECT_EQ(r.out, "Please enter 'a', 'w', or 's'\n");
      EXPECT_EQ(names_in(dir.path()), std::vector<std::string>{file});
    }
  }
}

TEST(QuenlixCli, ModeWordCountsByFirstLetter) {
  // One module whose turn keeps the area but moves its pin: a flat
  // landscape for the area cost (the walk reports a rise of 1), not for a
  // cost that weighs wire length.
  Work_Dir dir;
  write_file(dir / "one.yal", yal_of({{10, 20}}, {1}));
  // Each call is a separate full run, yet the results are compared exactly below, which works
  // because the single module leaves so little to vary.
  const auto rise = [&](const std::string& mode) {
    const Outcome r = quenlix(dir.path(), {"one.yal", mode, "1"});
    EXPECT_EQ(r.status, 1) << tail_of(r.out);
    return number_after(r.out, "Random Average Delta Cost = ");
  };
  const double a = rise("a");
  const double w = rise("w");
  EXPECT_EQ(a, 1);
  // Without this difference the next two checks would prove nothing, as a program that ignored the
  // mode would pass them too.
  EXPECT_NE(w, a);
  EXPECT_EQ(rise("wire"), w);
  EXPECT_EQ(rise("area"), a);
}

TEST(QuenlixCli, RefusesUnusableParameters) {
  struct Case {
    std::vector<std::string> params;  // after file name and mode
    const char* named;
  };
  // Parameters count by position, so a case that tests a temperature must fill all places before
  // it; the two "-1" stand in the places of the area and wire targets. Stage 0 is missing on
  // purpose, since a later test runs with it.
  const Case cases[] = {
      {{"0"}, "times"},
      {{"-1"}, "times"},
      {{"abc"}, "times"},
      {{"1000001"}, "times"},
      {{"1", "-1"}, "hill_climb_stage"},
      {{"1", "4", "0"}, "avg_ratio"},
      {{"1", "4", "-150"}, "avg_ratio"},
      {{"1", "4", "ratio"}, "avg_ratio"},
      {{"1", "4", "150", "-1", "-1", "0"}, "inital-temp"},
      {{"1", "4", "150", "-1", "-1", "1"}, "inital-temp"},
      {{"1", "4", "150", "-1", "-1", "1.5"}, "inital-temp"},
      {{"1", "4", "150", "-1", "-1", "-0.9"}, "inital-temp"},
      {{"1", "4", "150", "-1", "-1", "nan"}, "inital-temp"},
      {{"1", "4", "150", "-1", "-1", "0.9", "0"}, "terminal-temp"},
      {{"1", "4", "150", "-1", "-1", "0.9", "-0.3"}, "terminal-temp"},
  };
  Work_Dir dir;
  const std::string file = copy_in(dir, examples("tiny.yal"));
  for (const Case& c : cases) {
    std::vector<std::string> args{file, "a"};
    args.insert(args.end(), c.params.begin(), c.params.end());
    SCOPED_TRACE(::testing::PrintToString(args));
    const Outcome r = quenlix(dir.path(), args);
    EXPECT_EQ(r.status, 2);
    // Exactly one newline here and a newline as last character below mean together that the output
    // is a single complete line.
    EXPECT_EQ(std::count(r.out.begin(), r.out.end(), '\n'), 1) << r.out;
    EXPECT_FALSE(r.out.empty() || r.out.back() != '\n') << r.out;
    EXPECT_NE(r.out.find(c.named), std::string::npos) << r.out;
    EXPECT_EQ(names_in(dir.path()), std::vector<std::string>{file});
  }
}

// ---- result log and rectangle file ----

TEST(QuenlixLog, OneLinePerRunWithItsParameters) {
  struct Case {
    std::vector<std::string> params;  // after the file name
    const char* fields;               // fields 4 to 8 of the log line
    double ratio;                     // avg_ratio as the search uses it
  };
  // The values show how the log shortens numbers: 120.9 is logged as 120, but 0.777 as 0.78. The
  // search still divides by 120.9, and using 120 would shift the estimate by about 0.75 percent,
  // far beyond the tolerance below.
  const Case cases[] = {
      {{}, "10 4 150 0.90 0.90", 150},
      {{"w", "2", "3", "120.9", "-1", "-1", "0.85", "0.25", "0.777"}, "2 3 120 0.85 0.78", 120.9},
      {{"s", "1", "0", "33", "-1", "-1", "0.5", "0.45", "0.1", "0.95"}, "1 0 33 0.50 0.10", 33},
  };
  Work_Dir dir;
  const std::string file = copy_in(dir, examples("tiny.yal"));
  std::size_t runs = 0;
  for (const Case& c : cases) {
    std::vector<std::string> args{file};
    args.insert(args.end(), c.params.begin(), c.params.end());
    SCOPED_TRACE(::testing::PrintToString(args));
    const Outcome r = quenlix(dir.path(), args);
    ASSERT_EQ(r.status, 1) << tail_of(r.out);
    ++runs;
    Final f;
    ASSERT_TRUE(final_of(r.out, f)) << tail_of(r.out);
    const double rf = number_after(r.out, "Random Average Delta Cost = ");
    const double estimate = number_after(r.out, "Estimate Average Delta Cost = ");
    EXPECT_GT(rf, 0);
    // The tolerance is relative: with a rise of 300 and a ratio of 150 the estimate must lie
    // within 0.00004 of 2.
    EXPECT_NEAR(estimate, rf / c.ratio, 2e-5 * std::abs(rf / c.ratio));

    std::vector<Log_Line> log;
    ASSERT_TRUE(parse_log(slurp(dir / (file + "_final.res")), log));
    // All cases share one directory, so the log must grow by one line per run; a run that
    // truncated it would leave just one.
    ASSERT_EQ(log.size(), runs);
    const Log_Line& l = log.back();
    EXPECT_EQ(l.area, f.area);
    EXPECT_EQ(l.wire, f.wire);
    EXPECT_GE(l.time, 0);
    EXPECT_EQ(l.times + " " + l.stage + " " + l.ratio + " " + l.init_temp + " " + l.temp_scale, c.fields);
    EXPECT_FALSE(fs::exists(dir / (file + "_final.out"))) << "default targets write no block";
  }
}

TEST(QuenlixLog, BlockOnlyWhenBothTargetsMet) {
  // One 10 x 20 module without nets: every run ends with area 200, wire 0.
  Work_Dir dir;
  write_file(dir / "bare.yal", yal_of({{10, 20}}));
  // A target equal to the result counts as met, one below it does not, and meeting only one of the
  // two is not enough.
  const struct {
    std::string A, W;
    bool met;
  } cases[] = {
      {"200", "0", true},   {"199", kHuge, false}, {kHuge, "-1", false},
      {"-1", kHuge, false}, {"200", "-1", false},  {kHuge, kHuge, true},
  };
  std::size_t blocks_expected = 0;
  for (const auto& c : cases) {
    SCOPED_TRACE("targets " + c.A + " " + c.W);
    const Outcome r = quenlix(dir.path(), {"bare.yal", "a", "1", "4", "150", c.A, c.W});
    ASSERT_EQ(r.status, 1) << tail_of(r.out);
    // Adds 1 for a met case and 0 otherwise, so the expected counts run 1, 1, 1, 1, 1, 2. As the
    // first case is a hit, the file exists from the first check on.
    blocks_expected += c.met;
    std::vector<Block> blocks;
    ASSERT_TRUE(parse_blocks(slurp(dir / "bare.yal_final.out"), blocks));
    EXPECT_EQ(blocks.size(), blocks_expected);
  }
  // The log gets its line whether or not the targets were met.
  EXPECT_EQ(lines_of(slurp(dir / "bare.yal_final.res")).size(), std::size(cases));
}

TEST(QuenlixLog, TwoRunsAppendTwoBlocksOlderFirst) {
  Work_Dir dir;
  const std::string file = copy_in(dir, examples("tiny.yal"));
  const fs::path out_file = dir / (file + "_final.out");
  std::string before;
  for (int run = 1; run <= 2; ++run) {
    SCOPED_TRACE("run " + std::to_string(run));
    const Outcome r = quenlix(dir.path(), {file, "s", "1", "4", "150", kHuge, kHuge});
    ASSERT_EQ(r.status, 1) << tail_of(r.out);
    Final f;
    ASSERT_TRUE(final_of(r.out, f));
    const std::string now = slurp(out_file);
    // Trivially true in run 1, where before is empty; in run 2 the whole older text must still
    // stand byte for byte at the start.
    ASSERT_TRUE(starts_with(now, before)) << "the older block changed";
    std::vector<Block> added;
    ASSERT_TRUE(parse_blocks(now.substr(before.size()), added));
    ASSERT_EQ(added.size(), 1u);
    EXPECT_EQ(added[0].area, f.area);
    EXPECT_EQ(added[0].wire, f.wire);
    before = now;
  }
  std::vector<Block> all;
  EXPECT_TRUE(check_rect_file(out_file, (dir / file).string(), all));
  EXPECT_EQ(all.size(), 2u);
}

TEST(QuenlixLog, ParallelRunsAppendWholeRecords) {
  constexpr int kRuns = 8;
  Work_Dir dir;
  const std::string file = copy_in(dir, examples("gen30.yal"));  // blocks of some 1.6 kB
  std::vector<pid_t> pids;
  for (int i = 0; i < kRuns; ++i) {
    // The index cycles through the letters, giving modes a, w, s, a, w, s, a, w.
    std::vector<std::string> args = bounded(std::string(1, "aws"[i % 3]), "1", "1", "0.7");
    args.insert(args.begin(), {test_files::quenlix_exe(), file});
    std::vector<char*> argv = argv_of(args);
    std::cout.flush();
    std::fflush(nullptr);
    const pid_t pid = fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
      const int null = open("/dev/null", O_WRONLY);
      // The file is passed by its bare name, so the child must change directory first. It leaves
      // by _exit, which skips the test program's exit handlers; 126 and 127 both fail the status
      // check below.
      if (chdir(dir.path().c_str()) != 0 || null < 0 || dup2(null, STDOUT_FILENO) < 0) _exit(126);
      // A pending alarm survives execv, so a run that hangs is killed by the signal and shows up
      // as a bad wait status instead of blocking waitpid forever.
      alarm(Run_Options{}.alarm_s);
      execv(argv[0], argv.data());
      _exit(127);
    }
    pids.push_back(pid);
  }
  // Waiting begins only after all runs have been started, which lets them overlap.
  for (pid_t pid : pids) {
    int ws = 0;
    ASSERT_EQ(waitpid(pid, &ws, 0), pid);
    EXPECT_TRUE(WIFEXITED(ws) && WEXITSTATUS(ws) == 1) << "wait status " << ws;
  }
  std::vector<Log_Line> log;
  ASSERT_TRUE(parse_log(slurp(dir / (file + "_final.res")), log));
  ASSERT_EQ(log.size(), static_cast<std::size_t>(kRuns));
  std::vector<Block> blocks;
  ASSERT_TRUE(check_rect_file(dir / (file + "_final.out"), (dir / file).string(), blocks));
  ASSERT_EQ(blocks.size(), static_cast<std::size_t>(kRuns));
  // Another run may append between one run's log line and its block, so the two files can list the
  // runs in different orders. Sorting both lists compares them as multisets, with equal results
  // still counted separately.
  std::vector<std::pair<std::int64_t, std::int64_t>> from_log, from_blocks;
  for (const Log_Line& l : log) from_log.emplace_back(l.area, l.wire);
  for (const Block& b : blocks) from_blocks.emplace_back(b.area, b.wire);
  std::sort(from_log.begin(), from_log.end());
  std::sort(from_blocks.begin(), from_blocks.end());
  EXPECT_EQ(from_log, from_blocks);
}

TEST(QuenlixRun, LongPathWorks) {
  Work_Dir dir;
  fs::path deep = dir.path();
  // Five folders of 60 characters with their separators add 305 to the path, while each name stays
  // well under the usual limit of 255.
  for (char c : std::string("abcde")) deep /= std::string(60, c);
  fs::create_directories(deep);
  const fs::path module = deep / "tiny.yal";
  ASSERT_GT(module.string().size(), 300u);
  fs::copy_file(examples("tiny.yal"), module);
  // The run starts in dir but is given the module's full path, and the results are expected beside
  // the module.
  const Outcome r = quenlix(dir.path(), {module.string(), "w", "1", "4", "150", kHuge, kHuge});
  ASSERT_EQ(r.status, 1) << tail_of(r.out);
  Final f;
  ASSERT_TRUE(final_of(r.out, f));
  std::vector<Log_Line> log;
  ASSERT_TRUE(parse_log(slurp(module.string() + "_final.res"), log));
  ASSERT_EQ(log.size(), 1u);
  EXPECT_EQ(log[0].area, f.area);
  std::vector<Block> blocks;
  EXPECT_TRUE(check_rect_file(module.string() + "_final.out", module.string(), blocks));
  EXPECT_EQ(blocks.size(), 1u);
  // The exact listing also catches a result file written under a shortened name.
  EXPECT_EQ(names_in(deep), (std::vector<std::string>{"tiny.yal", "tiny.yal_final.out", "tiny.yal_final.res"}));
}

}  // namespace
