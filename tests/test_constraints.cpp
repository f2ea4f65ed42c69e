// The constraints library: the JSON file's refusals (a table of malformed
// files and their one-line messages), the feasibility checks (each kind of
// input no placement meets, and random constraint sets taken from legal
// placements, which must never be refused), and the violations of
// hand-made placements, with the halo sweep against every pair.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <random>
#include <set>
#include <string>
#include <vector>

#include "constraints/constraints_json.h"
#include "constraints/feasibility.h"
#include "constraints/violations.h"
#include "errors/errors.h"

namespace {

// The trailing zeros are the area and the two ratio limits, which are filled in only for soft
// blocks.
Block_Shape hard(const std::string& name, double w, double h) { return {name, false, w, h, 0, 0, 0}; }
// Width and height stay 0, as a soft block has only an area and limits on height / width. sb1,
// with area 600 and limits 0.5 to 2, may be 20 x 30 (ratio 1.5) but not 10 x 60 (ratio 6).
Block_Shape soft(const std::string& name, double area, double lo, double hi) { return {name, true, 0, 0, area, lo, hi}; }

// bk1 .. bk9 hard, sb1 soft.
std::vector<Block_Shape> design() {
  // The order sets the indices that the tests use directly: bk1 is 0, bk9 is 8 and sb1 is 9. The
  // areas add up to 4800, a figure that one feasibility message quotes, so a changed size here
  // changes expected texts below.
  return {hard("bk1", 30, 20), hard("bk2", 10, 10), hard("bk3", 40, 10), hard("bk4", 20, 20),
          hard("bk5", 50, 30), hard("bk6", 10, 20), hard("bk7", 10, 20), hard("bk8", 10, 20),
          hard("bk9", 60, 10), soft("sb1", 600, 0.5, 2)};
}

// A name that is not there gives the number of names, one past the last valid index, so callers
// must ask only for blocks of the design.
int index_of(const Constraints& c, const std::string& name) {
  return static_cast<int>(std::find(c.names.begin(), c.names.end(), name) - c.names.begin());
}

std::string read_error(const std::string& text) {
  try {
    // The result is dropped, since only the refusal matters. The name "c.json" comes back as the
    // prefix of the message.
    read_constraints(text, "c.json", design());
  } catch (const Read_Error& e) {
    return e.what();
  }
  // Stands in for a message when the text was accepted, so a malformed file that gets through
  // fails its comparison instead of passing quietly.
  return "(read)";
}

// ---- the file ----

struct Malformed {
  const char* text;
  const char* message;  // after "c.json: "
};

TEST(ConstraintsFile, EachMalformedFileGetsOneLineNamingThePath) {
  const Malformed cases[] = {
      {"", "not JSON (byte 1, line 1, column 1)"},
      {"{\"fixed\": [}", "not JSON (byte 12, line 1, column 12)"},
      {"{\n  \"halo\": {\"default\": [1, 2]},\n  oops\n}", "not JSON (byte 36, line 3, column 3)"},
      {"[1, 2]", "expected an object of constraints, found an array"},
      {R"({"fixd": []})",
       "unknown key 'fixd' (did you mean 'fixed'?); known: fixed, halo, blockages, boundary, regions, groups, "
       "orientation"},
      {R"({"colour": 1})",
       "unknown key 'colour'; known: fixed, halo, blockages, boundary, regions, groups, orientation"},
      {R"({"halo": {}, "halo": {}})", "halo: given twice"},
      {R"({"boundary": {"bk3": "left", "bk3": "right"}})", "boundary.bk3: given twice"},
      {R"({"fixed": [{"block": "bk1", "x": 0, "y": 0}, {"block": "bk2", "x": 0, "x": 1, "y": 0}]})",
       "fixed[1].x: given twice"},
      {R"({"fixed": {"block": "bk1"}})", "fixed: expected a list of fixed blocks, found an object"},
      {R"({"fixed": [{"block": "bk1", "x": 0, "y": 0}, {"block": "bk99", "x": 0, "y": 0}]})",
       "fixed[1].block: unknown block 'bk99'"},
      {R"({"fixed": [{"block": 7, "x": 0, "y": 0}]})", "fixed[0].block: expected a block name, found a number"},
      {R"({"fixed": [{"block": "bk1", "x": 0, "y": 0}, {"block": "bk1", "x": 5, "y": 0}]})",
       "fixed[1].block: 'bk1' is fixed already by fixed[0]"},
      {R"({"fixed": [{"block": "bk1", "x": "0", "y": 0}]})", "fixed[0].x: expected a number, found a string"},
      {R"({"fixed": [{"block": "bk1", "x": 0}]})", "fixed[0]: no \"y\""},
      {R"({"fixed": [{"block": "bk1", "x": 2e9, "y": 0}]})", "fixed[0].x: expected a number from -1e9 to 1e9"},
      {R"({"blockages": [[0, 0, 1e400, 5]]})", "not JSON as read here: a number beyond 1e308"},
      {R"({"halo": {"default": [1, 1e10]}})", "halo.default: expected [hx, hy] of two numbers from 0 to 1e9"},
      {R"({"fixed": [{"blok": "bk1", "x": 0, "y": 0}]})",
       "fixed[0]: unknown key 'blok' (did you mean 'block'?); known: block, x, y, orientation, width, height"},
      {R"({"fixed": [{"block": "bk1", "x": 0, "y": 0, "orientation": "Q"}]})",
       "fixed[0].orientation: unknown orientation 'Q'; known: N, S, E, W, FN, FS, FE, FW"},
      {R"({"fixed": [{"block": "bk9", "x": 0, "y": 0, "orientation": "W"}], "orientation": {"blocks": {"bk9": "flip"}}})",
       "fixed[0].orientation: 'bk9' may not take W: its orientation policy is flip (N, S, FN, FS)"},
      {R"({"fixed": [{"block": "bk9", "x": 0, "y": 0, "orientation": "FN"}], "orientation": {"default": "none"}})",
       "fixed[0].orientation: 'bk9' may not take FN: its orientation policy is none (N only)"},
      {R"({"fixed": [{"block": "bk1", "x": 0, "y": 0, "orientation": "W", "width": 30, "height": 20}]})",
       "fixed[0]: 'bk1' placed W is 20 x 30, not 30 x 20"},
      {R"({"fixed": [{"block": "bk1", "x": 0, "y": 0, "width": 30}]})", "fixed[0]: \"width\" without \"height\""},
      {R"({"fixed": [{"block": "sb1", "x": 0, "y": 0, "width": 0, "height": 10}]})", "fixed[0].width: must be above 0"},
      {R"({"fixed": [{"block": "sb1", "x": 0, "y": 0, "width": 10, "height": 10}]})",
       "fixed[0]: 10 x 10 is no shape of soft block 'sb1' (soft, area 600, height / width 0.5 to 2)"},
      {R"({"fixed": [{"block": "sb1", "x": 0, "y": 0, "width": 10, "height": 60}]})",
       "fixed[0]: 10 x 60 is no shape of soft block 'sb1' (soft, area 600, height / width 0.5 to 2)"},
      {R"({"halo": [4, 4]})",
       "halo: expected an object {\"default\": [hx, hy], \"blocks\": {BLOCK: [hx, hy], ...}}, found an array"},
      {R"({"halo": {"default": [4]}})", "halo.default: expected [hx, hy] of two numbers from 0 to 1e9"},
      {R"({"halo": {"blocks": {"bk2": [10, -2]}}})", "halo.blocks.bk2: expected [hx, hy] of two numbers from 0 to 1e9"},
      {R"({"halo": {"blocks": {"bk99": [1, 1]}}})", "halo.blocks: unknown block 'bk99'"},
      {R"({"halo": {"defaults": [1, 1]}})",
       "halo: unknown key 'defaults' (did you mean 'default'?); known: default, blocks"},
      {R"({"blockages": [[0, 0, 10, 10], [5, 0, 5, 10]]})", "blockages[1]: x1 (5) must exceed x0 (5)"},
      {R"({"blockages": [[0, 0, 10]]})", "blockages[0]: expected [x0, y0, x1, y1] of four numbers from -1e9 to 1e9"},
      {R"({"blockages": [[0, 0, 10, "10"]]})", "blockages[0]: expected [x0, y0, x1, y1] of four numbers from -1e9 to 1e9"},
      {R"({"boundary": {"bk3": "lft"}})",
       "boundary.bk3: unknown edge or corner 'lft' (did you mean 'left'?); known: left, right, bottom, top, "
       "bottom-left, bottom-right, top-left, top-right"},
      {R"({"boundary": {"bk3": 1}})", "boundary.bk3: expected an edge or corner name, found a number"},
      {R"({"boundary": {"bk99": "left"}})", "boundary: unknown block 'bk99'"},
      {R"({"regions": {"bk5": [200, 330, 320, 200]}})", "regions.bk5: y1 (200) must exceed y0 (330)"},
      {R"({"groups": [["bk6"]]})", "groups[0]: a group needs two blocks or more"},
      {R"({"groups": {"a": ["bk6", "bk7"]}})",
       "groups: expected a list of groups, each a list of block names, found an object"},
      {R"({"groups": [["bk6", "bk7"], ["bk8", "bk6"]]})", "groups[1][1]: 'bk6' is in groups[0] already"},
      {R"({"groups": [["bk6", "bk6"]]})", "groups[0][1]: 'bk6' named twice in the group"},
      {R"({"groups": [["bk6", "bk77"]]})", "groups[0][1]: unknown block 'bk77'"},
      {R"({"orientation": {"default": "flop"}})",
       "orientation.default: unknown orientation policy 'flop' (did you mean 'flip'?); known: any, flip, none"},
      {R"({"orientation": {"blocks": {"bk9": true}}})",
       "orientation.blocks.bk9: expected an orientation policy (any, flip, none), found a boolean"},
      // Control characters of the file's names and keys, escaped as JSON writes them: one line, whole.
      {R"({"orientation": {"default": "\nip"}})",
       "orientation.default: unknown orientation policy '\\nip'; known: any, flip, none"},
      {R"({"fixed": [{"block": "bk\u0000\t1", "x": 0, "y": 0}]})", "fixed[0].block: unknown block 'bk\\u0000\\t1'"},
      {R"({"halo": {"x\r": 1, "x\r": 2}})", "halo.x\\r: given twice"},
  };
  for (const Malformed& m : cases) EXPECT_EQ(read_error(m.text), std::string("c.json: ") + m.message) << m.text;
}

TEST(ConstraintsFile, EveryKeyIsReadIntoTheModel) {
  // Uses every top-level key at once, with a default and an exception to it where the key allows
  // both, so that the checks can see which of the two each block received.
  const Constraints c = read_constraints(R"({
    "fixed":       [{"block": "bk1", "x": 100, "y": 0, "orientation": "FS"},
                    {"block": "sb1", "x": 7.5, "y": 3, "width": 20, "height": 30}],
    "halo":        {"default": [4, 4], "blocks": {"bk2": [10, 2]}},
    "blockages":   [[0, 300, 80, 444]],
    "boundary":    {"bk3": "left", "bk4": "bottom-left"},
    "regions":     {"bk5": [200, 200, 320, 330]},
    "groups":      [["bk6", "bk7", "bk8"]],
    "orientation": {"default": "flip", "blocks": {"bk9": "none"}}
  })", "c.json", design());
  // One name per block of the design, whether or not the file mentions it. The per-block lists
  // checked below are indexed in the same order.
  ASSERT_EQ(c.size(), 10);
  ASSERT_EQ(c.fixed.size(), 2u);
  EXPECT_EQ(c.fixed[0].block, index_of(c, "bk1"));
  EXPECT_EQ(c.fixed[0].x, 100);
  EXPECT_EQ(c.fixed[0].orientation, "FS");
  // Zero means that the file gave no size, not that the block is empty. The soft block fixed next
  // to it carries the size it was given.
  EXPECT_EQ(c.fixed[0].width, 0) << "a hard block's size follows from its orientation";
  EXPECT_EQ(c.fixed[1].orientation, "N") << "the default";
  EXPECT_EQ(c.fixed[1].x, 7.5);
  EXPECT_EQ(c.fixed[1].width, 20);
  // The pointer leads into the list of fixed blocks itself, so it is compared by address. A block
  // that is not fixed gives null.
  EXPECT_EQ(c.fixed_of(index_of(c, "sb1")), &c.fixed[1]);
  EXPECT_EQ(c.fixed_of(index_of(c, "bk2")), nullptr);
  // bk2 has its own entry, which replaces the default [4, 4] in both directions. bk3 has none and
  // keeps the default.
  EXPECT_EQ(c.halo[static_cast<std::size_t>(index_of(c, "bk2"))].x, 10);
  EXPECT_EQ(c.halo[static_cast<std::size_t>(index_of(c, "bk2"))].y, 2);
  EXPECT_EQ(c.halo[static_cast<std::size_t>(index_of(c, "bk3"))].x, 4);
  ASSERT_EQ(c.blockages.size(), 1u);
  EXPECT_EQ(c.blockages[0].y1, 444);
  EXPECT_EQ(c.boundary[static_cast<std::size_t>(index_of(c, "bk4"))], Boundary::bottom_left);
  // A block without an entry holds no value at all, which differs from holding some edge.
  EXPECT_FALSE(c.boundary[static_cast<std::size_t>(index_of(c, "bk5"))]);
  EXPECT_EQ(c.region[static_cast<std::size_t>(index_of(c, "bk5"))]->x1, 320);
  ASSERT_EQ(c.groups.size(), 1u);
  // Groups hold block indices, not names: bk6, bk7 and bk8 are 5, 6 and 7.
  EXPECT_EQ(c.groups[0], (std::vector<int>{5, 6, 7}));
  // The same membership seen from the block: the number of its group, counted from 0, or -1 for a
  // block in no group, as bk9 shows. Code that builds constraints by hand has to fill in both
  // views.
  EXPECT_EQ(c.group[7], 0);
  EXPECT_EQ(c.group[8], -1);
  EXPECT_EQ(c.policy[static_cast<std::size_t>(index_of(c, "bk9"))], Orientation_Policy::none);
  // Index 0 is bk1, which has no policy of its own and so takes the file's default.
  EXPECT_EQ(c.policy[0], Orientation_Policy::flip);
  EXPECT_FALSE(c.empty());
  EXPECT_TRUE(read_constraints("{}", "c.json", design()).empty());
  // Keys that are present but ask for nothing count as empty too: a zero halo keeps nothing apart
  // and the policy any permits every orientation.
  EXPECT_TRUE(read_constraints(R"({"halo": {"default": [0, 0]}, "orientation": {"default": "any"}})", "c.json", design()).empty());
}

