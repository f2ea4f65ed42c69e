// The trace file /tmp/debug of quenlix. The tests give the run a /tmp of
// its own where the machine allows it, and otherwise touch the shared
// /tmp/debug only when it is ours.
#include <sys/stat.h>
#include <unistd.h>

#include <functional>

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

/// Where a test plants /tmp/debug: in a /tmp of the run's own when the
/// machine allows it, else in the shared /tmp, and there only when the name
/// is free or ours; what stood there is put back afterwards.
class Debug_Slot {
 public:
  explicit Debug_Slot(const Work_Dir& dir) {
    if (private_tmp_possible()) {
      isolated_ = true;
      folder_ = dir / "tmp";
      fs::create_directory(folder_);
      victim_ = folder_ / "victim.txt";
      return;
    }
    folder_ = "/tmp";
    victim_ = dir / "victim.txt";
    struct stat st {};
    if (lstat(debug().c_str(), &st) != 0) return;
    std::error_code ec;
    if (st.st_uid == geteuid()) fs::rename(debug(), dir / "debug.saved", ec);
    if (st.st_uid != geteuid() || ec) {
      usable_ = false;
      return;
    }
    saved_ = dir / "debug.saved";
  }
  ~Debug_Slot() {
    if (isolated_ || !usable_) return;  // a private folder goes with its Work_Dir
    std::error_code ec;
    fs::remove(debug(), ec);
    if (!saved_.empty()) fs::rename(saved_, debug(), ec);
  }
  Debug_Slot(const Debug_Slot&) = delete;
  Debug_Slot& operator=(const Debug_Slot&) = delete;

  bool usable() const { return usable_; }
  bool isolated() const { return isolated_; }
  /// The run's /tmp/debug as this process reaches it.
  fs::path debug() const { return folder_ / "debug"; }
  /// A file for the planted name to point at, as this process and as the
  /// run reach it.
  const fs::path& victim() const { return victim_; }
  fs::path victim_seen() const { return isolated_ ? fs::path("/tmp") / victim_.filename() : victim_; }
  Run_Options options() const {
    Run_Options o;
    if (isolated_) o.private_tmp = folder_;
    return o;
  }

 private:
  fs::path folder_;
  fs::path victim_;
  fs::path saved_;
  bool isolated_ = false;
  bool usable_ = true;
};

const std::string kPrecious = "precious text\n";

struct Trace_Plant {
  const char* name;
  bool needs_isolation;  // too intrusive for a shared /tmp
  // Puts something at slot.debug() that a run must not write through.
  std::function<bool(const Debug_Slot& slot)> plant;
};

void PrintTo(const Trace_Plant& c, std::ostream* os) { *os << c.name; }

class QuenlixTraceRefused : public ::testing::TestWithParam<Trace_Plant> {};

TEST_P(QuenlixTraceRefused, RunGoesOnAndLeavesItAlone) {
  const Trace_Plant& c = GetParam();
  Work_Dir dir;
  const std::string file = copy_in(dir, examples("tiny.yal"));
  Debug_Slot slot(dir);
  if (!slot.usable()) GTEST_SKIP() << "/tmp/debug belongs to someone else";
  if (c.needs_isolation && !slot.isolated()) GTEST_SKIP() << "no /tmp of the run's own on this machine";
  write_file(slot.victim(), kPrecious);
  if (!c.plant(slot)) GTEST_SKIP() << "could not plant " << slot.debug();
  struct stat before {};
  ASSERT_EQ(lstat(slot.debug().c_str(), &before), 0);

  const Outcome r = quenlix(dir.path(), {file, "a", "1"}, slot.options());
  EXPECT_EQ(r.status, 1) << tail_of(r.out);
  EXPECT_FALSE(steps_of(r.out).empty()) << tail_of(r.out);
  EXPECT_EQ(slurp(slot.victim()), kPrecious);
  struct stat after {};
  ASSERT_EQ(lstat(slot.debug().c_str(), &after), 0) << "the planted name is gone";
  EXPECT_EQ(after.st_ino, before.st_ino) << "the planted name was replaced";
  EXPECT_EQ(after.st_mode, before.st_mode);
  if (S_ISREG(after.st_mode)) {
    EXPECT_EQ(slurp(slot.debug()), kPrecious);
  }
}

INSTANTIATE_TEST_SUITE_P(
    Plants, QuenlixTraceRefused,
    ::testing::Values(
        Trace_Plant{"symlink", false,
                    [](const Debug_Slot& s) { return symlink(s.victim_seen().c_str(), s.debug().c_str()) == 0; }},
        Trace_Plant{"hard_link", true,
                    [](const Debug_Slot& s) { return link(s.victim().c_str(), s.debug().c_str()) == 0; }},
        Trace_Plant{"other_owner", true,
                    [](const Debug_Slot& s) {
                      write_file(s.debug(), kPrecious);
                      return chown(s.debug().c_str(), 65534, 65534) == 0;
                    }},
        Trace_Plant{"fifo", true, [](const Debug_Slot& s) { return mkfifo(s.debug().c_str(), 0600) == 0; }}),
    [](const ::testing::TestParamInfo<Trace_Plant>& i) { return std::string(i.param.name); });

TEST(QuenlixTrace, OwnTraceIsRewritten) {
  Work_Dir dir;
  const std::string file = copy_in(dir, examples("small.yal"));
  Debug_Slot slot(dir);
  if (!slot.usable()) GTEST_SKIP() << "/tmp/debug belongs to someone else";
  write_file(slot.debug(), "stale line\n");
  std::vector<std::string> args = bounded("a", "2", "2", "0.7");
  args.insert(args.begin(), file);
  const Outcome r = quenlix(dir.path(), args, slot.options());
  ASSERT_EQ(r.status, 1) << tail_of(r.out);
  const std::string trace = slurp(slot.debug());
  EXPECT_TRUE(starts_with(trace, "Iteration 1, T=1\n")) << trace.substr(0, 200);
  EXPECT_EQ(trace.find("stale line"), std::string::npos);
  if (!slot.isolated()) return;  // a shared trace may hold another run by now

  // The trace repeats the step lines and closes every step with its reject
  // rate; between them only accepted rises and falls are listed.
  std::vector<std::string> trace_steps, out_steps;
  std::size_t rejects = 0;
  const auto is_move_line = [](const std::string& l) {
    if (starts_with(l, "    total= ")) return is_number(l.substr(11));
    if (starts_with(l, " good= -")) return is_number(l.substr(7));
    if (!starts_with(l, " bad= ")) return false;
    const std::vector<std::string> f = split(l.substr(6), ": \t\t");
    return f.size() == 2 && is_number(f[0]) && is_number(f[1]);
  };
  for (const std::string& l : lines_of(trace)) {
    if (starts_with(l, "Iteration "))
      trace_steps.push_back(l);
    else if (starts_with(l, " reject="))
      ++rejects;
    else
      EXPECT_TRUE(is_move_line(l)) << "\"" << l << "\"";
  }
  for (const std::string& l : lines_of(r.out))
    if (starts_with(l, "Iteration ")) out_steps.push_back(l);
  EXPECT_EQ(trace_steps, out_steps);
  EXPECT_EQ(rejects, out_steps.size());
}

}  // namespace
