// fplan-plot: placements derived from morvane's report, the drawing's
// geometry, a real SVG renderer, and the errors of the tool.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "plot/placement.h"
#include "test_files.h"

namespace fs = std::filesystem;

namespace {

struct Outcome {
  int status = -1;
  std::string out, err;
};

std::string slurp(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

void write_file(const fs::path& p, const std::string& text) { std::ofstream(p, std::ios::binary) << text; }

std::string q(const std::string& s) {
  std::string r = "'";
  for (char c : s) r += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return r + "'";
}

class Plot : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string tmpl = (fs::temp_directory_path() / "fplan-plot-XXXXXX").string();
    ASSERT_NE(mkdtemp(tmpl.data()), nullptr);
    dir = tmpl;
  }
  void TearDown() override { fs::remove_all(dir); }

  // Runs `cmd` in the test's folder.
  Outcome run(const std::string& cmd) const {
    Outcome r;
    const std::string full = "cd " + q(dir.string()) + " && " + cmd + " >" + q((dir / "run.out").string()) + " 2>" +
                             q((dir / "run.err").string()) + " </dev/null";
    const int raw = std::system(full.c_str());
    r.status = WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
    r.out = slurp(dir / "run.out");
    r.err = slurp(dir / "run.err");
    return r;
  }
  Outcome plot(const std::string& args) const { return run(q(test_files::fplan_plot_exe()) + " " + args); }

  fs::path copy_example(const std::string& name) const {
    const fs::path to = dir / name;
    fs::copy_file(fs::path(test_files::examples_dir()) / name, to);
    return to;
  }

  fs::path dir;
};

FloorPlan design(const fs::path& file) {
  FloorPlan fp;
  fp.read(file.string());
  return fp;
}

// What any placement must be: every module inside the chip and of its own
// size (either way round), no two overlapping, the chip no larger than its
// modules need.
void expect_sound(const FloorPlan& fp, const Placement& pl) {
  ASSERT_EQ(static_cast<int>(pl.modules.size()), fp.size());
  std::int64_t right = 0, top = 0;
  for (std::size_t i = 0; i < pl.modules.size(); ++i) {
    const Placed_Module& a = pl.modules[i];
    const Module& m = fp.get_modules()[i];
    EXPECT_TRUE((a.w == m.width && a.h == m.height) || (a.w == m.height && a.h == m.width)) << m.name;
    EXPECT_TRUE(a.x >= 0 && a.y >= 0 && a.x + a.w <= pl.width && a.y + a.h <= pl.height) << m.name;
    right = std::max(right, a.x + a.w);
    top = std::max(top, a.y + a.h);
    for (std::size_t j = 0; j < i; ++j) {
      const Placed_Module& b = pl.modules[j];
      const bool apart = a.x + a.w <= b.x || b.x + b.w <= a.x || a.y + a.h <= b.y || b.y + b.h <= a.y;
      EXPECT_TRUE(apart) << m.name << " overlaps " << fp.get_modules()[j].name;
    }
  }
  EXPECT_EQ(right, pl.width);
  EXPECT_EQ(top, pl.height);
}

struct Svg_Rect {
  double x, y, w, h;
};

std::vector<Svg_Rect> module_rects(const std::string& svg) {
  static const std::regex rx(
      R"re(<rect class="module" x="([-0-9.]+)" y="([-0-9.]+)" width="([-0-9.]+)" height="([-0-9.]+)")re");
  std::vector<Svg_Rect> out;
  for (auto it = std::sregex_iterator(svg.begin(), svg.end(), rx); it != std::sregex_iterator(); ++it)
    out.push_back({std::stod((*it)[1]), std::stod((*it)[2]), std::stod((*it)[3]), std::stod((*it)[4])});
  return out;
}

// The drawing is the placement under one scale, with y turned to grow upward
// (within a quarter pixel: the SVG holds two decimals).
void expect_drawn(const std::string& svg, const Placement& pl) {
  const std::vector<Svg_Rect> r = module_rects(svg);
  ASSERT_EQ(r.size(), pl.modules.size());
  const Placed_Module& m0 = pl.modules[0];
  const double s = r[0].w / static_cast<double>(m0.w);
  const double ox = r[0].x - static_cast<double>(m0.x) * s;
  const double top = r[0].y + static_cast<double>(m0.y + m0.h) * s;  // pixel row of y = 0
  for (std::size_t k = 0; k < r.size(); ++k) {
    const Placed_Module& m = pl.modules[k];
    EXPECT_NEAR(r[k].x, ox + static_cast<double>(m.x) * s, 0.25) << k;
    EXPECT_NEAR(r[k].y, top - static_cast<double>(m.y + m.h) * s, 0.25) << k;
    EXPECT_NEAR(r[k].w, static_cast<double>(m.w) * s, 0.25) << k;
    EXPECT_NEAR(r[k].h, static_cast<double>(m.h) * s, 0.25) << k;
  }
}

