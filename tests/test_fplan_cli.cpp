// fplan's command line: its placement files checked by a legality checker of
// their own, seeds, bad options, signals, fixed outlines and the merged
// summary.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <nlohmann/json.hpp>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "bookshelf/bookshelf.h"
#include "fplan/fplan.h"
#include "fplan_checks.h"
#include "test_files.h"
#include "work_dir.h"

namespace fs = std::filesystem;
using test_files::slurp;

namespace {

using namespace fplan_checks;

bool have(const std::string& path) { return fs::exists(path); }

// Lines come back in printed order, which lets a caller find run k at index k - 1. The line for
// the best run starts with "best: " and is therefore left out, so the count equals the number of
// runs.
std::vector<std::string> run_lines(const std::string& out) {
  std::vector<std::string> r;
  for (const std::string& l : test_files::lines_of(out))
    if (l.starts_with("run ")) r.push_back(l);
  return r;
}

// Takes out the time a run spent, which differs between two otherwise equal runs, so that the rest
// of the line can be compared as text. A line without such a part comes back unchanged.
std::string without_cpu(const std::string& line) { return std::regex_replace(line, std::regex("cpu [0-9.]+ s"), ""); }

// ---- legal outputs ----

struct Legal_Case {
  // Becomes the end of the test's name, so it may hold letters, digits and underscores and must be
  // unique within the table.
  const char* name;
  // For a YAL design this is the file itself; for a Bookshelf design it is the path without its
  // extension, to which the test adds ".blocks".
  std::string input;    // as given to fplan
  // A Bookshelf base path is no file of its own, so those cases name their .blocks file here.
  std::string present;  // a file that must exist ("": input)
  // The test puts its own -o, --json and --svg after these. Weights must stay at their defaults,
  // as the test computes the cost of mode wire with fixed ones.
  std::string options;
};
// GoogleTest finds this overload by argument type and prints the name instead of the bytes of the
// struct.
void PrintTo(const Legal_Case& c, std::ostream* os) { *os << c.name; }

class Legal : public ::testing::TestWithParam<Legal_Case> {};

// Runs fplan once, then checks the result from three sides: the placement files against the
// design, the summary's runs against its best, and the printed lines against the summary.
TEST_P(Legal, PlacementFilesAreLegalAndAgreeWithTheSummary) {
  const Legal_Case& c = GetParam();
  const std::string present = c.present.empty() ? c.input : c.present;
  // A benchmark that is not installed skips its case instead of failing it.
  if (!have(present)) GTEST_SKIP() << present << " not present";
  Work_Dir dir;
  const Outcome r = run_in(dir.path(), c.options + " -o out --json s.json --svg out.svg " + q(c.input));
  ASSERT_EQ(r.status, 0) << r.err;
  const nlohmann::json j = summary(dir / "s.json");
  // A YAL input yields an empty set here, since the name tried for tiny.yal is tiny.yal.blocks. An
  // empty set tells the checker to expect no reshaped blocks.
  const Soft_Blocks soft = fs::exists(c.input + ".blocks") ? soft_blocks_of(c.input + ".blocks") : Soft_Blocks{};
  // On the grid fplan notes when soft blocks need a finer one than a unit.
  std::smatch grid;
  // The match keeps iterators into r.err, which outlives it. A note with "grid of 1/4 unit" makes
  // the design be read with 4 as its second argument; without a note it is 1, so the design and
  // the placement files are compared in the same units.
  const bool finer = std::regex_search(r.err, grid, std::regex("grid of 1/([0-9]+) unit"));
  EXPECT_TRUE(legal(design(c.input, finer ? std::stoi(grid[1]) : 1), dir / "out", j["best"]["wire"].get<double>(), soft));
  EXPECT_NE(slurp(dir / "out.svg").find("<svg"), std::string::npos);

  // The best named by the summary is the run of least cost (area, or
  // 0.45 area + 0.55 wire in mode wire), and its line is the one printed as
  // best.
  const auto& runs = j["runs"];
  // Fatal on a mismatch, because the later lookup of the best run's line relies on one entry for
  // each run asked for.
  ASSERT_EQ(runs.size(), static_cast<std::size_t>(j["options"]["runs"].get<int>()));
  const bool wire_mode = j["mode"] == "wire";
  // In mode wire an area of 1000 and a wire of 2000 cost 0.45 * 1000 + 0.55 * 2000 = 1550; in the
  // other modes the cost is the area, 1000.
  const auto cost = [&](const nlohmann::json& run) {
    const auto area = run["area"].get<double>();
    return wire_mode ? 0.45 * area + 0.55 * run["wire"].get<double>() : area;
  };
  double least = 1e300;
  for (const auto& run : runs) {
    least = std::min(least, cost(run));
    // The tolerance is relative: for a cost of 1,000,000 the two may differ by 0.001, enough for
    // rounding on the way through JSON and too little to hide a different formula.
    EXPECT_NEAR(run["cost"].get<double>(), cost(run), 1e-9 * cost(run)) << "the cost printed is the one compared";
  }
  // Exact equality is meant. The best run's area and wire pass through the same arithmetic as they
  // did in the loop, so the same run gives the same double.
  EXPECT_EQ(cost(j["best"]), least);
  const std::vector<std::string> lines = run_lines(r.out);
  ASSERT_EQ(lines.size(), runs.size());
  // Runs are numbered from 1 in the summary and the lines are indexed from 0, so best run 2 is
  // lines[1]. The size check above keeps the index in range.
  const std::string best_line = "best: " + lines[static_cast<std::size_t>(j["best"]["run"].get<int>() - 1)];
  EXPECT_NE(r.out.find(best_line), std::string::npos) << r.out;
}

// Cases with -t stop by the clock, so their results may vary with the machine. The test can still
// hold for them because it asks for legality and agreement, not for a particular area or wire.
INSTANTIATE_TEST_SUITE_P(
    Designs, Legal,
    ::testing::Values(
        Legal_Case{"tiny", test_files::examples("tiny.yal"), "", "-s 3 -n 2 -j 2 --effort 2"},
        Legal_Case{"gen30", test_files::examples("gen30.yal"), "", "-s 4 -n 3 -j 2 --effort 1"},
        Legal_Case{"gen30_wire", test_files::examples("gen30.yal"), "", "-s 4 -n 2 -m wire --effort 1"},
        Legal_Case{"gen30_budget", test_files::examples("gen30.yal"), "", "-s 4 -n 2 -t 0.2"},
        Legal_Case{"ami33", test_files::benchmark("mcnc/ami33.yal"), "", "-s 1 -n 2 -j 2 --effort 1"},
        Legal_Case{"ami33_wire", test_files::benchmark("mcnc/ami33.yal"), "", "-s 1 -n 2 -j 2 -m wire --effort 1"},
        Legal_Case{"n10_bookshelf", test_files::benchmark("gsrc/n10"), test_files::benchmark("gsrc/n10.blocks"),
                   "-s 2 -n 2 --effort 2"},
        Legal_Case{"soft30", test_files::examples("soft30"), test_files::examples("soft30.blocks"),
                   "-s 1 -n 2 -j 2 --effort 1"},
        Legal_Case{"soft30_wire", test_files::examples("soft30"), test_files::examples("soft30.blocks"),
                   "-s 5 -n 2 -m wire -t 0.3"},
        Legal_Case{"tinysoft", test_files::examples("tinysoft"), test_files::examples("tinysoft.blocks"),
                   "-s 2 -n 2 -j 2 --effort 2"},
        Legal_Case{"tinysoft_wire", test_files::examples("tinysoft"), test_files::examples("tinysoft.blocks"),
                   "-s 2 -n 2 -m wire --effort 2"},
        Legal_Case{"n100_soft", test_files::benchmark("gsrc-soft/n100_soft"),
                   test_files::benchmark("gsrc-soft/n100_soft.blocks"), "-s 1 -n 2 -j 2 --effort 1"}),
    [](const auto& param_info) { return std::string(param_info.param.name); });

// Without mirrors a run in mode wire or scaled names only N and W; with them
// (the default) the same seed mirrors some module, and in mode wire, whose
// search is the same either way, ends with no longer a wire. (Mode scaled
// mirrors during its search too, so its two runs differ.)
TEST(FplanMirror, NoMirrorKeepsModulesUnmirrored) {
  Work_Dir dir;
  const std::string input = test_files::examples("gen30.yal");
  for (const std::string mode : {"wire", "scaled"}) {
    // Wire length by flag, with the empty string standing for the default with mirrors. It is
    // declared inside the mode loop, so lengths of different modes are not mixed.
    std::map<std::string, std::int64_t> wire;
    for (const std::string flag : {"", "--no-mirror"}) {
      // Gives the two runs of a mode separate output names, such as wire-mirrored and wire-plain,
      // in the shared directory.
      const std::string base = mode + (flag.empty() ? "-mirrored" : "-plain");
      const Outcome r = run_in(dir.path(), "-q -s 7 --effort 1 -m " + mode + " " + flag + " -o " + base +
                                               " --json " + base + ".json " + q(input));
      ASSERT_EQ(r.status, 0) << r.err;
      // Read as a whole number, so the comparison of the two lengths after the inner loop needs no
      // tolerance.
      wire[flag] = summary(dir / (base + ".json"))["best"]["wire"].get<std::int64_t>();
      EXPECT_TRUE(legal(design(input), dir / base, wire[flag])) << base;
      int mirrored = 0;
      for (const std::string& line : test_files::lines_of(slurp(dir / (base + ".pl")))) {
        std::istringstream words(line);
        std::string name, x, y, colon, o;
        // A placement line reads "name x y : orientation". Comments, blank lines and a heading
        // such as "UCLA pl 1.0", which has three words, fail one of these conditions and are
        // passed over.
        if (line.starts_with("#") || !(words >> name >> x >> y >> colon >> o) || colon != ":") continue;
        // The comparison adds 1 or 0. Anything other than N or W counts, so a module turned to S
        // or E would fail the unmirrored run as well.
        mirrored += o != "N" && o != "W";
      }
      if (flag.empty()) {
        EXPECT_GT(mirrored, 0) << base;
      } else {
        EXPECT_EQ(mirrored, 0) << base;
      }
    }
    if (mode == "wire") {
      // Equal lengths are accepted, since a mirrored module need not shorten any net.
      EXPECT_LE(wire[""], wire["--no-mirror"]);
    }
  }
}

// A soft design's own result, given back with --start, keeps every soft
// block's shape: it packs to no more than its area, and the runs from it
// stay legal. A shape no soft block may take is refused.
TEST(FplanSoftStart, ShapesOfAResultAreTakenBack) {
  // Three calls build on each other: the first makes first.pl, the second starts from it, and the
  // third starts from a copy with one width spoilt.
  const std::string input = test_files::examples("soft30");
  Work_Dir dir;
  const Outcome first = run_in(dir.path(), "-q -s 3 -t 0.3 -o first --json first.json " + q(input));
  ASSERT_EQ(first.status, 0) << first.err;
  // Run without -q so that a note about the start could reach standard error, where the next check
  // looks for a complaint about overlaps.
  const Outcome again =
      run_in(dir.path(), "-s 5 -n 2 -t 0.3 --start first.pl -o again --json again.json " + q(input));
  ASSERT_EQ(again.status, 0) << again.err;
  EXPECT_EQ(again.err.find("overlaps"), std::string::npos) << again.err;
  const nlohmann::json j = summary(dir / "again.json");
  // Not an equality: packing the start anew may close gaps and end up smaller, but keeping the
  // shapes must not make it larger.
  EXPECT_LE(j["start"]["area"].get<std::int64_t>(), summary(dir / "first.json")["best"]["area"].get<std::int64_t>());
  EXPECT_TRUE(legal(design(input), dir / "again", j["best"]["wire"].get<double>(),
                    soft_blocks_of(input + ".blocks")));

  // The first soft line's width, made one too narrow for any of its shapes.
  std::string pl = slurp(dir / "first.pl");
  // The first tab followed by "# " marks the size noted on a soft block's line. Without one there
  // would be nothing to spoil, so the test stops there.
  const std::size_t size = pl.find("\t# ");
  ASSERT_NE(size, std::string::npos);
  const std::size_t x = pl.find(" x ", size);
  // The marker is three characters long, so size + 3 is where the width begins. "# 12 x 30"
  // becomes "# 1 x 30": the text up to the width and the text from " x " on are kept.
  pl = pl.substr(0, size + 3) + "1" + pl.substr(x);
  {
    // The unnamed stream is destroyed at the end of the statement, which flushes and closes bad.pl
    // before fplan reads it.
    std::ofstream(dir / "bad.pl") << pl;
  }
  const Outcome bad = run_in(dir.path(), "-q -t 0.1 --start bad.pl -o bad " + q(input));
  EXPECT_EQ(bad.status, 2);
  EXPECT_NE(bad.err.find("is not one of its shapes"), std::string::npos) << bad.err;
  // bad.pl exists already as the input, so its presence says nothing about output. The rectangle
  // file is what would show that something was written.
  EXPECT_FALSE(fs::exists(dir / "bad.pl.rect") || fs::exists(dir / "bad.rect"));
}

// ---- seeds ----

TEST(FplanSeeds, SameSeedGivesIdenticalOutputsWhateverTheJobs) {
  // The runs are bounded by --effort and not by -t: with a time limit the load of the machine
  // would decide how far a run gets, and one job or two could then give different results.
  Work_Dir dir;
  const std::string in = q(test_files::examples("gen30.yal"));
  const Outcome one = run_in(dir.path(), "-s 77 -n 3 -j 1 --effort 1 -o one " + in);
  const Outcome two = run_in(dir.path(), "-s 77 -n 3 -j 2 --effort 1 -o two " + in);
  ASSERT_EQ(one.status, 0) << one.err;
  ASSERT_EQ(two.status, 0) << two.err;
  EXPECT_EQ(slurp(dir / "one.pl"), slurp(dir / "two.pl"));
  EXPECT_EQ(slurp(dir / "one.rect"), slurp(dir / "two.rect"));
  const std::vector<std::string> a = run_lines(one.out), b = run_lines(two.out);
  // Both counts are fatal when wrong, since the loop below indexes b by the size of a.
  ASSERT_EQ(a.size(), 3u);
  ASSERT_EQ(b.size(), 3u);
  for (std::size_t i = 0; i < a.size(); ++i) EXPECT_EQ(without_cpu(a[i]), without_cpu(b[i]));
}

TEST(FplanSeeds, RunsWithoutASeedDiffer) {
  Work_Dir dir;
  const std::string in = q(test_files::examples("gen30.yal"));
  const Outcome one = run_in(dir.path(), "-n 1 --effort 1 -o one --json one.json " + in);
  const Outcome two = run_in(dir.path(), "-n 1 --effort 1 -o two --json two.json " + in);
  ASSERT_EQ(one.status, 0) << one.err;
  ASSERT_EQ(two.status, 0) << two.err;
  // A run given no seed still records the one it used, and two separate processes must not have
  // picked the same.
  EXPECT_NE(summary(dir / "one.json")["best"]["seed"], summary(dir / "two.json")["best"]["seed"]);
  EXPECT_NE(slurp(dir / "one.rect"), slurp(dir / "two.rect"));
}

// ---- bad options ----

struct Bad_Case {
  const char* name;
  std::string args;
  std::string says;  // part of the one line on standard error
};
void PrintTo(const Bad_Case& c, std::ostream* os) { *os << c.name; }

class BadOptions : public ::testing::TestWithParam<Bad_Case> {};

// Asks for three kinds of output on purpose, so that a refusal that came too late would leave
// something in the directory for the last loop to find.
TEST_P(BadOptions, RefusedWithStatus2OneLineAndNoOutput) {
  const Bad_Case& c = GetParam();
  Work_Dir dir;
  // This file exists but has a letter where DIMENSIONS needs a number, which separates a parse
  // failure from a missing file. It is written for each case, so it is the one name allowed at the
  // end.
  test_files::write_file(dir / "unreadable.yal", "MODULE a;\n TYPE GENERAL;\n DIMENSIONS 0 0 0 x;\n");
  const Outcome r = run_in(dir.path(), "-o out --json s.json --svg s.svg " + c.args);
  EXPECT_EQ(r.status, 2);
  // Exactly one newline: an empty message fails as much as one of two lines does.
  EXPECT_EQ(std::count(r.err.begin(), r.err.end(), '\n'), 1) << r.err;
  EXPECT_NE(r.err.find(c.says), std::string::npos) << r.err;
  EXPECT_TRUE(r.out.empty()) << r.out;
  for (const auto& e : fs::directory_iterator(dir.path()))
    EXPECT_EQ(e.path().filename(), "unreadable.yal") << "left behind: " << e.path();
}

// Already passed through q, so the tests join it to their options as it stands.
const std::string kGen30 = q(test_files::examples("gen30.yal"));

// Short options are expected back under their long name, as -t 0 is reported for --time-limit.
// missing_value puts its option last so that no word follows to be taken as the value. The
// outlines fail for different reasons: 100 x 100 has too little area, while 5 x 1000000 has an
// area of 5,000,000 but is too narrow for the modules.
INSTANTIATE_TEST_SUITE_P(
    Table, BadOptions,
    ::testing::Values(Bad_Case{"unknown", "--sed 3 " + kGen30, "--sed"},
                      Bad_Case{"misspelt_short", "-x " + kGen30, "-x"},
                      Bad_Case{"missing_value", kGen30 + " --seed", "--seed"},
                      Bad_Case{"seed_x", "--seed x " + kGen30, "--seed"},
                      Bad_Case{"seed_not_whole", "--seed 12abc " + kGen30, "--seed"},
                      Bad_Case{"time_negative", "--time-limit -1 " + kGen30, "--time-limit"},
                      Bad_Case{"time_zero", "-t 0 " + kGen30, "--time-limit"},
                      Bad_Case{"runs_fraction", "-n 1.5 " + kGen30, "--runs"},
                      Bad_Case{"aspect_zero", "--aspect 0 " + kGen30, "--aspect"},
                      Bad_Case{"mode", "-m fast " + kGen30, "--mode"},
                      Bad_Case{"outline_small", "--outline 100,100 " + kGen30, "smaller than the modules"},
                      Bad_Case{"outline_narrow", "--outline 5,1000000 " + kGen30, "does not fit the outline"},
                      Bad_Case{"outline_and_aspect", "--outline 1000,1000 --aspect 2 " + kGen30, "--outline"},
                      Bad_Case{"pads_unknown", "--aspect 1 --pads fixed " + kGen30, "--pads needs given or outline"},
                      Bad_Case{"pads_without_outline", "--pads given " + kGen30, "--pads needs a fixed outline"},
                      Bad_Case{"no_input", "nonexistent.yal", "nonexistent.yal"},
                      Bad_Case{"unreadable_input", "unreadable.yal", "unreadable.yal"},
                      Bad_Case{"no_input_given", "-s 1", "INPUT"},
                      // GNU habits: the option named with what it likely meant, not the input.
                      Bad_Case{"misspelt_long", "--tmie 1 " + kGen30, "unknown option '--tmie' (did you mean '--time-limit'?)"},
                      Bad_Case{"ambiguous_prefix", "--s 1 " + kGen30, "option '--s' is ambiguous"},
                      Bad_Case{"flag_with_value", "--quiet=1 " + kGen30, "option '--quiet' takes no value"},
                      Bad_Case{"time_too_long", "-t 100000000 " + kGen30, "at most 10000000"},
                      Bad_Case{"time_and_effort", "-t 1 --effort 2 " + kGen30, "cannot be combined"},
                      Bad_Case{"two_inputs", kGen30 + " " + kGen30, "one INPUT only"},
                      Bad_Case{"svg_and_json_both_out", "--svg - --json - " + kGen30, "standard output"}),
    [](const auto& param_info) { return std::string(param_info.param.name); });

TEST(FplanCli, HelpAndVersionEndWithStatus0) {
  Work_Dir dir;
  const Outcome help = run_in(dir.path(), "--help");
  EXPECT_EQ(help.status, 0);
  // An option new to fplan is not covered until its name is added to this list.
  for (const char* opt : {"--mode", "--alpha", "--beta", "--seed", "--time-limit", "--effort", "--runs", "--jobs",
                          "--outline", "--aspect", "--whitespace", "--out", "--svg", "--json", "--quiet", "--version"})
    EXPECT_NE(help.out.find(opt), std::string::npos) << opt;
  const Outcome version = run_in(dir.path(), "-V");
  EXPECT_EQ(version.status, 0);
  // Compares the program's name alone, so a new version number does not break the test.
  EXPECT_TRUE(version.out.starts_with("fplan ")) << version.out;
}

TEST(FplanCli, QuietPrintsNothingAndJsonDashGoesToStandardOutput) {
  Work_Dir dir;
  const Outcome quiet = run_in(dir.path(), "-q -s 1 --effort 1 " + kGen30);
  EXPECT_EQ(quiet.status, 0);
  EXPECT_TRUE(quiet.out.empty() && quiet.err.empty()) << quiet.out << quiet.err;
  const Outcome json = run_in(dir.path(), "-q -s 1 --effort 1 --json - " + kGen30);
  EXPECT_EQ(json.status, 0);
  // Parsing takes the whole of standard output and throws on any text beside the JSON, so this
  // also shows that -q kept the usual lines out.
  EXPECT_EQ(nlohmann::json::parse(json.out)["best"]["seed"], 1);
}

// The reader's warning about extra nets reaches fplan as a note: one line
// on standard error, none with -q, and never on standard output.
TEST(FplanCli, ReaderWarningsAreNotes) {
  Work_Dir dir;
  // Module a has a single pin, P_0, while the instance C_0 lists two nets, p and n2. That instance
  // stands on the 15th line of the file, the number expected in the note, so adding a line above
  // it changes the expected text.
  test_files::write_file(dir / "extra.yal",
                         "MODULE a;\n TYPE GENERAL;\n DIMENSIONS 0 0 0 10 10 10 10 0;\n IOLIST;\n  P_0 B 0 0 1 M;\n"
                         " ENDIOLIST;\nENDMODULE;\nMODULE top;\n TYPE PARENT;\n DIMENSIONS 0 0 0 50 50 50 50 0;\n"
                         " IOLIST;\n  p PI 0 5 1 M;\n ENDIOLIST;\n NETWORK;\n  C_0 a p n2;\n ENDNETWORK;\nENDMODULE;\n");
  const Outcome r = run_in(dir.path(), "-s 1 --effort 1 extra.yal");
  EXPECT_EQ(r.status, 0) << r.err;
  // Compares the whole of standard error, which rules out a second note as well as a different
  // wording.
  EXPECT_EQ(r.err, "fplan: note: extra.yal:15: warning: instance C_0 of module a lists 2 nets for 1 pin; the extra "
                   "nets are ignored\n");
  EXPECT_EQ(r.out.find("warning"), std::string::npos) << r.out;
  const Outcome quiet = run_in(dir.path(), "-q -s 1 --effort 1 extra.yal");
  EXPECT_EQ(quiet.status, 0);
  EXPECT_TRUE(quiet.out.empty() && quiet.err.empty()) << quiet.out << quiet.err;
}

// The weights a run uses, as its summary records them: each mode's
// defaults, and a given weight replacing only its own.
TEST(FplanCli, WeightsDefaultPerModeAndGivenOnesWin) {
  struct Weights_Case {
    const char* options;
    double alpha, beta;
  };
  // The case with --beta ahead of -m shows that choosing a mode later does not put its default
  // back over a weight already given.
  const Weights_Case cases[] = {{"-m wire", 0.45, 0.55},
                                {"-m scaled", 0.5, 0.5},
                                {"-m scaled --alpha 0.3", 0.3, 0.5},
                                {"--beta 0.7 -m scaled", 0.5, 0.7},
                                {"-m wire --alpha 0.2 --beta 0.8", 0.2, 0.8}};
  Work_Dir dir;
  for (const Weights_Case& c : cases) {
    const Outcome r = run_in(dir.path(), std::string("-q -s 1 --effort 1 --json - ") + c.options + " " + kGen30);
    ASSERT_EQ(r.status, 0) << c.options << ": " << r.err;
    const nlohmann::json options = nlohmann::json::parse(r.out)["options"];
    // The tolerance allows for rounding when the weights are written as decimal text and read
    // back.
    EXPECT_NEAR(options["alpha"].get<double>(), c.alpha, 1e-6) << c.options;
    EXPECT_NEAR(options["beta"].get<double>(), c.beta, 1e-6) << c.options;
  }
}

// The placement files could be written here and only the summary's folder is missing. One failing
// output must therefore keep back the others too.
TEST(FplanCli, UnwritableOutputIsStatus4AndLeavesNothing) {
  Work_Dir dir;
  const Outcome r = run_in(dir.path(), "-s 1 --effort 1 -o out --json no/such/folder/s.json " + kGen30);
  EXPECT_EQ(r.status, 4);
  EXPECT_FALSE(fs::exists(dir / "out.pl"));
  EXPECT_FALSE(fs::exists(dir / "out.rect"));
  // Whatever is found counts as a failure, so temporary files under other names are caught along
  // with the final ones.
  for (const auto& e : fs::directory_iterator(dir.path())) ADD_FAILURE() << "left behind: " << e.path();
}

// ---- signals ----

class Interrupted : public ::testing::TestWithParam<std::pair<int, int>> {};

// Starts fplan as a direct child so that its process id is at hand for the signal, then checks
// both how it ended and what it wrote.
TEST_P(Interrupted, WritesTheBestSoFarAndEndsWithTheSignalsStatus) {
  const auto [sig, status] = GetParam();
  Work_Dir dir;
  const std::string input = test_files::examples("gen30.yal");
  const pid_t pid = fork();
  ASSERT_GE(pid, 0);
  if (pid == 0) {
    // The child leaves by _exit, which skips the exit handlers and the buffered output it copied
    // from the test process. 99 here and 98 below match neither expected status, so a failed start
    // shows up as such.
    if (chdir(dir.path().c_str()) != 0) _exit(99);
    freopen("/dev/null", "w", stdout);
    // No shell is involved, so the input goes in without quoting. The program and input paths must
    // not be relative to the old directory, as the child has just left it. The limit of 60 seconds
    // is far beyond the wait below, leaving the signal to end the runs.
    execl(test_files::fplan_exe(), "fplan", "-q", "-s", "5", "-n", "4", "-j", "2", "-t", "60", "-o", "out", input.c_str(),
          static_cast<char*>(nullptr));
    // Reached only when execl fails, since on success it does not return.
    _exit(98);
  }
  // Let the runs get under way; the test holds whenever the signal comes.
  std::this_thread::sleep_for(std::chrono::milliseconds(700));
  kill(pid, sig);
  int raw = 0;
  ASSERT_EQ(waitpid(pid, &raw, 0), pid);
  // False if the signal itself killed the process. It shows that fplan handled the signal and
  // exited on its own, which a status of 130 seen through a shell would not.
  ASSERT_TRUE(WIFEXITED(raw));
  EXPECT_EQ(WEXITSTATUS(raw), status);
  if (fs::exists(dir / "out.pl")) {
    // No summary was asked for, so the wire length to check comes from the rectangle file.
    Rect_File rect;
    ASSERT_TRUE(read_rect(slurp(dir / "out.rect"), rect));
    EXPECT_TRUE(legal(design(input), dir / "out", rect.wire));
  } else {
    // Only when the signal came before any run had started its search.
    EXPECT_FALSE(fs::exists(dir / "out.rect"));
  }
}

// The statuses follow the shell's custom of 128 plus the signal number: 128 + 2 = 130 for SIGINT
// and 128 + 15 = 143 for SIGTERM.
INSTANTIATE_TEST_SUITE_P(Signals, Interrupted,
                         ::testing::Values(std::make_pair(SIGINT, 130), std::make_pair(SIGTERM, 143)));

// ---- fixed outline ----

TEST(FplanOutline, EasyOutlineIsMetAndHoldsEveryModule) {
  Work_Dir dir;
  const std::string input = test_files::examples("gen30.yal");
  const Outcome r = run_in(dir.path(), "-s 2 -n 2 --effort 2 --aspect 2 --whitespace 25 -o out --json s.json " + q(input));
  ASSERT_EQ(r.status, 0) << r.err;
  const FloorPlan fp = design(input);
  // Aspect is height over width, so W * H = 2 * W * W must equal 1.25 times the module area. For
  // an area of 20,000, W is the root of 12,500, about 111.8, and H about 223.6.
  const double W = std::sqrt(1.25 * static_cast<double>(fp.getTotalArea()) / 2), H = 2 * W;
  Rect_File rect;
  ASSERT_TRUE(read_rect(slurp(dir / "out.rect"), rect));
  for (const Rect& x : rect.rects) {
    EXPECT_LE(static_cast<double>(x.rx), W);
    EXPECT_LE(static_cast<double>(x.ry), H);
  }
  const nlohmann::json j = summary(dir / "s.json");
  EXPECT_TRUE(j["best"]["fits_outline"].get<bool>());
  EXPECT_TRUE(legal(fp, dir / "out", j["best"]["wire"].get<double>()));
}

// A tight outline (10 % whitespace) of each shape: every seeded run of a
// short search meets it, checked on the rectangle file against the outline
// computed here.
class TightOutline : public ::testing::TestWithParam<int> {};

TEST_P(TightOutline, EveryRunFits) {
  const int aspect = GetParam();
  Work_Dir dir;
  const std::string input = test_files::examples("gen30.yal");
  const Outcome r = run_in(dir.path(), "-s 11 -n 4 -j 2 --effort 3 --whitespace 10 --aspect " + std::to_string(aspect) +
                                           " -o out --json s.json " + q(input));
  ASSERT_EQ(r.status, 0) << r.err;
  const FloorPlan fp = design(input);
  // With aspect 3 and a module area of 30,000, W is the root of 11,000, about 104.9, and H about
  // 314.6, which together enclose 33,000, or 10 % more than the modules.
  const double W = std::sqrt(1.10 * static_cast<double>(fp.getTotalArea()) / aspect), H = aspect * W;
  const nlohmann::json j = summary(dir / "s.json");
  // The placement files hold the best run alone, so the other runs can be judged only by the sizes
  // in the summary.
  for (const auto& run : j["runs"]) {
    EXPECT_TRUE(run["fits_outline"].get<bool>()) << run.dump();
    EXPECT_LE(run["width"].get<double>(), W) << run.dump();
    EXPECT_LE(run["height"].get<double>(), H) << run.dump();
  }
  Rect_File rect;
  ASSERT_TRUE(read_rect(slurp(dir / "out.rect"), rect));
  for (const Rect& x : rect.rects) {
    EXPECT_LE(static_cast<double>(x.rx), W);
    EXPECT_LE(static_cast<double>(x.ry), H);
  }
  EXPECT_TRUE(legal(fp, dir / "out", j["best"]["wire"].get<double>()));
}

INSTANTIATE_TEST_SUITE_P(Aspects, TightOutline, ::testing::Values(1, 2, 3));

TEST(FplanOutline, OutlineNoPackingMeetsIsStatus5WithTheBestMarked) {
  // tiny.yal: 40x20, 30x30 and 10x50 in 45 x 50 (area 2250 of 2200). The
  // 10x50 module must stand upright across the full height, leaving 35 x 50
  // (at best) where 30x30 and 40x20 (only as 20x40) neither stand side by
  // side (50 > 35) nor stack (70 > 50).
  Work_Dir dir;
  const Outcome r = run_in(dir.path(), "-s 1 -n 2 --effort 2 --outline 45,50 -o out --json s.json " +
                                           q(test_files::examples("tiny.yal")));
  // Missing the outline is a status of its own, and unlike a refused option it still leaves the
  // placement and summary, which the next checks read.
  EXPECT_EQ(r.status, 5) << r.err;
  EXPECT_NE(r.err.find("no run met the outline"), std::string::npos) << r.err;
  EXPECT_NE(slurp(dir / "out.pl").find("DOES NOT FIT"), std::string::npos);
  EXPECT_FALSE(summary(dir / "s.json")["best"]["fits_outline"].get<bool>());
  EXPECT_EQ(summary(dir / "s.json")["fit_share"].get<double>(), 0.0);
}

// ---- merged summaries ----

TEST(FplanSummary, MergesRunsOfSeveralSummariesIntoOneRow) {
  Work_Dir dir;
  // Seeds count up from -s, so this call uses 1 and 2 and the next one 3, and no run is repeated
  // in the merged row.
  ASSERT_EQ(run_in(dir.path(), "-q -s 1 -n 2 --effort 1 --json a.json " + kGen30).status, 0);
  ASSERT_EQ(run_in(dir.path(), "-q -s 3 -n 1 --effort 1 --json b.json " + kGen30).status, 0);
  const Outcome r = run_in(dir.path(), "a.json b.json", test_files::fplan_summary_exe());
  ASSERT_EQ(r.status, 0) << r.err;
  const std::vector<std::string> lines = test_files::lines_of(r.out);
  ASSERT_EQ(lines.size(), 2u) << r.out;  // heading and one row
  std::istringstream row(lines[1]);
  std::string name, mode, outline;
  int runs = 0;
  // The outline is read just to reach the count behind it, which works as long as that column is a
  // single word.
  row >> name >> mode >> outline >> runs;
  EXPECT_EQ(name, "gen30.yal");
  EXPECT_EQ(mode, "area");
  EXPECT_EQ(runs, 3);
  // The best of all three runs, by dead space.
  double best = 1e9;
  for (const char* f : {"a.json", "b.json"}) {
    const nlohmann::json j = summary(dir / f);
    for (const auto& run : j["runs"]) best = std::min(best, run["dead_space"].get<double>());
  }
  char text[32];
  // The spaces around the number keep it from matching inside a longer one: 5.25 becomes "  5.25
  // ", which is not found in " 15.25 ".
  std::snprintf(text, sizeof text, "  %.2f ", best);
  EXPECT_NE(lines[1].find(text), std::string::npos) << lines[1];
}

TEST(FplanSummary, TheManyHostsRecipeWorksWithLocalJobSlots) {
  if (std::system("command -v parallel >/dev/null 2>&1") != 0) GTEST_SKIP() << "GNU parallel not installed";
  Work_Dir dir;
  fs::copy_file(test_files::examples("gen30.yal"), dir / "gen30.yal");
  fs::copy_file(test_files::examples("small.yal"), dir / "small.yal");
  const std::string fplan_dir = fs::path(test_files::fplan_exe()).parent_path().string();
  // "-S 2/:" gives two job slots on the local machine, with no remote login. The two ::: lists
  // combine into four jobs, and {1.} is the file name without its extension, as in
  // out/gen30-s1.json. The single quotes leave $PATH and && to each job's shell, where the folder
  // put first makes plain fplan mean the program under test. Seeds 1 and 3 with two runs each
  // cover 1 to 4 without overlap.
  const Outcome r = run_in(
      dir.path(),
      "--will-cite -S 2/: 'mkdir -p out && PATH=" + fplan_dir +
          ":$PATH fplan -q -j 1 -s {2} -n 2 --effort 1 --json out/{1.}-s{2}.json {1}' ::: gen30.yal small.yal ::: 1 3",
      "parallel");
  ASSERT_EQ(r.status, 0) << r.err;
  const Outcome table = run_in(dir.path(), "out/gen30-s1.json out/gen30-s3.json out/small-s1.json out/small-s3.json",
                               test_files::fplan_summary_exe());
  ASSERT_EQ(table.status, 0) << table.err;
  const std::vector<std::string> lines = test_files::lines_of(table.out);
  // A heading and one row for each design; the rows' order does not matter to the checks below.
  ASSERT_EQ(lines.size(), 3u) << table.out;
  for (const std::string& row : {lines[1], lines[2]}) {
    std::istringstream in(row);
    std::string name, mode, outline;
    int runs = 0;
    in >> name >> mode >> outline >> runs;
    EXPECT_EQ(runs, 4) << row;  // seeds 1 to 4 of each design
  }
}

}  // namespace

