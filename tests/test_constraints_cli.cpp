// fplan --constraints and fplan-check as a user runs them: fplan-check's
// verdicts on hand-written placements, the documented example, and fplan's
// runs re-checked from the files it writes (the fixed places, orientations
// and regions by the test's own reading of the .pl).
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <map>
#include <nlohmann/json.hpp>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "test_files.h"
#include "user_run.h"
#include "work_dir.h"

namespace fs = std::filesystem;
using test_files::lines_of;
using test_files::slurp;
using test_files::write_file;

namespace {

// Both programs start with the test's own directory as their working directory, so cases can pass
// bare names such as "d", "out.pl" and "c.json". That also keeps temporary paths out of the
// messages compared below, which quote the names as given.
program_run::Result run(const char* exe, const Work_Dir& dir, const std::vector<std::string>& args) {
  return program_run::run(exe, args, program_run::in_dir(dir.path()));
}

// Two hard blocks and a soft one, a pad.
void write_small_design(const Work_Dir& dir) {
  // a stands 10 wide and 20 high, b 20 wide and 10 high, and s may take shapes of area 200 with
  // height / width from 0.5 to 2, for example 10 x 20 or 20 x 10. The expected sizes and overlaps
  // in the cases rest on these numbers.
  write_file(dir / "d.blocks",
             "UCSC blocks 1.0\nNumSoftRectangularBlocks : 1\nNumHardRectilinearBlocks : 2\nNumTerminals : 1\n"
             "a hardrectilinear 4 (0, 0) (0, 20) (10, 20) (10, 0)\n"
             "b hardrectilinear 4 (0, 0) (0, 10) (20, 10) (20, 0)\n"
             "s softrectangular 200 0.5 2\n"
             "p1 terminal\n");
  write_file(dir / "d.nets", "UCLA nets 1.0\nNumNets : 1\nNumPins : 4\nNetDegree : 4\na B\nb B\ns B\np1 B\n");
  // No block here carries /FIXED, just the pad, so this .pl pins down no block. Cases that want
  // the design itself to fix a block replace the file through design_pl.
  write_file(dir / "d.pl", "UCLA pl 1.0\na 0 0\nb 0 0\ns 0 0\np1 0 0 /FIXED\n");
}

// The rows below fill this struct by position, so the order of the members matters. design_pl
// stands last with a default so that most rows can leave it out.
struct Check_Case {
  const char* name;
  std::string pl;
  std::vector<std::string> options;
  std::string constraints;  // written to c.json when not empty
  int status;
  std::string out;  // standard output (status 0, 1) or error (status 2)
  std::string design_pl = "";  // the design's own .pl instead of write_small_design's
};

TEST(FplanCheck, VerdictsOnHandWrittenPlacements) {
  // The blocks stand in a row: a covers x 0 to 10, b 10 to 30 and s 30 to 40, with a top at y =
  // 20. Touching edges count as no overlap, and the pad at (5, 5) inside a is no violation either.
  // The whole is 40 x 20, which is why an outline of 40,20 passes and 35,20 is exceeded by 5.
  const std::string legal = "UCLA pl 1.0\na 0 0\nb 10 0 : N\ns 30 0 # 10 x 20\np1 5 5 /FIXED\n";
  // Some numbers behind the verdicts: a turned W is 20 x 10 and reaches 10 into b. For s, 16 x
  // 12.55 is 200.8, close enough to 200 to pass, while 15 x 14 is 210 and fails although its sides
  // are whole. A halo of 1 on either side of a shared edge overlaps by 2, along the 10 units where
  // both blocks stand. In constraints_missed, b ends at the corner (30, 10) where s begins, and
  // meeting at a corner does not connect a group.
  const Check_Case cases[] = {
      {"legal", legal, {}, "", 0, "OK: 3 blocks, every check passed\n"},
      {"legal_mirrored", "a 0 0 : S\nb 10 0 : FN\ns 30 0 : FS # 10 x 20\n", {}, "", 0, "OK: 3 blocks, every check passed\n"},
      {"turned_onto_b", "a 0 0 : W\nb 10 0\ns 30 0 # 10 x 20\n", {}, "", 1, "a, b: overlap by 10 x 10\n1 violation\n"},
      {"missing_and_twice", "a 0 0\na 50 50\nb 10 0\n", {}, "", 1,
       "a: placed twice (lines 1 and 2)\ns: not placed\n2 violations\n"},
      {"outline", legal, {"--outline", "35,20"}, "", 1, "s: outside the outline 35 x 20 by 5\n1 violation\n"},
      {"outline_met", legal, {"--outline", "40,20"}, "", 0, "OK: 3 blocks, every check passed\n"},
      {"soft_no_shape", "a 0 0\nb 10 0\ns 30 0 # 10 x 10\n", {}, "", 1,
       "s: 10 x 10 is no shape of it (soft, area 200, height / width 0.5 to 2)\n1 violation\n"},
      {"soft_within_share", "a 0 0\nb 10 0\ns 30 0 # 16 x 12.55\n", {}, "", 0, "OK: 3 blocks, every check passed\n"},
      {"soft_whole_units_over_share", "a 0 0\nb 10 0\ns 30 0 # 15 x 14\n", {}, "", 1,
       "s: 15 x 14 is no shape of it (soft, area 200, height / width 0.5 to 2)\n1 violation\n"},
      {"soft_too_large", "a 0 0\nb 10 0\ns 30 0 # 15 x 15\n", {}, "", 1,
       "s: 15 x 15 is no shape of it (soft, area 200, height / width 0.5 to 2)\n1 violation\n"},
      {"hard_size_noted", "a 0 0 : N # 20 x 10\nb 10 0\ns 30 0 # 10 x 20\n", {}, "", 1,
       "a: size 20 x 10 given, but the block placed N is 10 x 20\n1 violation\n"},
      {"constraints", legal, {"--outline", "40,20"},
       R"({"fixed": [{"block": "a", "x": 0, "y": 0}], "halo": {"default": [1, 0]}, "boundary": {"s": "top-right"},
           "orientation": {"blocks": {"b": "none"}}})",
       1, "a, b: halos overlap by 2 x 10\nb, s: halos overlap by 2 x 10\n2 violations\n"},
      {"constraints_met", legal, {},
       R"({"fixed": [{"block": "s", "x": 30, "y": 0, "width": 10, "height": 20}], "groups": [["a", "b", "s"]],
           "boundary": {"s": "right"}, "regions": {"b": [10, 0, 30, 10]}})",
       0, "OK: 3 blocks, every check passed\n"},
      {"constraints_missed", "a 0 0 : FN\nb 10 10\ns 30 0 : N # 20 x 10\n", {},
       R"({"fixed": [{"block": "s", "x": 30, "y": 0, "width": 10, "height": 20}], "groups": [["a", "b", "s"]],
           "orientation": {"default": "none"}})",
       1,
       "s: fixed as 10 x 20, placed 20 x 10\na: orientation FN, policy none\n"
       "group 1 (a, b, s): not connected: a b | s\n3 violations\n"},
      {"unknown_block", "a 0 0\nzz 1 1\n", {}, "", 2, "fplan-check: out.pl:2: unknown block 'zz'\n"},
      {"soft_without_size", "a 0 0\nb 10 0\ns 30 0\n", {}, "", 2,
       "fplan-check: out.pl:3: soft block 's' without its size ('# W x H' after its position)\n"},
      {"malformed_line", "a x 0\n", {}, "", 2, "fplan-check: out.pl:1: bad coordinates 'x 0'\n"},
      {"bad_constraints", legal, {}, R"({"fixed": [{"block": "q", "x": 0, "y": 0}]})", 2,
       "fplan-check: c.json: fixed[0].block: unknown block 'q'\n"},
      {"bad_outline", legal, {"--outline", "40x20"}, "", 2,
       "fplan-check: --outline needs W,H with W and H greater than 0, got '40x20'\n"},
      // Blocks the design's own .pl fixes are checked where it fixes them.
      {"design_pl_fixed_met", legal, {}, "", 0, "OK: 3 blocks, every check passed\n",
       "UCLA pl 1.0\na 0 0 : N /FIXED\nb 0 0\ns 0 0\np1 0 0 /FIXED\n"},
      {"design_pl_fixed_missed", legal, {}, "", 1, "a: fixed at (5, 0), placed at (0, 0)\n1 violation\n",
       "UCLA pl 1.0\na 5 0 : N /FIXED\nb 0 0\ns 0 0\np1 0 0 /FIXED\n"},
      {"design_pl_fixed_turned", legal, {}, "", 1, "a: fixed in orientation E, placed N\n1 violation\n",
       "UCLA pl 1.0\na 0 0 : E /FIXED\nb 0 0\ns 0 0\np1 0 0 /FIXED\n"},
      {"design_pl_against_constraints", legal, {}, R"({"fixed": [{"block": "a", "x": 0, "y": 0}]})", 2,
       "fplan-check: d.pl:2: block 'a' is /FIXED at (5, 0) N, but c.json fixes it at (0, 0) N\n",
       "UCLA pl 1.0\na 5 0 : N /FIXED\nb 0 0\ns 0 0\np1 0 0 /FIXED\n"},
  };
  for (const Check_Case& c : cases) {
    // A new directory for each case keeps a c.json or a replaced d.pl from reaching the next one.
    Work_Dir dir;
    write_small_design(dir);
    // This has to follow write_small_design, which writes the default d.pl that is overwritten
    // here.
    if (!c.design_pl.empty()) write_file(dir / "d.pl", c.design_pl);
    write_file(dir / "out.pl", c.pl);
    // "d" is the base name shared by d.blocks, d.nets and d.pl; the placement to check comes
    // second.
    std::vector<std::string> args{"d", "out.pl"};
    args.insert(args.end(), c.options.begin(), c.options.end());
    if (!c.constraints.empty()) {
      write_file(dir / "c.json", c.constraints);
      args.insert(args.end(), {"--constraints", "c.json"});
    }
    const program_run::Result r = run(test_files::fplan_check_exe(), dir, args);
    EXPECT_EQ(r.status, c.status) << c.name << "\n" << r.out << r.err;
    // A status of 2 means the input was refused and the message is on standard error. Verdicts,
    // good or bad, go to standard output. The whole text is compared, so wording, order of the
    // lines and the final count are all fixed by the cases.
    EXPECT_EQ(c.status == 2 ? r.err : r.out, c.out) << c.name;
    // With a verdict, standard error must stay empty; warnings there would fail the case.
    if (c.status != 2) {
      EXPECT_EQ(r.err, "") << c.name;
    }
  }
}

