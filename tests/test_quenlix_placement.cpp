// Final placements of real quenlix runs, the rectangle block of each judged
// by the checker of quenlix_files.h. Runs on all but the smallest files use
// schedules that end after a known number of steps, so the time a test
// takes does not hang on what the search finds.
#include <functional>
#include <limits>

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

TEST(BlockCheck, CatchesPlantedFaults) {
  Work_Dir dir;
  const std::string file = copy_in(dir, examples("small.yal"));
  std::vector<std::string> args = bounded("w", "2", "3", "0.7");
  args.insert(args.begin(), file);
  const Outcome r = quenlix(dir.path(), args);
  ASSERT_EQ(r.status, 1) << tail_of(r.out);
  std::vector<Block> blocks;
  ASSERT_TRUE(check_rect_file(dir / (file + "_final.out"), (dir / file).string(), blocks));
  ASSERT_EQ(blocks.size(), 1u);
  const std::string text = slurp(dir / (file + "_final.out"));
  EXPECT_FALSE(parse_blocks(text.substr(0, text.size() - 3), blocks)) << "a cut block must not parse";
  EXPECT_FALSE(parse_blocks(text + text.substr(0, text.size() / 2), blocks)) << "a half block must not parse";
  ASSERT_TRUE(parse_blocks(text, blocks));

  const FloorPlan fp = read_plan((dir / file).string());
  const Block good = blocks[0];
  ASSERT_GE(good.rects.size(), 2u);
  ASSERT_GE(good.nets.size(), 1u);
  const std::pair<const char*, std::function<void(Block&)>> faults[] = {
      {"placed as", [](Block& b) { b.rects[0].rx += 1; }},
      {"overlap",
       [](Block& b) {
         const std::int64_t w = b.rects[0].rx - b.rects[0].x, h = b.rects[0].ry - b.rects[0].y;
         b.rects[0] = {b.rects[1].x, b.rects[1].y, b.rects[1].x + w, b.rects[1].y + h};
       }},
      {"rectangles for", [](Block& b) { b.rects.pop_back(); }},
      {"Area", [](Block& b) { b.area += 1; }},
      {"Wire", [](Block& b) { b.wire -= 1; }},
      {"nets for", [](Block& b) { b.nets.pop_back(); }},
      {"pins, the file", [](Block& b) { b.nets[0].push_back(b.nets[0][0]); }},
  };
  for (const auto& [what, plant] : faults) {
    Block bad = good;
    plant(bad);
    const AssertionResult verdict = check_block(bad, fp);
    EXPECT_FALSE(verdict) << what;
    EXPECT_NE(std::string(verdict.message()).find(what), std::string::npos) << verdict.message();
  }
}

// ---- final placements of real runs ----

struct Placement_Case {
  std::string name;
  std::string path;
  bool is_benchmark;
  std::vector<std::string> params;  // mode and the rest, after the file name
};

void PrintTo(const Placement_Case& c, std::ostream* os) { *os << c.name; }

class QuenlixPlacement : public ::testing::TestWithParam<Placement_Case> {};

