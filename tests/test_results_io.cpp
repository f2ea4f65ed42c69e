// Results that cannot be written: a result line or rectangle block lands
// whole or not at all (a full disk is played by a file-size limit, under
// which writes fail as on a full disk), the failure is named on standard
// error and the run ends with status 4. What can be known before the search
// (a folder the run cannot create its files in, a result file that does
// not open for appending) ends the run before it starts, creating nothing.
// Standard output that cannot be written (/dev/full) ends a run with 4.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "user_run.h"
#include "test_files.h"
#include "work_dir.h"

namespace {

namespace fs = std::filesystem;
using test_files::lines_of;
using test_files::slurp;
using test_files::write_file;

const std::string kHuge = "2147483647";  // a target every result meets
constexpr uid_t kNobody = 65534;

std::vector<std::string> names_in(const fs::path& dir) {
  std::vector<std::string> names;
  for (const auto& e : fs::directory_iterator(dir)) names.push_back(e.path().filename().string());
  std::sort(names.begin(), names.end());
  return names;
}

// Earlier results of the same file: whole lines the run must leave as
// they are. Long enough that a limit just past them leaves room for
// less than a record.
std::string earlier(const std::string& line, std::size_t bytes) {
  std::string text;
  while (text.size() < bytes) text += line;
  return text;
}

// The text holds exactly one whole rectangle block: time, area, wire, n,
// n rectangles, m, m nets of "k" and k pin positions.
::testing::AssertionResult one_whole_block(const std::string& text) {
  const std::vector<std::string> lines = lines_of(text);
  if (text.empty() || text.back() != '\n') return ::testing::AssertionFailure() << "not ending with a line end";
  std::size_t i = 3;
  const auto count_at = [&](std::size_t at) { return at < lines.size() ? std::stoul(lines[at]) : 0ul; };
  if (lines.size() < 5) return ::testing::AssertionFailure() << "too short: " << text;
  const std::size_t n = count_at(i);
  i += 1 + n;
  const std::size_t m = count_at(i);
  i += 1;
  for (std::size_t k = 0; k < m; ++k, ++i) {
    if (i >= lines.size()) return ::testing::AssertionFailure() << "cut off in net " << k;
    std::istringstream in(lines[i]);
    std::size_t pins = 0;
    in >> pins;
    long long v = 0;
    std::size_t numbers = 0;
    while (in >> v) ++numbers;
    if (numbers != 2 * pins) return ::testing::AssertionFailure() << "net line " << lines[i];
  }
  if (i != lines.size()) return ::testing::AssertionFailure() << lines.size() - i << " lines after the block";
  return ::testing::AssertionSuccess();
}

TEST(ResultsIo, FullDiskLeavesTheResultLogWhole) {
  Work_Dir dir;
  fs::copy_file(test_files::examples("tiny.yal"), dir / "tiny.yal");
  const std::string old = earlier("0.0 2500 160 1 4 150 0.90 0.90\n", 4096);
  write_file(dir / "tiny.yal_final.res", old);
  program_run::Options o = program_run::in_dir(dir.path());
  o.file_size_limit = old.size() + 8;  // room for part of a line only
  const program_run::Result r = program_run::run(test_files::quenlix_exe(), {"tiny.yal", "a", "1"}, o);
  EXPECT_EQ(r.status, 4);
  EXPECT_EQ(r.err, "quenlix: could not append the result line to tiny.yal_final.res: File too large\n");
  EXPECT_NE(r.out.find("\nArea="), std::string::npos) << "the run itself completed";
  EXPECT_EQ(slurp(dir / "tiny.yal_final.res"), old);
  EXPECT_FALSE(fs::exists(dir / "tiny.yal_final.out"));
}

TEST(ResultsIo, FullDiskLeavesTheRectangleFileWholeAndTheNextBlockParses) {
  Work_Dir dir;
  fs::copy_file(test_files::examples("tiny.yal"), dir / "tiny.yal");
  const std::string old = earlier("0.0\n2500\n160\n0\n0\n", 4096);  // blocks of no module and no net
  const fs::path out = dir / "tiny.yal_final.out";
  write_file(out, old);
  program_run::Options o = program_run::in_dir(dir.path());
  o.file_size_limit = old.size() + 8;
  const std::vector<std::string> args = {"tiny.yal", "w", "1", "4", "150", kHuge, kHuge};
  const program_run::Result r = program_run::run(test_files::quenlix_exe(), args, o);
  EXPECT_EQ(r.status, 4);
  EXPECT_EQ(r.err, "quenlix: could not append the rectangle block to tiny.yal_final.out: File too large\n");
  EXPECT_EQ(slurp(out), old);
  // The result line is small enough to land: it does.
  const std::vector<std::string> log = lines_of(slurp(dir / "tiny.yal_final.res"));
  ASSERT_EQ(log.size(), 1u);
  EXPECT_EQ(std::count(log[0].begin(), log[0].end(), ' '), 7) << log[0];

  // With room again, the next block follows the old ones whole.
  const program_run::Result next = program_run::run(test_files::quenlix_exe(), args, program_run::in_dir(dir.path()));
  ASSERT_EQ(next.status, 1) << next.err;
  const std::string now = slurp(out);
  ASSERT_TRUE(now.starts_with(old));
  EXPECT_TRUE(one_whole_block(now.substr(old.size())));
}

struct Precheck_Case {
  const char* what;
  const char* res_dir;  // a folder in place of the result log, or null
  const char* out_dir;  // a folder in place of the rectangle file, or null
  bool targets;         // targets every result meets
  std::string err;      // empty: the run goes on
};

TEST(ResultsIo, ResultFilesThatCannotBeAppendedToStopTheRunBeforeItStarts) {
  const Precheck_Case cases[] = {
      {"log not a file", "tiny.yal_final.res", nullptr, false,
       "quenlix: cannot write the result log tiny.yal_final.res: Is a directory\n"},
      {"rectangle file not a file", nullptr, "tiny.yal_final.out", true,
       "quenlix: cannot write the rectangle file tiny.yal_final.out: Is a directory\n"},
      {"both", "tiny.yal_final.res", "tiny.yal_final.out", true,
       "quenlix: cannot write the result log tiny.yal_final.res: Is a directory\n"
       "quenlix: cannot write the rectangle file tiny.yal_final.out: Is a directory\n"},
      {"rectangle file never written", nullptr, "tiny.yal_final.out", false, ""},
  };
  for (const Precheck_Case& c : cases) {
    SCOPED_TRACE(c.what);
    Work_Dir dir;
    fs::copy_file(test_files::examples("tiny.yal"), dir / "tiny.yal");
    for (const char* d : {c.res_dir, c.out_dir})
      if (d != nullptr) fs::create_directory(dir / d);
    const std::vector<std::string> before = names_in(dir.path());
    std::vector<std::string> args = {"tiny.yal", "a", "1"};
    if (c.targets) args.insert(args.end(), {"4", "150", kHuge, kHuge});
    const program_run::Result r = program_run::run(test_files::quenlix_exe(), args, program_run::in_dir(dir.path()));
    EXPECT_EQ(r.err, c.err);
    if (!c.err.empty()) {
      EXPECT_EQ(r.status, 4);
      EXPECT_EQ(r.out, "") << "no search ran";
      EXPECT_EQ(names_in(dir.path()), before) << "nothing created";
    } else {
      EXPECT_EQ(r.status, 1);
      EXPECT_EQ(lines_of(slurp(dir / "tiny.yal_final.res")).size(), 1u);
    }
  }
}

// A folder the run's user may not write in: as root the run becomes an
// unprivileged user; otherwise the folder loses its write permission.
class Read_Only_Folder {
 public:
  explicit Read_Only_Folder(const fs::path& dir) : dir_(dir) {
    if (geteuid() == 0) {
      fs::permissions(dir, fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec |
                               fs::perms::others_read | fs::perms::others_exec);
      user_ = kNobody;
    } else {
      fs::permissions(dir, fs::perms::owner_write | fs::perms::group_write | fs::perms::others_write,
                      fs::perm_options::remove);
    }
  }
  ~Read_Only_Folder() { fs::permissions(dir_, fs::perms::owner_write, fs::perm_options::add); }
  program_run::Options options() const {
    program_run::Options o = program_run::in_dir(dir_);
    if (user_) o.user = *user_;
    return o;
  }
  /// Lets the run's user append to `file`.
  void hand_over(const fs::path& file) const {
    if (user_) {
      ASSERT_EQ(chown(file.c_str(), *user_, *user_), 0);
    }
  }

