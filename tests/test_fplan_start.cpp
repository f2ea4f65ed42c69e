// fplan --start: the placement reader on a table of accepted and malformed
// texts, and whole runs from a placement: a run's own result read back packs
// no larger and is never worsened, overlapping starts are legalised, and bad
// start files are refused. Outputs are checked by the shared legality
// checker (fplan_checks.h).
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <nlohmann/json.hpp>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "input/input.h"
#include "input/start_placement.h"
#include "fplan_checks.h"
#include "test_files.h"
#include "work_dir.h"

namespace fs = std::filesystem;
using test_files::slurp;

namespace {

// ---- the reader ----

// Modules a (40 x 20), b (30 x 30) and c (10 x 50).
FloorPlan tiny() {
  FloorPlan fp;
  // gtest allows one stdout capture at a time, so each capture is ended before the next read
  // starts one. The captured text is dropped, which keeps whatever the read prints out of the test
  // log.
  testing::internal::CaptureStdout();
  fp.read(test_files::examples("tiny.yal"));
  testing::internal::GetCapturedStdout();
  return fp;
}

// Reads a placement from memory against a newly read tiny design, so no call sees the state of
// another. The name "f.pl" is just the label that the reader's errors carry, and `pads` holds the
// names the reader may pass over.
Start_Placement read_text(const std::string& text, const std::set<std::string>& pads = {}) {
  std::istringstream in(text);
  return read_start(in, "f.pl", tiny(), pads);
}

TEST(StartReader, ReadsCornersAndTurnsByModule) {
  const Start_Placement s =
      read_text("UCLA pl 1.0\n# from somewhere\n\nc 0 20\t: N\r\nb -5 7.6 : W # turned\na 3 4 :  FS\n");
  // Results are in module order, not text order: the text places c, b, a, yet index 0 is a. The
  // middle y shows rounding to whole units, 7.6 becoming 8. The tab, the carriage return, the
  // trailing comment and the double space are all accepted.
  EXPECT_EQ(s.x, (std::vector<std::int64_t>{3, -5, 0}));
  EXPECT_EQ(s.y, (std::vector<std::int64_t>{4, 8, 20}));
  EXPECT_EQ(s.turned, (std::vector<char>{0, 1, 0}));
}

TEST(StartReader, QuarterTurnsAreTheEastAndWestOrientations) {
  const std::map<std::string, char> turn = {{"N", 0},  {"S", 0},  {"FN", 0}, {"FS", 0},
                                            {"E", 1},  {"W", 1},  {"FE", 1}, {"FW", 1}};
  // The orientation under test goes on a, which is index 0. Blocks b and c are there because a
  // text that leaves a block unplaced is refused; their lines also show that the orientation may
  // be left out.
  for (const auto& [o, t] : turn)
    EXPECT_EQ(read_text("a 0 0 : " + o + "\nb 0 0\nc 0 0\n").turned[0], t) << o;
}

// Mirrors of the module as placed, after any turn: F alone mirrors across
// the width; S and E are N and W mirrored both ways (half turns).
TEST(StartReader, MirrorsFollowTheOrientation) {
  const std::map<std::string, unsigned char> mirror = {
      {"N", 0},         {"W", 0},         {"FN", kMirrorX}, {"FW", kMirrorX},
      {"FS", kMirrorY}, {"FE", kMirrorY}, {"S", kMirrorX | kMirrorY}, {"E", kMirrorX | kMirrorY}};
  for (const auto& [o, m] : mirror) EXPECT_EQ(read_text("a 0 0 : " + o + "\nb 0 0\nc 0 0\n").mirror[0], m) << o;
}

// Pad lines may stand between block lines and do not shift the indices: x is still 1, 3, 5. The
// banner is accepted here as the first line; the banner_later row below shows the same kind of
// line refused after a block.
TEST(StartReader, PassesOverTheDesignsPadsAndTheBlocksBanner) {
  const Start_Placement s = read_text("UCSC blocks 1.0\na 1 2\np1 0 0\nb 3 4\np2 9 9 : N\nc 5 6\n", {"p1", "p2"});
  EXPECT_EQ(s.x, (std::vector<std::int64_t>{1, 3, 5}));
}

// One refused text. `name` becomes part of the gtest name, so it must be unique in the table and
// hold only letters, digits and underscores.
struct Bad_Text {
  const char* name;
  std::string text;
  std::string says;  // the whole message, or its start
};
// gtest finds this by argument-dependent lookup, so it must stay in the namespace of Bad_Text.
// Without it a failing case would be shown as raw bytes.
void PrintTo(const Bad_Text& c, std::ostream* os) { *os << c.name; }

class StartReaderRefuses : public ::testing::TestWithParam<Bad_Text> {};

TEST_P(StartReaderRefuses, WithOneLineNamingFileLineAndBlock) {
  const Bad_Text& c = GetParam();
  try {
    read_text(c.text, {"p1"});
    // Reached only when the reader throws nothing; without it an accepted bad text would pass the
    // test unnoticed.
    ADD_FAILURE() << "accepted";
  } catch (const Read_Error& e) {
    const std::string what = e.what();
    EXPECT_TRUE(what.starts_with(c.says)) << what;
    EXPECT_EQ(what.find('\n'), std::string::npos) << what;
    // The error carries the place its text names.
    EXPECT_EQ(e.file(), "f.pl");
    // A fault found on a line gives that line's number, counted from 1. One known only at the end
    // of the text, such as a block never placed, has no line above 0, and the message then goes
    // straight from the file name to the fault.
    EXPECT_TRUE(what.starts_with(e.line() > 0 ? "f.pl:" + std::to_string(e.line()) + ": " : "f.pl: ")) << e.line();
  }
}

const std::string kRest = "b 0 0\nc 0 0\n";

// Some rows pin down the order of the checks. In banner_later, "UCLA pl 1.0" is read as a block
// named UCLA at x "pl", and the message is about coordinates, not an unknown block, so coordinates
// are judged before the name is looked up. Both 1e12 and nan are refused although they can be
// parsed as numbers.
INSTANTIATE_TEST_SUITE_P(
    Table, StartReaderRefuses,
    ::testing::Values(Bad_Text{"unknown_block", "a 0 0\n" + kRest + "d 1 1\n", "f.pl:4: unknown block 'd'"},
                      Bad_Text{"missing_block", "a 0 0\nb 0 0\n", "f.pl: block 'c' is not placed"},
                      Bad_Text{"placed_twice", "a 0 0\na 1 1\n" + kRest, "f.pl:2: block 'a' placed again"},
                      Bad_Text{"too_few_fields", "a 0 : N\n" + kRest, "f.pl:1: expected 'NAME X Y"},
                      Bad_Text{"no_colon", "a 0 0 N\n" + kRest, "f.pl:1: expected 'NAME X Y"},
                      Bad_Text{"trailing_text", "a 0 0 : N extra\n" + kRest, "f.pl:1: expected 'NAME X Y"},
                      Bad_Text{"fixed_block", "a 0 0 : N /FIXED\n" + kRest,
                               "f.pl:1: block 'a' is /FIXED; fixed blocks are not supported yet"},
                      Bad_Text{"coordinate_word", "a x 0\n" + kRest, "f.pl:1: bad coordinates"},
                      Bad_Text{"coordinate_huge", "a 1e12 0\n" + kRest, "f.pl:1: bad coordinates"},
                      Bad_Text{"coordinate_nan", "a 0 nan\n" + kRest, "f.pl:1: bad coordinates"},
                      Bad_Text{"orientation", "a 0 0 : Q\n" + kRest, "f.pl:1: unknown orientation 'Q'"},
                      Bad_Text{"banner_later", "a 0 0\nUCLA pl 1.0\n" + kRest, "f.pl:2: bad coordinates"}),
    [](const auto& param_info) { return std::string(param_info.param.name); });

// ---- whole runs ----

using namespace fplan_checks;


// One design run twice, the second time from the first one's placement. `present` is separate from
// `input` because a Bookshelf input is a base name without extension, which is not itself a file.
struct Round_Trip {
  const char* name;
  std::string input;
  std::string present;  // a file that must exist
  std::string again;    // run length (and mode) of the runs from the start
};
void PrintTo(const Round_Trip& c, std::ostream* os) { *os << c.name; }

class StartRoundTrip : public ::testing::TestWithParam<Round_Trip> {};

// A run's own .pl, read back, packs to no more than its area, and no run
// from it ends costing more than it starts (area, or in mode wire
// 0.45 area + 0.55 wire).
TEST_P(StartRoundTrip, PacksNoLargerAndIsNeverWorsened) {
  const Round_Trip& c = GetParam();
  if (!fs::exists(c.present)) GTEST_SKIP() << c.present << " not present";
  Work_Dir dir;
  const Outcome first = run_in(dir.path(), "-q -s 3 -t 0.3 -o first --json first.json " + q(c.input));
  ASSERT_EQ(first.status, 0) << first.err;
  // The seed differs from the first run's, so the second search is not a repeat of the first.
  // There is no -q here, because the start line is looked for in the output below.
  const Outcome again =
      run_in(dir.path(), "-s 5 -n 2 " + c.again + " --start first.pl -o again --json again.json " + q(c.input));
  ASSERT_EQ(again.status, 0) << again.err;
  // A placement the program wrote itself must be taken as it is, without the legalising notice
  // that an overlapping start gets.
  EXPECT_EQ(again.err.find("overlaps"), std::string::npos) << again.err;
  const nlohmann::json j = summary(dir / "again.json");
  const auto start_area = j["start"]["area"].get<std::int64_t>();
  // Less or equal, not equal: the start is packed again when read, which may close gaps but must
  // not make the chip larger.
  EXPECT_LE(start_area, summary(dir / "first.json")["best"]["area"].get<std::int64_t>());
  // The space after the number makes the match whole: without it an area of 123 would also match a
  // printed 1234.
  EXPECT_NE(again.out.find("start  area " + std::to_string(start_area) + " "), std::string::npos) << again.out;
  const bool wire_mode = j["mode"] == "wire";
  // Cost recomputed from the summary's figures, not taken from it. With area 1000 and wire 200,
  // wire mode gives 450 + 110 = 560, and the other modes give 1000.
  const auto cost = [&](const nlohmann::json& r) {
    const auto area = static_cast<double>(r["area"].get<std::int64_t>());
    return wire_mode ? 0.45 * area + 0.55 * static_cast<double>(r["wire"].get<std::int64_t>()) : area;
  };
  // Holds for both runs and not just the best, so a run that ends worse than the start cannot hide
  // behind a better one.
  for (const auto& run : j["runs"]) EXPECT_LE(cost(run), cost(j["start"])) << run.dump();
  EXPECT_TRUE(legal(design(c.input), dir / "again", j["best"]["wire"].get<std::int64_t>()));
}

INSTANTIATE_TEST_SUITE_P(
    Designs, StartRoundTrip,
    ::testing::Values(
        Round_Trip{"gen30_budget", test_files::examples("gen30.yal"), test_files::examples("gen30.yal"), "-t 0.3"},
        Round_Trip{"gen30_effort", test_files::examples("gen30.yal"), test_files::examples("gen30.yal"), "--effort 2"},
        Round_Trip{"gen30_wire", test_files::examples("gen30.yal"), test_files::examples("gen30.yal"),
                   "-t 0.3 -m wire"},
        Round_Trip{"n10_bookshelf", test_files::benchmark("gsrc/n10"), test_files::benchmark("gsrc/n10.blocks"),
                   "-t 0.2"}),
    [](const auto& param_info) { return std::string(param_info.param.name); });

// A wire run's placement mirrors modules; read back as the start, every
// module takes the turn and mirrors its line names, and a run from it is
// legal.
TEST(StartRuns, MirroredPlacementIsReadBackWithItsMirrors) {
  Work_Dir dir;
  const std::string input = test_files::examples("gen30.yal");
  const Outcome first = run_in(dir.path(), "-q -s 3 -t 0.3 -m wire -o first --json first.json " + q(input));
  ASSERT_EQ(first.status, 0) << first.err;
  const nlohmann::json f = summary(dir / "first.json");
  ASSERT_TRUE(legal(design(input), dir / "first", f["best"]["wire"].get<std::int64_t>()));

  Clo_Red_Graph fp;
  testing::internal::CaptureStdout();
  fp.read(input);
  testing::internal::GetCapturedStdout();
  // Takes the same path as --start but inside the test, so each module's turn and mirrors can be
  // inspected directly. The pad set is empty, so a line naming anything but a module would be
  // refused.
  set_start(fp, read_start_file((dir / "first.pl").string(), fp, {}));
  // The map points into fp's own module list, so it is filled after the start is set, and fp must
  // not be changed while the map is in use.
  std::map<std::string, const Module*> by_name;
  for (const Module& m : fp.get_modules()) by_name[m.name] = &m;
  int mirrored = 0, lines = 0;
  std::istringstream pl(slurp(dir / "first.pl"));
  for (std::string line; std::getline(pl, line);) {
    std::istringstream words(line);
    std::string name, x, y, colon, o;
    // Passes over comments and lines with fewer than five words, such as the three-word banner.
    // Lines skipped here by mistake show up in the count after the loop.
    if (line.starts_with("#") || !(words >> name >> x >> y >> colon >> o) || colon != ":") continue;
    Orientation ori;
    ASSERT_TRUE(orientation_of(o, ori)) << line;
    // Must stop the test here: the lookup below would insert a null pointer for an unknown name
    // and then dereference it.
    ASSERT_TRUE(by_name.count(name)) << line;
    const Module& m = *by_name[name];
    ++lines;
    EXPECT_EQ(m.rotated, ori.turned) << line;
    EXPECT_EQ(m.mirror, (ori.mirror_x ? kMirrorX : 0) | (ori.mirror_y ? kMirrorY : 0)) << line;
    // Adds 0 or 1 per module, so one mirrored both ways counts once.
    mirrored += ori.mirror_x || ori.mirror_y;
  }
  // One orientation line for each module; without this the loop could check few lines, or none,
  // and still pass.
  EXPECT_EQ(lines, fp.size());
  EXPECT_GT(mirrored, 0) << "no module mirrored: the test does not reach mirrors";

  const Outcome again = run_in(dir.path(), "-q -s 5 -t 0.1 -m wire --start first.pl -o again --json again.json " + q(input));
  ASSERT_EQ(again.status, 0) << again.err;
  const nlohmann::json j = summary(dir / "again.json");
  EXPECT_LE(j["start"]["area"], f["best"]["area"]);
  EXPECT_TRUE(legal(design(input), dir / "again", j["best"]["wire"].get<std::int64_t>()));
}

TEST(StartRuns, OverlappingStartIsLegalisedAndSaidSo) {
  Work_Dir dir;
  const std::string input = test_files::examples("gen30.yal");
  const FloorPlan fp = design(input);
  std::string text = "UCLA pl 1.0\n";
  // Every module is put at the origin, so each one overlaps all the others.
  for (int k = 0; k < fp.size(); ++k) text += fp.get_modules()[static_cast<std::size_t>(k)].name + " 0 0 : N\n";
  test_files::write_file(dir / "heap.pl", text);
  const Outcome r = run_in(dir.path(), "-s 1 -t 0.2 --start heap.pl -o out --json s.json " + q(input));
  ASSERT_EQ(r.status, 0) << r.err;
  // Overlap is a notice and not an error: the status is 0, and this line must be all that standard
  // error holds.
  EXPECT_EQ(r.err, "fplan: heap.pl: start placement overlaps; legalised\n");
  EXPECT_TRUE(legal(fp, dir / "out", summary(dir / "s.json")["best"]["wire"].get<std::int64_t>()));
}

// The design's own Bookshelf placement, pads and all, is a start too.
TEST(StartRuns, ABookshelfDesignsOwnPlacementIsTaken) {
  const std::string input = test_files::benchmark("gsrc/n10");
  if (!fs::exists(input + ".pl")) GTEST_SKIP() << "n10 not present";
  Work_Dir dir;
  const Outcome r =
      run_in(dir.path(), "-q -s 1 -t 0.2 --start " + q(input + ".pl") + " -o out --json s.json " + q(input));
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_TRUE(legal(design(input), dir / "out", summary(dir / "s.json")["best"]["wire"].get<std::int64_t>()));
}

TEST(StartRuns, HelpListsTheOptions) {
  Work_Dir dir;
  const Outcome help = run_in(dir.path(), "--help");
  EXPECT_EQ(help.status, 0);
  for (const char* opt : {"--start FILE", "--start-temp A"}) EXPECT_NE(help.out.find(opt), std::string::npos) << opt;
}

// One refused command line. `says` is the whole message without the "fplan: " prefix and the
// newline, and it is compared for equality, unlike the table of bad texts above, where a start is
// enough.
struct Refused {
  const char* name;
  std::string start;  // text of start.pl; "" for no such file
  std::string args;
  std::string says;
};
void PrintTo(const Refused& c, std::ostream* os) { *os << c.name; }

class StartRefused : public ::testing::TestWithParam<Refused> {};

TEST_P(StartRefused, Status2OneLineAndNoOutputs) {
  const Refused& c = GetParam();
  Work_Dir dir;
  if (!c.start.empty()) test_files::write_file(dir / "start.pl", c.start);
  // Both -o and --json are given, so a run that wrote anything before refusing its start would
  // leave a file for the loop below to find.
  const Outcome r =
      run_in(dir.path(), "-s 1 --effort 1 -o out --json s.json " + c.args + " " + q(test_files::examples("tiny.yal")));
  EXPECT_EQ(r.status, 2);
  EXPECT_EQ(r.err, "fplan: " + c.says + "\n");
  EXPECT_TRUE(r.out.empty()) << r.out;
  // Where the row has no start file the folder must be empty, and the loop then checks nothing.
  for (const auto& e : fs::directory_iterator(dir.path()))
    EXPECT_EQ(e.path().filename(), "start.pl") << "left behind: " << e.path();
}

// A legal placement side by side: a is 40 wide and ends where b begins, and b is 30 wide and ends
// at 70, where c begins. Rows built on it are therefore refused for their added line or option
// alone.
const std::string kTiny = "a 0 0\nb 40 0\nc 70 0\n";

// The two start-temp rows show that both bounds are excluded: 0.3 and 1 are themselves refused. An
// empty start serves two ends: in unreadable_file the named file does not exist, and in
// temp_without_start none is asked for.
INSTANTIATE_TEST_SUITE_P(
    Table, StartRefused,
    ::testing::Values(
        Refused{"unknown_block", kTiny + "x 0 0\n", "--start start.pl", "start.pl:4: unknown block 'x'"},
        Refused{"missing_block", "a 0 0\nc 70 0\n", "--start start.pl", "start.pl: block 'b' is not placed"},
        Refused{"bad_line", "a 0 0\nb 40\nc 70 0\n", "--start start.pl",
                "start.pl:2: expected 'NAME X Y [: ORIENTATION]', found 'b 40'"},
        Refused{"unreadable_file", "", "--start start.pl", "start.pl: cannot be opened"},
        Refused{"temp_at_the_end", kTiny, "--start start.pl --start-temp 0.3",
                "--start-temp needs a number above 0.3 and below 1, got '0.3'"},
        Refused{"temp_one", kTiny, "--start start.pl --start-temp 1",
                "--start-temp needs a number above 0.3 and below 1, got '1'"},
        Refused{"temp_without_start", "", "--start-temp 0.5", "--start-temp needs --start"}),
    [](const auto& param_info) { return std::string(param_info.param.name); });

}  // namespace
