// fplan under ordinary shell habits: option prefixes and repeats, output
// paths that are devices, pipes or links, a standard output closed early,
// and the summary's values as a script reads them.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <nlohmann/json.hpp>
#include <string>
#include <thread>

#include "fplan_checks.h"
#include "test_files.h"
#include "work_dir.h"

namespace fs = std::filesystem;
using namespace fplan_checks;
using test_files::slurp;

namespace {

const std::string kGen30 = q(test_files::examples("gen30.yal"));

// Runs a shell command line; its exit status.
int shell(const std::string& line) {
  const int raw = std::system(("bash -c " + q(line)).c_str());
  return WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
}

bool is_char_device(const fs::path& p) {
  struct stat st {};
  return ::stat(p.c_str(), &st) == 0 && S_ISCHR(st.st_mode);
}

}  // namespace

// A unique start of a long option stands for it, and the last of a
// repeated option wins: the same placement as the options in full.
TEST(FplanHabits, PrefixesAndRepeatsMeanWhatGnuToolsMean) {
  Work_Dir dir;
  ASSERT_EQ(run_in(dir.path(), "-q --seed 7 --effort 1 -o full " + kGen30).status, 0);
  const Outcome prefix = run_in(dir.path(), "-q --see 7 --eff=1 -o prefix " + kGen30);
  ASSERT_EQ(prefix.status, 0) << prefix.err;
  const Outcome repeated = run_in(dir.path(), "-q --seed 1 --seed 7 --effort 1 -o repeated " + kGen30);
  ASSERT_EQ(repeated.status, 0) << repeated.err;
  EXPECT_EQ(slurp(dir / "prefix.rect"), slurp(dir / "full.rect"));
  EXPECT_EQ(slurp(dir / "repeated.rect"), slurp(dir / "full.rect"));
}

TEST(FplanHabits, OutGivenWithAnExtensionNamesTheBase) {
  Work_Dir dir;
  for (const char* given : {"out.pl", "out.rect"}) {
    ASSERT_EQ(run_in(dir.path(), std::string("-q -s 1 --effort 1 -o ") + given + " " + kGen30).status, 0);
    EXPECT_TRUE(fs::exists(dir / "out.pl") && fs::exists(dir / "out.rect")) << given;
    EXPECT_FALSE(fs::exists(dir / "out.pl.pl") || fs::exists(dir / "out.rect.pl")) << given;
    fs::remove(dir / "out.pl");
    fs::remove(dir / "out.rect");
  }
}

// Regular files are replaced whole; a device, a pipe or a link is written
// through and stays what it is.
TEST(FplanHabits, OutputsThatAreNotRegularFilesAreWrittenInPlace) {
  Work_Dir dir;
  // A link to a regular file: the link stays, its target gets the picture.
  test_files::write_file(dir / "target.svg", "old");
  fs::create_symlink("target.svg", dir / "link.svg");
  ASSERT_EQ(run_in(dir.path(), "-q -s 1 --effort 1 --svg link.svg " + kGen30).status, 0);
  EXPECT_TRUE(fs::is_symlink(dir / "link.svg"));
  EXPECT_NE(slurp(dir / "target.svg").find("<svg"), std::string::npos);

  // A FIFO: a reader gets the summary, and the FIFO stays a FIFO.
  ASSERT_EQ(::mkfifo((dir / "pipe").c_str(), 0600), 0);
  std::string got;
  std::thread reader([&] { got = slurp(dir / "pipe"); });
  const Outcome fifo = run_in(dir.path(), "-q -s 1 --effort 1 --json pipe " + kGen30);
  reader.join();
  EXPECT_EQ(fifo.status, 0) << fifo.err;
  EXPECT_TRUE(fs::is_fifo(dir / "pipe"));
  EXPECT_EQ(nlohmann::json::parse(got)["best"]["seed"], 1);

  // A device that fails: status 4, the device untouched, the regular
  // files written.
  if (is_char_device("/dev/full")) {
    const Outcome full = run_in(dir.path(), "-q -s 1 --effort 1 -o out --svg /dev/full " + kGen30);
    EXPECT_EQ(full.status, 4);
    EXPECT_NE(full.err.find("/dev/full"), std::string::npos) << full.err;
    EXPECT_TRUE(is_char_device("/dev/full"));
    EXPECT_TRUE(fs::exists(dir / "out.pl"));
  }

  // "-" is standard output for the picture too.
  const Outcome dash = run_in(dir.path(), "-q -s 1 --effort 1 --svg - " + kGen30);
  EXPECT_EQ(dash.status, 0);
  EXPECT_NE(dash.out.find("<svg"), std::string::npos);

  // A folder is named as one.
  fs::create_directory(dir / "folder.svg");
  const Outcome folder = run_in(dir.path(), "-q -s 1 --effort 1 --svg folder.svg " + kGen30);
  EXPECT_EQ(folder.status, 4);
  EXPECT_NE(folder.err.find("is a directory"), std::string::npos) << folder.err;
}

