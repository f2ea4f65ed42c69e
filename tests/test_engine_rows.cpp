// The first placement of rows filled to a width, judged by the packing it
// gives (planted answers) and by the closures read back as two orders; and
// the local moves that keep within a reach of places.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <string>
#include <vector>

#include "checker.h"
#include "engine_access.h"

namespace {

struct Rows_Case {
  const char* name;
  Sizes sizes;
  double row_width;
  int width;   // of the packed chip
  int height;
};

}  // namespace

// Planted answers: equal modules make a full grid; tallest first puts the
// two tall modules in one row where file order would mix them; a module
// wider than the rows stands alone in its own.
TEST(EngineRows, PackIntoRowsOfTheWidthTallestFirst) {
  const std::vector<Rows_Case> cases = {
      {"grid", Sizes(7, {3, 2}), 9, 9, 6},
      {"tallest first", {{4, 3}, {4, 5}, {4, 3}, {4, 5}}, 8, 8, 8},
      {"wide module", {{10, 1}, {2, 2}, {2, 2}}, 4, 10, 3},
      {"one row", {{1, 4}, {2, 3}, {3, 2}}, 100, 6, 4},
      {"one column", {{1, 4}, {2, 3}, {3, 2}}, 1, 3, 9},
  };
  for (const Rows_Case& c : cases) {
    SCOPED_TRACE(c.name);
    Clo_Red_Graph fp;
    seed_all(fp, 3);
    load(fp, c.sizes);
    fp.init_rows(c.row_width);
    fp.packing();
    EXPECT_EQ(fp.getWidth(), c.width);
    EXPECT_EQ(fp.getHeight(), c.height);
    ASSERT_TRUE(check_engine(fp));
    ASSERT_TRUE(check_packing(fp));
    Sequence_Pair sp;
    EXPECT_TRUE(read_sequence_pair(fp, sp)) << "the closures do not read as two orders";
  }
}

// On a real design the rows stay within the width asked for (no module is
// wider), and the search's moves go on from them with every invariant intact.
TEST(EngineRows, RealDesignStaysWithinTheWidthAndMovesOn) {
  for (const double share : {0.5, 1.0, 2.0}) {
    SCOPED_TRACE(share);
    Clo_Red_Graph fp;
    seed_all(fp, 11);
    fp.read(examples("gen30.yal"));
    int widest = 0;
    for (int k = 0; k < fp.size(); ++k) widest = std::max(widest, fp.get_modules()[k].width);
    const double row_width = std::max<double>(widest, share * std::sqrt(static_cast<double>(fp.getTotalArea())));
    fp.init_rows(row_width);
    fp.packing();
    EXPECT_LE(fp.getWidth(), row_width);
    ASSERT_TRUE(check_packing(fp));
    Search_Moves moves(fp);
    for (int i = 0; i < 50; ++i) moves.policy.cold_move();
    fp.packing();
    ASSERT_TRUE(check_engine(fp));
    ASSERT_TRUE(orders_agree(fp));
    ASSERT_TRUE(check_packing(fp));
  }
}

// With a move reach, every interchange pairs modules at most that many
// places apart in the first order, every sequence swap in the order it
// swaps in; without one, partners come from anywhere.
TEST(EngineMoveReach, PartnersLieWithinTheReach) {
  for (const int reach : {1, 3, 0}) {
    SCOPED_TRACE(reach);
    Clo_Red_Graph fp;
    seed_all(fp, 29);
    fp.read(examples("gen30.yal"));
    fp.init_rows(std::sqrt(static_cast<double>(fp.getTotalArea())));
    Search_Moves moves(fp, reach);
    int farthest = 0;
    for (int i = 0; i < 300; ++i) {
      std::vector<int> minus_place, plus_place;
      if (!fp.module_orders(minus_place, plus_place)) moves.policy.sampling_move();  // the moves keep orders from here on
      if (!fp.module_orders(minus_place, plus_place)) continue;
      const Undo_Step done = A::random_move(fp, {0, 1, 1}, reach);
      const std::vector<int>& place = done.kind == Move_Kind::sequence_swap && done.in_plus ? plus_place : minus_place;
      const int apart = std::abs(place[static_cast<std::size_t>(done.a)] - place[static_cast<std::size_t>(done.b)]);
      ASSERT_GE(apart, 1) << "step " << i;
      if (reach > 0) {
        ASSERT_LE(apart, reach) << "step " << i;
      }
      farthest = std::max(farthest, apart);
    }
    fp.packing();
    ASSERT_TRUE(check_engine(fp));
    ASSERT_TRUE(orders_agree(fp));
    if (reach == 0) {
      EXPECT_GT(farthest, 3);
    } else {
      EXPECT_EQ(farthest, reach);
    }
  }
}
