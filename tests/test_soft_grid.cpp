// Soft blocks keep their areas: the grid a design is read on, every legal
// width of every soft block checked in design units by the test's own
// arithmetic, the exact decimals of grid lengths, and fplan's files of a
// design on a finer grid passing the independent checker.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <regex>
#include <string>

#include "fplan_checks.h"
#include "input/input.h"
#include "test_files.h"
#include "units/design_units.h"
#include "work_dir.h"

namespace {

using namespace fplan_checks;

// ---- exact decimals ----

TEST(DesignUnits, GridLengthsReadAsExactDecimals) {
  const struct {
    std::int64_t v, per_unit;
    const char* text;
  } cases[] = {{0, 1, "0"},        {12, 1, "12"},       {-7, 1, "-7"},          {5, 2, "2.5"},
               {-5, 2, "-2.5"},    {11, 4, "2.75"},     {1, 4, "0.25"},         {-1, 4, "-0.25"},
               {7, 5, "1.4"},      {23695, 10, "2369.5"}, {87, 16, "5.4375"},  {4868883, 16, "304305.1875"},
               {100, 100, "1"},    {101, 100, "1.01"},  {-100, 25, "-4"},       {3, 25, "0.12"},
               {INT64_MAX, 1, "9223372036854775807"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.v) + " / " + std::to_string(c.per_unit));
    EXPECT_EQ(exact_decimal(c.v, c.per_unit), c.text);
    // Read back, within the reader's +-1e15 grid units.
    std::int64_t back = 0;
    EXPECT_EQ(grid_value(c.text, c.per_unit, back), c.v != INT64_MAX);
    if (c.v != INT64_MAX) {
      EXPECT_EQ(back, c.v);
    }
  }
  EXPECT_THROW(exact_decimal(1, 3), std::invalid_argument);
  EXPECT_THROW(exact_decimal(1, 0), std::invalid_argument);
}

TEST(DesignUnits, DecimalsOffTheGridOrMalformedAreRefused) {
  const struct {
    const char* text;
    std::int64_t per_unit;
    bool ok;
    std::int64_t value;
  } cases[] = {{"2.5", 2, true, 5},   {"2.50000", 2, true, 5}, {"+3", 4, true, 12},  {"7.", 1, true, 7},
               {".25", 4, true, 1},   {"-0.5", 2, true, -1},   {"007.75", 4, true, 31}, {"2.25", 2, false, 0},
               {"0.1", 4, false, 0},  {"1e3", 1, false, 0},    {"", 1, false, 0},    {".", 1, false, 0},
               {"-", 1, false, 0},    {"1.2.3", 10, false, 0}, {" 1", 1, false, 0},  {"1 ", 1, false, 0},
               {"nan", 1, false, 0},  {"0x10", 1, false, 0},   {"1000000000000001", 1, false, 0},
               {"100000000000000", 10, true, 1000000000000000}, {"0.0000000000000000001", 10, false, 0}};
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string("'") + c.text + "' on 1/" + std::to_string(c.per_unit));
    std::int64_t v = 0;
    EXPECT_EQ(grid_value(c.text, c.per_unit, v), c.ok);
    if (c.ok) {
      EXPECT_EQ(v, c.value);
    }
  }
}

// ---- the grid and the shapes ----

// A soft block of the .blocks file by its own reading (fplan_checks).
struct Read_Design {
  Clo_Red_Graph fp;
  Soft_Blocks soft;
};

// Every legal width of every soft module: w x ceil(A g^2 / w) grid units,
// whose area in design units lies from A to 1.005 A and whose aspect lies
// within the block's range; and at least one such width. Counts the widths.
std::int64_t check_every_shape(const Read_Design& d) {
  const int g = d.fp.grid();
  std::int64_t widths = 0;
  const Modules& modules = d.fp.get_modules();
  for (int k = 0; k < d.fp.size(); ++k) {
    const Module& m = modules[static_cast<std::size_t>(k)];
    const auto block = d.soft.find(m.name);
    const Soft_Shape* shape = d.fp.soft_shape(static_cast<std::size_t>(k));
    EXPECT_EQ(shape != nullptr, block != d.soft.end()) << m.name;
    if (shape == nullptr || block == d.soft.end()) continue;
    EXPECT_GE(shape->count(), 1) << m.name;
    for (int i = 0; i < shape->count(); ++i) {
      const std::int64_t w = shape->width_at(i);
      // The least height that holds the area on the grid, by the test's own
      // arithmetic: the area as read times g^2, rounded up, over w.
      const auto grid_area = static_cast<std::int64_t>(std::ceil(block->second.area * g * g - 1e-9));
      const std::int64_t h = (grid_area + w - 1) / w;
      EXPECT_TRUE(soft_shape_fits(*shape, w, h)) << m.name << " width " << w;
      const ::testing::AssertionResult legal_shape = soft_shape_legal(m.name, block->second, w, h, g);
      EXPECT_TRUE(legal_shape) << "width " << w;
      if (!legal_shape) return widths;  // one is enough to tell
      ++widths;
    }
    // The shape it starts with is one of them.
    EXPECT_TRUE(soft_shape_legal(m.name, block->second, m.width, m.height, g));
  }
  return widths;
}

