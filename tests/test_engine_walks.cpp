// Seeded random walks through the engine's moves (the area search's and
// the three of the area-and-wire search), every state judged by the
// independent checker, snapshots taken and restored along the way.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <random>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "checker.h"
#include "engine_access.h"
#include "random/search_random.h"

namespace {

struct Walk {
  const char* name;
  Sizes sizes;       // used when path is empty
  std::string path;  // a module file
  bool optional;     // skip when the file is absent
  int runs;
  int moves;  // per run
};

void PrintTo(const Walk& w, std::ostream* os) { *os << w.name; }

void load_walk(Clo_Red_Graph& fp, const Walk& w) {
  if (w.path.empty())
    load(fp, w.sizes);
  else
    fp.read(w.path);
}

class EngineWalk : public ::testing::TestWithParam<Walk> {};

}  // namespace

// Moves until `moves` have been made; every so often a snapshot is taken and
// restored some moves later, after passing through an assigned copy.
TEST_P(EngineWalk, EveryMoveKeepsInvariantsAndRecoverRestores) {
  const Walk& w = GetParam();
  if (!w.path.empty() && w.optional && !std::filesystem::exists(w.path)) GTEST_SKIP() << w.path << " not present";
  for (int run = 0; run < w.runs; ++run) {
    const unsigned seed = 1000u * static_cast<unsigned>(run) + 17u;
    SCOPED_TRACE(std::string(w.name) + " seed " + std::to_string(seed));
    seed_all(seed);
    std::mt19937 pick(seed);

    Clo_Red_Graph fp;
    load_walk(fp, w);
    fp.init();
    ASSERT_TRUE(check_engine(fp)) << "after init";
    fp.packing();
    ASSERT_TRUE(check_packing(fp)) << "after init";
    // All modules in one row.
    int sum_w = 0, max_h = 0;
    for (int k = 0; k < fp.size(); ++k) {
      sum_w += fp.get_modules()[k].width;
      max_h = std::max(max_h, fp.get_modules()[k].height);
    }
    ASSERT_EQ(fp.getWidth(), sum_w);
    ASSERT_EQ(fp.getHeight(), max_h);

    Solution latest, older;
    Engine_State older_state;
    int restore_at = -1;
    for (int i = 0; i < w.moves; ++i) {
      if (restore_at < 0 && pick() % 16 == 0) {
        fp.get_solution(latest);
        older = latest;
        older_state = capture(fp);
        restore_at = i + static_cast<int>(pick() % 40);
      }
      fp.permutate();
      ASSERT_TRUE(check_engine(fp)) << "after move " << i;
      fp.packing();
      ASSERT_TRUE(check_packing(fp)) << "after move " << i;
      if (i == restore_at) {
        fp.get_solution(latest);  // overwritten; `older` must not share with it
        fp.recover(older);
        ASSERT_TRUE(capture(fp) == older_state) << "recover after move " << i;
        ASSERT_TRUE(check_engine(fp)) << "recover after move " << i;
        fp.packing();
        ASSERT_TRUE(check_packing(fp)) << "recover after move " << i;
        ASSERT_EQ(fp.getArea(), older_state.area);
        restore_at = -1;
      }
    }
  }
}

// 25,300 moves in all.
INSTANTIATE_TEST_SUITE_P(
    Inputs, EngineWalk,
    ::testing::Values(Walk{"N1", {{4, 2}}, "", false, 4, 500}, Walk{"N2", {{4, 2}, {3, 3}}, "", false, 5, 600},
                      Walk{"N3", {{4, 2}, {5, 3}, {6, 1}}, "", false, 5, 800},
                      Walk{"tiny", {}, examples("tiny.yal"), false, 4, 1000},
                      Walk{"small", {}, examples("small.yal"), false, 4, 1000},
                      Walk{"gen30", {}, examples("gen30.yal"), false, 3, 2000},
                      Walk{"ami33", {}, test_files::benchmark("mcnc/ami33.yal"), true, 2, 2000}),
    [](const ::testing::TestParamInfo<Walk>& param_info) { return std::string(param_info.param.name); });

TEST(EngineRun, SameSeedSameRun) {
  Engine_State end[2];
  for (Engine_State& s : end) {
    seed_all(4242);
    Clo_Red_Graph fp;
    fp.read(examples("small.yal"));
    fp.init();
    for (int i = 0; i < 300; ++i) fp.permutate();
    fp.packing();
    s = capture(fp);
  }
  EXPECT_TRUE(end[0] == end[1]);
}