TEST(ConstraintsFile, OrientationPolicies) {
  const struct {
    Orientation_Policy p;
    const char* allowed;
  } policies[] = {{Orientation_Policy::any, "N FN FS S W FW FE E"},
                  {Orientation_Policy::flip, "N FN FS S"},
                  {Orientation_Policy::none, "N"}};
  // The orientations are tried in the order in which the expected strings list them, so the
  // comparison depends on that order. The last two candidates, "X" and the empty text, are not
  // orientations and must be refused even by the policy any.
  for (const auto& [p, allowed] : policies) {
    std::string got;
    for (const char* o : {"N", "FN", "FS", "S", "W", "FW", "FE", "E", "X", ""})
      if (policy_allows(p, o)) got += got.empty() ? o : std::string(" ") + o;
    EXPECT_EQ(got, allowed) << policy_name(p);
  }
}

TEST(ConstraintsFile, FileProblemsNameTheFile) {
  // Only the kind of exception is checked for a path that does not exist. The folder below is held
  // to its exact message.
  EXPECT_THROW(read_constraints_file("/nonexistent/c.json", design()), Read_Error);
  try {
    read_constraints_file("/", design());
    FAIL() << "a folder was read";
  } catch (const Read_Error& e) {
    // The path itself opens the message, just as the given name does for malformed text, and the
    // folder is reported as such instead of as bad JSON.
    EXPECT_EQ(std::string(e.what()), "/: is a directory");
  }
}