// ---- the documented example ----

std::vector<std::string> fenced_blocks(const std::string& doc, const std::string& language) {
  std::vector<std::string> blocks;
  // The line break is part of the marker, so "json" does not match a longer language name that
  // begins with it, and the returned text starts at the first line of the block.
  const std::string open = "```" + language + "\n";
  for (std::size_t at = doc.find(open); at != std::string::npos; at = doc.find(open, at)) {
    at += open.size();
    const std::size_t end = doc.find("```", at);
    blocks.push_back(doc.substr(at, end - at));
    // Stepping over the closing fence keeps the next search from starting inside it.
    at = end + 3;
  }
  return blocks;
}

TEST(ConstraintsDocs, TheCompleteExampleIsTheExampleFileAndItsPlacementMeetsIt) {
  const std::string doc = slurp(fs::path(test_files::source_dir()) / "docs/constraints.md");
  const std::vector<std::string> json_blocks = fenced_blocks(doc, "json");
  // This is an ASSERT because json_blocks[1] is read next. Adding another json block to the
  // document breaks the test even if the example itself is unchanged.
  ASSERT_EQ(json_blocks.size(), 2u) << "the format and the complete example";
  const std::string example_file = test_files::examples("constrained.json");
  // Comparing parsed values lets the document and the file differ in white space and in the order
  // of object keys, but not in content.
  EXPECT_EQ(nlohmann::json::parse(json_blocks[1]), nlohmann::json::parse(slurp(example_file)));

  // The placement shown after "This placement meets every constraint".
  const std::size_t said = doc.find("This placement meets every constraint");
  ASSERT_NE(said, std::string::npos);
  // The search is for a fence with no language, and + 4 skips its three backticks and line break.
  // A placement block given a language in the document would not be found here.
  const std::size_t open = doc.find("```\n", said) + 4, close = doc.find("```", open);
  Work_Dir dir;
  write_file(dir / "shown.pl", doc.substr(open, close - open));
  const program_run::Result r =
      run(test_files::fplan_check_exe(), dir,
          {test_files::examples("constrained"), "shown.pl", "--outline", "140,110", "--constraints", example_file});
  EXPECT_EQ(r.status, 0) << r.out << r.err;
  EXPECT_EQ(r.out, "OK: 10 blocks, every check passed\n");

  // fplan takes the example (feasible in that outline), and refuses it in
  // an outline too small for it.
  const program_run::Result f = run(test_files::fplan_exe(), dir,
                                    {"-q", "-s", "1", "--effort", "1", "--outline", "140,110", "--constraints",
                                     example_file, test_files::examples("constrained")});
  // A single short run may miss the constraints, which gives status 5. Either status shows that
  // the constraints were accepted; a refusal would be 2.
  EXPECT_TRUE(f.status == 0 || f.status == 5) << f.err;
  const program_run::Result g = run(test_files::fplan_exe(), dir,
                                    {"-q", "--outline", "90,110", "--constraints", example_file, "-o", "out",
                                     test_files::examples("constrained")});
  EXPECT_EQ(g.status, 2);
  // bk1 starts at x = 100 and is 40 wide, so it needs 140 where the outline offers 90. Just the
  // start of the message is compared, which leaves room for further complaints about the same
  // outline.
  EXPECT_TRUE(g.err.starts_with("fplan: " + example_file +
                                ": bk1: fixed at (100, 0) as 40 x 30, not within the outline 90 x 110\n"))
      << g.err;
  EXPECT_FALSE(fs::exists(dir / "out.pl")) << "nothing written";
}

