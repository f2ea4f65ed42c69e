// Design files as users have them: Bookshelf names of any length and
// character set kept end to end, every banner line, count lines that
// disagree with their file, /FIXED blocks and pads, misspelt module-file
// keywords, and refusals that say what is wrong. Then every published
// design of the shared benchmark folder is read.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <map>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "bookshelf/banner.h"
#include "bookshelf/bookshelf.h"
#include "fplan_checks.h"
#include "input/input.h"
#include "input/keyword_check.h"
#include "plot/placement.h"
#include "plot/svg.h"
#include "test_files.h"
#include "work_dir.h"

namespace fs = std::filesystem;
using fplan_checks::Outcome;
using fplan_checks::q;
using fplan_checks::run_in;
using test_files::slurp;
using test_files::write_file;

namespace {

// ---- a small Bookshelf design of our own ----

struct Texts {
  std::string blocks, nets, pl;
};

// Three hard blocks and a soft one `s` (none when `s` is empty); two
// pads, at fractional places.
Texts design_named(const std::string& a, const std::string& b, const std::string& c, const std::string& s) {
  Texts t;
  t.blocks = "UCSC blocks 1.0\n# made for this test\n\nNumSoftRectangularBlocks : " + std::string(s.empty() ? "0" : "1") +
             "\nNumHardRectilinearBlocks : 3\nNumTerminals : 2\n\n" + a +
             " hardrectilinear 4 (0, 0) (0, 20) (40, 20) (40, 0)\n" + b +
             " hardrectilinear 4 (0, 0) (0, 30) (30, 30) (30, 0)\n" + c +
             " hardrectilinear 4 (0, 0) (0, 50) (10, 50) (10, 0)\n" +
             (s.empty() ? "" : s + " softrectangular 400 0.5 2.0\n") + "pad_in terminal\npad_out terminal\n";
  t.nets = "UCLA nets 1.0\n\nNumNets : 3\nNumPins : 7\n\nNetDegree : 3 clk\npad_in B\n" + a + " B : %10 %-20\n" + b +
           " B\nNetDegree : 2\n" + c + " B\n" + (s.empty() ? b : s) + " B\nNetDegree : 2 out\n" + (s.empty() ? c : s) +
           " O\npad_out I\n";
  t.pl = "UCLA pl 1.0\n\n" + a + " 0 0 : N\n" + b + " 0 0\n" + c + " 0 0\n" + (s.empty() ? "" : s + " 0 0\n") +
         "pad_in 0 12.5 : N /FIXED\npad_out 95.25 40\n";
  return t;
}

const std::string kLongA = "u_core0/alu/mult_array_hard_macro";
const std::string kLongB = "mem[3]/bank(1),row:7";
const std::string kLongC = "io&ctl<2>*/x";
const std::string kLongS = "a_soft_block_with_a_name_of_forty_chars_";

Texts long_named() { return design_named(kLongA, kLongB, kLongC, kLongS); }

Bookshelf read_texts(const Texts& t) {
  std::istringstream blocks(t.blocks), nets(t.nets), pl(t.pl);
  return read_bookshelf({blocks, "d.blocks"}, {nets, "d.nets"}, {pl, "d.pl"}, true);
}

std::string refusal(const Texts& t) {
  try {
    read_texts(t);
  } catch (const Read_Error& e) {
    return e.what();
  }
  return "accepted";
}

void write_design(const fs::path& base, const Texts& t) {
  write_file(base.string() + ".blocks", t.blocks);
  write_file(base.string() + ".nets", t.nets);
  write_file(base.string() + ".pl", t.pl);
}

// Reads `input` as fplan does; the error's text when refused.
std::string load_refusal(const std::string& input) {
  Clo_Red_Graph fp;
  try {
    load_design(input, fp);
  } catch (const Read_Error& e) {
    return e.what();
  }
  return "accepted";
}

std::string replaced(std::string s, const std::string& from, const std::string& to) {
  const std::size_t at = s.find(from);
  if (at != std::string::npos) s.replace(at, from.size(), to);
  return s;
}

// ---- Bookshelf names ----

TEST(BookshelfNames, AnyNonBlankCharactersAreOneName) {
  const Bookshelf d = read_texts(long_named());
  ASSERT_EQ(d.blocks.size(), 4u);
  EXPECT_EQ(d.blocks[0].name, kLongA);
  EXPECT_EQ(d.blocks[1].name, kLongB);
  EXPECT_EQ(d.blocks[2].name, kLongC);
  EXPECT_EQ(d.blocks[3].name, kLongS);
  EXPECT_EQ(d.blocks[1].x1 - d.blocks[1].x0, 30);
  ASSERT_EQ(d.nets.size(), 3u);
  EXPECT_EQ(d.nets[0].pins[1].name, kLongA);
  EXPECT_TRUE(d.nets[0].pins[1].percent);
  EXPECT_EQ(d.nets[1].pins[0].name, kLongC);
}

TEST(BookshelfNames, FplanKeepsEveryBlocksOwnName) {
  Work_Dir dir;
  write_design(dir / "d", long_named());
  Clo_Red_Graph fp;
  const Loaded_Design loaded = load_design((dir / "d").string(), fp);
  ASSERT_EQ(fp.size(), 4);
  const std::vector<std::string> names = {kLongA, kLongB, kLongC, kLongS};
  for (std::size_t k = 0; k < names.size(); ++k) EXPECT_EQ(fp.get_modules()[k].name, names[k]);
  for (const std::string& n : loaded.notes) EXPECT_EQ(n.find("renamed"), std::string::npos) << n;
  // The terminals in file order, where the .pl puts them.
  ASSERT_EQ(loaded.terminals.size(), 2u);
  EXPECT_EQ(loaded.terminals[0].name, "pad_in");
  EXPECT_TRUE(loaded.terminals[0].placed);
  EXPECT_EQ(loaded.terminals[0].x, 0);
  EXPECT_EQ(loaded.terminals[0].y, 12.5);
  EXPECT_EQ(loaded.terminals[1].name, "pad_out");
  EXPECT_EQ(loaded.terminals[1].x, 95.25);
  EXPECT_EQ(loaded.pads, (std::set<std::string>{"pad_in", "pad_out"}));
}

// fplan's outputs name the blocks as the design does; its .pl starts a run
// again; its rectangle file reads back onto the design and draws with the
// names escaped.
TEST(BookshelfNames, OutputsAndStartUseTheRealNames) {
  Work_Dir dir;
  write_design(dir / "d", long_named());
  const Outcome r = run_in(dir.path(), "-s 1 --effort 1 -o out --svg out.svg d");
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.err.find("renamed"), std::string::npos) << r.err;
  const std::string pl = slurp(dir / "out.pl");
  for (const std::string& name : {kLongA, kLongB, kLongC, kLongS})
    EXPECT_NE(pl.find("\n" + name + "\t"), std::string::npos) << name << " not in\n" << pl;
  EXPECT_EQ(pl.find("\nB1\t"), std::string::npos) << pl;
  const std::string svg = slurp(dir / "out.svg");
  EXPECT_NE(svg.find("io&amp;ctl&lt;2&gt;*/x"), std::string::npos);
  EXPECT_EQ(svg.find("io&ctl<2>"), std::string::npos);

