// bookshelf2yal: the converted module file read back through the reader
// must hold the Bookshelf design's blocks, areas and nets pin for pin.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "fplan/fplan.h"
#include "test_files.h"

namespace fs = std::filesystem;

namespace {

// A file that can't be opened gives an empty string, not an error, so `lines_of` then yields no
// lines and an absent err file reads as empty text.
std::string slurp(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

// Quotes `s` as one word for the shell. Inside single quotes only the quote itself is special, so
// each one closes the string, adds an escaped quote and reopens it: a'b becomes 'a'\''b'.
std::string q(const std::string& s) {
  std::string r = "'";
  for (char c : s) r += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return r + "'";
}

// The lines that carry content: the text from the first '#' on is cut before the blank test, so a
// line holding only a comment drops out as well.
std::vector<std::string> lines_of(const fs::path& p) {
  std::vector<std::string> out;
  std::istringstream in(slurp(p));
  for (std::string s; std::getline(in, s);) {
    if (auto h = s.find('#'); h != std::string::npos) s.erase(h);
    if (s.find_first_not_of(" \t\r") != std::string::npos) out.push_back(s);
  }
  return out;
}

// A Bookshelf design as this test reads it, independently of the converter.
struct Design {
  // The bounding box of the outline, not the outline itself.
  struct Block {
    std::string name;
    long long x0, y0, x1, y1;
  };
  std::vector<Block> blocks;
  std::map<std::string, std::pair<long long, long long>> terminal_at;
  std::vector<std::vector<std::string>> nets;  // signatures of the pins, see net_signatures

  // Sums bounding boxes, so lshape counts 20 x 30 = 600 although its outline encloses only 400.
  long long area() const {
    long long a = 0;
    for (const Block& b : blocks) a += (b.x1 - b.x0) * (b.y1 - b.y0);
    return a;
  }
};

// The three files must be read in this order: .blocks tells terminals from blocks, .pl then gives
// positions to known terminals, and .nets needs both. A pin naming neither a block nor a placed
// terminal makes `at` throw.
Design read_design(const fs::path& base) {
  Design d;
  std::map<std::string, std::size_t> block_at;
  std::set<std::string> terminals;
  static const std::regex vertex(R"(\(\s*(-?[0-9.]+)\s*,\s*(-?[0-9.]+)\s*\))");
  for (const std::string& s : lines_of(base.string() + ".blocks")) {
    std::istringstream is(s);
    std::string name, kind;
    is >> name >> kind;
    if (kind == "terminal") terminals.insert(name);
    if (kind != "hardrectilinear") continue;
    // The box starts inside out, so the first vertex replaces all four bounds. This holds for
    // coordinates within 2^40 of zero.
    Design::Block b{name, 1LL << 40, 1LL << 40, -(1LL << 40), -(1LL << 40)};
    for (auto it = std::sregex_iterator(s.begin(), s.end(), vertex); it != std::sregex_iterator(); ++it) {
      const long long x = std::stoll((*it)[1]), y = std::stoll((*it)[2]);
      b.x0 = std::min(b.x0, x), b.x1 = std::max(b.x1, x), b.y0 = std::min(b.y0, y), b.y1 = std::max(b.y1, y);
    }
    // The index is taken before the push, so it is the block's place in the file. The net
    // signatures use it as K, and `check` expects the converted modules in the same order.
    block_at[name] = d.blocks.size();
    d.blocks.push_back(b);
  }
  for (const std::string& s : lines_of(base.string() + ".pl")) {
    std::istringstream is(s);
    std::string name;
    double x = 0, y = 0;
    // Header lines fail the number reads and block positions fail the terminal test, so neither is
    // stored. Anything after the two numbers, such as ": N", is ignored.
    if (is >> name >> x >> y && terminals.count(name)) d.terminal_at[name] = {std::llround(x), std::llround(y)};
  }
  static const std::regex offset(R"(:\s*(%?)(-?[0-9.]+)\s+(%?)(-?[0-9.]+))");
  for (const std::string& s : lines_of(base.string() + ".nets")) {
    std::istringstream is(s);
    std::string name;
    is >> name;
    if (name == "NetDegree") {
      // The declared degree is not read; a net simply takes every pin line up to the next
      // NetDegree.
      d.nets.emplace_back();
      continue;
    }
    if (d.nets.empty()) continue;  // header lines
    if (terminals.count(name)) {
      const auto [x, y] = d.terminal_at.at(name);
      d.nets.back().push_back("pad " + std::to_string(x) + " " + std::to_string(y));
      continue;
    }
    const Design::Block& b = d.blocks.at(block_at.at(name));
    const double w = static_cast<double>(b.x1 - b.x0), h = static_cast<double>(b.y1 - b.y0);
    // Offsets count from the centre of the box, so a pin without one stays at the centre.
    double x = static_cast<double>(b.x0) + w / 2, y = static_cast<double>(b.y0) + h / 2;
    std::smatch m;
    if (std::regex_search(s, m, offset)) {
      // A percentage is of the full width or height, not the half. For alu, 40 x 20 with its
      // centre at (20, 10), "%-25.0 %50.0" gives x = 20 - 10 = 10 and y = 10 + 10 = 20, on the top
      // edge.
      x += std::stod(m[2]) * (m[1] == "%" ? w / 100 : 1);
      y += std::stod(m[4]) * (m[3] == "%" ? h / 100 : 1);
    }
    // Rounding comes before the corner is subtracted, and the order matters for negative halves: a
    // block from -3 to 2 has its centre at -0.5, which rounds to -1 and gives 2, while rounding
    // the relative 2.5 would give 3.
    d.nets.back().push_back("block " + std::to_string(block_at.at(name)) + " " +
                            std::to_string(std::llround(x) - b.x0) + " " + std::to_string(std::llround(y) - b.y0));
  }
  return d;
}

// Each net as the sorted list of its pins: "block K X Y" (relative to the
// block's lower-left corner) or "pad X Y" (absolute); the nets sorted too.
std::vector<std::string> sorted_nets(std::vector<std::vector<std::string>> nets) {
  std::vector<std::string> out;
  for (auto& n : nets) {
    // A net without pins counts as absent, so the two sides may differ in how many of those they
    // hold.
    if (n.empty()) continue;
    // Sorting keeps duplicates, so a block twice on a net must appear twice on both sides.
    std::sort(n.begin(), n.end());
    std::string joined;
    for (const std::string& p : n) joined += p + "; ";
    out.push_back(joined);
  }
  std::sort(out.begin(), out.end());
  return out;
}

// Builds the same signatures as `read_design`, from the module list. The parent is the last
// module, after the blocks.
std::vector<std::vector<std::string>> converted_nets(const FloorPlan& fp) {
  const Modules& mods = fp.get_modules();
  const Module& parent = mods.back();
  std::vector<std::vector<std::string>> nets;
  for (const Net& net : fp.get_network()) {
    nets.emplace_back();
    for (const Pin_Ref& r : net) {
      const Pin& p = mods[static_cast<std::size_t>(r.mod)].pins[static_cast<std::size_t>(r.pin)];
      // Index `size()` is the parent, whose pins are the pads. They are stored relative to its
      // corner, so the corner is added back to get the absolute positions of the .pl file.
      if (r.mod == fp.size())
        nets.back().push_back("pad " + std::to_string(parent.x + p.x) + " " + std::to_string(parent.y + p.y));
      else
        nets.back().push_back("block " + std::to_string(r.mod) + " " + std::to_string(p.x) + " " +
                              std::to_string(p.y));
    }
  }
  return nets;
}

// Status stays -1 unless the command exited normally.
struct Outcome {
  int status = -1;
  std::string err;
};

class Convert : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string tmpl = (fs::temp_directory_path() / "bookshelf2yal-XXXXXX").string();
    // `mkdtemp` replaces the X's in place, hence the writable buffer; `dir` is set only once the
    // directory exists.
    ASSERT_NE(mkdtemp(tmpl.data()), nullptr);
    dir = tmpl;
  }
  void TearDown() override { fs::remove_all(dir); }

