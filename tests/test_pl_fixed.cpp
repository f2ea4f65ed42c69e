// Blocks a Bookshelf design's own .pl fixes (NAME X Y : O /FIXED): the
// reader keeps them, add_pl_fixed makes them fixed blocks of the
// constraints beside a constraints file's own, and fplan checks every run
// against them, with or without --constraints. Whether the search keeps
// them in place is not asked here; that the runs are checked is, by the
// test's own reading of the .pl fplan writes.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <nlohmann/json.hpp>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "bookshelf/bookshelf.h"
#include "bookshelf/pl_fixed.h"
#include "constraints/constraints_json.h"
#include "test_files.h"
#include "user_run.h"
#include "work_dir.h"

namespace fs = std::filesystem;
using test_files::lines_of;
using test_files::slurp;
using test_files::write_file;

namespace {

// Three hard blocks and a pad; b is fixed on line 4 of the .pl, mirrored.
const std::string kBlocks =
    "UCSC blocks 1.0\nNumHardRectilinearBlocks : 3\nNumTerminals : 1\n"
    "a hardrectilinear 4 (0, 0) (0, 10) (20, 10) (20, 0)\n"
    "b hardrectilinear 4 (0, 0) (0, 10) (10, 10) (10, 0)\n"
    "c hardrectilinear 4 (0, 0) (0, 20) (10, 20) (10, 0)\n"
    "p terminal\n";
const std::string kNets = "UCLA nets 1.0\nNumNets : 2\nNumPins : 5\nNetDegree : 3\na B\nb B\np B\nNetDegree : 2\nb B\nc B\n";
const std::string kPl = "UCLA pl 1.0\n\na 0 0\nb 30 0 : FN /FIXED\nc 0 10\np 0 5 /FIXED\n";

Bookshelf read_design(const std::string& pl, bool fixed_blocks) {
  std::istringstream blocks(kBlocks), nets(kNets), placed(pl);
  return read_bookshelf({blocks, "d.blocks"}, {nets, "d.nets"}, {placed, "d.pl"}, true, fixed_blocks);
}

std::string refusal(const std::string& pl, bool fixed_blocks) {
  try {
    read_design(pl, fixed_blocks);
  } catch (const Read_Error& e) {
    return e.what();
  }
  return "accepted";
}

TEST(PlFixedBlocks, TheReaderKeepsCornerOrientationMarkAndLine) {
  const Bookshelf d = read_design("UCLA pl 1.0\n\na 0 0\nb 30 0 : FN /FIXED\nc 2.5 7 /FIXED_NI\np 0 5 /FIXED\n", true);
  ASSERT_EQ(d.blocks.size(), 3u);
  EXPECT_FALSE(d.blocks[0].fixed);
  ASSERT_TRUE(d.blocks[1].fixed);
  ASSERT_TRUE(d.blocks[2].fixed);
  const Bookshelf_Fixed& b = *d.blocks[1].fixed;
  const Bookshelf_Fixed& c = *d.blocks[2].fixed;
  EXPECT_EQ(std::vector<double>({b.x, b.y, c.x, c.y}), std::vector<double>({30, 0, 2.5, 7}));
  EXPECT_EQ(std::vector<std::string>({b.orientation, b.mark, c.orientation, c.mark}),
            std::vector<std::string>({"FN", "/FIXED", "N", "/FIXED_NI"}));
  EXPECT_EQ(b.line, 4);
  EXPECT_EQ(c.line, 5);
  ASSERT_EQ(d.terminals.size(), 1u);
  EXPECT_TRUE(d.terminals[0].placed);  // a pad's /FIXED is its place, as before
}

TEST(PlFixedBlocks, TheReaderRefusesThemUnlessAskedAndFixedTwiceAlways) {
  struct Case {
    std::string pl;
    bool fixed_blocks;
    std::string says;
  };
  const Case cases[] = {
      {kPl, false, "d.pl:4: block 'b' is /FIXED; fixed blocks are not supported yet"},
      {kPl, true, "accepted"},
      {kPl + "b 30 0 : FN /FIXED\n", true, "d.pl:7: block 'b' fixed twice (lines 4 and 7)"},
      {kPl + "b 99 99\n", true, "accepted"},  // a line without /FIXED fixes nothing
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.pl);
    EXPECT_EQ(refusal(c.pl, c.fixed_blocks), c.says);
  }
}

// ---- add_pl_fixed ----

const std::vector<Block_Shape> kShapes = {{"a", false, 20, 10}, {"b", false, 10, 10}, {"c", false, 10, 20}};

// The fixed blocks as the test writes them: "b (30, 0) FN", "; " between.
std::string fixed_list(const Constraints& c) {
  std::string s;
  for (const Fixed_Block& f : c.fixed) {
    char at[96];
    std::snprintf(at, sizeof at, " (%.10g, %.10g) ", f.x, f.y);
    s += (s.empty() ? "" : "; ") + c.names.at(static_cast<std::size_t>(f.block)) + at + f.orientation;
    EXPECT_EQ(c.fixed_of(f.block), &f);
  }
  return s;
}