// ---- fplan's runs ----

struct Pl_Block {
  double x = 0, y = 0;
  std::string orientation;
  bool fixed = false;
};

// The test's own reading of fplan's .pl: blocks before the terminals.
std::map<std::string, Pl_Block> read_pl(const std::string& text) {
  std::map<std::string, Pl_Block> blocks;
  // The line is copied because the loop cuts its comment off.
  for (std::string line : lines_of(text)) {
    // This test must come before comments are removed, or the marker, a comment itself, would be
    // gone and the terminals would be read as blocks.
    if (line.starts_with("# Terminals")) break;
    if (const std::size_t hash = line.find('#'); hash != std::string::npos) line.erase(hash);
    std::istringstream in(line);
    std::string name, colon;
    Pl_Block b;
    // Rows without a name, two numbers, a colon and an orientation are passed over. That drops
    // blank lines and a header such as "UCLA pl 1.0", where "pl" is no number.
    if (!(in >> name >> b.x >> b.y >> colon >> b.orientation) || colon != ":") continue;
    std::string mark;
    // When nothing follows the orientation the read fails and the block counts as not fixed.
    b.fixed = static_cast<bool>(in >> mark) && mark == "/FIXED";
    blocks[name] = b;
  }
  return blocks;
}

TEST(FplanConstraints, RunsAreCheckedAndTheFilesSayWhatTheyMiss) {
  Work_Dir dir;
  const std::string design = test_files::examples("constrained");
  const std::string cons = test_files::examples("constrained.json");
  // Four runs give the summary several results to compare, and the outputs asked for here (.pl,
  // JSON, DEF and run lines) are checked against one another below.
  const program_run::Result r = run(test_files::fplan_exe(), dir,
                                    {"-s", "3", "-n", "4", "-j", "2", "--effort", "1", "-m", "wire", "--outline", "140,110",
                                     "--constraints", cons, "-o", "out", "--json", "s.json", "--def", "out.def", design});
  // The search may or may not meet the constraints in so little effort. Both outcomes are
  // accepted, and the checks that follow adapt to the one that occurred.
  ASSERT_TRUE(r.status == 0 || r.status == 5) << r.err;
  const nlohmann::json j = nlohmann::json::parse(slurp(dir / "s.json"));
  EXPECT_EQ(j["options"]["constraints"], cons);
  const auto& runs = j["runs"];
  ASSERT_EQ(runs.size(), 4u);

  // Each run line says what the summary says.
  std::vector<std::string> run_lines;
  for (const std::string& l : lines_of(r.out))
    if (l.starts_with("run ")) run_lines.push_back(l);
  // The loop below pairs run_lines[k] with runs[k], so both lists need four entries and must be in
  // the same order.
  ASSERT_EQ(run_lines.size(), 4u) << r.out;
  int met = 0;
  for (std::size_t k = 0; k < 4; ++k) {
    const bool meets = runs[k]["meets_constraints"];
    EXPECT_EQ(meets, runs[k]["violations"].empty());
    met += meets ? 1 : 0;
    // A run with two violations must end its line with "constraints unmet (2)", the number being
    // the length of its list in the summary.
    const std::string tail = meets ? "constraints met" : "constraints unmet (" + std::to_string(runs[k]["violations"].size()) + ")";
    EXPECT_TRUE(run_lines[k].ends_with(tail)) << run_lines[k];
  }
  // For example, three runs of four that meet the constraints give a share of 0.75.
  EXPECT_DOUBLE_EQ(j["meet_share"].get<double>(), met / 4.0);

  // The best meets them when any run does; status 5 when it does not.
  const auto& best = j["best"];
  EXPECT_EQ(best["meets_constraints"].get<bool>(), met > 0);
  // The conditional applies to both conditions together: 0 needs the constraints met and the
  // outline kept, and missing either gives 5.
  EXPECT_EQ(r.status, best["meets_constraints"].get<bool>() && best["fits_outline"].get<bool>() ? 0 : 5);
  if (!best["meets_constraints"].get<bool>()) {
    const std::size_t n = best["violations"].size();
    EXPECT_NE(r.err.find("fplan: no run met the constraints (" + std::to_string(n) + (n == 1 ? " violation" : " violations") +
                         "); the best placement is written, marked as not meeting them\n"),
              std::string::npos)
        << r.err;
    // The .pl must carry the same count, so that a reader of that file alone can tell the
    // placement falls short.
    EXPECT_NE(slurp(dir / "out.pl").find("NOT MET (" + std::to_string(n)), std::string::npos);
  }

  // fplan-check on the written .pl finds exactly the best run's violations.
  const program_run::Result c =
      run(test_files::fplan_check_exe(), dir, {design, "out.pl", "--outline", "140,110", "--constraints", cons});
  // fplan-check prints the violations one to a line and then a total, so the expected output is
  // the summary's list, in its order, with that last line added.
  std::vector<std::string> expected = best["violations"];
  expected.push_back(expected.empty() ? "OK: 10 blocks, every check passed"
                                      : std::to_string(expected.size()) + (expected.size() == 1 ? " violation" : " violations"));
  // fplan-check would also report blocks outside the outline, as the "outline" case above shows,
  // and the comparison would no longer be with constraint violations alone. The skip leaves the
  // test here, so the reading of the .pl below does not take place either.
  if (!best["fits_outline"].get<bool>()) GTEST_SKIP() << "the best run does not fit the outline: " << c.out;
  EXPECT_EQ(lines_of(c.out), expected);
  EXPECT_EQ(c.status, best["meets_constraints"].get<bool>() ? 0 : 1);

  // The fixed places, the orientations and the region by the test's own
  // reading of the .pl: the violations of those kinds are exactly these,
  // and /FIXED (in the .pl and the DEF) marks exactly the blocks placed as
  // fixed.
  const std::map<std::string, Pl_Block> pl = read_pl(slurp(dir / "out.pl"));
  ASSERT_EQ(pl.size(), 10u);
  // Sets are compared at the end, so the order in which violations are found does not matter.
  std::set<std::string> derived, reported;
  // std::to_string on a double would give "100.000000", while the messages say "100". The cast
  // drops fractions, so this relies on coordinates that are whole numbers.
  const auto num = [](double v) { return std::to_string(static_cast<long long>(v)); };
  // These places, and the policies further down, repeat what the example file says. A change to
  // the example's fixed blocks or orientations has to be made here too.
  const std::map<std::string, std::pair<double, double>> fixed = {{"bk1", {100, 0}}, {"sb1", {0, 80}}};
  // The four orientations that swap width and height. The "flip" policy refuses them and allows N,
  // S, FN and FS.
  const std::set<std::string> turns = {"W", "FW", "FE", "E"};
  const std::string def = slurp(dir / "out.def");
  for (const auto& [name, b] : pl) {
    // This ends up true just for a block that the example fixes and that stands at its place in
    // orientation N. A fixed block that missed either one must not be marked as fixed.
    bool in_place = true;
    if (const auto f = fixed.find(name); f != fixed.end()) {
      if (b.x != f->second.first || b.y != f->second.second) {
        derived.insert(name + ": fixed at (" + num(f->second.first) + ", " + num(f->second.second) + "), placed at (" +
                       num(b.x) + ", " + num(b.y) + ")");
        in_place = false;
      }
      // Place and orientation are judged separately, so one block can add two lines.
      if (b.orientation != "N") {
        derived.insert(name + ": fixed in orientation N, placed " + b.orientation);
        in_place = false;
      }
    } else {
      in_place = false;
    }
    // The comparison works both ways: a missing mark fails, and so does a mark on a block that is
    // free or out of place.
    EXPECT_EQ(b.fixed, in_place) << name;
    EXPECT_EQ(def.find("- " + name + " " + name + " + FIXED") != std::string::npos, in_place) << name;
    // bk3 may stand in any orientation and bk9 must be N; the remaining blocks, the fixed ones
    // included, follow "flip".
    const std::string policy = name == "bk3" ? "any" : name == "bk9" ? "none" : "flip";
    if ((policy == "flip" && turns.count(b.orientation)) || (policy == "none" && b.orientation != "N"))
      derived.insert(name + ": orientation " + b.orientation + ", policy " + policy);
  }
  // The message text picks out the kinds that this test derives by itself. Halos, groups, edges
  // and the like stay out of the comparison.
  for (const std::string v : best["violations"])
    if (v.find(": fixed ") != std::string::npos || v.find(": orientation ") != std::string::npos) reported.insert(v);
  // sb1's shape is fixed too: leave its size line to the library's tests.
  std::erase_if(reported, [](const std::string& v) { return v.starts_with("sb1: fixed as"); });
  EXPECT_EQ(reported, derived);
}

