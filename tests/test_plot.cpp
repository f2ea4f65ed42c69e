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
#include <map>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "plot/placement.h"
#include "plot/svg.h"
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
  write_file(dir / "unknown.pl", "UCLA pl 1.0\nzz 0 0\n");
  write_file(dir / "wrong.pl", "UCLA pl 1.0\na 0 0 : N\nb 40 0 : Q\n");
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
      {"tiny.yal --pl unknown.pl", "unknown.pl:2: unknown block 'zz'"},
      {"tiny.yal --pl wrong.pl", "wrong.pl:3: unknown orientation 'Q'"},
      {"tiny.yal --pl wrong.pl --rect one.out", "give exactly one of"},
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

// ---- the drawing's legend, outline, soft blocks and heading ----

namespace {

// One module as drawn: the name in its tooltip, the rectangle's attributes,
// its label, and whether its group marks it as crossing the outline.
struct Drawn_Module {
  std::string name, rect, label;
  bool outside;
};

std::vector<Drawn_Module> drawn_modules(const std::string& svg) {
  static const std::regex rx(
      R"re(<g( class="outside")?><title>([^<]*?): [0-9]+ x [0-9]+ at [^<]*</title><rect class="module"([^>]*)/><text[^>]*>([^<]*)</text></g>)re");
  std::vector<Drawn_Module> out;
  for (auto it = std::sregex_iterator(svg.begin(), svg.end(), rx); it != std::sregex_iterator(); ++it)
    out.push_back({(*it)[2], (*it)[3], (*it)[4], (*it)[1].matched});
  return out;
}

// Legend entries "NUMBER NAME".
std::map<std::string, std::string> legend(const std::string& svg) {
  static const std::regex rx(R"re(<text class="legend-entry"[^>]*>([0-9]+) ([^<]*)</text>)re");
  std::map<std::string, std::string> out;
  for (auto it = std::sregex_iterator(svg.begin(), svg.end(), rx); it != std::sregex_iterator(); ++it)
    out[(*it)[1]] = (*it)[2];
  return out;
}

// Every module is named by its label or by the legend entry of its number.
void expect_every_name_resolved(const std::string& svg, const std::vector<std::string>& names) {
  const std::vector<Drawn_Module> drawn = drawn_modules(svg);
  ASSERT_EQ(drawn.size(), names.size());
  const std::map<std::string, std::string> entries = legend(svg);
  for (std::size_t k = 0; k < names.size(); ++k) {
    SCOPED_TRACE(names[k]);
    EXPECT_EQ(drawn[k].name, names[k]);
    if (drawn[k].label == names[k]) continue;
    ASSERT_TRUE(entries.count(drawn[k].label)) << "label '" << drawn[k].label << "' is neither the name nor a number";
    EXPECT_EQ(entries.at(drawn[k].label), names[k]);
  }
}

// The heading lines fit the canvas at an average glyph width of 0.6 of the
// font size (DejaVu Sans, the face asked for, averages about that).
void expect_heading_inside(const std::string& svg) {
  const double width = svg_attr(svg, "width");
  for (const char* cls : {"title", "subtitle"}) {
    std::smatch m;
    const std::regex rx(std::string("<text class=\"") + cls + "\" x=\"([0-9.]+)\" y=\"[0-9.]+\" font-size=\"([0-9.]+)\"[^>]*>([^<]*)</text>");
    ASSERT_TRUE(std::regex_search(svg, m, rx)) << cls;
    const double x = std::stod(m[1]), font = std::stod(m[2]);
    const double estimate = x + 0.6 * font * static_cast<double>(m[3].length());
    EXPECT_LE(estimate, width) << cls << ": " << m[3];
  }
}

FloorPlan design_text(const std::string& yal) {
  FloorPlan fp;
  std::istringstream in(yal);
  fp.read(in, "drawn.yal");
  return fp;
}

std::string module_text(const std::string& name, int w, int h) {
  const std::string W = std::to_string(w), H = std::to_string(h);
  return "MODULE " + name + ";\nTYPE GENERAL;\nDIMENSIONS 0 0 0 " + H + " " + W + " " + H + " " + W +
         " 0;\nIOLIST;\nENDIOLIST;\nENDMODULE;\n";
}

}  // namespace