TEST(PlFixedBlocks, TheyJoinTheConstraintsAndAFileThatFixesThemMustAgree) {
  struct Case {
    const char* name;
    std::string json;  // none: no constraints file
    std::string pl;
    std::string result;  // the fixed blocks after, or the refusal
  };
  const Case cases[] = {
      {"no_file", "", kPl, "b (30, 0) FN"},
      {"no_file_nothing_fixed", "", "a 0 0\nb 30 0 : FN\np 0 5\n", "no constraints"},
      {"beside_the_file's", R"({"fixed": [{"block": "a", "x": 0, "y": 20}], "halo": {"default": [1, 1]}})", kPl,
       "a (0, 20) N; b (30, 0) FN"},
      {"agreeing_the_file's_kept", R"({"fixed": [{"block": "b", "x": 30.0000001, "y": 0, "orientation": "FN"}]})", kPl,
       "b (30.0000001, 0) FN"},
      {"elsewhere", R"({"fixed": [{"block": "b", "x": 31, "y": 0, "orientation": "FN"}]})", kPl,
       "d.pl:4: block 'b' is /FIXED at (30, 0) FN, but c.json fixes it at (31, 0) FN"},
      {"other_orientation", R"({"fixed": [{"block": "b", "x": 30, "y": 0}]})", kPl,
       "d.pl:4: block 'b' is /FIXED at (30, 0) FN, but c.json fixes it at (30, 0) N"},
      {"policy", R"({"orientation": {"blocks": {"b": "none"}}})", kPl,
       "d.pl:4: block 'b' is /FIXED at (30, 0) FN, but its orientation policy in c.json is none (N only)"},
      {"policy_allows", R"({"orientation": {"default": "flip"}})", kPl, "b (30, 0) FN"},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.name);
    std::optional<Constraints> c;
    if (!k.json.empty()) c.emplace(read_constraints(k.json, "c.json", kShapes));
    const std::size_t before = c ? c->fixed.size() : 0;
    std::string result;
    try {
      const bool fixes = add_pl_fixed(read_design(k.pl, true), "d.pl", kShapes, k.json.empty() ? "" : "c.json", c);
      EXPECT_EQ(fixes, k.pl == kPl);
      result = c ? fixed_list(*c) : "no constraints";
      if (c) {
        EXPECT_EQ(c->names, std::vector<std::string>({"a", "b", "c"}));
        EXPECT_GE(c->fixed.size(), before);
      }
    } catch (const Read_Error& e) {
      result = e.what();
    }
    EXPECT_EQ(result, k.result);
  }
}

// ---- fplan ----

// The design d (.blocks, .nets and its .pl fixing b) in `dir`.
void write_design(const Work_Dir& dir) {
  write_file(dir / "d.blocks", kBlocks);
  write_file(dir / "d.nets", kNets);
  write_file(dir / "d.pl", kPl);
}

struct Run_Case {
  const char* name;
  std::string json;  // written to c.json and given when not empty
  std::string head;  // how the run's first line names the constraints
};

// Where fplan's .pl puts b, by the test's own reading: "x y O" and the mark.
struct B_Line {
  std::string place;
  bool marked = false;
};

B_Line b_line(const std::string& pl) {
  for (const std::string& line : lines_of(pl)) {
    std::istringstream in(line);
    std::string name, x, y, colon, orientation, mark;
    if (!(in >> name >> x >> y >> colon >> orientation) || name != "b") continue;
    in >> mark;
    return {x + " " + y + " " + orientation, mark == "/FIXED"};
  }
  ADD_FAILURE() << "no line of b in\n" << pl;
  return {};
}