// ---- feasibility ----

struct Infeasible {
  // Shown when a case fails, to find its row in the table.
  const char* name;
  const char* json;
  double width, height;  // the outline; 0: none
  // The complete expected result, in order. An empty list says that the input must not be refused.
  std::vector<std::string> lines;
};

TEST(Feasibility, EachKindOfInfeasibleInputGetsItsLine) {
  // Some sums behind the lines. Left edge: with turning forbidden, bk1, bk4 and bk5 need 20 + 20 +
  // 30 = 70 of 60. Right edge: a blockage takes 50 and bk2 another 10 of 68, leaving 8, while bk6
  // needs 10 even when turned. Blockages: the two overlap, so they count 4500 + 250 = 4750, not
  // 7000 in all. Soft region: at width 16 sb1 would be 37.5 high, a ratio of 2.34, above its limit
  // of 2.
  const Infeasible cases[] = {
      {"fixed_overlap",
       R"({"fixed": [{"block": "bk1", "x": 0, "y": 0}, {"block": "bk2", "x": 25, "y": 15}]})", 0, 0,
       {"bk1, bk2: fixed blocks overlap by 5 x 5"}},
      {"fixed_halos_overlap",
       R"({"fixed": [{"block": "bk1", "x": 0, "y": 0}, {"block": "bk2", "x": 32, "y": 0}], "halo": {"blocks": {"bk2": [3, 1]}}})",
       0, 0, {"bk1, bk2: fixed blocks with their halos overlap by 1 x 11"}},
      {"fixed_on_blockage", R"({"fixed": [{"block": "bk3", "x": 0, "y": 0}], "blockages": [[30, 5, 50, 50]]})", 0, 0,
       {"bk3: fixed at (0, 0) as 40 x 10, overlaps blockage 1 [30, 5, 50, 50] by 10 x 5"}},
      {"fixed_outside_outline", R"({"fixed": [{"block": "bk1", "x": 100, "y": 0, "orientation": "E"}]})", 110, 100,
       {"bk1: fixed at (100, 0) as 20 x 30, not within the outline 110 x 100"}},
      {"fixed_soft_corner_outside", R"({"fixed": [{"block": "sb1", "x": 100, "y": 90}]})", 110, 100,
       {"sb1: fixed at (100, 90), not within the outline 110 x 100"}},
      {"fixed_outside_region",
       R"({"fixed": [{"block": "bk1", "x": 0, "y": 0}], "regions": {"bk1": [0, 0, 25, 25]}})", 0, 0,
       {"bk1: fixed at (0, 0) as 30 x 20, not within its region [0, 0, 25, 25]"}},
      {"fixed_off_edge", R"({"fixed": [{"block": "bk1", "x": 0, "y": 10}], "boundary": {"bk1": "bottom-left"}})", 100,
       100, {"bk1: fixed at (0, 10) as 30 x 20, not at the bottom-left of the outline"}},
      {"outline_too_small_for_policy", R"({"orientation": {"blocks": {"bk9": "flip"}}})", 50, 100,
       {"bk9 (60 x 10, orientation policy flip): fits the outline 50 x 100 in no orientation or shape it may take"}},
      {"region_too_small", R"({"regions": {"bk5": [0, 0, 35, 55]}, "orientation": {"blocks": {"bk5": "flip"}}})", 0, 0,
       {"bk5 (50 x 30, orientation policy flip): its region [0, 0, 35, 55] (35 x 55) is too small for it in any "
        "orientation or shape it may take"}},
      {"region_too_small_soft", R"({"regions": {"sb1": [0, 0, 16, 100]}})", 0, 0,
       {"sb1 (soft, area 600, height / width 0.5 to 2): its region [0, 0, 16, 100] (16 x 100) is too small for it in "
        "any orientation or shape it may take"}},
      {"region_clipped_by_outline",
       R"({"regions": {"bk5": [-100, -100, 40, 200]}, "orientation": {"blocks": {"bk5": "flip"}}})", 100, 100,
       {"bk5 (50 x 30, orientation policy flip): its region [-100, -100, 40, 200] (40 x 100 within the outline) is too "
        "small for it in any orientation or shape it may take"}},
      {"region_outside_outline", R"({"regions": {"bk5": [200, 200, 300, 300]}})", 100, 100,
       {"bk5: its region [200, 200, 300, 300] lies outside the outline 100 x 100"}},
      {"region_off_edge", R"({"regions": {"bk2": [20, 0, 60, 60]}, "boundary": {"bk2": "left"}})", 100, 100,
       {"bk2: its region [20, 0, 60, 60] does not reach the left of the outline, where its boundary puts it"}},
      {"two_in_a_corner", R"({"boundary": {"bk2": "top-right", "bk4": "top-right"}})", 0, 0,
       {"bk2, bk4: both in the top-right corner"}},
      {"edge_too_short",
       R"({"boundary": {"bk1": "left", "bk5": "top-left", "bk4": "bottom-left"}, "orientation": {"default": "none"}})",
       100, 60, {"left edge: its blocks need 70 of its length, 60 of 60 free of blockages and fixed blocks (bk1, bk4, bk5)"}},
      {"edge_taken_by_blockage_and_fixed",
       R"({"boundary": {"bk6": "right"}, "blockages": [[90, 0, 120, 50]], "fixed": [{"block": "bk2", "x": 90, "y": 50}]})",
       100, 68, {"right edge: its blocks need 10 of its length, 8 of 68 free of blockages and fixed blocks (bk6)"}},
      {"group_all_fixed_apart",
       R"({"fixed": [{"block": "bk6", "x": 0, "y": 0}, {"block": "bk7", "x": 10, "y": 20}], "groups": [["bk6", "bk7"]]})",
       0, 0, {"group 1 (bk6, bk7): its blocks are all fixed and not connected"}},
      {"group_member_enclosed",
       R"({"fixed": [{"block": "bk6", "x": 0, "y": 0}, {"block": "bk1", "x": 10, "y": 0}],
           "blockages": [[0, 20, 5, 30], [5, 20, 40, 25]], "groups": [["bk6", "bk7", "bk8"]]})",
       100, 100,
       {"group 1 (bk6, bk7, bk8): no other block of it can touch bk6, fixed with every side at the outline's edge or "
        "covered by blockages and fixed blocks"}},
      {"blocks_and_blockages_exceed_outline", R"({"blockages": [[0, 0, 100, 45], [50, 0, 100, 50]]})", 100, 90,
       {"the blocks (area 4800) and blockages (area 4750 within the outline) need more than the outline 100 x 90 "
        "(area 9000)"}},
      {"halos_exceed_outline", R"({"halo": {"default": [5, 5]}})", 80, 80,
       {"the blocks with their halos need an area of 10289.89795 at least, more than the outline grown by the largest "
        "halo on each side (90 x 90, area 8100)"}},
  };
  for (const Infeasible& k : cases) {
    // The constraints must read without error first: these inputs are well formed, and only the
    // geometry makes them impossible.
    const Constraints c = read_constraints(k.json, "c.json", design());
    // Compares the whole list, so an extra complaint about the same input fails as surely as a
    // missing one.
    EXPECT_EQ(feasibility_problems(c, design(), k.width, k.height), k.lines) << k.name;
  }
}