TEST(FplanConstraints, ConstraintsEveryPlacementMeetsAreMet) {
  Work_Dir dir;
  // The limits are there but leave the search free: the region is far larger than a, any
  // orientation will do and the halos are zero. A violation reported here would therefore come
  // from the checking, not from a weak search.
  write_file(dir / "c.json", R"({"regions": {"a": [0, 0, 1000, 1000]}, "orientation": {"default": "any"},
                                 "halo": {"default": [0, 0]}})");
  const program_run::Result r = run(test_files::fplan_exe(), dir,
                                    {"-s", "1", "-n", "2", "--effort", "1", "--constraints", "c.json", "-o", "out",
                                     "--json", "s.json", test_files::examples("tiny.yal")});
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.err, "");
  EXPECT_NE(r.out.find("meets the constraints: 2 of 2 runs (100%)"), std::string::npos) << r.out;
  const nlohmann::json j = nlohmann::json::parse(slurp(dir / "s.json"));
  EXPECT_TRUE(j["best"]["meets_constraints"].get<bool>());
  EXPECT_TRUE(j["best"]["violations"].empty());
  // The .pl names the constraints file as it was given on the command line.
  EXPECT_NE(slurp(dir / "out.pl").find("# Constraints c.json: met\n"), std::string::npos);

  // Without --constraints nothing changes but the summary's new keys.
  const program_run::Result plain = run(test_files::fplan_exe(), dir,
                                        {"-s", "1", "--effort", "1", "--json", "p.json", test_files::examples("tiny.yal")});
  ASSERT_EQ(plain.status, 0);
  for (const char* said : {"constraints met", "constraints unmet", "meets the constraints"})
    EXPECT_EQ(plain.out.find(said), std::string::npos) << plain.out;
  const nlohmann::json p = nlohmann::json::parse(slurp(dir / "p.json"));
  // The keys are present even without constraints: the option is null, and a run counts as meeting
  // them with an empty list, so readers of the summary need no special case.
  EXPECT_TRUE(p["options"]["constraints"].is_null());
  EXPECT_TRUE(p["runs"][0]["meets_constraints"].get<bool>());
  EXPECT_TRUE(p["runs"][0]["violations"].empty());
}