  const Outcome again = run_in(dir.path(), "-s 2 --effort 1 -o again --start out.pl d");
  EXPECT_EQ(again.status, 0) << again.err;

  Clo_Red_Graph fp;
  load_design((dir / "d").string(), fp);
  std::istringstream rect(slurp(dir / "out.rect"));
  const std::vector<Rect_Block> blocks = read_rect_blocks(rect, "out.rect");
  ASSERT_EQ(blocks.size(), 1u);
  const Placement placed = placement_from_rect(fp, blocks.front());
  ASSERT_EQ(placed.modules.size(), 4u);
  EXPECT_NE(draw_svg(fp, placed, Svg_Options{}).find("mem[3]/bank(1),row:7"), std::string::npos);
}

// bookshelf2yal writes a module file, whose names stay short.
TEST(BookshelfNames, Bookshelf2yalStillRenamesWithANote) {
  Work_Dir dir;
  write_design(dir / "d", design_named(kLongA, kLongB, kLongC, ""));
  const Outcome r = run_in(dir.path(), "d -o d.yal", test_files::bookshelf2yal_exe());
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_NE(r.err.find("note: block '" + kLongA + "' renamed B1"), std::string::npos) << r.err;
}

// ---- banners, counts, placement lines ----

TEST(BookshelfBanners, EveryFormatsBannerIsPassedOver) {
  for (const std::string banner : {"UCLA", "UCSC", "UMICH"}) {
    SCOPED_TRACE(banner);
    Texts t = design_named("a", "b", "c", "s");
    t.blocks = replaced(t.blocks, "UCSC blocks 1.0", banner + " blocks 1.0");
    t.nets = replaced(t.nets, "UCLA nets 1.0", banner + " nets 1.0");
    t.pl = replaced(t.pl, "UCLA pl 1.0", "  " + banner + "\tpl   1.0\r");
    EXPECT_EQ(refusal(t), "accepted");
    // Without a banner too.
    t.pl = replaced(t.pl, "  " + banner + "\tpl   1.0\r", "");
    EXPECT_EQ(refusal(t), "accepted");
  }
  EXPECT_TRUE(is_banner({"UMICH", "blocks", "1.0"}));
  EXPECT_FALSE(is_banner({"UCLA", "10", "20"}));  // blocks named UCLA
  EXPECT_FALSE(is_banner({"UCLA", "softrectangular", "9", "1", "2"}));
  EXPECT_TRUE(is_banner({"UCLA", "pl"}));
  EXPECT_FALSE(is_banner({"UCLA", "terminal"}));
}