// Near misses of the cases above that some placement meets.
TEST(Feasibility, FeasibleNeighboursAreNotRefused) {
  // Each row loosens one limit just far enough. The left edge gets the 70 it needs, sb1 in a
  // region 18 wide is 33.3 high with a ratio of 1.85, and moving a blockage from x = 5 to x = 6
  // uncovers one unit of the top of bk6, where a group member can touch it. Halos may reach past
  // the outline, and blocks of one group may touch despite their halos.
  const Infeasible cases[] = {
      {"fixed_touching", R"({"fixed": [{"block": "bk1", "x": 0, "y": 0}, {"block": "bk2", "x": 30, "y": 20}]})", 0, 0, {}},
      {"fixed_halos_in_a_group",
       R"({"fixed": [{"block": "bk6", "x": 0, "y": 0}, {"block": "bk7", "x": 10, "y": 0}], "halo": {"default": [3, 3]},
           "groups": [["bk6", "bk7"]]})",
       0, 0, {}},
      {"fixed_turned_within", R"({"fixed": [{"block": "bk1", "x": 90, "y": 0, "orientation": "FW"}]})", 110, 100, {}},
      {"fixed_at_its_corner", R"({"fixed": [{"block": "bk1", "x": 0, "y": 80}], "boundary": {"bk1": "top-left"}})", 100,
       100, {}},
      {"policy_any_turns", R"({})", 50, 100, {}},
      {"region_turned", R"({"regions": {"bk5": [0, 0, 35, 55]}})", 0, 0, {}},
      {"region_soft_tall", R"({"regions": {"sb1": [0, 0, 18, 100]}})", 0, 0, {}},
      {"edge_just_long_enough",
       R"({"boundary": {"bk1": "left", "bk5": "top-left", "bk4": "bottom-left"}, "orientation": {"default": "none"}})",
       100, 70, {}},
      {"group_member_with_an_open_side",
       R"({"fixed": [{"block": "bk6", "x": 0, "y": 0}, {"block": "bk1", "x": 10, "y": 0}],
           "blockages": [[0, 20, 5, 30], [6, 20, 40, 25]], "groups": [["bk6", "bk7", "bk8"]]})",
       100, 100, {}},
      {"halos_past_the_edges", R"({"halo": {"default": [1, 1]}})", 80, 80, {}},
      // Rows in 80 x 80: bk5 bk1(W) bk6 | bk9 bk2 | bk3 | bk4 bk7 bk8 sb1 (30 x 20), all touching.
      {"halos_do_not_apply_within_groups",
       R"({"halo": {"default": [5, 5]}, "groups": [["bk1", "bk2", "bk3", "bk4", "bk5", "bk6", "bk7", "bk8", "bk9", "sb1"]]})",
       80, 80, {}},
  };
  for (const Infeasible& k : cases) {
    const Constraints c = read_constraints(k.json, "c.json", design());
    // The expected lists are all empty here, and the case name tells which near miss was refused.
    EXPECT_EQ(feasibility_problems(c, design(), k.width, k.height), k.lines) << k.name;
  }
}