// Width and height of a PNG, from its IHDR chunk.
bool png_size(const std::string& png, unsigned& w, unsigned& h) {
  if (png.size() < 24 || png.compare(0, 8, "\x89PNG\r\n\x1a\n") != 0 || png.compare(12, 4, "IHDR") != 0) return false;
  auto be32 = [&](std::size_t at) {
    unsigned v = 0;
    for (std::size_t i = 0; i < 4; ++i) v = v << 8 | static_cast<unsigned char>(png[at + i]);
    return v;
  };
  w = be32(16);
  h = be32(20);
  return true;
}

unsigned svg_attr(const std::string& svg, const std::string& name) {
  std::smatch m;
  const std::regex rx("<svg [^>]*" + name + "=\"([0-9]+)\"");
  return std::regex_search(svg, m, rx) ? static_cast<unsigned>(std::stoul(m[1])) : 0;
}

bool have_rsvg() { return std::system("command -v rsvg-convert >/dev/null 2>&1") == 0; }

}  // namespace

// A hand-made report: module a (40x20) turned upright at the origin, then b
// and c to its right. Positions, sizes and pins follow by hand.
TEST_F(Plot, ReportOfTurnedModule) {
  const fs::path yal = copy_example("tiny.yal");
  const std::string report =
      "noise before the report\n"
      "*******************************************\ntransitive closure horizontal graph\n"
      "LEDA.GRAPH\nint\nint\n5\n|{0}|\n|{1}|\n|{2}|\n|{3}|\n|{4}|\n"
      "6\n1 2 0 |{0}|\n2 3 0 |{20}|\n2 4 0 |{20}|\n3 4 0 |{30}|\n4 5 0 |{10}|\n3 5 0 |{30}|\n"
      "*******************************************\ntransitive reduction horizontal graph\n"
      "LEDA.GRAPH\nint\nint\n5\n|{0}|\n|{1}|\n|{2}|\n|{3}|\n|{4}|\n"
      "4\n1 2 0 |{0}|\n2 3 0 |{20}|\n3 4 0 |{30}|\n4 5 0 |{10}|\n"
      "*******************************************\ntransitive closure vertical graph\n"
      "LEDA.GRAPH\nint\nint\n5\n|{0}|\n|{1}|\n|{2}|\n|{3}|\n|{4}|\n"
      "6\n1 2 0 |{0}|\n1 3 0 |{0}|\n1 4 0 |{0}|\n2 5 0 |{40}|\n3 5 0 |{30}|\n4 5 0 |{50}|\n"
      "*******************************************\ntransitive reduction vertical graph\n"
      "LEDA.GRAPH\nint\nint\n5\n|{0}|\n|{1}|\n|{2}|\n|{3}|\n|{4}|\n"
      "6\n1 2 0 |{0}|\n1 3 0 |{0}|\n1 4 0 |{0}|\n2 5 0 |{40}|\n3 5 0 |{30}|\n4 5 0 |{50}|\n"
      "*******************************************\n<2, 3>=0\n<2, 4>=0\n<3, 4>=0\n"
      "*******************************************\nBest Area=3000\n";
  std::istringstream in(report);
  const FloorPlan fp = design(yal);
  const Placement pl = placement_from_report(fp, read_final_report(in, "r"));
  EXPECT_EQ(pl.width, 60);
  EXPECT_EQ(pl.height, 50);
  EXPECT_EQ(pl.area, 3000);
  expect_sound(fp, pl);
  const Placed_Module want[] = {{0, 0, 20, 40, true}, {20, 0, 30, 30, false}, {50, 0, 10, 50, false}};
  for (int k = 0; k < 3; ++k) {
    EXPECT_EQ(pl.modules[k].x, want[k].x);
    EXPECT_EQ(pl.modules[k].w, want[k].w);
    EXPECT_EQ(pl.modules[k].rotated, want[k].rotated);
  }
  // Net in1: pad (0, 30) of the 80x60 parent scaled to the 60x50 chip, and
  // a's left pin (0, 10), which the quarter turn carries to its bottom side.
  const auto& in1 = pl.nets[0];
  ASSERT_EQ(in1.pins.size(), 2u);
  EXPECT_EQ(in1.pins[0].x, 10);
  EXPECT_EQ(in1.pins[0].y, 0);
  EXPECT_FALSE(in1.pad[0]);
  EXPECT_EQ(in1.pins[1].x, 0);
  EXPECT_EQ(in1.pins[1].y, 25);
  EXPECT_TRUE(in1.pad[1]);
}

