// morvane's trace file "debug" lives in the folder the run starts in, which
// may be shared: a name planted there beforehand (a link to someone's file,
// a second name of a file, a file of another user, a pipe) is left as it
// is and the run goes on without a trace; a trace of our own is rewritten.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <functional>
#include <string>

#include "user_run.h"
#include "test_files.h"
#include "work_dir.h"

namespace {

namespace fs = std::filesystem;
using test_files::slurp;
using test_files::write_file;

const std::string kPrecious = "precious text\n";

struct Plant {
  const char* name;
  // Puts something at `debug` that a run must not write through; false
  // when this machine does not allow it.
  std::function<bool(const fs::path& debug, const fs::path& victim)> plant;
};

class MorvaneTraceRefused : public ::testing::TestWithParam<Plant> {};

TEST_P(MorvaneTraceRefused, RunGoesOnAndLeavesItAlone) {
  Work_Dir dir;
  fs::copy_file(test_files::examples("tiny.yal"), dir / "tiny.yal");
  const fs::path victim = dir / "victim.txt";
  const fs::path debug = dir / "debug";
  write_file(victim, kPrecious);
  fs::permissions(victim, fs::perms::owner_read | fs::perms::owner_write);
  if (!GetParam().plant(debug, victim)) GTEST_SKIP() << "could not plant " << debug;
  struct stat before {};
  ASSERT_EQ(lstat(debug.c_str(), &before), 0);

  const program_run::Result r = program_run::run(test_files::morvane_exe(), {"tiny.yal", "1"}, program_run::in_dir(dir.path()));
  EXPECT_EQ(r.status, 1) << r.err;
  EXPECT_NE(r.out.find("\nBest Area="), std::string::npos);
  EXPECT_EQ(slurp(victim), kPrecious);
  struct stat after {};
  ASSERT_EQ(lstat(debug.c_str(), &after), 0) << "the planted name is gone";
  EXPECT_EQ(after.st_ino, before.st_ino) << "the planted name was replaced";
  EXPECT_EQ(after.st_mode, before.st_mode);
  EXPECT_EQ(after.st_uid, before.st_uid);
  if (S_ISREG(after.st_mode)) {
    EXPECT_EQ(slurp(debug), kPrecious);
  }
}

INSTANTIATE_TEST_SUITE_P(
    Plants, MorvaneTraceRefused,
    ::testing::Values(
        Plant{"symlink", [](const fs::path& d, const fs::path& v) { return symlink(v.c_str(), d.c_str()) == 0; }},
        Plant{"hard_link", [](const fs::path& d, const fs::path& v) { return link(v.c_str(), d.c_str()) == 0; }},
        Plant{"other_owner",
              [](const fs::path& d, const fs::path&) {
                write_file(d, kPrecious);
                return chown(d.c_str(), 65534, 65534) == 0;
              }},
        Plant{"fifo", [](const fs::path& d, const fs::path&) { return mkfifo(d.c_str(), 0600) == 0; }}),
    [](const ::testing::TestParamInfo<Plant>& i) { return std::string(i.param.name); });

TEST(MorvaneTrace, DanglingLinkCreatesNothing) {
  Work_Dir dir;
  fs::copy_file(test_files::examples("tiny.yal"), dir / "tiny.yal");
  const fs::path target = dir / "planted_target";
  ASSERT_EQ(symlink(target.c_str(), (dir / "debug").c_str()), 0);
  const program_run::Result r = program_run::run(test_files::morvane_exe(), {"tiny.yal", "1"}, program_run::in_dir(dir.path()));
  EXPECT_EQ(r.status, 1) << r.err;
  EXPECT_FALSE(fs::exists(fs::symlink_status(target))) << "the link was followed";
}

TEST(MorvaneTrace, OwnTraceIsRewritten) {
  Work_Dir dir;
  fs::copy_file(test_files::examples("tiny.yal"), dir / "tiny.yal");
  write_file(dir / "debug", "stale line\n");
  const program_run::Result r = program_run::run(test_files::morvane_exe(), {"tiny.yal", "1"}, program_run::in_dir(dir.path()));
  ASSERT_EQ(r.status, 1) << r.err;
  const std::string trace = slurp(dir / "debug");
  EXPECT_EQ(trace.find("stale line"), std::string::npos);
  // Every step line of standard output is in the trace, in order.
  std::size_t at = 0;
  for (std::size_t p = r.out.find("Iteration "); p != std::string::npos; p = r.out.find("Iteration ", p + 1)) {
    const std::string line = r.out.substr(p, r.out.find('\n', p) + 1 - p);
    at = trace.find(line, at);
    ASSERT_NE(at, std::string::npos) << "missing from the trace: " << line;
  }
  struct stat st {};
  ASSERT_EQ(stat((dir / "debug").c_str(), &st), 0);
  EXPECT_EQ(st.st_uid, geteuid());
}

}  // namespace
