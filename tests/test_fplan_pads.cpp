// Pads as fixed points of a fixed outline: the wire fplan reports must be
// the half-perimeter wire recomputed here from the .pl and .rect it wrote,
// with the pads where the run's model puts them (given: as the design's .pl
// says; outline: the pad frame scaled onto the outline, rounded down), and
// without an outline the pads still follow the chip (scaled from the
// design's outline onto the chip's extent).
#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdint>
#include <filesystem>
#include <map>
#include <nlohmann/json.hpp>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "bookshelf/bookshelf.h"
#include "fplan_checks.h"
#include "test_files.h"
#include "work_dir.h"

namespace fs = std::filesystem;
using fplan_checks::q;
using fplan_checks::run_in;

namespace {

using Point = std::pair<std::int64_t, std::int64_t>;

// Six hard blocks of even sizes (centres on whole units), four pads within
// an outline of aspect 1 and 30 % whitespace (side 44), nets of two and
// three pins.
const char* const kBlocks =
    "UCLA blocks 1.0\n\nNumHardRectilinearBlocks : 6\nNumTerminals : 4\n\n"
    "a hardrectilinear 4 (0, 0) (0, 10) (20, 10) (20, 0)\n"
    "b hardrectilinear 4 (0, 0) (0, 20) (10, 20) (10, 0)\n"
    "c hardrectilinear 4 (0, 0) (0, 20) (20, 20) (20, 0)\n"
    "d hardrectilinear 4 (0, 0) (0, 10) (10, 10) (10, 0)\n"
    "e hardrectilinear 4 (0, 0) (0, 10) (30, 10) (30, 0)\n"
    "f hardrectilinear 4 (0, 0) (0, 30) (10, 30) (10, 0)\n"
    "p1 terminal\np2 terminal\np3 terminal\np4 terminal\n";
const char* const kNets =
    "UCLA nets 1.0\n\nNumNets : 7\nNumPins : 16\n"
    "NetDegree : 2\np1 B\na B\n"
    "NetDegree : 2\np2 B\ne B\n"
    "NetDegree : 3\np3 B\nc B\nf B\n"
    "NetDegree : 2\np4 B\nb B\n"
    "NetDegree : 2\na B\nd B\n"
    "NetDegree : 3\nb B\nc B\ne B\n"
    "NetDegree : 2\nd B\nf B\n";
std::string pl(const std::vector<Point>& pads) {
  std::string s = "UCLA pl 1.0\n\n";
  for (const char* b : {"a", "b", "c", "d", "e", "f"}) s += std::string(b) + " 0 0 : N\n";
  for (std::size_t k = 0; k < pads.size(); ++k)
    s += "p" + std::to_string(k + 1) + " " + std::to_string(pads[k].first) + " " + std::to_string(pads[k].second) +
         " : N\n";
  return s;
}
// Pads within the outline, and pads on a frame five times as wide.
const std::vector<Point> kInside = {{0, 20}, {40, 0}, {20, 40}, {36, 38}};
const std::vector<Point> kWide = {{0, 100}, {200, 0}, {100, 200}, {180, 190}};

void write_design(const fs::path& dir, const std::string& name, const std::vector<Point>& pads) {
  test_files::write_file(dir / (name + ".blocks"), kBlocks);
  test_files::write_file(dir / (name + ".nets"), kNets);
  test_files::write_file(dir / (name + ".pl"), pl(pads));
}

struct Placed {
  std::int64_t x = 0, y = 0, rx = 0, ry = 0;
  bool turned = false, mirror_x = false, mirror_y = false;
};

// Blocks in .blocks order: rectangles from the .rect file, orientations by
// name from the .pl.
std::vector<Placed> read_placement(const Bookshelf& d, const fs::path& base) {
  std::istringstream rect(test_files::slurp(base.string() + ".rect"));
  double time = 0;
  std::int64_t area = 0, wire = 0;
  std::size_t n = 0;
  rect >> time >> area >> wire >> n;
  EXPECT_EQ(n, d.blocks.size());
  std::vector<Placed> placed(n);
  for (Placed& p : placed) rect >> p.x >> p.y >> p.rx >> p.ry;
  std::map<std::string, std::string> orient;
  for (const std::string& line : test_files::lines_of(test_files::slurp(base.string() + ".pl"))) {
    std::istringstream in(line);
    std::string name, x, y, colon, o;
    if (in >> name >> x >> y >> colon >> o && colon == ":") orient[name] = o;
  }
  for (std::size_t k = 0; k < n; ++k) {
    const std::string& o = orient[d.blocks[k].name];
    placed[k].turned = o == "W" || o == "E" || o == "FW" || o == "FE";
    placed[k].mirror_x = o == "FN" || o == "S" || o == "FW" || o == "E";
    placed[k].mirror_y = o == "FS" || o == "S" || o == "FE" || o == "E";
  }
  return placed;
}

// A block's pin: the centre of its outline as read, rounded half up (as
// whole units are kept), turned with the block (x, y) -> (h - y, x), then
// mirrored across the placed width and height.
Point pin_of(const Bookshelf_Block& b, const Placed& p) {
  const std::int64_t w0 = b.x1 - b.x0, h0 = b.y1 - b.y0;
  const std::int64_t cx = (w0 + 1) / 2, cy = (h0 + 1) / 2;
  const std::int64_t w = p.rx - p.x, h = p.ry - p.y;
  std::int64_t x = p.turned ? w - cy : cx;
  std::int64_t y = p.turned ? cx : cy;
  if (p.mirror_x) x = w - x;
  if (p.mirror_y) y = h - y;
  return {p.x + x, p.y + y};
}

enum class Model { given, outline, chip };

// Each terminal on a net at its place in `model`.
std::map<std::string, Point> pad_places(const Bookshelf& d, Model model, double W, double H,
                                        const std::vector<Placed>& placed) {
  std::map<std::string, Point> at;
  for (const Bookshelf_Net& n : d.nets)
    for (const Bookshelf_Pin& p : n.pins)
      for (const Bookshelf_Terminal& t : d.terminals)
        if (t.name == p.name) at[t.name] = {std::llround(t.x), std::llround(t.y)};
  std::int64_t x0 = INT64_MAX, y0 = INT64_MAX, x1 = INT64_MIN, y1 = INT64_MIN;
  for (const auto& [name, xy] : at) {
    x0 = std::min(x0, xy.first);
    y0 = std::min(y0, xy.second);
    x1 = std::max(x1, xy.first);
    y1 = std::max(y1, xy.second);
  }
  if (model == Model::outline) {
    for (auto& [name, xy] : at)
      xy = {static_cast<std::int64_t>(std::floor(static_cast<double>(xy.first - x0) * W / static_cast<double>(x1 - x0))),
            static_cast<std::int64_t>(std::floor(static_cast<double>(xy.second - y0) * H / static_cast<double>(y1 - y0)))};
  } else if (model == Model::chip) {
    // The design's outline: the pads and the square from (0, 0) of side
    // ceil(sqrt(block area)); scaled onto the chip, truncated.
    double area = 0;
    for (const Bookshelf_Block& b : d.blocks) area += static_cast<double>((b.x1 - b.x0) * (b.y1 - b.y0));
    const auto side = static_cast<std::int64_t>(std::ceil(std::sqrt(area)));
    const std::int64_t px0 = std::min<std::int64_t>(0, x0), py0 = std::min<std::int64_t>(0, y0);
    const std::int64_t pw = std::max(side, x1) - px0, ph = std::max(side, y1) - py0;
    std::int64_t cw = 0, ch = 0;
    for (const Placed& p : placed) {
      cw = std::max(cw, p.rx);
      ch = std::max(ch, p.ry);
    }
    for (auto& [name, xy] : at) xy = {(xy.first - px0) * cw / pw, (xy.second - py0) * ch / ph};
  }
  return at;
}

std::int64_t hpwl(const Bookshelf& d, const std::vector<Placed>& placed, const std::map<std::string, Point>& pads) {
  std::map<std::string, std::size_t> block;
  for (std::size_t k = 0; k < d.blocks.size(); ++k) block[d.blocks[k].name] = k;
  std::int64_t total = 0;
  for (const Bookshelf_Net& n : d.nets) {
    std::int64_t lx = INT64_MAX, ly = INT64_MAX, hx = INT64_MIN, hy = INT64_MIN;
    for (const Bookshelf_Pin& p : n.pins) {
      EXPECT_FALSE(p.has_offset) << "pin offsets are not recomputed here";
      const auto b = block.find(p.name);
      const Point xy = b != block.end() ? pin_of(d.blocks[b->second], placed[b->second]) : pads.at(p.name);
      lx = std::min(lx, xy.first);
      hx = std::max(hx, xy.first);
      ly = std::min(ly, xy.second);
      hy = std::max(hy, xy.second);
    }
    if (!n.pins.empty()) total += hx - lx + hy - ly;
  }
  return total;
}

struct Pads_Case {
  const char* name;
  std::string design;   // "inside", "wide" (written here) or a benchmark path
  std::string options;  // outline and pad options
  Model model;          // the model the run must take
  const char* says;     // in the run's header ("": no pads line)
};
void PrintTo(const Pads_Case& c, std::ostream* os) { *os << c.name; }

class FixedPads : public ::testing::TestWithParam<Pads_Case> {};

TEST_P(FixedPads, ReportedWireIsTheWireWithThePadsOfTheModel) {
  const Pads_Case& c = GetParam();
  Work_Dir dir;
  std::string base = c.design;
  if (c.design == "inside" || c.design == "wide") {
    write_design(dir.path(), c.design, c.design == "inside" ? kInside : kWide);
    base = (dir / c.design).string();
  } else if (!fs::exists(base + ".blocks")) {
    GTEST_SKIP() << base << " not present";
  }
  // Mode wire: the search, the mirrors and the slides all weigh this wire.
  const fplan_checks::Outcome r =
      run_in(dir.path(), "-s 3 -n 2 -j 1 --effort 2 -m wire " + c.options + " -o out --json s.json " + q(base));
  ASSERT_TRUE(r.status == 0 || r.status == 5) << r.err;
  const Bookshelf d = read_bookshelf(base + ".blocks", base + ".nets", base + ".pl");
  const nlohmann::json j = nlohmann::json::parse(test_files::slurp(dir / "s.json"));
  const std::vector<Placed> placed = read_placement(d, dir / "out");
  double W = 0, H = 0;
  const nlohmann::json& options = j.at("options");
  ASSERT_TRUE(options.contains("pads")) << options.dump();
  if (c.model == Model::chip) {
    EXPECT_TRUE(options.at("pads").is_null());
  } else {
    W = options.at("outline").at("width").get<double>();
    H = options.at("outline").at("height").get<double>();
    EXPECT_EQ(options.at("pads"), c.model == Model::given ? "given" : "outline");
  }
  if (*c.says != 0)
    EXPECT_NE(r.out.find(c.says), std::string::npos) << r.out;
  else
    EXPECT_EQ(r.out.find("fplan: pads"), std::string::npos) << r.out;
  EXPECT_EQ(j.at("best").at("wire").get<std::int64_t>(), hpwl(d, placed, pad_places(d, c.model, W, H, placed)));
}

const std::string kN10 = test_files::benchmark("gsrc/n10");

INSTANTIATE_TEST_SUITE_P(
    Table, FixedPads,
    ::testing::Values(
        Pads_Case{"given_asked", "inside", "--aspect 1 --whitespace 30 --pads given", Model::given, "fplan: pads given"},
        Pads_Case{"outline_asked", "inside", "--aspect 1 --whitespace 30 --pads outline", Model::outline,
                  "fplan: pads outline"},
        Pads_Case{"given_by_default_when_inside", "inside", "--aspect 1 --whitespace 30", Model::given,
                  "(every pad lies within the outline)"},
        Pads_Case{"outline_by_default_when_outside", "wide", "--aspect 1 --whitespace 30", Model::outline,
                  "(some pad lies outside the outline)"},
        Pads_Case{"given_outside_the_outline", "wide", "--outline 40,60 --pads given", Model::given, "pads given"},
        Pads_Case{"no_outline_follows_the_chip", "wide", "", Model::chip, ""},
        Pads_Case{"n10_given", kN10, "--aspect 1 --whitespace 15 --pads given", Model::given, "pads given"},
        Pads_Case{"n10_outline", kN10, "--aspect 1 --whitespace 15", Model::outline, "pads outline"},
        Pads_Case{"n10_no_outline", kN10, "", Model::chip, ""}),
    [](const auto& param_info) { return std::string(param_info.param.name); });

}  // namespace