// options are added to the command line of the one case, for instance an outline that the
// constraints cannot fit.
struct Refusal {
  const char* name;
  std::string json;
  std::vector<std::string> options;
  std::string err;  // after "fplan: c.json: ", each line
};

TEST(FplanConstraints, RefusedBeforeAnySearchWithNothingWritten) {
  // The broken JSON text has 11 characters, so the parser fails at byte 12, past its end. In
  // tiny.yal a is 40 x 20, so with b at (10, 10) they share x 10 to 40 and y 10 to 20, which is 30
  // x 10. In the last case c spans x 55 to 65 and overlaps the blockage up to 60, by 5 x 50, and
  // 2200 + 3600 is more than 3600. That case also shows that the problems are reported together,
  // not just the first.
  const Refusal cases[] = {
      {"not_json", "{\"fixed\": [", {}, "not JSON (byte 12, line 1, column 12)\n"},
      {"unknown_block", R"({"regions": {"zz": [0, 0, 1, 1]}})", {}, "regions: unknown block 'zz'\n"},
      {"fixed_overlap", R"({"fixed": [{"block": "a", "x": 0, "y": 0}, {"block": "b", "x": 10, "y": 10}]})", {},
       "a, b: fixed blocks overlap by 30 x 10\n"},
      // tiny.yal is on a grid of whole units: no placement puts a corner at 2.5.
      {"fixed_off_grid", R"({"fixed": [{"block": "a", "x": 2.5, "y": 0}]})", {},
       "a: fixed at (2.5, 0) as 40 x 20, off the design's grid of 1, where blocks are placed\n"},
      {"two_problems", R"({"fixed": [{"block": "c", "x": 55, "y": 0}], "blockages": [[0, 0, 60, 60]]})",
       {"--outline", "60,60"},
       "c: fixed at (55, 0) as 10 x 50, not within the outline 60 x 60\n"
       "fplan: c.json: c: fixed at (55, 0) as 10 x 50, overlaps blockage 1 [0, 0, 60, 60] by 5 x 50\n"
       "fplan: c.json: the blocks (area 2200) and blockages (area 3600 within the outline) need more than the outline "
       "60 x 60 (area 3600)\n"},
  };
  for (const Refusal& c : cases) {
    Work_Dir dir;
    write_file(dir / "c.json", c.json);
    std::vector<std::string> args{"-s", "1", "--constraints", "c.json", "-o", "out", "--json", "s.json"};
    // The options go in before the design, which is the last argument.
    args.insert(args.end(), c.options.begin(), c.options.end());
    args.push_back(test_files::examples("tiny.yal"));
    const program_run::Result r = run(test_files::fplan_exe(), dir, args);
    EXPECT_EQ(r.status, 2) << c.name;
    // The prefix covers the first line; a case with more lines spells it out for the others.
    EXPECT_EQ(r.err, "fplan: c.json: " + c.err) << c.name;
    EXPECT_EQ(r.out, "") << c.name;
    std::vector<std::string> files;
    for (const auto& e : fs::directory_iterator(dir.path())) files.push_back(e.path().filename().string());
    // Finding c.json alone shows that neither the summary nor an output named by -o was created.
    // With one expected name, the unspecified order of directory_iterator does not matter.
    EXPECT_EQ(files, std::vector<std::string>{"c.json"}) << c.name;
  }
}

