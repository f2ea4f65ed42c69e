// Soft modules in the engine: the reshape move gives the closure edges the
// new sizes, snapshots and take-backs bring shapes and lengths back, and the
// final shaping shortens a chip along its critical chain.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <sstream>
#include <string>
#include <tuple>
#include <vector>

#include "checker.h"
#include "engine_access.h"
#include "random/search_random.h"

namespace {

// Lengths of the closure edges out of module `label`, in both directions.
std::vector<int> out_lengths(const Graph& G, int label) {
  std::vector<int> r;
  for (edge e : G.all_edges())
    if (G.label(G.source(e)) == label) r.push_back(G.label(e));
  return r;
}

// The state with each graph's edges sorted: graphs rebuilt from kept orders
// list the same edges in another order.
Engine_State canonical(const Clo_Red_Graph& fp) {
  Engine_State s = capture(fp);
  for (Edge_Seq& g : s.graphs) g = sorted(g);
  return s;
}

void make_soft(Clo_Red_Graph& fp, int label, std::int64_t area, double lo, double hi) {
  std::string why;
  ASSERT_TRUE(fp.make_soft(label, area, lo, hi, why)) << why;
}

}  // namespace

TEST(EngineSoft, ReshapeGivesTheClosureEdgesTheNewSize) {
  Clo_Red_Graph fp;
  load(fp, {{4, 2}, {10, 10}, {5, 3}});
  make_soft(fp, 2, 100, 0.25, 4);
  const Module& m = fp.get_modules()[1];
  EXPECT_EQ(m.width, 10);  // the squarest shape of area 100
  EXPECT_EQ(m.height, 10);
  EXPECT_EQ(fp.getTotalArea(), 8 + 100 + 15);
  fp.init();
  for (const int w : {5, 7, 20, 10}) {
    SCOPED_TRACE(w);
    A::reshape(fp, 2, w);
    const int h = (100 + w - 1) / w;
    EXPECT_EQ(m.width, w);
    EXPECT_EQ(m.height, h);
    for (const int len : out_lengths(fp.h_clo(), 2)) EXPECT_EQ(len, w);
    for (const int len : out_lengths(fp.v_clo(), 2)) EXPECT_EQ(len, h);
    EXPECT_TRUE(check_engine(fp));
    fp.packing();
    // All three in one row.
    EXPECT_EQ(fp.getWidth(), 4 + w + 5);
    EXPECT_EQ(fp.getHeight(), std::max(h, 3));
  }
}

// Snapshots taken with the graphs alone and with kept orders; the moves in
// between include reshapes and rotations of hard modules.
TEST(EngineSoft, RecoverBringsBackShapesAndEdgeLengths) {
  for (const bool orders : {false, true}) {
    for (const unsigned seed : {1u, 9u, 23u}) {
      SCOPED_TRACE(std::string(orders ? "orders" : "graphs") + " seed " + std::to_string(seed));
      seed_all(seed);
      Clo_Red_Graph fp;
      // Two pins per module, at its right edge and its top, so a reshape
      // moves them.
      std::ostringstream yal;
      int k = 0;
      for (const auto& [w, ht] : Sizes{{4, 2}, {10, 10}, {5, 3}, {6, 6}, {30, 1}})
        yal << "MODULE m" << ++k << ";\n TYPE GENERAL;\n DIMENSIONS 0 0 0 " << ht << ' ' << w << ' ' << ht << ' '
            << w << " 0;\n IOLIST;\n  P_0 B " << w << " 0 1 METAL2;\n  P_1 B " << w / 2 << ' ' << ht
            << " 1 METAL2;\n ENDIOLIST;\nENDMODULE;\n";
      yal << "MODULE top;\n TYPE PARENT;\n DIMENSIONS 0 0 0 100 100 100 100 0;\n IOLIST;\n ENDIOLIST;\n"
             " NETWORK;\n ENDNETWORK;\nENDMODULE;\n";
      std::istringstream in(yal.str());
      fp.read(in, "pins.yal");
      make_soft(fp, 2, 100, 0.25, 4);
      make_soft(fp, 4, 36, 0.5, 2);
      fp.init_square();
      if (orders) {
        ASSERT_TRUE(A::keep_orders(fp));
      }
      fp.packing();
      Solution snap;
      fp.get_solution(snap);
      const Engine_State before = canonical(fp);
      // Turns, mirrors and pins as the snapshot saw them: a soft module's
      // pins follow its shape and must come back with it.
      const auto pose = [&fp] {
        std::vector<std::tuple<bool, int, std::vector<std::pair<int, int>>>> r;
        for (const Module& m : fp.get_modules()) {
          std::vector<std::pair<int, int>> pins;
          for (const Pin& p : m.pins) pins.emplace_back(p.x, p.y);
          r.emplace_back(m.rotated, m.mirror, pins);
        }
        return r;
      };
      const auto pose_before = pose();
      for (int step = 0; step < 30; ++step) {
        const int label = 1 + search_rand() % fp.size();
        A::turn(fp, label);
        if (step % 4 == 0) fp.set_mirror(label, static_cast<unsigned char>(1 + step % 3));
        if (orders && step % 3 == 0) A::sequence_swap(fp, 1 + step % 5, 1 + (step + 2) % 5, step % 2 == 0);
      }
      fp.recover(snap);
      fp.packing();
      EXPECT_TRUE(canonical(fp) == before);
      EXPECT_TRUE(pose() == pose_before);
      EXPECT_TRUE(check_engine(fp));
    }
  }
}

TEST(EngineSoft, TakeBackOfAReshapeRestoresTheState) {
  seed_all(5);
  Clo_Red_Graph fp;
  load(fp, {{4, 2}, {10, 10}, {5, 3}});
  make_soft(fp, 2, 100, 0.25, 4);
  fp.init();
  fp.packing();
  const Engine_State before = capture(fp);
  for (const int toward : {0, -1, 1}) {
    SCOPED_TRACE(toward);
    const Undo_Step step = A::turn(fp, 2, toward);
    ASSERT_EQ(step.kind, Move_Kind::reshape);
    const int w = fp.get_modules()[1].width;
    EXPECT_NE(w, 10);
    if (toward != 0) {
      EXPECT_EQ(w < 10, toward < 0);
    }
    A::take_back(fp, step);
    fp.packing();
    EXPECT_TRUE(capture(fp) == before);
  }
}

// A 10 x 20 hard module beside a soft one of area 100: the row is 20 x 20
// while the soft module is square; at 5 x 20 the chip is exactly the module
// area.
TEST(EngineSoft, FinalShapingShortensTheCriticalRow) {
  seed_all(1);
  Clo_Red_Graph fp;
  load(fp, {{10, 20}, {10, 10}});
  make_soft(fp, 2, 100, 0.25, 4);
  fp.init();
  fp.packing();
  ASSERT_EQ(fp.getArea(), 400);
  EXPECT_GT(fp.shape_soft_modules(), 0);
  fp.packing();
  EXPECT_EQ(fp.getArea(), 300);
  EXPECT_EQ(fp.get_modules()[1].width, 5);
  EXPECT_EQ(fp.get_modules()[1].height, 20);
  EXPECT_TRUE(check_engine(fp));
}