TEST(FplanPlFixed, EveryRunIsCheckedAgainstTheBlockTheDesignFixes) {
  const Run_Case cases[] = {
      {"no_constraints_file", "", ", constraints d.pl"},
      {"file_agrees", R"({"fixed": [{"block": "b", "x": 30, "y": 0, "orientation": "FN"}]})",
       ", constraints c.json and d.pl"},
      {"file_fixes_another", R"({"fixed": [{"block": "c", "x": 0, "y": 10}]})", ", constraints c.json and d.pl"},
  };
  for (const Run_Case& k : cases) {
    SCOPED_TRACE(k.name);
    Work_Dir dir;
    write_design(dir);
    std::vector<std::string> args{"-s", "1", "-n", "2", "--effort", "1", "-o", "out", "--json", "s.json"};
    if (!k.json.empty()) {
      write_file(dir / "c.json", k.json);
      args.insert(args.end(), {"--constraints", "c.json"});
    }
    args.push_back("d");
    const program_run::Result r = program_run::run(test_files::fplan_exe(), args, program_run::in_dir(dir.path()));
    ASSERT_TRUE(r.status == 0 || r.status == 5) << r.err;
    ASSERT_FALSE(lines_of(r.out).empty());
    EXPECT_NE(lines_of(r.out)[0].find(k.head), std::string::npos) << r.out;

    // Each run meets the constraints exactly when no line says otherwise;
    // what b misses is named. With c fixed too, c's lines are left alone.
    const nlohmann::json j = nlohmann::json::parse(slurp(dir / "s.json"));
    EXPECT_EQ(j["options"]["constraints"].is_null(), k.json.empty());
    ASSERT_EQ(j["runs"].size(), 2u);
    for (const auto& run : j["runs"]) {
      ASSERT_TRUE(run.contains("meets_constraints"));
      EXPECT_EQ(run["meets_constraints"].get<bool>(), run["violations"].empty());
      for (const std::string v : run["violations"])
        if (!v.starts_with("c: ")) {
          EXPECT_TRUE(v.starts_with("b: fixed ")) << v;
        }
    }

    // The best run, by the written .pl: b at (30, 0) FN or a violation
    // saying where it is, /FIXED exactly when it is there.
    const B_Line b = b_line(slurp(dir / "out.pl"));
    const bool in_place = b.place == "30 0 FN";
    EXPECT_EQ(b.marked, in_place) << b.place;
    const auto& best = j["best"];
    bool b_named = false;
    for (const std::string v : best["violations"]) b_named = b_named || v.starts_with("b: fixed ");
    EXPECT_EQ(b_named, !in_place) << best["violations"].dump();
    if (!best["meets_constraints"].get<bool>()) {
      EXPECT_EQ(r.status, 5);
      EXPECT_NE(r.err.find("fplan: no run met the constraints"), std::string::npos) << r.err;
    } else {
      EXPECT_EQ(r.status, 0) << r.err;
    }
  }
}

TEST(FplanPlFixed, ASoleBlockFixedAtTheOriginAsReadIsMetAndMarked) {
  // Wherever the search goes, a sole block that may not turn or mirror
  // packs to (0, 0) as read: the one case where meeting is certain.
  Work_Dir dir;
  write_file(dir / "d.blocks", "NumHardRectilinearBlocks : 1\nNumTerminals : 1\n"
                               "b hardrectilinear 4 (0, 0) (0, 10) (10, 10) (10, 0)\np terminal\n");
  write_file(dir / "d.nets", "NumNets : 1\nNumPins : 2\nNetDegree : 2\nb B\np B\n");
  write_file(dir / "d.pl", "b 0 0 : N /FIXED\np 0 5 /FIXED\n");
  write_file(dir / "c.json", R"({"orientation": {"default": "none"}})");
  const program_run::Result r =
      program_run::run(test_files::fplan_exe(), {"-q", "-s", "1", "--constraints", "c.json", "-o", "out", "d"},
                       program_run::in_dir(dir.path()));
  ASSERT_EQ(r.status, 0) << r.err;
  const B_Line b = b_line(slurp(dir / "out.pl"));
  EXPECT_EQ(b.place, "0 0 N");
  EXPECT_TRUE(b.marked);
}

TEST(FplanPlFixed, RefusedBeforeAnySearchNamingBothFiles) {
  const Run_Case cases[] = {
      {"elsewhere", R"({"fixed": [{"block": "b", "x": 0, "y": 0, "orientation": "FN"}]})",
       "fplan: d.pl:4: block 'b' is /FIXED at (30, 0) FN, but c.json fixes it at (0, 0) FN\n"},
      {"policy", R"({"orientation": {"default": "none"}})",
       "fplan: d.pl:4: block 'b' is /FIXED at (30, 0) FN, but its orientation policy in c.json is none (N only)\n"},
      {"on_a_blockage", R"({"blockages": [[25, 0, 35, 5]]})",
       "fplan: c.json and d.pl: b: fixed at (30, 0) as 10 x 10, overlaps blockage 1 [25, 0, 35, 5] by 5 x 5\n"},
  };
  for (const Run_Case& k : cases) {
    SCOPED_TRACE(k.name);
    Work_Dir dir;
    write_design(dir);
    write_file(dir / "c.json", k.json);
    const program_run::Result r =
        program_run::run(test_files::fplan_exe(), {"-s", "1", "--constraints", "c.json", "-o", "out", "--json", "s.json", "d"},
                         program_run::in_dir(dir.path()));
    EXPECT_EQ(r.status, 2);
    EXPECT_EQ(r.err, k.head);
    EXPECT_EQ(r.out, "");
    EXPECT_FALSE(fs::exists(dir / "out.pl"));
    EXPECT_FALSE(fs::exists(dir / "s.json"));
  }
}

TEST(FplanPlFixed, TheDesignsOwnPlServesAsTheStart) {
  // The start's /FIXED on b is taken: the .pl fixes b.
  Work_Dir dir;
  write_design(dir);
  const program_run::Result r = program_run::run(
      test_files::fplan_exe(), {"-q", "-s", "1", "--effort", "1", "--start", "d.pl", "d"}, program_run::in_dir(dir.path()));
  EXPECT_TRUE(r.status == 0 || r.status == 5) << r.err;
}

}  // namespace