TEST(FplanConstraints, StartTakesFixedMarksOnTheBlocksTheConstraintsFix) {
  Work_Dir dir;
  // The rows form a start without overlaps around a, which is 40 x 20: b begins at its right edge
  // and c at its top.
  write_file(dir / "start.pl", "a 0 0 : N /FIXED\nb 40 0\nc 0 20\n");
  write_file(dir / "fixes_a.json", R"({"fixed": [{"block": "a", "x": 0, "y": 0}]})");
  write_file(dir / "fixes_b.json", R"({"fixed": [{"block": "b", "x": 40, "y": 0}]})");
  // The two calls differ in the constraints file alone, and both files fix their block where
  // start.pl already has it. The difference in outcome therefore comes from whether a, the marked
  // block, is among the fixed ones.
  const auto start = [&](const std::string& cons) {
    return run(test_files::fplan_exe(), dir,
               {"-q", "-s", "1", "--effort", "1", "--start", "start.pl", "--constraints", cons, test_files::examples("tiny.yal")});
  };
  const program_run::Result taken = start("fixes_a.json");
  // This is about the start being accepted, so a search that ends short of the constraints (status
  // 5) is fine too.
  EXPECT_TRUE(taken.status == 0 || taken.status == 5) << taken.err;
  const program_run::Result refused = start("fixes_b.json");
  EXPECT_EQ(refused.status, 2);
  EXPECT_EQ(refused.err, "fplan: start.pl:1: block 'a' is /FIXED, but the constraints do not fix it\n");
}

