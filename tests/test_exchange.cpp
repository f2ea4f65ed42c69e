// DEF and LEF: the text written for a small hand-made layout, names kept or
// escaped, and fplan's --def/--lef read back by KLayout, an independent
// reader, against the .pl and .rect fplan wrote beside them.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <tuple>
#include <vector>

#include "exchange/layout.h"
#include "fplan_checks.h"
#include "test_files.h"
#include "work_dir.h"

namespace fs = std::filesystem;
using namespace fplan_checks;

namespace {

// Block a (40 x 20) turned at the origin, block bus/x[3] (10 x 30) mirrored
// and turned beside it, one pad; the die larger than the blocks.
Layout small_layout() {
  Layout L;
  L.design = "top";
  L.die_x1 = 100;
  L.die_y1 = 80.5;
  L.blocks.push_back({"a", 40, 20, 0, 0, Orient::W, false, {{"P1", 0, 5}, {"P2", 40, 20}, {"P3", 12.5, 10}}});
  L.blocks.push_back({"bus/x[3]", 10, 30, 20, 0, Orient::FE, true, {}});
  L.pads.push_back({"in#1", "n1", 0, 12.25});
  return L;
}

}  // namespace

TEST(Exchange, DefOfAHandMadeLayout) {
  EXPECT_EQ(def_document(small_layout()),
            "VERSION 5.8 ;\n"
            "DIVIDERCHAR \"/\" ;\n"
            "BUSBITCHARS \"[]\" ;\n"
            "DESIGN top ;\n"
            "UNITS DISTANCE MICRONS 1000 ;\n\n"
            "DIEAREA ( 0 0 ) ( 100000 80500 ) ;\n\n"
            "COMPONENTS 2 ;\n"
            "- a a + PLACED ( 0 0 ) W ;\n"
            "- bus/x[3] bus/x[3] + FIXED ( 20000 0 ) FE ;\n"
            "END COMPONENTS\n\n"
            "PINS 1 ;\n"
            "- in\\#1 + NET n1 + DIRECTION INOUT + USE SIGNAL\n"
            "  + LAYER M1 ( -50 -50 ) ( 50 50 )\n"
            "  + FIXED ( 0 12250 ) N ;\n"
            "END PINS\n\n"
            "END DESIGN\n");
  // No pads: no PINS section.
  Layout bare = small_layout();
  bare.pads.clear();
  EXPECT_EQ(def_document(bare).find("PINS"), std::string::npos);
}

TEST(Exchange, LefOfAHandMadeLayout) {
  const std::string lef = lef_document(small_layout());
  EXPECT_TRUE(lef.starts_with("VERSION 5.8 ;\n")) << lef;
  EXPECT_NE(lef.find("UNITS\n  DATABASE MICRONS 1000 ;\nEND UNITS\n"), std::string::npos) << lef;
  EXPECT_NE(lef.find("LAYER M1\n  TYPE ROUTING ;"), std::string::npos) << lef;
  // Size as read (unturned); pins as squares of 0.1 kept inside the block.
  EXPECT_NE(lef.find("MACRO a\n  CLASS BLOCK ;\n  ORIGIN 0 0 ;\n  SIZE 40 BY 20 ;\n  SYMMETRY X Y R90 ;\n"
                     "  PIN P1\n    DIRECTION INOUT ;\n    USE SIGNAL ;\n    PORT\n      LAYER M1 ;\n"
                     "        RECT 0 4.95 0.1 5.05 ;\n    END\n  END P1\n"),
            std::string::npos)
      << lef;
  EXPECT_NE(lef.find("RECT 39.9 19.9 40 20 ;"), std::string::npos) << lef;
  EXPECT_NE(lef.find("RECT 12.45 9.95 12.55 10.05 ;"), std::string::npos) << lef;
  EXPECT_NE(lef.find("END a\n\nMACRO bus/x[3]\n  CLASS BLOCK ;\n  ORIGIN 0 0 ;\n  SIZE 10 BY 30 ;"), std::string::npos)
      << lef;
  EXPECT_TRUE(lef.ends_with("END bus/x[3]\n\nEND LIBRARY\n")) << lef;
}