TEST(BookshelfCounts, EachWrongCountIsOneWarningAndTheFileIsRead) {
  const Texts good = design_named("a", "b", "c", "s");
  struct Case {
    std::string from, to, warning;
  };
  const Case cases[] = {
      {"NumPins : 7", "NumPins : 9", "d.nets:4: warning: NumPins says 9 but the file holds 7; read what it holds"},
      {"NumNets : 3", "NumNets : 2", "d.nets:3: warning: NumNets says 2 but the file holds 3; read what it holds"},
      {"NumTerminals : 2", "NumTerminals : 5",
       "d.blocks:6: warning: NumTerminals says 5 but the file holds 2; read what it holds"},
      {"NumHardRectilinearBlocks : 3", "NumHardRectilinearBlocks : 1",
       "d.blocks:5: warning: NumHardRectilinearBlocks says 1 but the file holds 3; read what it holds"},
      {"NumSoftRectangularBlocks : 1", "NumSoftRectangularBlocks : 2",
       "d.blocks:4: warning: NumSoftRectangularBlocks says 2 but the file holds 1; read what it holds"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.to);
    Texts t = good;
    t.blocks = replaced(t.blocks, c.from, c.to);
    t.nets = replaced(t.nets, c.from, c.to);
    const Bookshelf d = read_texts(t);
    EXPECT_EQ(d.warnings, std::vector<std::string>{c.warning});
    EXPECT_EQ(d.blocks.size(), 4u);
    EXPECT_EQ(d.nets.size(), 3u);
  }
  EXPECT_TRUE(read_texts(good).warnings.empty());
}

TEST(BookshelfCounts, FplanAndBookshelf2yalWarnAndGoOn) {
  Work_Dir dir;
  Texts t = design_named("a", "b", "c", "s");
  t.nets = replaced(t.nets, "NumPins : 7", "NumPins : 522");
  write_design(dir / "d", t);
  const Outcome r = run_in(dir.path(), "-s 1 --effort 1 -o out d");
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_NE(r.err.find("fplan: note: d.nets:4: warning: NumPins says 522 but the file holds 7"), std::string::npos)
      << r.err;
  t = design_named("a", "b", "c", "");
  t.nets = replaced(t.nets, "NumPins : 7", "NumPins : 3");
  write_design(dir / "h", t);
  const Outcome c = run_in(dir.path(), "h -o h.yal", test_files::bookshelf2yal_exe());
  EXPECT_EQ(c.status, 0) << c.err;
  EXPECT_NE(c.err.find("bookshelf2yal: h.nets:4: warning: NumPins says 3 but the file holds 7"), std::string::npos)
      << c.err;
}