// A pipe closed by its reader, or a full disk behind standard output: every
// file is written, then the lost lines end the run with status 4.
TEST(FplanHabits, LostStandardOutputLosesNoFileAndIsStatus4) {
  Work_Dir dir;
  const std::string fplan = q(test_files::fplan_exe());
  const std::string cd = "cd " + q(dir.path().string()) + " && ";
  EXPECT_EQ(shell(cd + fplan + " -s 1 -n 6 -j 2 --effort 1 -o piped --json piped.json " + kGen30 +
                  " 2>/dev/null | head -n 1 >/dev/null; exit ${PIPESTATUS[0]}"),
            4);
  EXPECT_TRUE(fs::exists(dir / "piped.pl") && fs::exists(dir / "piped.rect") && fs::exists(dir / "piped.json"));
  if (is_char_device("/dev/full")) {
    EXPECT_EQ(shell(cd + fplan + " -s 1 --effort 1 -o full " + kGen30 + " >/dev/full 2>/dev/null"), 4);
    EXPECT_TRUE(fs::exists(dir / "full.pl"));
  }
}

// The summary as a script reads it: weights as typed, unset values null,
// the effort only when it sets the run length, the best run whole, and
// each run's cost, least for the best.
TEST(FplanHabits, SummaryValuesAreAsGivenAndTheBestIsOfLeastCost) {
  Work_Dir dir;
  const Outcome timed = run_in(dir.path(), "-q -s 1 -n 3 -t 0.1 -m scaled --alpha 0.45 --json s.json " + kGen30);
  ASSERT_EQ(timed.status, 0) << timed.err;
  const std::string text = slurp(dir / "s.json");
  EXPECT_NE(text.find("\"alpha\": 0.45,"), std::string::npos) << text;
  const nlohmann::json j = nlohmann::json::parse(text);
  const nlohmann::json& o = j["options"];
  EXPECT_TRUE(o["effort"].is_null());
  EXPECT_TRUE(o["out"].is_null() && o["svg"].is_null() && o["start"].is_null() && o["start_temp"].is_null());
  EXPECT_TRUE(j["start"].is_null());
  for (const char* key : {"width", "height", "area", "wire", "cost", "dead_space"})
    EXPECT_TRUE(j["best"].contains(key)) << key;
  // Scaled: every run measured against the same references, so the cost
  // is alpha area / module area + beta wire / W for one W over the runs.
  const double module_area = j["module_area"].get<double>();
  double least = 1e300, reference = 0;
  for (const auto& r : j["runs"]) {
    const double cost = r["cost"].get<double>();
    least = std::min(least, cost);
    const double w = 0.5 * r["wire"].get<double>() / (cost - 0.45 * r["area"].get<double>() / module_area);
    if (reference == 0) reference = w;
    EXPECT_NEAR(w, reference, 1e-6 * reference);
  }
  EXPECT_EQ(j["best"]["cost"].get<double>(), least);

  const Outcome effort = run_in(dir.path(), "-s 1 -n 1 --effort 1 --json e.json " + kGen30);
  ASSERT_EQ(effort.status, 0) << effort.err;
  const nlohmann::json e = nlohmann::json::parse(slurp(dir / "e.json"));
  EXPECT_EQ(e["options"]["effort"], 1);
  EXPECT_TRUE(e["options"]["time_limit"].is_null());
  // One run is one run.
  EXPECT_NE(effort.out.find("over 1 run:"), std::string::npos) << effort.out;
  EXPECT_EQ(effort.out.find("1 runs"), std::string::npos) << effort.out;
  EXPECT_NE(effort.out.find("  cost "), std::string::npos) << effort.out;
}