// A hand-made tall chip with a tiny block, a soft block and an outline that
// two blocks cross: each is drawn as the legend says.
TEST(PlotDrawing, OutlineSoftBlocksNumbersAndHeading) {
  FloorPlan fp = design_text(module_text("tower", 20, 900) + module_text("tiny_with_long_name", 6, 6) +
                             module_text("soft", 20, 20) + module_text("wide", 40, 10) +
                             "MODULE top;\nTYPE PARENT;\nDIMENSIONS 0 0 0 10 10 10 10 0;\nIOLIST;\nENDIOLIST;\n"
                             "NETWORK;\nC_0 tower ;\nC_1 tiny_with_long_name ;\nC_2 soft ;\nC_3 wide ;\nENDNETWORK;\n"
                             "ENDMODULE;\n");
  std::string why;
  ASSERT_TRUE(fp.make_soft(3, 400, 0.25, 4, why)) << why;
  Placement pl;
  pl.width = 60;
  pl.height = 920;
  pl.modules = {{0, 0, 20, 900, false}, {20, 0, 6, 6, false}, {20, 900, 20, 20, false}, {20, 10, 40, 10, false}};
  Svg_Options opt;
  opt.title = "a design whose name alone is longer than the drawing of its tall and narrow chip is wide";
  opt.outline_width = 50;
  opt.outline_height = 910;
  const std::string svg = draw_svg(fp, pl, opt);

  expect_heading_inside(svg);
  expect_every_name_resolved(svg, {"tower", "tiny_with_long_name", "soft", "wide"});
  const std::vector<Drawn_Module> drawn = drawn_modules(svg);
  EXPECT_EQ(drawn[1].label, "2");  // 6 x 6 units: too small for its name
  // Only the soft block is dashed; only the blocks past 50 x 910 are marked.
  for (std::size_t k = 0; k < drawn.size(); ++k) {
    EXPECT_EQ(drawn[k].rect.find("stroke-dasharray") != std::string::npos, k == 2) << drawn[k].name;
    EXPECT_EQ(drawn[k].outside, k == 2 || k == 3) << drawn[k].name;
  }
  // The outline at the drawing's scale, from the chip's lower-left corner.
  const std::vector<Svg_Rect> r = module_rects(svg);
  const double s = r[0].h / 900;
  std::smatch m;
  ASSERT_TRUE(std::regex_search(
      svg, m, std::regex(R"re(<rect class="outline" x="([-0-9.]+)" y="([-0-9.]+)" width="([-0-9.]+)" height="([-0-9.]+)")re")));
  EXPECT_NEAR(std::stod(m[1]), r[0].x, 0.01);
  EXPECT_NEAR(std::stod(m[2]) + std::stod(m[4]), r[0].y + r[0].h, 0.02);
  EXPECT_NEAR(std::stod(m[3]), 50 * s, 0.02);
  EXPECT_NEAR(std::stod(m[4]), 910 * s, 0.02);
  EXPECT_NE(svg.find("soft block"), std::string::npos);
  EXPECT_NE(svg.find("fixed outline 50 x 910"), std::string::npos);
}

namespace {

struct Fplan_Svg_Case {
  const char* name;
  std::string input, present, options;
  int status;
  std::vector<double> outline;  // W, H or none
};
void PrintTo(const Fplan_Svg_Case& c, std::ostream* os) { *os << c.name; }

class FplanSvg : public ::testing::TestWithParam<Fplan_Svg_Case> {};

std::string q_path(const std::string& s) { return q(s); }

}  // namespace