TEST_P(QuenlixPlacement, LastBlockIsLegal) {
  const Placement_Case& c = GetParam();
  if (c.is_benchmark && !fs::exists(c.path)) GTEST_SKIP() << c.path << " not present";
  Work_Dir dir;
  const std::string file = copy_in(dir, c.path);
  std::vector<std::string> args{file};
  args.insert(args.end(), c.params.begin(), c.params.end());
  const Outcome r = quenlix(dir.path(), args);
  ASSERT_EQ(r.status, 1) << tail_of(r.out);
  Final f;
  ASSERT_TRUE(final_of(r.out, f)) << tail_of(r.out);

  std::vector<Block> blocks;
  ASSERT_TRUE(check_rect_file(dir / (file + "_final.out"), (dir / file).string(), blocks));
  ASSERT_EQ(blocks.size(), 1u);
  EXPECT_EQ(blocks[0].area, f.area);
  EXPECT_EQ(blocks[0].wire, f.wire);

  // The best-cost lines never rise; in mode s they name area and wire, and
  // the last of them is the final placement.
  const char mode = c.params[0][0];
  double last_cost = std::numeric_limits<double>::infinity();
  Final last_s;
  for (const std::string& l : lines_of(r.out)) {
    double cost = 0;
    if (starts_with(l, "   ==>  Cost= ")) {
      EXPECT_NE(mode, 's') << l;
      cost = std::stod(l.substr(14));
    } else if (starts_with(l, "cost=")) {
      EXPECT_EQ(mode, 's') << l;
      // cost=<cost>, < Area, Wire > = <area>, <wire> >
      const std::vector<std::string> parts = split(l.substr(5), ", ");
      ASSERT_TRUE(parts.size() == 4 && is_number(parts[0]) && parts[1] == "< Area" && starts_with(parts[2], "Wire > = ") &&
                  is_integer(parts[2].substr(9)) && parts[3].size() > 2 && parts[3].substr(parts[3].size() - 2) == " >" &&
                  is_integer(parts[3].substr(0, parts[3].size() - 2)))
          << l;
      cost = std::stod(parts[0]);
      last_s = {std::stoll(parts[2].substr(9)), std::stoll(parts[3])};
    } else {
      continue;
    }
    EXPECT_LE(cost, last_cost) << l;
    last_cost = cost;
  }
  if (last_s.area >= 0) {
    EXPECT_EQ(last_s.area, f.area);
    EXPECT_EQ(last_s.wire, f.wire);
  }
}

std::vector<Placement_Case> placement_cases() {
  std::vector<Placement_Case> cases;
  const auto add = [&](const std::string& name, const std::string& path, bool is_benchmark, const std::string& times,
                       const std::string& stage) {
    for (const char* mode : {"a", "w", "s"}) {
      // Warm ends on a step of high-temperature moves, cold on one of
      // low-temperature moves.
      cases.push_back({name + "_" + mode + "_warm", path, is_benchmark, bounded(mode, times, stage, "0.7")});
      cases.push_back({name + "_" + mode + "_cold", path, is_benchmark, bounded(mode, times, stage, "0.3")});
    }
  };
  for (const char* b : {"mcnc/apte", "mcnc/xerox", "mcnc/hp", "mcnc/ami33", "gsrc/n10", "gsrc/n30", "gsrc/n50"})
    add(fs::path(b).filename().string(), benchmark(std::string(b) + ".yal"), true, "3", "4");
  add("n100", benchmark("gsrc/n100.yal"), true, "1", "2");
  for (const char* ex : {"tiny", "small", "gen30"}) add(ex, examples(std::string(ex) + ".yal"), false, "3", "4");
  return cases;
}

INSTANTIATE_TEST_SUITE_P(Files, QuenlixPlacement, ::testing::ValuesIn(placement_cases()),
                         [](const ::testing::TestParamInfo<Placement_Case>& i) { return i.param.name; });

TEST(QuenlixRun, OneModuleEndsInEveryMode) {
  // Turning the only module never changes the area: the walk finds no rise
  // in mode a, and without nets no cost ever spreads.
  Work_Dir dir;
  write_file(dir / "bare.yal", yal_of({{10, 20}}));
  write_file(dir / "netted.yal", yal_of({{10, 20}}, {1}));
  for (const char* file : {"bare.yal", "netted.yal"})
    for (const char* mode : {"a", "w", "s"}) {
      SCOPED_TRACE(std::string(file) + " mode " + mode);
      Run_Options opt;
      opt.alarm_s = 60;
      const Outcome r = quenlix(dir.path(), {file, mode, "1", "4", "150", kHuge, kHuge}, opt);
      ASSERT_EQ(r.status, 1) << tail_of(r.out);
      Final f;
      ASSERT_TRUE(final_of(r.out, f)) << tail_of(r.out);
      EXPECT_EQ(f.area, 200);
      if (std::string(file) == "bare.yal") {
        EXPECT_EQ(f.wire, 0);
      }
    }
  for (const char* file : {"bare.yal", "netted.yal"}) {
    std::vector<Block> blocks;
    EXPECT_TRUE(check_rect_file(dir / (std::string(file) + "_final.out"), (dir / file).string(), blocks)) << file;
    EXPECT_EQ(blocks.size(), 3u);
  }
}

}  // namespace
