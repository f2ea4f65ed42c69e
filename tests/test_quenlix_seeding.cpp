// Runs of quenlix started together (as the append-safe result files invite)
// search from different seeds: eight runs on one file at once do not all
// end in the same placement.
#include <gtest/gtest.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <set>
#include <string>
#include <vector>

#include "test_files.h"
#include "work_dir.h"

namespace {

namespace fs = std::filesystem;
const std::string kHuge = "2147483647";  // a target every result meets

// The rectangle blocks of a file, each as its text without the time line.
std::vector<std::string> placements(const std::string& text) {
  const std::vector<std::string> lines = test_files::lines_of(text);
  std::vector<std::string> out;
  std::size_t i = 0;
  while (i + 4 <= lines.size()) {
    const std::size_t start = i + 1;  // the time differs from run to run anyway
    i += 3;
    const std::size_t n = std::stoul(lines[i]);
    i += 1 + n;
    const std::size_t m = i < lines.size() ? std::stoul(lines[i]) : 0;
    i += 1 + m;
    std::string block;
    for (std::size_t k = start; k < i && k < lines.size(); ++k) block += lines[k] + "\n";
    out.push_back(block);
  }
  return out;
}

TEST(QuenlixSeeding, RunsStartedTogetherDiffer) {
  constexpr int kRuns = 8;
  Work_Dir dir;
  fs::copy_file(test_files::examples("gen30.yal"), dir / "gen30.yal");
  // A short schedule: one hill-climbing step, then one annealing step.
  std::vector<std::string> args = {test_files::quenlix_exe(), "gen30.yal", "a", "1", "1", "150", kHuge, kHuge, "0.7", "0.1",
                                   "0.9", "0"};
  std::vector<char*> argv;
  for (std::string& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);
  std::vector<pid_t> pids;
  std::fflush(nullptr);
  for (int i = 0; i < kRuns; ++i) {
    const pid_t pid = fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
      const int null = open("/dev/null", O_WRONLY);
      if (chdir(dir.path().c_str()) != 0 || null < 0 || dup2(null, STDOUT_FILENO) < 0) _exit(126);
      alarm(300);
      execv(argv[0], argv.data());
      _exit(127);
    }
    pids.push_back(pid);
  }
  for (pid_t pid : pids) {
    int ws = 0;
    ASSERT_EQ(waitpid(pid, &ws, 0), pid);
    EXPECT_TRUE(WIFEXITED(ws) && WEXITSTATUS(ws) == 1) << "wait status " << ws;
  }
  const std::vector<std::string> blocks = placements(test_files::slurp(dir / "gen30.yal_final.out"));
  ASSERT_EQ(blocks.size(), static_cast<std::size_t>(kRuns));
  const std::set<std::string> distinct(blocks.begin(), blocks.end());
  EXPECT_GT(distinct.size(), 1u) << "all " << kRuns << " runs ended in the same placement";
}

}  // namespace