// The moves of the area-and-wire search (interchanges, critical-path moves,
// moves filtered by cost), from the square first placement, every state
// checked; snapshots restored as above.
TEST_P(EngineWalk, MixedMovesKeepInvariants) {
  const Walk& w = GetParam();
  if (!w.path.empty() && w.optional && !std::filesystem::exists(w.path)) GTEST_SKIP() << w.path << " not present";
  const unsigned seed = 4242u;
  SCOPED_TRACE(std::string(w.name) + " seed " + std::to_string(seed));
  seed_all(seed);
  Clo_Red_Graph fp;
  load_walk(fp, w);
  fp.init_square();
  ASSERT_TRUE(check_engine(fp)) << "after init_square";
  std::int64_t A_norm = 0, W = 0;
  const auto evaluate = [&] {
    fp.packing();
    fp.Compute_Wire_Length();
    fp.Compute_Cost('w', 0.45, 0.55, A_norm, W);
  };
  evaluate();
  ASSERT_TRUE(check_packing(fp)) << "after init_square";
  Solution E;
  fp.get_solution(E);
  const int moves = std::max(200, w.moves / 4);
  for (int i = 0; i < moves; ++i) {
    switch (i % 3) {
      case 0: fp.permutate1(); break;
      case 1: fp.permutate2(); break;
      default: fp.permutate3(); break;
    }
    ASSERT_TRUE(check_engine(fp)) << "after move " << i;
    ASSERT_TRUE(orders_agree(fp)) << "after move " << i;
    evaluate();
    ASSERT_TRUE(check_packing(fp)) << "after move " << i;
    if (i % 5 == 4) {
      fp.recover(E);
      ASSERT_TRUE(check_engine(fp)) << "recover after move " << i;
      ASSERT_TRUE(orders_agree(fp)) << "recover after move " << i;
    } else {
      fp.get_solution(E);
    }
  }
}


// The annealing's own pattern: a snapshot after each accepted move, a
// restore after each rejected one, and nothing that reads the graphs in
// between, so restores land on graphs several moves out of date. Checked
// only every few moves; every restore must bring back the snapshot's very
// placement.
TEST_P(EngineWalk, SnapshotsRestoreWithoutReadingTheGraphs) {
  const Walk& w = GetParam();
  if (!w.path.empty() && w.optional && !std::filesystem::exists(w.path)) GTEST_SKIP() << w.path << " not present";
  seed_all(99u);
  Clo_Red_Graph fp;
  load_walk(fp, w);
  fp.init_square();
  std::int64_t A_norm = 0, W = 0;
  const auto evaluate = [&] {
    fp.packing();
    fp.Compute_Wire_Length();
    fp.Compute_Cost('a', 0.45, 0.55, A_norm, W);
  };
  const auto corners = [&] {
    std::vector<std::pair<int, int>> at;
    for (const Module_Info& mi : fp.get_modules_info()) at.emplace_back(mi.x, mi.y);
    return at;
  };
  evaluate();
  Solution E;
  fp.get_solution(E);
  std::int64_t kept_area = fp.getArea();
  std::vector<std::pair<int, int>> kept_corners = corners();
  const int moves = std::max(300, w.moves / 2);
  for (int i = 0; i < moves; ++i) {
    if (i % 4 == 0)
      fp.permutate1();
    else if (i % 4 == 1)
      fp.permutate2();
    else
      fp.permutate3();
    evaluate();
    if (i % 7 == 6) {
      ASSERT_TRUE(check_engine(fp)) << "after move " << i;
      ASSERT_TRUE(orders_agree(fp)) << "after move " << i;
      ASSERT_TRUE(check_packing(fp)) << "after move " << i;
    }
    if (search_rand() % 3 == 0) {
      fp.recover(E);
      evaluate();
      ASSERT_EQ(fp.getArea(), kept_area) << "restore after move " << i;
      ASSERT_TRUE(corners() == kept_corners) << "restore after move " << i;
      if (i % 5 == 4) {
        ASSERT_TRUE(check_engine(fp)) << "restore after move " << i;
        ASSERT_TRUE(check_packing(fp)) << "restore after move " << i;
      }
    } else {
      fp.get_solution(E);
      kept_area = fp.getArea();
      kept_corners = corners();
    }
  }
  ASSERT_TRUE(check_engine(fp)) << "at the end";
  ASSERT_TRUE(orders_agree(fp)) << "at the end";
  ASSERT_TRUE(check_packing(fp)) << "at the end";
}