// fplan's pictures of real runs: the heading inside the canvas (tall chips
// too), every block named, soft blocks dashed, the outline drawn with the
// blocks that cross it marked, the best run's CPU time, and a renderer
// takes the result.
TEST_P(FplanSvg, HeadingNamesOutlineAndTime) {
  const Fplan_Svg_Case& c = GetParam();
  if (!fs::exists(c.present)) GTEST_SKIP() << c.present << " not present";
  std::string tmpl = (fs::temp_directory_path() / "fplan-svg-XXXXXX").string();
  ASSERT_NE(mkdtemp(tmpl.data()), nullptr);
  const fs::path dir = tmpl;
  const std::string cmd = "cd " + q(dir.string()) + " && " + q(test_files::fplan_exe()) + " -q " + c.options +
                          " -o out --svg out.svg --json s.json " + q_path(c.input) + " >/dev/null 2>&1";
  const int raw = std::system(cmd.c_str());
  ASSERT_TRUE(WIFEXITED(raw));
  ASSERT_EQ(WEXITSTATUS(raw), c.status);
  const std::string svg = slurp(dir / "out.svg");

  expect_heading_inside(svg);
  std::vector<std::string> names;
  std::vector<std::pair<std::int64_t, std::int64_t>> corners;
  for (const std::string& line : test_files::lines_of(slurp(dir / "out.pl"))) {
    if (line.starts_with("# Terminals")) break;  // the pads follow the blocks
    std::istringstream in(line);
    std::string name;
    std::int64_t x = 0, y = 0;
    if (line.empty() || line[0] == '#' || !(in >> name >> x >> y)) continue;
    names.push_back(name);
  }
  expect_every_name_resolved(svg, names);

  // The time of the best run, as the summary gives it.
  const std::string json = slurp(dir / "s.json");
  std::smatch m;
  ASSERT_TRUE(std::regex_search(json, m, std::regex(R"re("best": \{\s*"area": [0-9]+,\s*[^}]*"run": ([0-9]+))re")));
  const std::size_t best = std::stoul(m[1]);
  std::vector<double> cpu;
  static const std::regex cpu_rx(R"re("cpu_seconds": ([0-9.e+-]+))re");
  for (auto it = std::sregex_iterator(json.begin(), json.end(), cpu_rx); it != std::sregex_iterator(); ++it)
    cpu.push_back(std::stod((*it)[1]));
  ASSERT_GE(cpu.size(), best);
  char want[32];
  std::snprintf(want, sizeof want, ", %.2f s;", cpu[best - 1]);
  EXPECT_NE(svg.find(want), std::string::npos) << want;

  // Soft blocks (Bookshelf "softrectangular") dashed, the others not.
  std::set<std::string> soft;
  if (c.input.ends_with("soft30"))
    for (const std::string& line : test_files::lines_of(slurp(c.input + ".blocks")))
      if (line.find("softrectangular") != std::string::npos) soft.insert(line.substr(0, line.find(' ')));
  const std::vector<Drawn_Module> drawn = drawn_modules(svg);
  for (const Drawn_Module& d : drawn)
    EXPECT_EQ(d.rect.find("stroke-dasharray") != std::string::npos, soft.count(d.name) == 1) << d.name;

  // The outline, and the blocks the .rect puts past it marked.
  const bool outlined = !c.outline.empty();
  EXPECT_EQ(svg.find("<rect class=\"outline\"") != std::string::npos, outlined);
  std::ifstream rect(dir / "out.rect");
  const std::vector<Rect_Block> blocks = read_rect_blocks(rect, "out.rect");
  ASSERT_EQ(blocks.back().rects.size(), drawn.size());
  int crossing = 0;
  for (std::size_t k = 0; k < drawn.size(); ++k) {
    const Rect_Block::Rect& b = blocks.back().rects[k];
    const bool past = outlined && (static_cast<double>(b.rx) > c.outline[0] || static_cast<double>(b.ry) > c.outline[1]);
    crossing += past ? 1 : 0;
    EXPECT_EQ(drawn[k].outside, past) << drawn[k].name;
  }
  if (c.status == 5) {
    EXPECT_GT(crossing, 0);
  }

  if (have_rsvg()) {
    const std::string render = "cd " + q(dir.string()) + " && rsvg-convert out.svg -o out.png";
    EXPECT_EQ(std::system(render.c_str()), 0);
    unsigned w = 0, h = 0;
    EXPECT_TRUE(png_size(slurp(dir / "out.png"), w, h));
    EXPECT_EQ(w, svg_attr(svg, "width"));
  }
  fs::remove_all(dir);
}

INSTANTIATE_TEST_SUITE_P(
    Runs, FplanSvg,
    ::testing::Values(
        Fplan_Svg_Case{"n100_wire", test_files::benchmark("gsrc/n100"), test_files::benchmark("gsrc/n100.blocks"),
                       "-m wire --effort 1 -s 1", 0, {}},
        Fplan_Svg_Case{"ami33_scaled", test_files::benchmark("mcnc/ami33.yal"), test_files::benchmark("mcnc/ami33.yal"),
                       "-m scaled --effort 1 -s 1", 0, {}},
        Fplan_Svg_Case{"soft30_missed_outline", test_files::examples("soft30"), test_files::examples("soft30.blocks"),
                       "--effort 1 -s 1 --outline 420,850", 5, {420, 850}}),
    [](const auto& p) { return std::string(p.param.name); });