 private:
  fs::path dir_;
  std::optional<uid_t> user_;
};

TEST(ResultsIo, FolderWithoutWritePermission) {
  Work_Dir dir;
  fs::copy_file(test_files::examples("tiny.yal"), dir / "tiny.yal");
  Read_Only_Folder folder(dir.path());
  // Nothing to append to yet: the log would have to be created.
  const program_run::Result r = program_run::run(test_files::quenlix_exe(), {"tiny.yal", "a", "1"}, folder.options());
  EXPECT_EQ(r.status, 4);
  EXPECT_EQ(r.err, "quenlix: cannot write the result log tiny.yal_final.res: Permission denied\n");
  EXPECT_EQ(r.out, "");
  EXPECT_EQ(names_in(dir.path()), std::vector<std::string>{"tiny.yal"});

  // A log that exists and may be appended to needs no new file.
  {
    Work_Dir other;
    fs::copy_file(test_files::examples("tiny.yal"), other / "tiny.yal");
    write_file(other / "tiny.yal_final.res", "");
    Read_Only_Folder ro(other.path());
    ro.hand_over(other / "tiny.yal_final.res");
    const program_run::Result ok = program_run::run(test_files::quenlix_exe(), {"tiny.yal", "a", "1"}, ro.options());
    EXPECT_EQ(ok.status, 1) << ok.err;
    EXPECT_EQ(lines_of(slurp(other / "tiny.yal_final.res")).size(), 1u);
  }
}

TEST(ResultsIo, UnwritableStandardOutputEndsWithStatus4) {
  if (!fs::exists("/dev/full")) GTEST_SKIP() << "no /dev/full";
  Work_Dir dir;
  fs::copy_file(test_files::examples("tiny.yal"), dir / "tiny.yal");
  program_run::Options o = program_run::in_dir(dir.path());
  o.stdout_path = "/dev/full";
  const program_run::Result m = program_run::run(test_files::morvane_exe(), {"tiny.yal", "1"}, o);
  EXPECT_EQ(m.status, 4);
  EXPECT_EQ(m.err, "morvane: could not write standard output: No space left on device\n");
  const program_run::Result q = program_run::run(test_files::quenlix_exe(), {"tiny.yal", "a", "1"}, o);
  EXPECT_EQ(q.status, 4);
  EXPECT_EQ(q.err, "quenlix: could not write standard output: No space left on device\n");
  EXPECT_EQ(lines_of(slurp(dir / "tiny.yal_final.res")).size(), 1u) << "the result line is kept all the same";
}

}  // namespace