// A block fixed a quarter turned stands turned in the start: a start that
// meets the constraints packs as it is, without overlaps to legalise.
TEST(FplanConstraints, StartKeepsTheTurnOfAFixedBlock) {
  Work_Dir dir;
  // Turned W, a is 20 wide and 40 high, so b can begin at x = 20. Unturned it would be 40 wide and
  // reach 20 into b's columns.
  write_file(dir / "start.pl", "a 0 0 : W\nb 20 0\nc 50 0\n");
  write_file(dir / "c.json", R"({"fixed": [{"block": "a", "x": 0, "y": 0, "orientation": "W"}]})");
  const program_run::Result r =
      run(test_files::fplan_exe(), dir,
          {"-s", "1", "--effort", "1", "--start", "start.pl", "--constraints", "c.json", "--json", "s.json", "-o", "out",
           test_files::examples("tiny.yal")});
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.err.find("overlaps"), std::string::npos) << r.err;
  const nlohmann::json j = nlohmann::json::parse(slurp(dir / "s.json"));
  // The row ends at x = 60, where c, 10 wide from 50, stops, and c is the tallest at 50. An area
  // of 3000 shows that the start was packed with a turned.
  EXPECT_EQ(j["start"]["area"], 60 * 50) << j["start"];
  const program_run::Result c = run(test_files::fplan_check_exe(), dir,
                                    {test_files::examples("tiny.yal"), "out.pl", "--constraints", "c.json"});
  EXPECT_EQ(c.status, 0) << c.out;
}

}  // namespace