TEST(FplanHabits, SummaryToolPrintsItsOwnOneLineErrors) {
  Work_Dir dir;
  test_files::write_file(dir / "broken.json", "{\"runs\": [");
  test_files::write_file(dir / "other.json", "{\"runs\": 3}");
  for (const char* file : {"broken.json", "other.json"}) {
    const Outcome r = run_in(dir.path(), file, test_files::fplan_summary_exe());
    EXPECT_EQ(r.status, 2);
    EXPECT_EQ(std::count(r.err.begin(), r.err.end(), '\n'), 1) << r.err;
    EXPECT_TRUE(r.err.starts_with(std::string("fplan-summary: ") + file + ": ")) << r.err;
    EXPECT_EQ(r.err.find("json.exception"), std::string::npos) << r.err;
  }
}

// The .pl of a Bookshelf design lists its terminals after the blocks, where
// the design's own .pl puts them, and reads back as a start placement.
TEST(FplanHabits, PlacementFileListsTheTerminals) {
  Work_Dir dir;
  const std::string base = test_files::examples("soft30");
  ASSERT_EQ(run_in(dir.path(), "-q -s 1 --effort 1 -o out " + q(base)).status, 0);
  std::map<std::string, std::pair<double, double>> given, written;
  for (const std::string& l : test_files::lines_of(slurp(base + ".pl"))) {
    std::istringstream in(l);
    std::string name;
    double x = 0, y = 0;
    if (in >> name >> x >> y && name.starts_with("p")) given[name] = {x, y};
  }
  ASSERT_FALSE(given.empty());
  for (const std::string& l : test_files::lines_of(slurp(dir / "out.pl"))) {
    std::istringstream in(l);
    std::string name;
    double x = 0, y = 0;
    if (in >> name >> x >> y && given.count(name)) written[name] = {x, y};
  }
  EXPECT_EQ(written, given);
  const Outcome again = run_in(dir.path(), "-q -s 2 --effort 1 --start out.pl " + q(base));
  EXPECT_EQ(again.status, 0) << again.err;
}

// On a terminal the progress line counts processor time against the
// budget, or the share of an effort run done and the time left.
TEST(FplanHabits, ProgressOnATerminalIsInProcessorTime) {
  if (shell("command -v script >/dev/null") != 0) GTEST_SKIP() << "no script(1) to give fplan a terminal";
  Work_Dir dir;
  const auto on_terminal = [&](const std::string& options) {
    const std::string out = (dir / "tty.out").string();
    const std::string command = q(test_files::fplan_exe()) + " -s 1 " + options + " " + kGen30;
    shell("script -qec " + q(command) + " /dev/null > " + q(out) + " 2>&1");
    return slurp(out);
  };
  const std::string budget = on_terminal("-t 0.8");
  EXPECT_NE(budget.find(" of 0.8 s per run"), std::string::npos) << budget;
  const std::string effort = on_terminal("--effort 20");
  EXPECT_NE(effort.find("% of its run, about "), std::string::npos) << effort;
  EXPECT_NE(effort.find(" s cpu left"), std::string::npos) << effort;
}