TEST(Exchange, NamesAreKeptOrEscaped) {
  const struct {
    std::string name, written;
  } cases[] = {
      {"sb12", "sb12"},          {"u1/core[3]", "u1/core[3]"}, {"a#b", "a\\#b"},     {"x;y", "x\\;y"},
      {"f(1)", "f\\(1\\)"},      {"q\"", "q\\\""},             {"back\\", "back\\\\"}, {"-lead", "\\-lead"},
      {"+lead", "\\+lead"},      {"mid-dle+", "mid-dle+"},     {"a b\t", "a_b_"},     {"", "_"},
      {"caf\xc3\xa9", "caf__"},
  };
  for (const auto& c : cases) EXPECT_EQ(layout_name(c.name), c.written) << c.name;
  const struct {
    Orient o;
    const char* name;
  } orients[] = {{Orient::N, "N"},   {Orient::W, "W"},   {Orient::S, "S"},   {Orient::E, "E"},
                 {Orient::FN, "FN"}, {Orient::FS, "FS"}, {Orient::FW, "FW"}, {Orient::FE, "FE"}};
  for (const auto& c : orients) EXPECT_STREQ(orient_name(c.o), c.name);
}

// ---- fplan's DEF and LEF read back by KLayout ----

namespace {

bool have_klayout() { return std::system("command -v klayout >/dev/null 2>&1") == 0; }

// Four blocks whose names hold a hierarchy divider and bus brackets, one of
// them soft, pins off their centres, two pads at fractional places.
void write_bookshelf(const fs::path& dir) {
  test_files::write_file(dir / "chip.blocks",
                         "UCSC blocks 1.0\n\nNumSoftRectangularBlocks : 1\nNumHardRectilinearBlocks : 3\n"
                         "NumTerminals : 2\n\n"
                         "u1/a[0] hardrectilinear 4 (0, 0) (0, 30) (50, 30) (50, 0)\n"
                         "u1/a[1] hardrectilinear 4 (0, 0) (0, 20) (70, 20) (70, 0)\n"
                         "core hardrectilinear 4 (0, 0) (0, 60) (40, 60) (40, 0)\n"
                         "sram softrectangular 1800 0.5 2\n"
                         "p1 terminal\np2 terminal\n");
  test_files::write_file(dir / "chip.nets",
                         "UCLA nets 1.0\n\nNumNets : 3\nNumPins : 8\n\n"
                         "NetDegree : 3\nu1/a[0] B : %-50 %20\ncore B : %50 %-50\np1 B\n"
                         "NetDegree : 3\nu1/a[1] B : %40 %50\nsram B : %-25 %25\np2 B\n"
                         "NetDegree : 2\ncore B : %-50 %0\nsram B : %50 %-50\n");
  test_files::write_file(dir / "chip.pl", "UCLA pl 1.0\n\nu1/a[0] 0 0\nu1/a[1] 0 0\ncore 0 0\nsram 0 0\n"
                                          "p1 0 12.5\np2 30.25 0\n");
}

struct Klayout_Read {
  std::map<std::string, std::tuple<std::int64_t, std::int64_t, std::string>> components;  // x, y, orientation
  std::vector<std::int64_t> die;
  std::multiset<std::pair<std::int64_t, std::int64_t>> pins;  // block pins in design units
  std::map<std::string, std::pair<std::int64_t, std::int64_t>> pads;  // in database units
};

Klayout_Read klayout_read(const fs::path& dir) {
  const std::string script = std::string(test_files::source_dir()) + "/tests/klayout_def.py";
  const std::string cmd = "cd " + q(dir.string()) + " && klayout -b -r " + q(script) +
                          " -rd def=out.def -rd lef=out.lef >kl.out 2>kl.err </dev/null";
  EXPECT_EQ(std::system(cmd.c_str()), 0) << test_files::slurp(dir / "kl.err");
  Klayout_Read r;
  for (const std::string& line : test_files::lines_of(test_files::slurp(dir / "kl.out"))) {
    std::istringstream in(line);
    std::string kind, name, orient;
    std::int64_t x = 0, y = 0;
    in >> kind;
    if (kind == "COMPONENT" && in >> name >> x >> y >> orient) {
      r.components[name] = {x, y, orient};
    } else if (kind == "DIE") {
      for (std::int64_t v; in >> v;) r.die.push_back(v);
    } else if (kind == "PIN" && in >> x >> y) {
      // A pin's square sits inside its block: its centre lies within half a
      // side of the pin's place, which is a whole design unit.
      r.pins.insert({std::llround(static_cast<double>(x) / kDbuPerMicron),
                     std::llround(static_cast<double>(y) / kDbuPerMicron)});
    } else if (kind == "PAD" && in >> name >> x >> y) {
      r.pads[name] = {x, y};
    }
  }
  return r;
}

struct Pl_Line {
  std::int64_t x, y;
  std::string orient;
};

// name -> corner and orientation, from fplan's .pl.
// The blocks of a .pl fplan wrote (the terminals after them are the design's).
std::map<std::string, Pl_Line> read_pl(const std::string& text) {
  std::map<std::string, Pl_Line> r;
  for (const std::string& line : test_files::lines_of(text)) {
    if (line.starts_with("# Terminals")) break;
    std::istringstream in(line);
    std::string name, colon, orient;
    std::int64_t x = 0, y = 0;
    if (line.empty() || line[0] == '#' || !(in >> name >> x >> y >> colon >> orient)) continue;
    r[name] = {x, y, orient};
  }
  return r;
}

struct Klayout_Case {
  const char* name;
  std::string input;  // "" for the Bookshelf fixture
  std::string options;
  bool outlined;
};
void PrintTo(const Klayout_Case& c, std::ostream* os) { *os << c.name; }

class FplanDefLef : public ::testing::TestWithParam<Klayout_Case> {};

}  // namespace