// ---- Bookshelf placements (--pl) ----

// fplan's own .pl of a module file draws as its .rect does: every module,
// pin and pad in the same place, mirrors and turns included.
TEST_F(Plot, PlacementFileDrawsAsTheRectangleFile) {
  copy_example("small.yal");
  ASSERT_EQ(run(q(test_files::fplan_exe()) + " -q -m wire --effort 2 -s 3 -o w small.yal").status, 0);
  std::string drawn[2];
  const std::string args[2] = {"--pl w.pl", "--rect w.rect"};
  for (int i = 0; i < 2; ++i) {
    const Outcome r = plot("small.yal " + args[i] + " --nets=star -o out.svg");
    ASSERT_EQ(r.status, 0) << r.err;
    drawn[i] = slurp(dir / "out.svg");
  }
  const std::regex shapes(R"re(<rect class="(?:module|pad)"[^>]*>|<circle class="pin"[^>]*>)re");
  auto all = [&](const std::string& svg) {
    std::vector<std::string> v;
    for (auto it = std::sregex_iterator(svg.begin(), svg.end(), shapes); it != std::sregex_iterator(); ++it)
      v.push_back(it->str());
    return v;
  };
  EXPECT_EQ(all(drawn[0]).size(), all(drawn[1]).size());
  EXPECT_EQ(all(drawn[0]), all(drawn[1]));
  EXPECT_GT(all(drawn[0]).size(), 20u);
}

// A hand-made Bookshelf design and placement: blocks at their corners,
// turned as the orientation says, the terminal at its own place.
TEST_F(Plot, BookshelfPlacementOfABookshelfDesign) {
  write_file(dir / "d.blocks",
             "UCSC blocks 1.0\n\nNumSoftRectangularBlocks : 0\nNumHardRectilinearBlocks : 3\nNumTerminals : 1\n\n"
             "a hardrectilinear 4 (0, 0) (0, 20) (40, 20) (40, 0)\n"
             "b hardrectilinear 4 (0, 0) (0, 10) (30, 10) (30, 0)\n"
             "c hardrectilinear 4 (0, 0) (0, 5) (5, 5) (5, 0)\n"
             "p1 terminal\n");
  write_file(dir / "d.nets", "UCLA nets 1.0\n\nNumNets : 1\nNumPins : 3\n\nNetDegree : 3\na B\nb B\np1 B\n");
  write_file(dir / "d.pl", "UCLA pl 1.0\n\na 0 0\nb 0 0\nc 0 0\np1 80 50\n");
  write_file(dir / "placed.pl", "UCLA pl 1.0\n\na 0 0 : W\nb 20 0 : FS\nc 20 10 : E\np1 5 5\n");
  for (const std::string design : {"d", "d.blocks"}) {
    SCOPED_TRACE(design);
    const Outcome r = plot(design + " --pl placed.pl --nets -o out.svg");
    ASSERT_EQ(r.status, 0) << r.err;
    const std::string svg = slurp(dir / "out.svg");
    Placement want;
    want.modules = {{0, 0, 20, 40, true}, {20, 0, 30, 10, false}, {20, 10, 5, 5, true}};
    expect_drawn(svg, want);
    // The pad at the design's own (80, 50), beyond the chip: the drawing
    // reaches it, the same scale as the modules.
    const std::vector<Svg_Rect> rects = module_rects(svg);
    const double s = rects[0].w / 20;
    std::smatch m;
    ASSERT_TRUE(std::regex_search(svg, m, std::regex(R"re(<rect class="pad" x="([-0-9.]+)" y="([-0-9.]+)")re")));
    EXPECT_NEAR(std::stod(m[1]) + 3.5, rects[0].x + 80 * s, 0.02);
    EXPECT_NEAR(std::stod(m[2]) + 3.5, rects[0].y + rects[0].h - 50 * s, 0.02);
    EXPECT_NE(svg.find("width 50, height 40"), std::string::npos);
  }
  // The benchmarks' own placements draw too.
  const std::string n10 = test_files::benchmark("gsrc/n10");
  if (!fs::exists(n10 + ".pl")) GTEST_SKIP() << n10 << ".pl not present";
  const Outcome r = plot(q(n10) + " --pl " + q(n10 + ".pl") + " -o n10.svg");
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(module_rects(slurp(dir / "n10.svg")).size(), 10u);
}