// The search keeps to the constraints: on the example every run meets them
// all (the fixed blocks, halos and blockage by construction, the edges,
// region and group by its cost), each placement passing fplan-check.
TEST(FplanConstraints, TheSearchMeetsTheExampleInEveryRun) {
  Work_Dir dir;
  const std::string design = test_files::examples("constrained");
  const std::string cons = test_files::examples("constrained.json");
  // The seeds share one directory, so out.pl is overwritten by each run and has to be checked
  // before the next one starts.
  for (int seed = 1; seed <= 8; ++seed) {
    SCOPED_TRACE("seed " + std::to_string(seed));
    const program_run::Result r =
        run(test_files::fplan_exe(), dir,
            {"-q", "-s", std::to_string(seed), "--effort", "1", "-m", "wire", "--outline", "140,110", "--constraints",
             cons, "-o", "out", design});
    // Here status 5 is not accepted: 0 requires the best placement to meet the constraints and fit
    // the outline. A change to the search that costs it one of these seeds shows up here.
    EXPECT_EQ(r.status, 0) << r.err;
    const program_run::Result c =
        run(test_files::fplan_check_exe(), dir, {design, "out.pl", "--outline", "140,110", "--constraints", cons});
    EXPECT_EQ(c.status, 0) << c.out << c.err;
  }
}

// Budgeted runs on a small design search in slices from fresh starts and
// keep the best: every run meets the example, passes fplan-check, and
// reports the chip its rectangles make.
TEST(FplanConstraints, BudgetedRunsOnASmallDesignMeetTheExample) {
  Work_Dir dir;
  const std::string design = test_files::examples("constrained");
  const std::string cons = test_files::examples("constrained.json");
  for (const char* mode : {"area", "wire"}) {
    for (int seed = 1; seed <= 3; ++seed) {
      SCOPED_TRACE(std::string(mode) + " seed " + std::to_string(seed));
      // The runs are bounded by time, so their results can differ between machines. The checks
      // compare the files of the same run with one another and hold no fixed figures.
      const program_run::Result r =
          run(test_files::fplan_exe(), dir,
              {"-q", "-s", std::to_string(seed), "-t", "0.3", "-m", mode, "--outline", "140,110", "--constraints", cons,
               "--json", "s.json", "-o", "out", design});
      EXPECT_EQ(r.status, 0) << r.err;
      const program_run::Result c =
          run(test_files::fplan_check_exe(), dir, {design, "out.pl", "--outline", "140,110", "--constraints", cons});
      EXPECT_EQ(c.status, 0) << c.out << c.err;
      // The .rect file: cost, area, wire, the count, then a rectangle a block.
      std::istringstream rect(slurp(dir / "out.rect"));
      double cost = 0, x0 = 0, y0 = 0, x1 = 0, y1 = 0, width = 0, height = 0;
      std::int64_t area = 0, wire = 0, count = 0;
      // The four leading values must be read in this order to reach the rectangles. Cost and area
      // are not compared; they are read to get past them.
      ASSERT_TRUE(rect >> cost >> area >> wire >> count);
      // x0 and y0 are read just to move on. The largest x1 and y1, measured from the origin, give
      // the chip's width and height.
      for (std::int64_t k = 0; k < count && rect >> x0 >> y0 >> x1 >> y1; ++k) {
        width = std::max(width, x1);
        height = std::max(height, y1);
      }
      const nlohmann::json best = nlohmann::json::parse(slurp(dir / "s.json"))["best"];
      // The summary must give exactly the extent of the written rectangles, with no tolerance. A
      // run that kept the rectangles of one slice and the figures of another would be caught by
      // these comparisons if the two differ.
      EXPECT_EQ(best["width"].get<double>(), width);
      EXPECT_EQ(best["height"].get<double>(), height);
      EXPECT_EQ(best["wire"].get<std::int64_t>(), wire);
    }
  }
}