TEST(BookshelfPlacementLines, FixedBlocksAreRefusedFixedPadsTaken) {
  const Texts good = design_named("a", "b", "c", "s");
  struct Case {
    std::string from, to, says;
  };
  const Case cases[] = {
      {"b 0 0\n", "b 0 0 : N /FIXED\n", "d.pl:4: block 'b' is /FIXED; fixed blocks are not supported yet"},
      {"b 0 0\n", "b 3 4 /FIXED_NI\n", "d.pl:4: block 'b' is /FIXED_NI; fixed blocks are not supported yet"},
      {"b 0 0\n", "b 0 0 : N extra\n", "d.pl:4: unexpected text 'extra' after the position of 'b'"},
      {"b 0 0\n", "b 0 0 : Q\n", "d.pl:4: expected an orientation (N, S, E, W, FN, FS, FE or FW) after ':'"},
      {"pad_out 95.25 40\n", "pad_out 95.25 40 : N /FIXED\n", "accepted"},
      {"pad_out 95.25 40\n", "pad_out 95.25 40:FS\n", "accepted"},
      {"pad_out 95.25 40\n", "pad_out 1.5e10 40\n", "d.pl:8: coordinate 1.5e10 is out of range"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.to);
    Texts t = good;
    t.pl = replaced(t.pl, c.from, c.to);
    const std::string what = refusal(t);
    EXPECT_TRUE(what.starts_with(c.says)) << what;
  }
}

// fplan itself takes the block the design fixes (by its own name, of any
// characters) as a fixed block of its constraints: the run is checked
// against it, and says so either way.
TEST(BookshelfPlacementLines, FplanHoldsRunsToAFixedBlockByItsOwnName) {
  Work_Dir dir;
  Texts t = design_named("a", kLongB, "c", "s");
  t.pl = replaced(t.pl, kLongB + " 0 0\n", kLongB + " 10 10 : N /FIXED\n");
  write_design(dir / "d", t);
  const Outcome r = run_in(dir.path(), "-s 1 --effort 1 -o out d");
  ASSERT_TRUE(r.status == 0 || r.status == 5) << r.err;
  const bool in_place = slurp(dir / "out.pl").find("\n" + kLongB + "\t10\t10\t: N /FIXED\n") != std::string::npos;
  EXPECT_EQ(r.status == 0, in_place) << r.err;
  if (!in_place) {
    EXPECT_NE(r.err.find("fplan: best run: " + kLongB + ": fixed "), std::string::npos) << r.err;
  }
}

// ---- module-file keywords ----

const char* const kModuleFile =
    "/* two modules */\n"
    "MODULE a;\n"
    " TYPE GENERAL;\n"
    " DIMENSIONS 0 0 0 20 40 20 40 0;\n"
    " IOLIST;\n"
    "  P1 B 0 10 1 METAL2;\n"
    " ENDIOLIST;\n"
    "ENDMODULE;\n"
    "MODULE b;\n"
    " TYPE GENERAL;\n"
    " DIMENSIONS 0 0 0 30 30 30 30 0 ;\n"
    " IOLIST;\n"
    "  P1 B 0 10 1 METAL2;\n"
    " ENDIOLIST;\n"
    "ENDMODULE;\n"
    "MODULE top;\n"
    " TYPE PARENT;\n"
    " DIMENSIONS 0 0 0 100 100 100 100 0;\n"
    " IOLIST;\n"
    "  x B 0 50 1 METAL2;\n"
    " ENDIOLIST;\n"
    " NETWORK;\n"
    "  c1 a x;\n"
    "  c2 b x;\n"
    " ENDNETWORK;\n"
    "ENDMODULE;\n";