// ---- violations ----

std::vector<Placed_Block> rows_of(const std::vector<Block_Shape>& blocks) {
  // Every block N at its own size side by side on the bottom, 5 apart.
  std::vector<Placed_Block> p;
  // The left end of the next block. It moves on by the block's width and the gap of 5, which gives
  // the positions listed at the table of hand-made placements.
  double x = 0;
  for (const Block_Shape& b : blocks) {
    // A soft block has no size of its own, so it is given 20 x 30, a legal shape for sb1: area 600
    // and ratio 1.5.
    const double w = b.soft ? 20 : b.width, h = b.soft ? 30 : b.height;
    p.push_back({true, x, 0, w, h, "N"});
    x += w + 5;
  }
  return p;
}

struct Violated {
  const char* name;
  const char* json;
  // Alters the row placement before it is checked, with blocks addressed by index, so p[1] is bk2.
  std::function<void(std::vector<Placed_Block>&)> change;
  // The outline, or 0 for none. Without one, edges are measured against the box around the placed
  // blocks.
  double width, height;
  std::vector<std::string> lines;
};

TEST(Violations, HandMadePlacements) {
  // rows_of: bk1 [0,30] bk2 [35,45] bk3 [50,90] bk4 [95,115] bk5 [120,170] bk6 [175,185] bk7 [190,200]
  // bk8 [205,215] bk9 [220,280] sb1 [285,305]; all from y = 0.
  const auto none = [](std::vector<Placed_Block>&) {};
  // With halo [6, 1], bk2 covers x 29 to 51 and y -1 to 11, so it meets bk1 by 1 x 11 and bk3,
  // only 10 high, by 1 x 10. Two halos of 2.5 exactly fill a gap of 5 and do not overlap. The row
  // is 305 wide and 30 high, hence bk2 is 20 from the top. bk5 sticks out of its region by 5 on
  // the left and 10 on the right, and the larger figure is reported.
  const Violated cases[] = {
      {"nothing_asked", "{}", none, 0, 0, {}},
      {"fixed_moved", R"({"fixed": [{"block": "bk1", "x": 4, "y": 0}]})", none, 0, 0,
       {"bk1: fixed at (4, 0), placed at (0, 0)"}},
      {"fixed_flipped", R"({"fixed": [{"block": "bk1", "x": 0, "y": 0, "orientation": "FN"}]})", none, 0, 0,
       {"bk1: fixed in orientation FN, placed N"}},
      {"fixed_soft_reshaped", R"({"fixed": [{"block": "sb1", "x": 285, "y": 0, "width": 30, "height": 20}]})", none, 0,
       0, {"sb1: fixed as 30 x 20, placed 20 x 30"}},
      {"fixed_met", R"({"fixed": [{"block": "bk2", "x": 35, "y": 0}, {"block": "sb1", "x": 285, "y": 0, "width": 20, "height": 30}]})",
       none, 0, 0, {}},
      {"halos_overlap", R"({"halo": {"blocks": {"bk2": [6, 1]}}})", none, 0, 0,
       {"bk1, bk2: halos overlap by 1 x 11", "bk2, bk3: halos overlap by 1 x 10"}},
      {"halos_just_apart", R"({"halo": {"default": [2.5, 0]}})", none, 0, 0, {}},
      {"halos_within_a_group",
       R"({"halo": {"blocks": {"bk1": [3, 0], "bk2": [3, 0], "bk3": [3, 0], "bk4": [3, 0]}}, "groups": [["bk1", "bk2", "bk3"]]})",
       [](std::vector<Placed_Block>& p) {
         // bk1, bk2 and bk3 now touch, which their common group permits in spite of the halos. bk4
         // is outside the group.
         p[1].x = 30;
         p[2].x = 40;
         // bk3 ends at 80, so the gap to bk4 is 4. Two halos of 3 need 6, which leaves the
         // expected overlap of 2.
         p[3].x = 84;
       },
       0, 0, {"bk3, bk4: halos overlap by 2 x 10"}},
      {"halos_overlap_in_y", R"({"halo": {"default": [0, 2]}})",
       [](std::vector<Placed_Block>& p) { p[1] = {true, 10, 23, 10, 10, "N"}; }, 0, 0, {"bk1, bk2: halos overlap by 10 x 1"}},
      {"blockage", R"({"blockages": [[0, 300, 80, 444], [40, 5, 60, 100]]})", none, 0, 0,
       {"bk2: overlaps blockage 2 [40, 5, 60, 100] by 5 x 5", "bk3: overlaps blockage 2 [40, 5, 60, 100] by 10 x 5"}},
      {"blockage_touched_only", R"({"blockages": [[30, 0, 35, 100]]})", none, 0, 0, {}},
      {"edges_of_the_chip",
       R"({"boundary": {"bk1": "left", "bk2": "top", "sb1": "right", "bk9": "bottom-right", "bk5": "top-left"}})", none, 0,
       0,
       {"bk2: 20 from the top edge", "bk5: not in the top-left corner: 120 from the left edge, 0 from the top edge",
        "bk9: not in the bottom-right corner: 25 from the right edge, 0 from the bottom edge"}},
      {"edges_of_the_outline", R"({"boundary": {"bk1": "left", "sb1": "right", "bk4": "bottom"}})", none, 310, 40,
       {"sb1: 5 from the right edge"}},
      {"region", R"({"regions": {"bk5": [125, -5, 160, 40], "bk2": [35, 0, 45, 10]}})", none, 0, 0,
       {"bk5: 10 outside region [125, -5, 160, 40]"}},
      {"region_fractional", R"({"regions": {"bk2": [35.5, 0, 45, 10]}})", none, 0, 0,
       {"bk2: 0.5 outside region [35.5, 0, 45, 10]"}},
      {"group_apart", R"({"groups": [["bk1", "bk2"], ["bk6", "bk7", "bk8"]]})",
       [](std::vector<Placed_Block>& p) { p[1].x = 30; }, 0, 0, {"group 2 (bk6, bk7, bk8): not connected: bk6 | bk7 | bk8"}},
      {"group_parts",
       R"({"groups": [["bk6", "bk7", "bk8"]]})",
       [](std::vector<Placed_Block>& p) { p[6].x = 185; }, 0, 0, {"group 1 (bk6, bk7, bk8): not connected: bk6 bk7 | bk8"}},
      {"group_corner_only", R"({"groups": [["bk6", "bk7"]]})",
       [](std::vector<Placed_Block>& p) { p[6] = {true, 185, 20, 10, 20, "N"}; }, 0, 0,
       {"group 1 (bk6, bk7): not connected: bk6 | bk7"}},
      {"group_stacked", R"({"groups": [["bk6", "bk7"]]})",
       [](std::vector<Placed_Block>& p) { p[6] = {true, 180, 20, 10, 20, "N"}; }, 0, 0, {}},
      {"orientation", R"({"orientation": {"default": "flip", "blocks": {"bk2": "none"}}})",
       [](std::vector<Placed_Block>& p) {
         // FS is a flip without a turn, so the default policy flip permits it and bk1 must not be
         // reported.
         p[0].orientation = "FS";
         p[1].orientation = "S";
         // A turned block also swaps its sides, so bk9 stands 10 wide and 60 high.
         p[8] = {true, 220, 0, 10, 60, "W"};
       },
       0, 0, {"bk2: orientation S, policy none", "bk9: orientation W, policy flip"}},
      {"missing_blocks_left_out", R"({"fixed": [{"block": "bk1", "x": 4, "y": 0}], "groups": [["bk6", "bk7"]]})",
       [](std::vector<Placed_Block>& p) { p[0].placed = p[5].placed = false; }, 0, 0, {}},
  };
  for (const Violated& v : cases) {
    const Constraints c = read_constraints(v.json, "c.json", design());
    // Built anew for each case, so that one case's changes do not reach the next.
    std::vector<Placed_Block> placed = rows_of(design());
    v.change(placed);
    // Blocks marked as not placed are passed over, as the last row shows: a missing fixed block is
    // not reported as moved, and a group with only one member placed is not reported as apart.
    EXPECT_EQ(violations(c, placed, v.width, v.height), v.lines) << v.name;
  }
}