// Real runs: morvane's report and quenlix's rectangle file give sound
// placements, drawn to scale, and the renderer takes the SVG at its size.
TEST_F(Plot, RealRunsDrawAndRender) {
  const fs::path yal = copy_example("small.yal");
  const Outcome morvane = run(q(test_files::morvane_exe()) + " small.yal 2");
  ASSERT_EQ(morvane.status, 1);
  write_file(dir / "report.txt", morvane.out);
  for (int i = 0; i < 2; ++i)
    ASSERT_EQ(run(q(test_files::quenlix_exe()) + " small.yal w 2 1 150 2000000000 2000000000").status, 1);
  const FloorPlan fp = design(yal);

  std::ifstream report(dir / "report.txt");
  const Final_Report rep = read_final_report(report, "report.txt");
  const Placement from_report = placement_from_report(fp, rep);
  expect_sound(fp, from_report);
  EXPECT_EQ(from_report.width * from_report.height, rep.best_area);

  std::ifstream rect(dir / "small.yal_final.out");
  const std::vector<Rect_Block> blocks = read_rect_blocks(rect, "small.yal_final.out");
  ASSERT_EQ(blocks.size(), 2u);
  const Placement first = placement_from_rect(fp, blocks[0]);
  expect_sound(fp, first);
  EXPECT_EQ(first.width * first.height, blocks[0].area);

  struct Case {
    std::string args;
    const Placement* pl;
  } cases[] = {{"--report report.txt --nets=star", &from_report}, {"--rect small.yal_final.out --block 1 --nets", &first}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.args);
    const Outcome r = plot("small.yal " + c.args + " -o out.svg");
    ASSERT_EQ(r.status, 0) << r.err;
    const std::string svg = slurp(dir / "out.svg");
    expect_drawn(svg, *c.pl);
    if (!have_rsvg()) continue;
    ASSERT_EQ(run("rsvg-convert out.svg -o out.png").status, 0);
    unsigned w = 0, h = 0;
    ASSERT_TRUE(png_size(slurp(dir / "out.png"), w, h));
    EXPECT_EQ(w, svg_attr(svg, "width"));
    EXPECT_EQ(h, svg_attr(svg, "height"));
    EXPECT_GT(w, 500u);
  }
  if (!have_rsvg()) GTEST_SKIP() << "rsvg-convert not installed (Debian package librsvg2-bin): rendering not checked";
}

// Every input problem ends with status 2 and one line on standard error.
TEST_F(Plot, InputErrors) {
  copy_example("small.yal");
  copy_example("tiny.yal");
  const std::string block =
      "0.1\n3000\n40\n3\n0 0 20 40\n20 0 50 30\n50 0 60 50\n4\n2 10 0 0 25\n2 10 40 20 15\n2 40 15 55 0\n2 55 50 60 25\n";
  write_file(dir / "one.out", block);
  write_file(dir / "cut.out", block + block.substr(0, block.find("20 0")));
  write_file(dir / "bad.yal", "MODULE a;\nTYPE X;\nDIMENSIONS 0 0 0 zz\n");
  write_file(dir / "noreport.txt", "Floorplanning Version:08/21/00_12:41:00\ncost=100\n");
  const struct {
    std::string args, message;
  } cases[] = {
      {"missing.yal --rect one.out", "unable to open file: missing.yal"},
      {"bad.yal --rect one.out", "bad.yal:3:"},
      {"small.yal --rect one.out", "the block holds 3 rectangles, the module file has 10 modules"},
      {"tiny.yal --rect one.out --block 2", "block 2 out of range: the file holds 1 block"},
      {"tiny.yal --rect cut.out", "file ends inside block 2"},
      {"tiny.yal --rect tiny.yal", "expected the run time that starts block 1"},
      {"tiny.yal --rect missing.out", "missing.out: cannot open"},
      {"tiny.yal --report noreport.txt", "no final report"},
      {"tiny.yal", "give exactly one of --rect FILE, --report FILE and --pl FILE"},
      {"tiny.yal --report noreport.txt --block 1", "--block applies to --rect only"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.args);
    const Outcome r = plot(c.args);
    EXPECT_EQ(r.status, 2);
    EXPECT_TRUE(r.out.empty());
    EXPECT_NE(r.err.find(c.message), std::string::npos) << r.err;
    EXPECT_EQ(std::count(r.err.begin(), r.err.end(), '\n'), 1) << r.err;
  }
  // The hand-made block fits tiny.yal.
  EXPECT_EQ(plot("tiny.yal --rect one.out").status, 0);
}