  // `args` goes to the shell as it stands, so callers must pass paths through `q`. Each run
  // overwrites err, and the empty stdin keeps the command from waiting for input.
  Outcome convert(const std::string& args) const {
    const std::string cmd = q(test_files::bookshelf2yal_exe()) + " " + args + " 2>" + q((dir / "err").string()) + " </dev/null";
    const int raw = std::system(cmd.c_str());
    return {WIFEXITED(raw) ? WEXITSTATUS(raw) : -1, slurp(dir / "err")};
  }
  void write(const std::string& name, const std::string& text) const {
    // The temporary stream closes at the end of the statement, so the text is on disk before the
    // converter starts.
    std::ofstream(dir / name, std::ios::binary) << text;
  }

  // Converts `base`, reads the result back and compares it with the design.
  void check(const fs::path& base, const Design& d, FloorPlan& fp) const {
    const fs::path out = dir / "out.yal";
    const Outcome r = convert(q(base.string()) + " -o " + q(out.string()));
    ASSERT_EQ(r.status, 0) << r.err;
    ASSERT_NO_THROW(fp.read(out.string()));
    // Must hold before the loop below, which indexes both lists with the same k.
    ASSERT_EQ(fp.size(), static_cast<int>(d.blocks.size()));
    EXPECT_EQ(fp.getTotalArea(), d.area());
    std::set<std::string> names;
    for (std::size_t k = 0; k < d.blocks.size(); ++k) {
      const Module& m = fp.get_modules()[k];
      EXPECT_EQ(m.width, d.blocks[k].x1 - d.blocks[k].x0) << m.name;
      EXPECT_EQ(m.height, d.blocks[k].y1 - d.blocks[k].y0) << m.name;
      // Names of up to 19 characters must come through unchanged; longer ones may be altered but
      // must still be unique.
      if (d.blocks[k].name.size() <= 19) {
        EXPECT_EQ(m.name, d.blocks[k].name);
      }
      EXPECT_TRUE(names.insert(m.name).second) << "module name given twice: " << m.name;
    }
    // Both sides are sorted, so the order of nets and of pins within a net is free.
    EXPECT_EQ(sorted_nets(converted_nets(fp)), sorted_nets(d.nets));
    // The parent holds every pad and a square of the total block area.
    const Module& parent = fp.get_modules().back();
    // For the hand-written design the areas are 800 + 600 + 600 + 25 = 2025, so the side is 45.
    const double side = std::sqrt(static_cast<double>(d.area()));
    EXPECT_GE(parent.width, side);
    EXPECT_GE(parent.height, side);
    for (const Pin& p : parent.pins) {
      EXPECT_TRUE(p.x >= 0 && p.x <= parent.width && p.y >= 0 && p.y <= parent.height);
    }
  }