TEST(ModuleKeywords, EveryKeywordInPlaceSaysNothing) {
  const Keyword_Report r = check_keywords(kModuleFile);
  EXPECT_EQ(r.line, 0) << r.problem();
  EXPECT_EQ(r.outline_lines, (std::vector<int>{4, 11, 18}));
}

struct Misplaced {
  const char* name;
  std::string from, to;
  int line;
  std::string problem;
};
void PrintTo(const Misplaced& c, std::ostream* os) { *os << c.name; }

class ModuleKeywordsMisplaced : public ::testing::TestWithParam<Misplaced> {};

// fplan reads on as the other programs do and says the first misfit once.
TEST_P(ModuleKeywordsMisplaced, FplanWarnsOnceWithTheLine) {
  const Misplaced& c = GetParam();
  const std::string text = replaced(kModuleFile, c.from, c.to);
  ASSERT_NE(text, kModuleFile);
  const Keyword_Report r = check_keywords(text);
  EXPECT_EQ(r.line, c.line);
  EXPECT_EQ(r.problem(), c.problem);

  Work_Dir dir;
  write_file(dir / "m.yal", text);
  Clo_Red_Graph fp;
  const Loaded_Design loaded = load_design((dir / "m.yal").string(), fp);
  EXPECT_EQ(fp.size(), 2);
  const std::string warning = (dir / "m.yal").string() + ":" + std::to_string(c.line) + ": warning: " + c.problem +
                              "; read on by position";
  EXPECT_EQ(std::count(loaded.notes.begin(), loaded.notes.end(), warning), 1)
      << (loaded.notes.empty() ? "no notes" : loaded.notes.front());
}

INSTANTIATE_TEST_SUITE_P(
    Table, ModuleKeywordsMisplaced,
    ::testing::Values(
        Misplaced{"dimensions", " DIMENSIONS 0 0 0 30", " DIMENSOINS 0 0 0 30", 11,
                  "expected DIMENSIONS, found DIMENSOINS"},
        Misplaced{"module", "MODULE b;", "MODUEL b;", 9, "expected MODULE, found MODUEL"},
        Misplaced{"iolist", " DIMENSIONS 0 0 0 30 30 30 30 0 ;\n IOLIST;", " DIMENSIONS 0 0 0 30 30 30 30 0 ;\n IOLSIT;",
                  12, "expected IOLIST;, found IOLSIT;"},
        Misplaced{"endmodule", "ENDMODULE;\nMODULE b;", "ENDMODLUE;\nMODULE b;", 8,
                  "expected ENDMODULE;, found ENDMODLUE;"},
        Misplaced{"type", "TYPE GENERAL;\n DIMENSIONS 0 0 0 30", "TYPE GENERL;\n DIMENSIONS 0 0 0 30", 10,
                  "expected a module type (GENERAL; or PARENT;), found GENERL;"},
        Misplaced{"type_semicolon", "TYPE GENERAL;\n DIMENSIONS 0 0 0 30", "TYPE GENERAL\n DIMENSIONS 0 0 0 30", 10,
                  "expected a module type (GENERAL; or PARENT;), found GENERAL"},
        Misplaced{"corner_semicolon", "30 30 30 0 ;", "30 30 30 0 /* no semicolon */", 12,
                  "expected ';' after the corners, found IOLIST;"},
        Misplaced{"network", " NETWORK;", " NETWROK;", 22, "expected NETWORK;, found NETWROK;"},
        Misplaced{"instance_semicolon", "c2 b x;", "c2 b x", 24,
                  "expected ';' ending the instance line of c2, found ENDNETWORK;"},
        Misplaced{"file_cut_short", " ENDNETWORK;\nENDMODULE;\n", "", 25,
                  "expected ENDNETWORK;, found the end of the file"}),
    [](const auto& param_info) { return std::string(param_info.param.name); });

