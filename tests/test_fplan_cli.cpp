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

#include "convert/bookshelf.h"
#include "fplan/fplan.h"
#include "test_files.h"
#include "work_dir.h"

namespace fs = std::filesystem;
using test_files::slurp;

namespace {

struct Outcome {
  int status = -1;
  std::string out, err;
};

std::string q(const std::string& s) {
  std::string r = "'";
  for (char c : s) r += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return r + "'";
}

// Runs fplan (or another program) with `args` in `dir`.
Outcome run_in(const fs::path& dir, const std::string& args, const std::string& exe = FPLAN_EXE) {
  Outcome r;
  const std::string full = "cd " + q(dir.string()) + " && " + q(exe) + " " + args + " >" +
                           q((dir / "run.out").string()) + " 2>" + q((dir / "run.err").string()) + " </dev/null";
  const int raw = std::system(full.c_str());
  r.status = WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
  r.out = slurp(dir / "run.out");
  r.err = slurp(dir / "run.err");
  fs::remove(dir / "run.out");
  fs::remove(dir / "run.err");
  return r;
}

bool have(const std::string& path) { return fs::exists(path); }

// ---- the legality checker ----

struct Rect {
  std::int64_t x, y, rx, ry;
};

struct Rect_File {
  std::int64_t area = 0, wire = 0;
  std::vector<Rect> rects;
  std::vector<std::vector<std::pair<std::int64_t, std::int64_t>>> nets;
};

::testing::AssertionResult read_rect(const std::string& text, Rect_File& r) {
  std::istringstream in(text);
  double time = 0;
  std::size_t n = 0, m = 0;
  if (!(in >> time >> r.area >> r.wire >> n)) return ::testing::AssertionFailure() << "rect header unreadable";
  for (std::size_t i = 0; i < n; ++i) {
    Rect x{};
    if (!(in >> x.x >> x.y >> x.rx >> x.ry)) return ::testing::AssertionFailure() << "rectangle " << i << " unreadable";
    r.rects.push_back(x);
  }
  if (!(in >> m)) return ::testing::AssertionFailure() << "net count unreadable";
  for (std::size_t i = 0; i < m; ++i) {
    std::size_t pins = 0;
    if (!(in >> pins)) return ::testing::AssertionFailure() << "net " << i << " unreadable";
    r.nets.emplace_back();
    for (std::size_t k = 0; k < pins; ++k) {
      std::int64_t x = 0, y = 0;
      if (!(in >> x >> y)) return ::testing::AssertionFailure() << "net " << i << " pin " << k << " unreadable";
      r.nets.back().emplace_back(x, y);
    }
  }
  std::string rest;
  if (in >> rest) return ::testing::AssertionFailure() << "text after the block: " << rest;
  return ::testing::AssertionSuccess();
}

struct Pl_Entry {
  std::int64_t x = 0, y = 0;
  std::string orient;
  std::string comment;  // after '#', if any
};

// A soft block as its .blocks line gives it: "NAME softrectangular AREA MIN MAX".
struct Soft_Block {
  double area = 0, min_aspect = 0, max_aspect = 0;
};
using Soft_Blocks = std::map<std::string, Soft_Block>;

Soft_Blocks soft_blocks_of(const std::string& blocks_file) {
  Soft_Blocks soft;
  std::istringstream in(slurp(blocks_file));
  for (std::string line; std::getline(in, line);) {
    std::istringstream ls(line);
    std::string name, kind;
    Soft_Block b;
    if (ls >> name >> kind && kind == "softrectangular" && ls >> b.area >> b.min_aspect >> b.max_aspect) soft[name] = b;
  }
  return soft;
}

// A soft block's shape: whole units holding its area with less than one
// unit to spare on one side, and an aspect (height / width) within range.
::testing::AssertionResult soft_shape_legal(const std::string& name, const Soft_Block& b, std::int64_t w,
                                            std::int64_t h) {
  const auto area = static_cast<std::int64_t>(std::ceil(b.area));
  const auto fail = [&]() { return ::testing::AssertionFailure() << "soft block " << name << " is " << w << "x" << h; };
  if (w < 1 || h < 1 || w * h < area) return fail() << ": less than its area " << area;
  if (w * (h - 1) >= area && (w - 1) * h >= area) return fail() << ": more than a unit to spare on each side";
  if (static_cast<double>(h) < b.min_aspect * static_cast<double>(w) * (1 - 1e-12) ||
      static_cast<double>(h) > b.max_aspect * static_cast<double>(w) * (1 + 1e-12))
    return fail() << ": aspect outside [" << b.min_aspect << ", " << b.max_aspect << "]";
  return ::testing::AssertionSuccess();
}

// Checks BASE.pl and BASE.rect against the design's modules (sizes, pins)
// and against each other; `wire` is the wire length the summary states.
// Modules named in `soft` take any legal soft shape, given in the .pl line's
// comment as "W x H", their pins scaled from the outline as read.
::testing::AssertionResult legal(const FloorPlan& fp, const fs::path& base, std::int64_t wire,
                                 const Soft_Blocks& soft = {}) {
  const std::string pl_text = slurp(base.string() + ".pl");
  Rect_File rect;
  if (auto r = read_rect(slurp(base.string() + ".rect"), rect); !r) return r;
  const int N = fp.size();
  const Modules& modules = fp.get_modules();

  // .pl: the header, then every module once.
  std::istringstream in(pl_text);
  std::string line;
  if (!std::getline(in, line) || line != "UCLA pl 1.0") return ::testing::AssertionFailure() << "no pl header";
  std::map<std::string, Pl_Entry> pl;
  while (std::getline(in, line)) {
    if (line.empty() || line[0] == '#') continue;
    std::istringstream ls(line);
    std::string name, colon;
    Pl_Entry e;
    if (!(ls >> name >> e.x >> e.y >> colon >> e.orient) || colon != ":")
      return ::testing::AssertionFailure() << "bad pl line '" << line << "'";
    if (std::string hash; ls >> hash) {
      if (hash != "#") return ::testing::AssertionFailure() << "bad pl line '" << line << "'";
      std::getline(ls, e.comment);
    }
    if (e.orient != "N" && e.orient != "W") return ::testing::AssertionFailure() << "orientation " << e.orient;
    if (!pl.emplace(name, e).second) return ::testing::AssertionFailure() << name << " placed twice";
  }
  if (static_cast<int>(pl.size()) != N || static_cast<int>(rect.rects.size()) != N)
    return ::testing::AssertionFailure() << pl.size() << " pl lines, " << rect.rects.size() << " rectangles, "
                                         << N << " modules";

  std::int64_t width = 0, height = 0;
  for (int k = 0; k < N; ++k) {
    const Module& m = modules[static_cast<std::size_t>(k)];
    const auto it = pl.find(m.name);
    if (it == pl.end()) return ::testing::AssertionFailure() << m.name << " missing from the pl file";
    const Rect& r = rect.rects[static_cast<std::size_t>(k)];
    const bool turned = it->second.orient == "W";
    std::int64_t w = turned ? m.height : m.width, h = turned ? m.width : m.height;
    if (const auto s = soft.find(m.name); s != soft.end()) {
      w = r.rx - r.x;
      h = r.ry - r.y;
      if (turned) return ::testing::AssertionFailure() << "soft block " << m.name << " turned";
      if (auto ok = soft_shape_legal(m.name, s->second, w, h); !ok) return ok;
      if (it->second.comment != " " + std::to_string(w) + " x " + std::to_string(h))
        return ::testing::AssertionFailure() << m.name << ": pl gives size '" << it->second.comment << "'";
    } else if (!it->second.comment.empty()) {
      return ::testing::AssertionFailure() << "hard block " << m.name << " has a size comment";
    }
    if (r.rx - r.x != w || r.ry - r.y != h)
      return ::testing::AssertionFailure() << m.name << " is " << r.rx - r.x << "x" << r.ry - r.y << ", should be "
                                           << w << "x" << h << " (" << it->second.orient << ")";
    if (r.x != it->second.x || r.y != it->second.y)
      return ::testing::AssertionFailure() << m.name << ": pl and rect corners differ";
    if (r.x < 0 || r.y < 0) return ::testing::AssertionFailure() << m.name << " below or left of the origin";
    width = std::max(width, r.rx);
    height = std::max(height, r.ry);
  }
  for (int a = 0; a < N; ++a)
    for (int b = a + 1; b < N; ++b) {
      const Rect& A = rect.rects[static_cast<std::size_t>(a)];
      const Rect& B = rect.rects[static_cast<std::size_t>(b)];
      if (A.x < B.rx && B.x < A.rx && A.y < B.ry && B.y < A.ry)
        return ::testing::AssertionFailure() << modules[static_cast<std::size_t>(a)].name << " overlaps "
                                             << modules[static_cast<std::size_t>(b)].name;
    }
  if (rect.area != width * height)
    return ::testing::AssertionFailure() << "area " << rect.area << ", bounding box " << width * height;

  // Pins: on their modules as placed (a quarter turn anticlockwise for W),
  // and the half-perimeter wire length as stated.
  const Nets& network = fp.get_network();
  if (rect.nets.size() != network.size()) return ::testing::AssertionFailure() << "net count differs";
  std::int64_t hpwl = 0;
  for (std::size_t i = 0; i < network.size(); ++i) {
    if (rect.nets[i].size() != network[i].size()) return ::testing::AssertionFailure() << "net " << i << " pins";
    std::int64_t x0 = INT64_MAX, x1 = INT64_MIN, y0 = INT64_MAX, y1 = INT64_MIN;
    for (std::size_t k = 0; k < network[i].size(); ++k) {
      const auto [px, py] = rect.nets[i][k];
      const Pin_Ref& ref = network[i][k];
      if (ref.mod < N) {
        const Module& m = modules[static_cast<std::size_t>(ref.mod)];
        const Pin& p = m.pins[static_cast<std::size_t>(ref.pin)];
        const Rect& r = rect.rects[static_cast<std::size_t>(ref.mod)];
        const bool turned = pl.at(m.name).orient == "W";
        std::int64_t ex = turned ? r.x + m.height - p.y : r.x + p.x;
        std::int64_t ey = turned ? r.y + p.x : r.y + p.y;
        if (soft.count(m.name)) {
          // Scaled with the block from the outline it was read on.
          ex = r.x + std::llround(static_cast<double>(p.x) * static_cast<double>(r.rx - r.x) / m.width);
          ey = r.y + std::llround(static_cast<double>(p.y) * static_cast<double>(r.ry - r.y) / m.height);
        }
        if (px != ex || py != ey)
          return ::testing::AssertionFailure() << "pin of " << m.name << " at " << px << "," << py << ", expected "
                                               << ex << "," << ey;
      }
      x0 = std::min(x0, px);
      x1 = std::max(x1, px);
      y0 = std::min(y0, py);
      y1 = std::max(y1, py);
    }
    if (!network[i].empty()) hpwl += x1 - x0 + y1 - y0;
  }
  if (hpwl != rect.wire) return ::testing::AssertionFailure() << "wire " << rect.wire << ", pins give " << hpwl;
  if (wire != rect.wire) return ::testing::AssertionFailure() << "summary wire " << wire << ", rect " << rect.wire;
  return ::testing::AssertionSuccess();
}

// The design as fplan reads it: a module file, or a Bookshelf BASE through
// the converter.
FloorPlan design(const std::string& file) {
  FloorPlan fp;
  testing::internal::CaptureStdout();
  if (fs::exists(file + ".blocks")) {
    std::vector<std::string> notes;
    std::istringstream in(to_module_file(read_bookshelf(file + ".blocks", file + ".nets", file + ".pl", true),
                                         fs::path(file).filename().string(), "", notes));
    fp.read(in, file);
  } else {
    fp.read(file);
  }
  testing::internal::GetCapturedStdout();
  return fp;
}

nlohmann::json summary(const fs::path& p) { return nlohmann::json::parse(slurp(p)); }

std::vector<std::string> run_lines(const std::string& out) {
  std::vector<std::string> r;
  for (const std::string& l : test_files::lines_of(out))
    if (l.starts_with("run ")) r.push_back(l);
  return r;
}

std::string without_cpu(const std::string& line) { return std::regex_replace(line, std::regex("cpu [0-9.]+ s"), ""); }

// ---- legal outputs ----

struct Legal_Case {
  const char* name;
  std::string input;    // as given to fplan
  std::string present;  // a file that must exist ("": input)
  std::string options;
};
void PrintTo(const Legal_Case& c, std::ostream* os) { *os << c.name; }

class Legal : public ::testing::TestWithParam<Legal_Case> {};

TEST_P(Legal, PlacementFilesAreLegalAndAgreeWithTheSummary) {
  const Legal_Case& c = GetParam();
  const std::string present = c.present.empty() ? c.input : c.present;
  if (!have(present)) GTEST_SKIP() << present << " not present";
  Work_Dir dir;
  const Outcome r = run_in(dir.path(), c.options + " -o out --json s.json --svg out.svg " + q(c.input));
  ASSERT_EQ(r.status, 0) << r.err;
  const nlohmann::json j = summary(dir / "s.json");
  const Soft_Blocks soft = fs::exists(c.input + ".blocks") ? soft_blocks_of(c.input + ".blocks") : Soft_Blocks{};
  EXPECT_TRUE(legal(design(c.input), dir / "out", j["best"]["wire"].get<std::int64_t>(), soft));
  EXPECT_NE(slurp(dir / "out.svg").find("<svg"), std::string::npos);

  // The best named by the summary is the run of least cost (area, or
  // 0.45 area + 0.55 wire in mode wire), and its line is the one printed as
  // best.
  const auto& runs = j["runs"];
  ASSERT_EQ(runs.size(), static_cast<std::size_t>(j["options"]["runs"].get<int>()));
  const bool wire_mode = j["mode"] == "wire";
  const auto cost = [&](const nlohmann::json& run) {
    const auto area = static_cast<double>(run["area"].get<std::int64_t>());
    return wire_mode ? 0.45 * area + 0.55 * static_cast<double>(run["wire"].get<std::int64_t>()) : area;
  };
  double least = 1e300;
  for (const auto& run : runs) least = std::min(least, cost(run));
  EXPECT_EQ(cost(j["best"]), least);
  const std::vector<std::string> lines = run_lines(r.out);
  ASSERT_EQ(lines.size(), runs.size());
  const std::string best_line = "best: " + lines[static_cast<std::size_t>(j["best"]["run"].get<int>() - 1)];
  EXPECT_NE(r.out.find(best_line), std::string::npos) << r.out;
}

INSTANTIATE_TEST_SUITE_P(
    Designs, Legal,
    ::testing::Values(
        Legal_Case{"tiny", test_files::examples("tiny.yal"), "", "-s 3 -n 2 -j 2 --effort 2"},
        Legal_Case{"gen30", test_files::examples("gen30.yal"), "", "-s 4 -n 3 -j 2 --effort 1"},
        Legal_Case{"gen30_wire", test_files::examples("gen30.yal"), "", "-s 4 -n 2 -m wire --effort 1"},
        Legal_Case{"gen30_budget", test_files::examples("gen30.yal"), "", "-s 4 -n 2 -t 0.2"},
        Legal_Case{"ami33", test_files::benchmark("mcnc/ami33.yal"), "", "-s 1 -n 2 -j 2 --effort 1"},
        Legal_Case{"n10_bookshelf", test_files::benchmark("gsrc/n10"), test_files::benchmark("gsrc/n10.blocks"),
                   "-s 2 -n 2 --effort 2"},
        Legal_Case{"soft30", test_files::examples("soft30"), test_files::examples("soft30.blocks"),
                   "-s 1 -n 2 -j 2 --effort 1"},
        Legal_Case{"soft30_wire", test_files::examples("soft30"), test_files::examples("soft30.blocks"),
                   "-s 5 -n 2 -m wire -t 0.3"}),
    [](const auto& info) { return std::string(info.param.name); });

// A soft design's own result, given back with --start, keeps every soft
// block's shape: it packs to no more than its area, and the runs from it
// stay legal. A shape no soft block may take is refused.
TEST(FplanSoftStart, ShapesOfAResultAreTakenBack) {
  const std::string input = test_files::examples("soft30");
  Work_Dir dir;
  const Outcome first = run_in(dir.path(), "-q -s 3 -t 0.3 -o first --json first.json " + q(input));
  ASSERT_EQ(first.status, 0) << first.err;
  const Outcome again =
      run_in(dir.path(), "-s 5 -n 2 -t 0.3 --start first.pl -o again --json again.json " + q(input));
  ASSERT_EQ(again.status, 0) << again.err;
  EXPECT_EQ(again.err.find("overlaps"), std::string::npos) << again.err;
  const nlohmann::json j = summary(dir / "again.json");
  EXPECT_LE(j["start"]["area"].get<std::int64_t>(), summary(dir / "first.json")["best"]["area"].get<std::int64_t>());
  EXPECT_TRUE(legal(design(input), dir / "again", j["best"]["wire"].get<std::int64_t>(),
                    soft_blocks_of(input + ".blocks")));

  // The first soft line's width, made one too narrow for any of its shapes.
  std::string pl = slurp(dir / "first.pl");
  const std::size_t size = pl.find("\t# ");
  ASSERT_NE(size, std::string::npos);
  const std::size_t x = pl.find(" x ", size);
  pl.replace(size + 3, x - (size + 3), "1");
  {
    std::ofstream(dir / "bad.pl") << pl;
  }
  const Outcome bad = run_in(dir.path(), "-q -t 0.1 --start bad.pl -o bad " + q(input));
  EXPECT_EQ(bad.status, 2);
  EXPECT_NE(bad.err.find("is not one of its shapes"), std::string::npos) << bad.err;
  EXPECT_FALSE(fs::exists(dir / "bad.pl.rect") || fs::exists(dir / "bad.rect"));
}

// ---- seeds ----

TEST(FplanSeeds, SameSeedGivesIdenticalOutputsWhateverTheJobs) {
  Work_Dir dir;
  const std::string in = q(test_files::examples("gen30.yal"));
  const Outcome one = run_in(dir.path(), "-s 77 -n 3 -j 1 --effort 1 -o one " + in);
  const Outcome two = run_in(dir.path(), "-s 77 -n 3 -j 2 --effort 1 -o two " + in);
  ASSERT_EQ(one.status, 0) << one.err;
  ASSERT_EQ(two.status, 0) << two.err;
  EXPECT_EQ(slurp(dir / "one.pl"), slurp(dir / "two.pl"));
  EXPECT_EQ(slurp(dir / "one.rect"), slurp(dir / "two.rect"));
  const std::vector<std::string> a = run_lines(one.out), b = run_lines(two.out);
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

TEST_P(BadOptions, RefusedWithStatus2OneLineAndNoOutput) {
  const Bad_Case& c = GetParam();
  Work_Dir dir;
  test_files::write_file(dir / "unreadable.yal", "MODULE a;\n TYPE GENERAL;\n DIMENSIONS 0 0 0 x;\n");
  const Outcome r = run_in(dir.path(), "-o out --json s.json --svg s.svg " + c.args);
  EXPECT_EQ(r.status, 2);
  EXPECT_EQ(std::count(r.err.begin(), r.err.end(), '\n'), 1) << r.err;
  EXPECT_NE(r.err.find(c.says), std::string::npos) << r.err;
  EXPECT_TRUE(r.out.empty()) << r.out;
  for (const auto& e : fs::directory_iterator(dir.path()))
    EXPECT_EQ(e.path().filename(), "unreadable.yal") << "left behind: " << e.path();
}

const std::string kGen30 = q(test_files::examples("gen30.yal"));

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
                      Bad_Case{"no_input", "nonexistent.yal", "nonexistent.yal"},
                      Bad_Case{"unreadable_input", "unreadable.yal", "unreadable.yal"},
                      Bad_Case{"no_input_given", "-s 1", "INPUT"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(FplanCli, HelpAndVersionEndWithStatus0) {
  Work_Dir dir;
  const Outcome help = run_in(dir.path(), "--help");
  EXPECT_EQ(help.status, 0);
  for (const char* opt : {"--mode", "--alpha", "--beta", "--seed", "--time-limit", "--effort", "--runs", "--jobs",
                          "--outline", "--aspect", "--whitespace", "--out", "--svg", "--json", "--quiet", "--version"})
    EXPECT_NE(help.out.find(opt), std::string::npos) << opt;
  const Outcome version = run_in(dir.path(), "-V");
  EXPECT_EQ(version.status, 0);
  EXPECT_TRUE(version.out.starts_with("fplan ")) << version.out;
}

TEST(FplanCli, QuietPrintsNothingAndJsonDashGoesToStandardOutput) {
  Work_Dir dir;
  const Outcome quiet = run_in(dir.path(), "-q -s 1 --effort 1 " + kGen30);
  EXPECT_EQ(quiet.status, 0);
  EXPECT_TRUE(quiet.out.empty() && quiet.err.empty()) << quiet.out << quiet.err;
  const Outcome json = run_in(dir.path(), "-q -s 1 --effort 1 --json - " + kGen30);
  EXPECT_EQ(json.status, 0);
  EXPECT_EQ(nlohmann::json::parse(json.out)["best"]["seed"], 1);
}

TEST(FplanCli, UnwritableOutputIsStatus4AndLeavesNothing) {
  Work_Dir dir;
  const Outcome r = run_in(dir.path(), "-s 1 --effort 1 -o out --json no/such/folder/s.json " + kGen30);
  EXPECT_EQ(r.status, 4);
  EXPECT_FALSE(fs::exists(dir / "out.pl"));
  EXPECT_FALSE(fs::exists(dir / "out.rect"));
  for (const auto& e : fs::directory_iterator(dir.path())) ADD_FAILURE() << "left behind: " << e.path();
}

// ---- signals ----

class Interrupted : public ::testing::TestWithParam<std::pair<int, int>> {};

TEST_P(Interrupted, WritesTheBestSoFarAndEndsWithTheSignalsStatus) {
  const auto [sig, status] = GetParam();
  Work_Dir dir;
  const std::string input = test_files::examples("gen30.yal");
  const pid_t pid = fork();
  ASSERT_GE(pid, 0);
  if (pid == 0) {
    if (chdir(dir.path().c_str()) != 0) _exit(99);
    freopen("/dev/null", "w", stdout);
    execl(FPLAN_EXE, "fplan", "-q", "-s", "5", "-n", "4", "-j", "2", "-t", "60", "-o", "out", input.c_str(),
          static_cast<char*>(nullptr));
    _exit(98);
  }
  // Let the runs get under way; the test holds whenever the signal comes.
  std::this_thread::sleep_for(std::chrono::milliseconds(700));
  kill(pid, sig);
  int raw = 0;
  ASSERT_EQ(waitpid(pid, &raw, 0), pid);
  ASSERT_TRUE(WIFEXITED(raw));
  EXPECT_EQ(WEXITSTATUS(raw), status);
  if (fs::exists(dir / "out.pl")) {
    Rect_File rect;
    ASSERT_TRUE(read_rect(slurp(dir / "out.rect"), rect));
    EXPECT_TRUE(legal(design(input), dir / "out", rect.wire));
  } else {
    // Only when the signal came before any run had started its search.
    EXPECT_FALSE(fs::exists(dir / "out.rect"));
  }
}

INSTANTIATE_TEST_SUITE_P(Signals, Interrupted,
                         ::testing::Values(std::make_pair(SIGINT, 130), std::make_pair(SIGTERM, 143)));

// ---- fixed outline ----

TEST(FplanOutline, EasyOutlineIsMetAndHoldsEveryModule) {
  Work_Dir dir;
  const std::string input = test_files::examples("gen30.yal");
  const Outcome r = run_in(dir.path(), "-s 2 -n 2 --effort 2 --aspect 2 --whitespace 25 -o out --json s.json " + q(input));
  ASSERT_EQ(r.status, 0) << r.err;
  const FloorPlan fp = design(input);
  const double W = std::sqrt(1.25 * static_cast<double>(fp.getTotalArea()) / 2), H = 2 * W;
  Rect_File rect;
  ASSERT_TRUE(read_rect(slurp(dir / "out.rect"), rect));
  for (const Rect& x : rect.rects) {
    EXPECT_LE(static_cast<double>(x.rx), W);
    EXPECT_LE(static_cast<double>(x.ry), H);
  }
  const nlohmann::json j = summary(dir / "s.json");
  EXPECT_TRUE(j["best"]["fits_outline"].get<bool>());
  EXPECT_TRUE(legal(fp, dir / "out", j["best"]["wire"].get<std::int64_t>()));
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
  const double W = std::sqrt(1.10 * static_cast<double>(fp.getTotalArea()) / aspect), H = aspect * W;
  const nlohmann::json j = summary(dir / "s.json");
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
  EXPECT_TRUE(legal(fp, dir / "out", j["best"]["wire"].get<std::int64_t>()));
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
  EXPECT_EQ(r.status, 5) << r.err;
  EXPECT_NE(r.err.find("no run met the outline"), std::string::npos) << r.err;
  EXPECT_NE(slurp(dir / "out.pl").find("DOES NOT FIT"), std::string::npos);
  EXPECT_FALSE(summary(dir / "s.json")["best"]["fits_outline"].get<bool>());
  EXPECT_EQ(summary(dir / "s.json")["fit_share"].get<double>(), 0.0);
}

// ---- merged summaries ----

TEST(FplanSummary, MergesRunsOfSeveralSummariesIntoOneRow) {
  Work_Dir dir;
  ASSERT_EQ(run_in(dir.path(), "-q -s 1 -n 2 --effort 1 --json a.json " + kGen30).status, 0);
  ASSERT_EQ(run_in(dir.path(), "-q -s 3 -n 1 --effort 1 --json b.json " + kGen30).status, 0);
  const Outcome r = run_in(dir.path(), "a.json b.json", FPLAN_SUMMARY_EXE);
  ASSERT_EQ(r.status, 0) << r.err;
  const std::vector<std::string> lines = test_files::lines_of(r.out);
  ASSERT_EQ(lines.size(), 2u) << r.out;  // heading and one row
  std::istringstream row(lines[1]);
  std::string name, mode, outline;
  int runs = 0;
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
  std::snprintf(text, sizeof text, "  %.2f ", best);
  EXPECT_NE(lines[1].find(text), std::string::npos) << lines[1];
}

TEST(FplanSummary, TheManyHostsRecipeWorksWithLocalJobSlots) {
  if (std::system("command -v parallel >/dev/null 2>&1") != 0) GTEST_SKIP() << "GNU parallel not installed";
  Work_Dir dir;
  fs::copy_file(test_files::examples("gen30.yal"), dir / "gen30.yal");
  fs::copy_file(test_files::examples("small.yal"), dir / "small.yal");
  const std::string fplan_dir = fs::path(FPLAN_EXE).parent_path().string();
  const Outcome r = run_in(
      dir.path(),
      "--will-cite -S 2/: 'mkdir -p out && PATH=" + fplan_dir +
          ":$PATH fplan -q -j 1 -s {2} -n 2 --effort 1 --json out/{1.}-s{2}.json {1}' ::: gen30.yal small.yal ::: 1 3",
      "parallel");
  ASSERT_EQ(r.status, 0) << r.err;
  const Outcome table = run_in(dir.path(), "out/gen30-s1.json out/gen30-s3.json out/small-s1.json out/small-s3.json",
                               FPLAN_SUMMARY_EXE);
  ASSERT_EQ(table.status, 0) << table.err;
  const std::vector<std::string> lines = test_files::lines_of(table.out);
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
  const std::string head = "UCSC blocks 1.0\nNumSoftRectangularBlocks : 1\nNumHardRectilinearBlocks : 1\n"
                           "NumTerminals : 0\nh hardrectilinear 4 (0, 0) (0, 10) (20, 10) (20, 0)\n";
  const struct {
    const char* what;
    std::string soft_line, says;
  } cases[] = {
      {"no area", "s softrectangular 0 0.5 2", "expected an area above 0"},
      {"range upside down", "s softrectangular 100 2 0.5", "expected aspect ratios 0 < MIN <= MAX"},
      {"range missing", "s softrectangular 100 0.5", "expected 'NAME softrectangular AREA MIN_ASPECT MAX_ASPECT'"},
      {"no whole shape", "s softrectangular 10 1 1", "soft block 's': no shape of whole units has area 10"},
      {"count", "s softrectangular 100 0.5 2\nt softrectangular 100 0.5 2", "NumSoftRectangularBlocks says 1"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    Work_Dir dir;
    test_files::write_file(dir / "d.blocks", head + c.soft_line + "\n");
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
  const std::string gen = std::string(FPLAN_SOURCE_DIR) + "/tools/gen_bookshelf.py --modules 12 --soft-share 0.5 --seed 4 ";
  ASSERT_EQ(std::system(("python3 " + gen + "--out " + q((dir / "soft").string())).c_str()), 0);
  ASSERT_EQ(std::system(("python3 " + gen + "--frozen --out " + q((dir / "hard").string())).c_str()), 0);
  const Soft_Blocks soft = soft_blocks_of((dir / "soft.blocks").string());
  EXPECT_GE(soft.size(), 2u);
  EXPECT_TRUE(soft_blocks_of((dir / "hard.blocks").string()).empty());
  for (const char* base : {"soft", "hard"}) {
    SCOPED_TRACE(base);
    const Outcome r = run_in(dir.path(), std::string("-q -s 2 -n 2 --effort 1 -o ") + base + "-out --json " + base +
                                             ".json " + base);
    ASSERT_EQ(r.status, 0) << r.err;
    const nlohmann::json j = summary(dir / (std::string(base) + ".json"));
    EXPECT_TRUE(legal(design((dir / base).string()), dir / (std::string(base) + "-out"),
                      j["best"]["wire"].get<std::int64_t>(), std::string(base) == "soft" ? soft : Soft_Blocks{}));
  }
  EXPECT_EQ(summary(dir / "soft.json")["module_area"], summary(dir / "hard.json")["module_area"]);
}