  fs::path dir;
};

const char* const kBlocks =
    "UCSC blocks 1.0\n"
    "# a comment line\n"
    "NumSoftRectangularBlocks : 0\n"
    "NumHardRectilinearBlocks : 4\n"
    "NumTerminals : 3\n\n"
    "alu hardrectilinear 4 (0, 0) (0, 20) (40, 20) (40, 0)\n"
    "a_block_name_longer_than_nineteen hardrectilinear 4 (10, 10) (10, 40) (30, 40) (30, 10)\n"
    "lshape hardrectilinear 6 (0, 0) (0, 30) (10, 30) (10, 10) (20, 10) (20, 0)\n"
    "idle hardrectilinear 4 (0, 0) (0, 5) (5, 5) (5, 0)\n"
    "pin_a terminal\npin_b terminal\nunused terminal\n";
// The degrees 3 + 2 + 3 + 2 match NumPins, and the text must end with a plain "alu B" line, which
// `InputErrors` cuts off.
const char* const kNets =
    "UCLA nets 1.0\n"
    "NumNets : 4\nNumPins : 10\n"
    "NetDegree : 3 clk\npin_a B\nalu B : %-25.0 %50.0\npin_b I\n"
    "NetDegree : 2\nalu O : %25 %-50\na_block_name_longer_than_nineteen B\n"
    "NetDegree : 3 data\npin_a B\nlshape I : 2.0 -3.0\nalu B\n"
    "NetDegree : 2 N1\nalu B   # a block twice on one net\nalu B\n";