TEST_P(FplanDefLef, KlayoutReadsEveryBlockWhereThePlacementFileSays) {
  if (!have_klayout()) GTEST_SKIP() << "klayout not installed (Debian package klayout): DEF/LEF not read back";
  const Klayout_Case& c = GetParam();
  Work_Dir dir;
  std::string input = c.input;
  if (input.empty()) {
    write_bookshelf(dir.path());
    input = "chip";
  }
  const Outcome r = run_in(dir.path(), c.options + " -q -o out --def out.def --lef out.lef " + q(input));
  ASSERT_EQ(r.status, 0) << r.err;
  const Klayout_Read k = klayout_read(dir.path());

  // Every block where the .pl puts it, in the same orientation.
  const std::map<std::string, Pl_Line> pl = read_pl(test_files::slurp(dir / "out.pl"));
  ASSERT_FALSE(pl.empty());
  ASSERT_EQ(k.components.size(), pl.size());
  std::set<std::string> orients;
  for (const auto& [name, at] : pl) {
    SCOPED_TRACE(name);
    ASSERT_TRUE(k.components.count(name));
    const auto& [x, y, orient] = k.components.at(name);
    EXPECT_EQ(x, at.x * kDbuPerMicron);
    EXPECT_EQ(y, at.y * kDbuPerMicron);
    EXPECT_EQ(orient, at.orient);
    orients.insert(orient);
  }
  EXPECT_GT(orients.size(), 1u) << "the run should turn or mirror some block";

  // The die: the outline, else the chip the .rect spans.
  Rect_File rect;
  ASSERT_TRUE(read_rect(test_files::slurp(dir / "out.rect"), rect));
  std::int64_t w = 0, h = 0;
  for (const Rect& b : rect.rects) w = std::max(w, b.rx), h = std::max(h, b.ry);
  if (c.outlined) w = 200, h = 150;
  EXPECT_EQ(k.die, (std::vector<std::int64_t>{0, 0, w * kDbuPerMicron, h * kDbuPerMicron}));

  // Every block pin where the run's wire length put it (mirrors and turns
  // included); the .rect's other pins are the pads.
  std::multiset<std::pair<std::int64_t, std::int64_t>> rest;
  for (const auto& net : rect.nets)
    for (const auto& p : net) rest.insert(p);
  for (const auto& p : k.pins) {
    const auto it = rest.find(p);
    ASSERT_NE(it, rest.end()) << "pin at " << p.first << ", " << p.second << " is none of the .rect's";
    rest.erase(it);
  }
  EXPECT_EQ(rest.size(), k.pads.size());
  if (c.input.empty()) {
    // A Bookshelf design's pads are its terminals where its .pl puts them,
    // fractions kept (12.5, 30.25).
    const std::map<std::string, std::pair<std::int64_t, std::int64_t>> want = {{"p1", {0, 12500}},
                                                                               {"p2", {30250, 0}}};
    EXPECT_EQ(k.pads, want);
  } else {
    std::multiset<std::pair<std::int64_t, std::int64_t>> pads;
    for (const auto& [name, p] : k.pads) pads.insert({p.first / kDbuPerMicron, p.second / kDbuPerMicron});
    EXPECT_EQ(pads, rest);
  }
}

INSTANTIATE_TEST_SUITE_P(
    Designs, FplanDefLef,
    ::testing::Values(Klayout_Case{"ModuleFileWire", test_files::examples("small.yal"), "-m wire --effort 3 -s 2", false},
                      Klayout_Case{"BookshelfInOutline", "", "-m wire --effort 3 -s 1 --outline 200,150", true}),
    [](const auto& p) { return std::string(p.param.name); });