Read_Design read_design(const std::string& base) {
  Read_Design d;
  load_design(base, d.fp);
  d.soft = soft_blocks_of(base + ".blocks");
  return d;
}

TEST(SoftGrid, TinySoftBlocksTakeAQuarterUnitGridAndKeepTheirAreas) {
  const Read_Design d = read_design(test_files::examples("tinysoft"));
  // 22 and 22.5 have no shape within 0.5 % in whole units, 23 none on
  // halves: the coarsest grid that holds them all is a quarter.
  EXPECT_EQ(d.fp.grid(), 4);
  EXPECT_EQ(d.soft.size(), 6u);
  EXPECT_GT(check_every_shape(d), 6);
  // The module area counts the soft blocks' own areas: 60 + 64 + 60 hard,
  // 22 + 45 + 23 + 157 + 22.5 + 90 soft, in sixteenths.
  EXPECT_EQ(d.fp.getTotalArea(), static_cast<std::int64_t>((184 + 359.5) * 16));
}

TEST(SoftGrid, DesignsWhoseBlocksKeepTheirAreasInWholeUnitsStayOnWholeUnits) {
  for (const std::string& base : {test_files::examples("soft30"), test_files::benchmark("gsrc-soft/n100_soft"),
                                  test_files::benchmark("gsrc/n100")}) {
    SCOPED_TRACE(base);
    if (!fs::exists(base + ".blocks")) continue;
    const Read_Design d = read_design(base);
    EXPECT_EQ(d.fp.grid(), 1);
    check_every_shape(d);
  }
}

TEST(SoftGrid, HbPlusSoftBlocksKeepTheirAreasWithinHalfAPercent) {
  const struct {
    const char* base;
    int grid;
  } cases[] = {{"hbplus/ibm01", 4}, {"hbplus/ibm02", 2}, {"hbplus/ibm06", 1}};
  int seen = 0;
  for (const auto& c : cases) {
    const std::string base = test_files::benchmark(c.base);
    if (!fs::exists(base + ".blocks")) continue;
    SCOPED_TRACE(c.base);
    ++seen;
    const Read_Design d = read_design(base);
    EXPECT_EQ(d.fp.grid(), c.grid);
    EXPECT_GT(d.soft.size(), 500u);
    check_every_shape(d);
  }
  if (seen == 0) GTEST_SKIP() << "the IBM-HB+ benchmarks are not present";
}

TEST(SoftGrid, ABlockWithoutAShapeOnTheFinestGridIsRefusedInDesignUnits) {
  Work_Dir dir;
  test_files::write_file(dir / "d.blocks",
                         "UCSC blocks 1.0\nNumSoftRectangularBlocks : 1\nNumHardRectilinearBlocks : 0\n"
                         "NumTerminals : 0\ns softrectangular 10 1 1\n");
  test_files::write_file(dir / "d.nets", "UCLA nets 1.0\nNumNets : 0\nNumPins : 0\n");
  test_files::write_file(dir / "d.pl", "UCLA pl 1.0\n");
  Clo_Red_Graph fp;
  try {
    load_design((dir / "d").string(), fp);
    FAIL() << "a square of area 10 within 0.5 % was found";
  } catch (const Read_Error& e) {
    EXPECT_NE(std::string(e.what()).find("soft block 's': no shape keeps its area 10 within 0.5 %"), std::string::npos)
        << e.what();
    EXPECT_NE(std::string(e.what()).find("1/10 unit"), std::string::npos) << e.what();
  }
}

// ---- fplan on a design of a finer grid ----

// The grid fplan says it shaped soft blocks on (1 when it says nothing).
int noted_grid(const std::string& err) {
  std::smatch m;
  if (std::regex_search(err, m, std::regex("grid of 1/([0-9]+) unit"))) return std::stoi(m[1]);
  return 1;
}