// The halo check visits only pairs near in x; every pair, checked plainly,
// finds the same overlaps.
TEST(Violations, HaloSweepFindsEveryPair) {
  // A fixed seed, so a round that fails can be run again with the same numbers.
  std::mt19937 rng(7);
  for (int round = 0; round < 40; ++round) {
    const int n = 30;
    std::vector<std::string> names;
    for (int k = 0; k < n; ++k) names.push_back("b" + std::to_string(k));
    // Built from names alone, without a file, so the halos and groups below are written straight
    // into the model.
    Constraints c(names);
    std::vector<Placed_Block> p;
    // Thirty blocks of up to 40 a side on a field of about 200 give plenty of near and overlapping
    // pairs. Blocks may even lie on top of each other, which is fine because only halo lines are
    // compared.
    std::uniform_int_distribution<int> at(0, 200), size(1, 40), halo(0, 6);
    for (int k = 0; k < n; ++k) {
      p.push_back({true, double(at(rng)), double(at(rng)), double(size(rng)), double(size(rng)), "N"});
      // Halving a whole number gives halos of 0 to 3 in steps of 0.5. Such values are exact in a
      // double, so both computations arrive at the same overlap and the same text.
      c.halo[static_cast<std::size_t>(k)] = {halo(rng) / 2.0, halo(rng) / 2.0};
    }
    c.groups = {{0, 1, 2}, {3, 4}};
    // The groups list and the per-block group numbers describe the same thing and must agree. The
    // remaining blocks are in no group.
    for (int k : {0, 1, 2}) c.group[static_cast<std::size_t>(k)] = 0;
    for (int k : {3, 4}) c.group[static_cast<std::size_t>(k)] = 1;
    std::vector<std::string> expected;
    for (int a = 0; a < n; ++a)
      for (int b = a + 1; b < n; ++b) {
        const auto ua = static_cast<std::size_t>(a), ub = static_cast<std::size_t>(b);
        // The test for a group number of 0 or more is needed because blocks without a group share
        // the value -1 and would otherwise all be skipped as one group.
        if (c.group[ua] >= 0 && c.group[ua] == c.group[ub]) continue;
        const Halo ha = c.halo[ua], hb = c.halo[ub];
        // Two blocks that both have no halo are no halo violation, even if the blocks themselves
        // overlap. A halo on just one of them is enough for the pair to count.
        if (ha.x == 0 && ha.y == 0 && hb.x == 0 && hb.y == 0) continue;
        // The overlap is the smaller right end minus the larger left end, halos included. For a
        // block over 10 to 20 with halo 1 and one over 21 to 30 with halo 0.5, that is min(21,
        // 30.5) - max(9, 20.5) = 0.5. A negative result is the distance between them.
        const double ox = std::min(p[ua].x + p[ua].width + ha.x, p[ub].x + p[ub].width + hb.x) - std::max(p[ua].x - ha.x, p[ub].x - hb.x);
        const double oy = std::min(p[ua].y + p[ua].height + ha.y, p[ub].y + p[ub].height + hb.y) - std::max(p[ua].y - ha.y, p[ub].y - hb.y);
        // Both overlaps must be above 0, so halos that merely touch are no violation. The text has
        // to match the library's line exactly, lower index first.
        if (ox > 0 && oy > 0) expected.push_back(names[ua] + ", " + names[ub] + ": halos overlap by " + length_text(ox) + " x " + length_text(oy));
      }
    std::vector<std::string> got;
    // The groups lie at random and are usually not connected, which adds lines of another kind.
    // Only the halo lines are kept.
    for (const std::string& line : violations(c, p))
      if (line.find("halos overlap") != std::string::npos) got.push_back(line);
    // Sorting both sides leaves the order in which pairs are found out of the comparison, while a
    // pair missing or reported twice still fails.
    std::sort(expected.begin(), expected.end());
    std::sort(got.begin(), got.end());
    EXPECT_EQ(got, expected) << "round " << round;
  }
}

