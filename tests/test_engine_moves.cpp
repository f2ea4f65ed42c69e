// Single moves of the graph engine on a chosen edge: edge reversal, edge
// move into the other direction, rotation.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <random>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "checker.h"
#include "engine_access.h"

namespace {

// ---------------------------------------------------------------------------
// Single moves on two modules, applied in sequence.

struct Step {
  const char* name;
  char kind;  // 'R' reverse, 'M' move
  char d;     // direction of the reduction the edge is taken from
  int s, t;   // the chosen reduction edge
  bool made;
  Edge_Seq hor, vert;  // both graphs of a direction, sorted
  Edge_Type cell;      // of the pair (1, 2)
};

TEST(EngineMoves, ReverseAndMoveTwoModules) {
  const Edge_Seq row = {{0, 1, 0}, {1, 2, 4}, {2, 3, 5}};
  const Edge_Seq apart_v = {{0, 1, 0}, {0, 2, 0}, {1, 3, 2}, {2, 3, 3}};
  const Edge_Seq apart_h = {{0, 1, 0}, {0, 2, 0}, {1, 3, 4}, {2, 3, 5}};
  const Step steps[] = {
      {"source edge rejected", 'R', 'H', 0, 1, false, row, apart_v, H},
      {"sink edge rejected", 'M', 'H', 2, 3, false, row, apart_v, H},
      {"reverse 1->2", 'R', 'H', 1, 2, true, {{0, 2, 0}, {1, 3, 4}, {2, 1, 5}}, apart_v, h},
      {"move 2->1 below", 'M', 'H', 2, 1, true, apart_h, {{0, 2, 0}, {1, 3, 2}, {2, 1, 3}}, v},
      {"reverse 2->1 vertically", 'R', 'V', 2, 1, true, apart_h, {{0, 1, 0}, {1, 2, 2}, {2, 3, 3}}, V},
      {"move 1->2 back to the row", 'M', 'V', 1, 2, true, row, apart_v, H},
  };
  Clo_Red_Graph fp;
  load(fp, {{4, 2}, {5, 3}});
  fp.init();
  for (const auto& st : steps) {
    SCOPED_TRACE(st.name);
    const Graph& red = st.d == 'H' ? fp.h_red() : fp.v_red();
    const edge chosen = find_edge(red, st.s, st.t);
    ASSERT_TRUE(chosen.valid());
    const edge cell_before = A::matrix(fp).get_edge(1, 2);
    const bool made = st.kind == 'R' ? A::reverse(fp, st.d, chosen) : A::move(fp, st.d, chosen);
    EXPECT_EQ(made, st.made);
    EXPECT_EQ(sorted(edge_seq(fp.h_clo())), st.hor);
    EXPECT_EQ(sorted(edge_seq(fp.h_red())), st.hor);
    EXPECT_EQ(sorted(edge_seq(fp.v_clo())), st.vert);
    EXPECT_EQ(sorted(edge_seq(fp.v_red())), st.vert);
    EXPECT_EQ(A::matrix(fp).get_edge_type(1, 2), st.cell);
    if (st.kind == 'R') {
      EXPECT_EQ(A::matrix(fp).get_edge(1, 2), cell_before);  // reversed in place
    }
    EXPECT_TRUE(check_engine(fp));
  }
}

TEST(EngineMoves, RotateTwiceRestores) {
  Clo_Red_Graph fp;
  seed_all(fp, 99);
  fp.read(examples("tiny.yal"));
  fp.init();
  for (int i = 0; i < 20; ++i) fp.permutate();
  fp.packing();
  for (int k = 1; k <= fp.size(); ++k) {
    SCOPED_TRACE(k);
    const Engine_State before = capture(fp);
    const Module m = fp.get_modules()[k - 1];
    A::rotate(fp, k);
    EXPECT_EQ(fp.get_modules()[k - 1].width, m.height);
    EXPECT_EQ(fp.get_modules()[k - 1].height, m.width);
    EXPECT_EQ(fp.get_modules()[k - 1].area, m.area);
    EXPECT_TRUE(check_engine(fp));
    if (m.width == m.height) {
      EXPECT_TRUE(capture(fp) == before);
    }
    A::rotate(fp, k);
    EXPECT_TRUE(capture(fp) == before);
  }
}

}  // namespace