TEST(ModuleKeywords, ARefusalNamesTheKeywordOutOfPlaceBeforeIt) {
  Work_Dir dir;
  // "MODULE b ;": the reader takes ";" for TYPE and fails at the corners.
  write_file(dir / "m.yal", replaced(kModuleFile, "MODULE b;", "MODULE b ;"));
  const std::string what = load_refusal((dir / "m.yal").string());
  EXPECT_NE(what.find("(line 9: expected 'NAME;' after MODULE, found b)"), std::string::npos) << what;
  EXPECT_EQ(what.find('\n'), std::string::npos) << what;
}

// ---- refusals that say what is wrong ----

struct Refused {
  const char* name;
  std::string input;  // the design argument, in the run's folder
  std::string says;   // fplan's line after "fplan: "
};
void PrintTo(const Refused& c, std::ostream* os) { *os << c.name; }

class FplanRefuses : public ::testing::TestWithParam<Refused> {};

TEST_P(FplanRefuses, Status2AndOneLineSayingWhatIsWrong) {
  const Refused& c = GetParam();
  Work_Dir dir;
  fs::create_directory(dir / "folder");
  write_design(dir / "d", design_named("a", "b", "c", "s"));
  write_file(dir / "unknown.yal", replaced(kModuleFile, "c2 b x;", "c2 nosuch x;"));
  write_file(dir / "flat.yal", replaced(kModuleFile, "0 0 0 30 30 30 30 0", "0 0 0 30 0 30 0 0"));
  const Outcome r = run_in(dir.path(), "-s 1 --effort 1 -o out " + c.input);
  EXPECT_EQ(r.status, 2);
  EXPECT_EQ(r.err, "fplan: " + c.says + "\n");
  EXPECT_TRUE(r.out.empty()) << r.out;
  EXPECT_FALSE(fs::exists(dir / "out.pl"));
}

INSTANTIATE_TEST_SUITE_P(
    Table, FplanRefuses,
    ::testing::Values(
        Refused{"directory", "folder", "folder: is a directory"},
        Refused{"placement_file", "d.pl", "d.pl: a placement file, not a design (give BASE or BASE.blocks)"},
        Refused{"net_file", "d.nets", "d.nets: a net file, not a design (give BASE or BASE.blocks)"},
        Refused{"unknown_module", "unknown.yal", "unknown.yal:24: unknown module 'nosuch'"},
        Refused{"zero_width", "flat.yal",
                "flat.yal:11: module 'b' is 0 x 30: a module needs a width and a height above 0"},
        Refused{"start_directory", "--start folder d", "folder: is a directory"}),
    [](const auto& param_info) { return std::string(param_info.param.name); });

// ---- every published design ----

// The designs of the shared benchmark folder: each module file and each
// Bookshelf base (BASE.blocks beside BASE.nets and BASE.pl).
std::vector<fs::path> published_designs() {
  std::vector<fs::path> found;
  const fs::path root = test_files::benchmark_dir();
  std::error_code ec;
  if (!fs::is_directory(root, ec)) return found;
  for (const auto& e : fs::recursive_directory_iterator(root, ec)) {
    const fs::path& p = e.path();
    if (!e.is_regular_file()) continue;
    if (p.extension() == ".yal") found.push_back(p);
    if (p.extension() == ".blocks") found.push_back(fs::path(p).replace_extension());
  }
  std::sort(found.begin(), found.end());
  return found;
}

TEST(PublishedDesigns, EveryOneIsRead) {
  const std::vector<fs::path> designs = published_designs();
  if (designs.empty()) GTEST_SKIP() << "no benchmark folder at " << test_files::benchmark_dir();
  for (const fs::path& design : designs) {
    SCOPED_TRACE(design.string());
    Clo_Red_Graph fp;
    Loaded_Design loaded;
    ASSERT_NO_THROW(loaded = load_design(design.string(), fp));
    EXPECT_GE(fp.size(), 1);
    // Module files as published hold every keyword in its place; Bookshelf
    // files may only miscount, or have soft blocks that need a finer grid.
    for (const std::string& n : loaded.notes)
      EXPECT_TRUE(design.extension() != ".yal" &&
                  std::regex_search(n, std::regex(": warning: Num[A-Za-z]+ says |^soft blocks shaped on a grid of 1/")))
          << n;
  }
}

}  // namespace