// ---- constraints taken from legal placements ----

// A legal placement in rows: blocks side by side, a gap `gx` between them
// unless glued into a group, rows `gy` apart; and constraints it meets,
// written as a file: some blocks fixed where they lie, a halo the gaps
// keep, blockages in the free space, regions around blocks, edge and
// corner blocks, groups of glued blocks, policies the orientations allow.
struct Sample {
  // Blocks as designed, before any turn. The entry of the same index in the placement holds the
  // sides as they lie after a turn.
  std::vector<Block_Shape> blocks;
  std::vector<Placed_Block> placed;
  // The exact box around the placement, which the test uses as the tightest possible outline.
  double width = 0, height = 0;
  std::string json;
};

std::string num(double v) { return length_text(v); }

// One pass places the blocks row by row and writes the constraints that concern a single block.
// Blockages and edges follow afterwards, because they need the finished row heights and the final
// width and height.
Sample sample(std::mt19937& rng) {
  Sample s;
  // A value from 0 to 3 serves in two ways: compared with 0 it is a chance of one in four, and
  // elsewhere it is an amount, such as the slack around a region.
  std::uniform_int_distribution<int> side(2, 30), coin(0, 3);
  // Whole gaps and whole sides keep every coordinate a whole number, which the exact comparisons
  // further down rely on.
  const double gx = std::uniform_int_distribution<int>(0, 4)(rng), gy = std::uniform_int_distribution<int>(0, 4)(rng);
  const int n = std::uniform_int_distribution<int>(4, 40)(rng);
  const double row_length = std::uniform_int_distribution<int>(40, 150)(rng);
  std::vector<std::vector<int>> rows{{}};
  std::vector<std::vector<int>> groups;
  double x = 0, y = 0, row_height = 0;
  // Says whether the block about to be placed touches the one before it. While it is set, the last
  // group is the one that block joins.
  bool glue = false;
  std::string fixed, regions, boundary, blockages, policies;
  // Appends to a comma-separated list without a leading comma, so a list that receives nothing
  // stays empty and still gives valid JSON inside its brackets.
  const auto add = [](std::string& list, const std::string& item) { list += (list.empty() ? "" : ", ") + item; };
  for (int k = 0; k < n; ++k) {
    const std::string name = "m" + std::to_string(k);
    double w = side(rng), h = side(rng);
    const bool is_soft = coin(rng) == 0;
    if (is_soft) {
      const double aspect = h / w;
      // The limits are spread around the ratio the block really has, so its placed shape is always
      // allowed. A block 10 wide and 20 high has ratio 2, and draws of 1 and 2 give limits of 1
      // and 6.
      s.blocks.push_back(soft(name, w * h, aspect / (1 + coin(rng)), aspect * (1 + coin(rng))));
    } else {
      s.blocks.push_back(hard(name, w, h));
    }
    std::string orientation = "N";
    if (!is_soft && coin(rng) == 0) {
      orientation = coin(rng) < 2 ? "W" : "FE";
      // From here on the sides are those of the turned block. The shape was stored before this, so
      // the design keeps the unturned size. Soft blocks are not turned, as their limits were taken
      // from the sides as drawn.
      std::swap(w, h);
    } else if (coin(rng) == 0) {
      // Flips without a turn leave the sides as they are, so soft blocks may take them as well.
      orientation = coin(rng) < 2 ? "FN" : "S";
    }
    // A new row starts when the block, with its gap, would pass the row length. With 38 used, a
    // gap of 2 and a width of 5, the end would be 45, too far for a row of 40. The gap is left out
    // for a glued block.
    if (x > 0 && x + (glue ? 0 : gx) + w > row_length) {
      // Glued across rows is not glued: a group of one is none.
      if (glue && groups.back().size() == 1) groups.pop_back();
      rows.emplace_back();
      // The new row starts above the tallest block of the old one, so rows cannot overlap whatever
      // their heights, and the distance between them is at least the gap.
      y += row_height + gy;
      x = 0;
      row_height = 0;
      glue = false;
    }
    // The first block of a row starts at 0, without a gap.
    if (x > 0) x += glue ? 0 : gx;
    // The group was opened by the block before or holds that block already, so the new member
    // touches a member directly.
    if (glue) groups.back().push_back(k);
    s.placed.push_back({true, x, y, w, h, orientation});
    rows.back().push_back(k);
    x += w;
    row_height = std::max(row_height, h);
    s.width = std::max(s.width, x);
    // The next block glued on: a new group or the same.
    const bool next_glued = coin(rng) == 0;
    // A new group is opened only at the start of a chain. If this block was itself glued on, it is
    // already in the last group and the next block simply joins it.
    if (next_glued && !glue) groups.push_back({k});
    glue = next_glued;
    // A policy its orientation allows.
    if (orientation == "N" && coin(rng) == 0) add(policies, "\"" + name + "\": \"none\"");
    else if (!orientation_turns(orientation) && coin(rng) == 0) add(policies, "\"" + name + "\": \"flip\"");
    // Stays valid for the rest of this pass, since nothing is added to the placement until the
    // next block.
    const Placed_Block& p = s.placed.back();
    if (coin(rng) == 0) {
      std::string f = "{\"block\": \"" + name + "\", \"x\": " + num(p.x) + ", \"y\": " + num(p.y) + ", \"orientation\": \"" +
                      orientation + "\"";
      // The size is written for about half of the fixed soft blocks, so both forms are read. A
      // hard block's size follows from its orientation and is left out.
      if (is_soft && coin(rng) < 2) f += ", \"width\": " + num(w) + ", \"height\": " + num(h);
      add(fixed, f + "}");
    } else if (coin(rng) == 0) {
      // Each side is moved outwards by 0 to 3, so the region always contains the block, sometimes
      // with no room to spare. Blocks fixed above get no region.
      add(regions, "\"" + name + "\": [" + num(p.x - coin(rng)) + ", " + num(p.y - coin(rng)) + ", " +
                       num(p.x + w + coin(rng)) + ", " + num(p.y + h + coin(rng)) + "]");
    }
  }
  // The last block may have opened a group that no further block joined. A group of one would be
  // refused by the reader.
  if (glue && groups.back().size() == 1) groups.pop_back();
  s.height = y + row_height;
  // Free space: above the lower blocks of each row, and the gaps between blocks.
  double row_y = 0;
  // Goes through the rows again with their final heights. Their lower edges are added up in the
  // same way as y was during placing.
  for (const std::vector<int>& row : rows) {
    double top = 0;
    for (int k : row) top = std::max(top, s.placed[static_cast<std::size_t>(k)].height);
    for (std::size_t i = 0; i < row.size(); ++i) {
      const Placed_Block& p = s.placed[static_cast<std::size_t>(row[i])];
      // The space between a lower block and the top of its row is free across the block's full
      // width. The blockage touches the block but does not overlap it.
      if (p.height < top && coin(rng) == 0)
        add(blockages, "[" + num(p.x) + ", " + num(row_y + p.height) + ", " + num(p.x + p.width) + ", " + num(row_y + top) + "]");
      // Glued neighbours, and all neighbours when the gap is 0, leave no space and are skipped.
      // The blockage fills the gap from block to block, inside their halos, which is legal because
      // halos count only between blocks.
      if (i + 1 < row.size() && s.placed[static_cast<std::size_t>(row[i + 1])].x > p.x + p.width && coin(rng) == 0)
        add(blockages, "[" + num(p.x + p.width) + ", " + num(row_y) + ", " + num(s.placed[static_cast<std::size_t>(row[i + 1])].x) +
                           ", " + num(row_y + top) + "]");
    }
    row_y += top + gy;
  }
  // Edges: the first block of each row on the left, the first row at the
  // bottom, the top row's tallest at the top, the widest row's last on
  // the right; one block per corner at most.
  std::vector<std::string> sides(static_cast<std::size_t>(n));
  for (const auto& row : rows) sides[static_cast<std::size_t>(row.front())] = "left";
  // The first block of the bottom row was just marked left, so it becomes the bottom-left corner,
  // and the others of that row get bottom.
  for (int k : rows.front()) sides[static_cast<std::size_t>(k)] = sides[static_cast<std::size_t>(k)].empty() ? "bottom" : "bottom-left";
  for (int k = 0; k < n; ++k) {
    const Placed_Block& p = s.placed[static_cast<std::size_t>(k)];
    std::string& e = sides[static_cast<std::size_t>(k)];
    // Exact comparison of doubles holds here because the coordinates are sums of small whole
    // numbers.
    const bool right = p.x + p.width == s.width, top = p.y + p.height == s.height;
    // Combines the right edge with what is known already. A block that also lies at the left,
    // alone in the widest row, keeps its left mark, since one name cannot hold both.
    if (right) e = e == "bottom" ? "bottom-right" : e.empty() ? "right" : e;
    // Runs after the right edge, so that a block marked right can become top-right. In a sample
    // with one row, blocks marked bottom stay at the bottom.
    if (top) e = e == "left" ? "top-left" : e == "right" ? "top-right" : e.empty() ? "top" : e;
  }
  std::set<std::string> corners;
  for (int k = 0; k < n; ++k) {
    const std::string& e = sides[static_cast<std::size_t>(k)];
    // About three in four of the possible edges are asked for. A corner passed over here is not
    // entered as taken, since the draw comes first.
    if (e.empty() || coin(rng) == 0) continue;
    // The insertion fails if the corner has been given out already, and two blocks in one corner
    // would be refused as infeasible.
    if (e.find('-') != std::string::npos && !corners.insert(e).second) continue;
    add(boundary, "\"m" + std::to_string(k) + "\": \"" + e + "\"");
  }
  std::string group_list;
  for (const auto& g : groups) {
    std::string members;
    for (int k : g) add(members, "\"m" + std::to_string(k) + "\"");
    add(group_list, "[" + members + "]");
  }
  // Each block gets half the gap as its halo, so neighbours in a row keep exactly the distance
  // asked for: a gap of 3 gives 1.5 + 1.5, touching but not overlapping. The keys are written even
  // when their lists are empty.
  s.json = "{\"fixed\": [" + fixed + "], \"halo\": {\"default\": [" + num(gx / 2) + ", " + num(gy / 2) +
           "]}, \"blockages\": [" + blockages + "], \"boundary\": {" + boundary + "}, \"regions\": {" + regions +
           "}, \"groups\": [" + group_list + "], \"orientation\": {\"default\": \"any\", \"blocks\": {" + policies + "}}}";
  return s;
}