TEST(SoftGrid, FplanFilesOfATinySoftDesignAreLegalInDesignUnits) {
  const std::string input = test_files::examples("tinysoft");
  for (const char* mode : {"area", "wire", "scaled"}) {
    SCOPED_TRACE(mode);
    Work_Dir dir;
    const Outcome r = run_in(dir.path(), std::string("-s 3 -n 2 --effort 3 -m ") + mode +
                                             " -o out --json s.json --svg out.svg " + q(input));
    ASSERT_EQ(r.status, 0) << r.err;
    const int grid = noted_grid(r.err);
    EXPECT_EQ(grid, 4) << r.err;
    const nlohmann::json j = summary(dir / "s.json");
    EXPECT_TRUE(legal(design(input, grid), dir / "out", j["best"]["wire"].get<double>(), soft_blocks_of(input + ".blocks")));
    // Some size is a fraction of a unit, and the summary, the .pl header and
    // the run lines say the same figures.
    const std::string pl = slurp(dir / "out.pl");
    EXPECT_TRUE(pl.find(".25\t") != std::string::npos || pl.find(".5\t") != std::string::npos ||
                pl.find(".75\t") != std::string::npos)
        << pl;
    const double area = j["best"]["area"].get<double>();
    EXPECT_DOUBLE_EQ(area, j["best"]["width"].get<double>() * j["best"]["height"].get<double>());
    EXPECT_NEAR(j["best"]["dead_space"].get<double>(), 100 * (area - 543.5) / area, 1e-9);
    EXPECT_DOUBLE_EQ(j["module_area"].get<double>(), 543.5);
    const std::string width = exact_decimal(std::llround(j["best"]["width"].get<double>() * 4), 4);
    const std::string height = exact_decimal(std::llround(j["best"]["height"].get<double>() * 4), 4);
    EXPECT_NE(slurp(dir / "out.svg").find("width " + width + ", height " + height + ", area "), std::string::npos);
    // The .pl reads back as a start and as fplan-plot's placement.
    const Outcome again = run_in(dir.path(), "-s 3 --effort 1 --start out.pl -o again --json again.json " + q(input));
    ASSERT_EQ(again.status, 0) << again.err;
    const std::string start_line = test_files::lines_of(again.out).at(1);
    EXPECT_EQ(start_line.substr(0, start_line.find("  dead")),
              "start  area " + exact_decimal(std::llround(area * 16), 16) + "  " + width + " x " + height);
    EXPECT_TRUE(legal(design(input, grid), dir / "again", summary(dir / "again.json")["best"]["wire"].get<double>(),
                      soft_blocks_of(input + ".blocks")));
    const Outcome plot = run_in(dir.path(), q(input) + " --pl out.pl -o pl.svg", test_files::fplan_plot_exe());
    EXPECT_EQ(plot.status, 0) << plot.err;
    const Outcome rect = run_in(dir.path(), q(input) + " --rect out.rect -o rect.svg", test_files::fplan_plot_exe());
    EXPECT_EQ(rect.status, 0) << rect.err;
  }
}

TEST(SoftGrid, FplanFilesOfAnHbPlusCircuitAreLegalInDesignUnits) {
  const std::string input = test_files::benchmark("hbplus/ibm01");
  if (!fs::exists(input + ".blocks")) GTEST_SKIP() << input << " not present";
  Work_Dir dir;
  const Outcome r =
      run_in(dir.path(), "-s 1 --effort 1 --aspect 1 --whitespace 15 -o out --json s.json --svg out.svg --def out.def " +
                             q(input));
  ASSERT_TRUE(r.status == 0 || r.status == 5) << r.err;
  const int grid = noted_grid(r.err);
  EXPECT_EQ(grid, 4);
  const nlohmann::json j = summary(dir / "s.json");
  EXPECT_TRUE(legal(design(input, grid), dir / "out", j["best"]["wire"].get<double>(), soft_blocks_of(input + ".blocks")));
  // The outline is in design units: 15 % above the blocks' area as read.
  const double side = j["options"]["outline"]["width"].get<double>();
  EXPECT_NEAR(side * side, 1.15 * 4224439, 1e-6 * side * side);
  EXPECT_DOUBLE_EQ(j["module_area"].get<double>(), 4224439);
  char size[64];
  std::snprintf(size, sizeof size, "fixed outline %.2f x %.2f", side, side);
  EXPECT_NE(slurp(dir / "out.svg").find(size), std::string::npos) << size;
  EXPECT_NE(slurp(dir / "out.def").find("DIEAREA ( 0 0 ) ( " + std::to_string(std::llround(side * 1000))),
            std::string::npos);
}

}  // namespace