const char* const kPl =
    "UCLA pl 1.0\n\nalu 0 0\na_block_name_longer_than_nineteen 50 50 : N\nlshape 0 0\nidle 9 9\n"
    "pin_a -10 15\npin_b 80 0 : N\nunused 5 5\n";

}  // namespace

TEST_F(Convert, GsrcBenchmarks) {
  int seen = 0;
  for (const char* name : {"n10", "n30", "n50", "n100"}) {
    const fs::path base = fs::path(test_files::benchmark_dir()) / "gsrc" / name;
    // A benchmark that isn't there is passed over; the test is skipped only when none is found.
    if (!fs::exists(base.string() + ".blocks")) continue;
    SCOPED_TRACE(name);
    ++seen;
    FloorPlan fp;
    check(base, read_design(base), fp);
  }
  if (seen == 0) GTEST_SKIP() << "GSRC benchmarks not found under " << test_files::benchmark_dir();
}

// Offsets in percent and in units, a long block name, a terminal on two
// nets and two terminals on one, a block twice on a net, a block and a
// terminal on no net, a non-rectangular outline.
TEST_F(Convert, FormatCorners) {
  write("t.blocks", kBlocks);
  write("t.nets", kNets);
  write("t.pl", kPl);
  const Design d = read_design(dir / "t");
  FloorPlan fp;
  check(dir / "t", d, fp);
  // The offsets by hand: alu is 40x20 with its centre at (20, 10).
  std::multiset<std::pair<int, int>> alu;
  // Module 0 is alu, the first block. Its five pins are one on clk, one on the unnamed net, one on
  // data and two on N1; the last three have no offset and sit at the centre.
  for (const Pin& p : fp.get_modules()[0].pins) alu.insert({p.x, p.y});
  EXPECT_EQ(alu, (std::multiset<std::pair<int, int>>{{10, 20}, {30, 0}, {20, 10}, {20, 10}, {20, 10}}));
  EXPECT_LE(fp.get_modules()[1].name.size(), 19u);
  // The parent reaches out to the pad left of the origin.
  EXPECT_EQ(fp.get_modules().back().x, -10);
}

// Each case spoils one of the three good texts in a single place, so the expected message can only
// come from that change.
TEST_F(Convert, InputErrors) {
  const struct {
    const char* what;
    std::string blocks, nets, pl, message;
  } cases[] = {
      {"unknown name", kBlocks, std::string(kNets) + "NetDegree : 1\nnosuch B\n", kPl, "unknown block or terminal 'nosuch'"},
      {"soft block", std::string(kBlocks) + "soft softrectangular 100 0.5 2.0\n", kNets, kPl, "not supported"},
      {"vertices", std::regex_replace(kBlocks, std::regex("alu hardrectilinear 4"), "alu hardrectilinear 5"), kNets,
       kPl, "should list 5 vertices"},
      {"terminal unplaced", kBlocks, kNets, std::regex_replace(kPl, std::regex("pin_b 80 0 : N\n"), ""),
       "terminal 'pin_b' has no position"},
      {"cut net", kBlocks, std::regex_replace(kNets, std::regex("alu B\n$"), ""), kPl, "1 pin missing"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    write("e.blocks", c.blocks);
    write("e.nets", c.nets);
    write("e.pl", c.pl);
    const Outcome r = convert(q((dir / "e").string()) + " -o " + q((dir / "e.yal").string()));
    EXPECT_EQ(r.status, 2);
    EXPECT_NE(r.err.find(c.message), std::string::npos) << r.err;
    // Exactly one newline: the error must be a single line.
    EXPECT_EQ(std::count(r.err.begin(), r.err.end(), '\n'), 1) << r.err;
  }
  const Outcome missing = convert(q((dir / "absent").string()));
  EXPECT_EQ(missing.status, 2);
  EXPECT_NE(missing.err.find("absent.blocks: cannot open"), std::string::npos) << missing.err;
}
