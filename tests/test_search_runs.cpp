// A run owns its state: searches in threads of one process end at the very
// placements they reach one after another, and a run is the same whatever
// ran before it in its thread.
#include <gtest/gtest.h>

#include <cstdint>
#include <iterator>
#include <string>
#include <thread>
#include <tuple>
#include <vector>

#include "fplan/clo_red.h"
#include "search/search.h"
#include "test_files.h"

namespace {

struct Outcome {
  std::int64_t area = 0;
  std::int64_t wire = 0;
  std::vector<std::tuple<int, int, int, int>> rects;
  bool operator==(const Outcome&) const = default;
};

struct Job {
  char mode;
  unsigned seed;
  double outline;  // side of a square outline, 0: none
};

Outcome search(const std::string& file, const Job& job) {
  Clo_Red_Graph fp;
  fp.read(file);
  fp.random().seed(job.seed);
  fp.init_square();
  Search_Options o;
  o.mode = job.mode;
  o.times = 2;
  o.report = false;
  o.outline_width = o.outline_height = job.outline;
  run_search(fp, o);
  Outcome r{fp.getArea(), fp.getWire(), {}};
  for (int k = 0; k < fp.size(); ++k) {
    const Module_Info& m = fp.get_modules_info()[static_cast<std::size_t>(k)];
    r.rects.emplace_back(m.x, m.y, m.rx, m.ry);
  }
  return r;
}

TEST(SearchRuns, ThreadsEndWhereRunsOneAfterAnotherEnd) {
  const std::string file = test_files::examples("gen30.yal");
  const Job jobs[] = {{'a', 1, 0}, {'w', 2, 0}, {'s', 3, 0}, {'w', 4, 600}};
  std::vector<Outcome> alone;
  for (const Job& j : jobs) alone.push_back(search(file, j));
  std::vector<Outcome> together(std::size(jobs));
  std::vector<std::thread> threads;
  for (std::size_t k = 0; k < std::size(jobs); ++k)
    threads.emplace_back([&, k] { together[k] = search(file, jobs[k]); });
  for (std::thread& t : threads) t.join();
  for (std::size_t k = 0; k < std::size(jobs); ++k) {
    EXPECT_EQ(together[k], alone[k]) << "mode " << jobs[k].mode << ", seed " << jobs[k].seed;
    EXPECT_GT(alone[k].area, 0);
  }
  // The first job again, after the others ran in this thread.
  EXPECT_EQ(search(file, jobs[0]), alone[0]);
}

}  // namespace