TEST(Feasibility, ConstraintsThatALegalPlacementMeetsAreNeverRefused) {
  std::mt19937 rng(2024);
  // Count what the samples contained in all rounds together, for the checks after the loop.
  int fixed = 0, grouped = 0, edges = 0;
  for (int round = 0; round < 300; ++round) {
    const Sample s = sample(rng);
    // Sends the sample through the reader, so a refusal of the file itself also fails the test, by
    // its exception.
    const Constraints c = read_constraints(s.json, "sample.json", s.blocks);
    fixed += static_cast<int>(c.fixed.size());
    grouped += static_cast<int>(c.groups.size());
    for (const auto& b : c.boundary) edges += b ? 1 : 0;
    // Checks the generator first: if its placement broke a constraint, a refusal further down
    // would prove nothing.
    EXPECT_EQ(violations(c, s.placed, s.width, s.height), std::vector<std::string>{}) << s.json;
    // Without an outline the edges come from the box around the blocks. The placement starts at
    // (0, 0) and fills its width and height, so the answer must be the same.
    EXPECT_EQ(violations(c, s.placed), std::vector<std::string>{}) << "the chip's edges are the outline's here";
    // The outline is the exact box of the placement, with no slack, which is where a bound that is
    // slightly too strict would show.
    EXPECT_EQ(feasibility_problems(c, s.blocks, s.width, s.height), std::vector<std::string>{}) << s.json;
    // Zeros stand for no outline, so only the checks that do without one can speak up.
    EXPECT_EQ(feasibility_problems(c, s.blocks, 0, 0), std::vector<std::string>{}) << s.json;
  }
  // The samples exercise what they should.
  EXPECT_GT(fixed, 300);
  // Lower limits for all 300 rounds together, so that a change to the generator which stopped
  // producing fixed blocks, groups or edges could not leave the test passing on empty constraints.
  EXPECT_GT(grouped, 100);
  EXPECT_GT(edges, 300);
}

}  // namespace