// ---- soft blocks ----

TEST(FplanSoft, MalformedSoftBlocksAreRefusedWithStatus2AndOneLine) {
  // The hard block h is well formed and the counts announce one block of each kind, so the soft
  // line added by a case is the only thing to refuse.
  const std::string head = "UCSC blocks 1.0\nNumSoftRectangularBlocks : 1\nNumHardRectilinearBlocks : 1\n"
                           "NumTerminals : 0\nh hardrectilinear 4 (0, 0) (0, 10) (20, 10) (20, 0)\n";
  // In the last case the ratio is fixed at 1 and the side would be the root of 10, about 3.162.
  // Whole sides of 3 or 4 give areas of 9 or 16, far outside 0.5 %.
  const struct {
    const char* what;
    std::string soft_line, says;
  } cases[] = {
      {"no area", "s softrectangular 0 0.5 2", "expected an area above 0"},
      {"range upside down", "s softrectangular 100 2 0.5", "expected aspect ratios 0 < MIN <= MAX"},
      {"range missing", "s softrectangular 100 0.5", "expected 'NAME softrectangular AREA MIN_ASPECT MAX_ASPECT'"},
      {"no shape within 0.5 %", "s softrectangular 10 1 1", "soft block 's': no shape keeps its area 10 within 0.5 %"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    Work_Dir dir;
    test_files::write_file(dir / "d.blocks", head + c.soft_line + "\n");
    // The net joins both blocks by name, and with the placement file it completes the design, so
    // no other message gets ahead of the expected one.
    test_files::write_file(dir / "d.nets", "UCLA nets 1.0\nNumNets : 1\nNumPins : 2\nNetDegree : 2\nh B\ns B\n");
    test_files::write_file(dir / "d.pl", "UCLA pl 1.0\n");
    const Outcome r = run_in(dir.path(), "-o out d");
    EXPECT_EQ(r.status, 2);
    EXPECT_EQ(std::count(r.err.begin(), r.err.end(), '\n'), 1) << r.err;
    EXPECT_NE(r.err.find(c.says), std::string::npos) << r.err;
    EXPECT_FALSE(fs::exists(dir / "out.pl"));
  }
}

// The same design with its soft blocks frozen (written as hard at their
// drawn shape) has the same block area; shaping is what the soft one adds.
TEST(FplanSoft, SoftDesignIsAsLargeAsItsFrozenTwinAndLegal) {
  if (std::system("python3 -c '' >/dev/null 2>&1") != 0) GTEST_SKIP() << "no python3 to run the generator";
  Work_Dir dir;
  // Both calls share these options, the seed included, so the two designs differ only by --frozen.
  // The space at the end separates the options added next.
  const std::string gen = std::string(test_files::source_dir()) + "/tools/gen_bookshelf.py --modules 12 --soft-share 0.5 --seed 4 ";
  ASSERT_EQ(std::system(("python3 " + gen + "--out " + q((dir / "soft").string())).c_str()), 0);
  ASSERT_EQ(std::system(("python3 " + gen + "--frozen --out " + q((dir / "hard").string())).c_str()), 0);
  const Soft_Blocks soft = soft_blocks_of((dir / "soft.blocks").string());
  // Guards against a comparison without content: with no soft blocks drawn, the two designs would
  // agree trivially.
  EXPECT_GE(soft.size(), 2u);
  EXPECT_TRUE(soft_blocks_of((dir / "hard.blocks").string()).empty());
  for (const char* base : {"soft", "hard"}) {
    SCOPED_TRACE(base);
    // The output is named soft-out or hard-out because the bare name is the input's, and its own
    // files would be written over.
    const Outcome r = run_in(dir.path(), std::string("-q -s 2 -n 2 --effort 1 -o ") + base + "-out --json " + base +
                                             ".json " + base);
    ASSERT_EQ(r.status, 0) << r.err;
    const nlohmann::json j = summary(dir / (std::string(base) + ".json"));
    EXPECT_TRUE(legal(design((dir / base).string()), dir / (std::string(base) + "-out"),
                      j["best"]["wire"].get<double>(), std::string(base) == "soft" ? soft : Soft_Blocks{}));
  }
  EXPECT_EQ(summary(dir / "soft.json")["module_area"], summary(dir / "hard.json")["module_area"]);
}
