// Placements built to keep every rule, checked by plain code, as built and
// as a run ends with them. Rules are
// drawn from a legal placement of the 30-block example (fixed blocks where
// it has them, edge and corner blocks where it touches the frame, regions
// around blocks, groups of touching blocks); the start built for them, and
// that placement mended by repair under one rule more it misses, are packed
// and their groups closed as a run ends: where they are built, the result
// overlaps nothing, lies in the outline, and keeps every rule.
#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <string>
#include <vector>

#include "box_checks.h"
#include "engine_access.h"
#include "fplan/clo_red.h"
#include "search/legal_placement.h"
#include "test_files.h"
#include "work_dir.h"

namespace {

using test_files::examples;

using Box = Check_Box;

std::vector<Box> boxes_of(const std::vector<Placed_Rect>& rects) {
  std::vector<Box> out;
  for (const Placed_Rect& p : rects)
    out.push_back({static_cast<int>(p.x), static_cast<int>(p.y), static_cast<int>(p.x + p.width),
                   static_cast<int>(p.y + p.height)});
  return out;
}

std::vector<Box> boxes(const Clo_Red_Graph& fp) {
  std::vector<Box> out;
  for (int k = 0; k < fp.size(); ++k) {
    const Module_Info& m = fp.get_modules_info()[static_cast<std::size_t>(k)];
    out.push_back({m.x, m.y, m.rx, m.ry});
  }
  return out;
}

// Every rule of r on the boxes (module k is boxes[k - 1]) in a W x H outline;
// the problems as text, empty when none.
std::string problems(const Placement_Rules& r, const std::vector<Box>& b, int W, int H) {
  std::string out;
  const auto n = b.size();
  for (std::size_t k = 0; k < n; ++k) {
    const std::size_t l = k + 1;
    const Box& m = b[k];
    const std::string name = "module " + std::to_string(l);
    if (m.x0 < 0 || m.y0 < 0 || m.x1 > W || m.y1 > H) out += name + " outside; ";
    if (r.fixed[l] && (m.x0 != r.x_least[l] || m.y0 != r.y_least[l])) out += name + " not where fixed; ";
    if ((r.to_left[l] && m.x0 != 0) || (r.to_right[l] && m.x1 != W) || (r.to_bottom[l] && m.y0 != 0) ||
        (r.to_top[l] && m.y1 != H))
      out += name + " off its edge; ";
    if (!r.fixed[l] && r.x_most[l] >= 0 &&
        (m.x0 < r.x_least[l] || m.y0 < r.y_least[l] || m.x1 > r.x_most[l] || m.y1 > r.y_most[l]))
      out += name + " out of its region; ";
    for (std::size_t o = k + 1; o < n; ++o)
      if (overlap(m, b[o])) out += name + " overlaps module " + std::to_string(o + 1) + "; ";
  }
  for (const std::vector<int>& g : r.groups)
    if (!connected(g, [&](int label) { return b[static_cast<std::size_t>(label) - 1]; }))
      out += "group of module " + std::to_string(g[0]) + " apart; ";
  return out;
}

// Rules the legal placement `b` (in W x H) keeps, drawn by `rng`.
Placement_Rules rules_kept_by(const std::vector<Box>& b, int W, int H, std::mt19937& rng) {
  const auto draw = [&](int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(rng); };
  const int n = static_cast<int>(b.size());
  Placement_Rules r;
  r.resize(n);
  r.outline_width = W;
  r.outline_height = H;
  std::vector<char> taken(b.size() + 1, 0);
  for (int l = 1; l <= n; ++l) {
    const Box& m = b[static_cast<std::size_t>(l) - 1];
    const auto i = static_cast<std::size_t>(l);
    const int kind = draw(0, 5);
    if (kind == 0) {  // fixed
      r.fixed[i] = 1;
      r.x_least[i] = m.x0;
      r.y_least[i] = m.y0;
      r.x_most[i] = m.x1;
      r.y_most[i] = m.y1;
      taken[i] = 1;
    } else if (kind <= 2) {  // every edge it touches
      r.to_left[i] = m.x0 == 0;
      r.to_right[i] = m.x1 == W;
      r.to_bottom[i] = m.y0 == 0;
      r.to_top[i] = m.y1 == H;
      taken[i] = r.to_left[i] || r.to_right[i] || r.to_bottom[i] || r.to_top[i];
    } else if (kind == 3) {  // a region around it
      r.x_least[i] = std::max(0, m.x0 - draw(0, 20));
      r.y_least[i] = std::max(0, m.y0 - draw(0, 20));
      r.x_most[i] = std::min(W, m.x1 + draw(0, 20));
      r.y_most[i] = std::min(H, m.y1 + draw(0, 20));
      taken[i] = 1;
    }
  }
  // Groups: a free block and a free block it shares a side with.
  for (int a = 1; a <= n && r.groups.size() < 3; ++a) {
    if (taken[static_cast<std::size_t>(a)] || draw(0, 2) > 0) continue;
    for (int c = 1; c <= n; ++c)
      if (c != a && !taken[static_cast<std::size_t>(c)] &&
          share_side(b[static_cast<std::size_t>(a) - 1], b[static_cast<std::size_t>(c) - 1])) {
        r.groups.push_back({a, c});
        r.group[static_cast<std::size_t>(a)] = r.group[static_cast<std::size_t>(c)] =
            static_cast<int>(r.groups.size()) - 1;
        taken[static_cast<std::size_t>(a)] = taken[static_cast<std::size_t>(c)] = 1;
        break;
      }
  }
  r.stamp();
  return r;
}

}  // namespace

TEST(LegalPlacement, BuiltAndMendedPlacementsKeepEveryRule) {
  std::mt19937 rng(20261218);
  int built = 0, mended = 0, packed_too = 0;
  for (int trial = 0; trial < 12; ++trial) {
    SCOPED_TRACE("trial " + std::to_string(trial));
    Clo_Red_Graph fp;
    seed_all(fp, static_cast<unsigned>(trial + 1));
    fp.read(examples("gen30.yal"));
    // A legal placement: the rows, packed.
    const double row_width = std::sqrt(static_cast<double>(fp.getTotalArea())) * (1.0 + 0.1 * (trial % 3));
    fp.init_rows(row_width);
    fp.packing();
    // The outline leaves a tenth in each direction free.
    const int W = fp.getWidth() * 11 / 10, H = fp.getHeight() * 11 / 10;
    const std::vector<Box> rows = boxes(fp);
    const Placement_Rules r = rules_kept_by(rows, W, H, rng);
    ASSERT_EQ(problems(r, rows, W, H), "");
    fp.set_rules(r);

    // A placement made (as built, and packed and closed as a run's
    // placement is) under rules `under`; counted in `made_count`.
    std::vector<Placed_Rect> made;
    const auto check_made = [&](const Placement_Rules& under, int& made_count, const char* how) {
      ++made_count;
      EXPECT_EQ(problems(under, boxes_of(made), W, H), "") << how;
      fp.packing();
      fp.close_groups();
      packed_too += problems(under, boxes(fp), W, H).empty() ? 1 : 0;
    };
    // Built from nothing.
    fp.init_square();
    if (legal_start(fp, W, H, 20, 60, &made)) check_made(r, built, "built");
    // Mended: the rows again, under one rule more they miss, a block that
    // has none tied to the left edge.
    Placement_Rules more = r;
    for (int l = 1; l <= fp.size(); ++l) {
      const auto i = static_cast<std::size_t>(l);
      if (!more.fixed[i] && more.group[i] < 0 && more.x_most[i] < 0 && !more.to_left[i] && !more.to_right[i] &&
          !more.to_bottom[i] && !more.to_top[i] && rows[i - 1].x0 > 0) {
        more.to_left[i] = 1;
        break;
      }
    }
    more.stamp();
    fp.set_rules(more);
    fp.init_rows(row_width);
    fp.packing();
    ASSERT_NE(problems(more, boxes(fp), W, H), "");
    if (repair_placement(fp, W, H, 3, 60, &made)) check_made(more, mended, "mended");
  }
  EXPECT_GE(built, 6);
  EXPECT_GE(mended, 6);
  // Packed to the lower left and closed, nearly all still keep every rule.
  EXPECT_GE(packed_too, (built + mended) * 3 / 4);
}

// Four blocks tied to the right edge of a 100 x 100 outline fit along it
// in either shape (25 x 20 or 20 x 25); a fifth must lie in a region that
// ends 20 short of that edge. Stacked in the shape they are read in, the
// edge's blocks reach into the region and leave it no band tall enough:
// the construction must find the shapes that leave it room.
TEST(LegalPlacement, ARegionBesideAFullEdgeIsLeftItsRoom) {
  Work_Dir dir("legal-placement");
  std::string yal;
  const auto module = [&](const std::string& name, int w, int h) {
    yal += "MODULE " + name + ";\n TYPE GENERAL;\n DIMENSIONS 0 0 0 " + std::to_string(h) + " " + std::to_string(w) +
           " " + std::to_string(h) + " " + std::to_string(w) + " 0;\n IOLIST;\n  P B 0 0 1 METAL2;\n ENDIOLIST;\n"
           "ENDMODULE;\n";
  };
  for (int k = 1; k <= 4; ++k) module("e" + std::to_string(k), 25, 20);
  module("g", 31, 29);
  yal += "MODULE top;\n TYPE PARENT;\n DIMENSIONS 0 0 0 100 100 100 100 0;\n IOLIST;\n ENDIOLIST;\n NETWORK;\n";
  for (const char* m : {"e1", "e2", "e3", "e4", "g"}) yal += std::string("  C_") + m + " " + m + " n;\n";
  yal += " ENDNETWORK;\nENDMODULE;\n";
  test_files::write_file(dir / "d.yal", yal);
  for (unsigned seed = 1; seed <= 5; ++seed) {
    SCOPED_TRACE("seed " + std::to_string(seed));
    Clo_Red_Graph fp;
    seed_all(fp, seed);
    fp.read((dir / "d.yal").string());
    ASSERT_EQ(fp.size(), 5);
    ASSERT_EQ(fp.get_modules()[4].area, 31 * 29);  // the engine's units are the file's
    Placement_Rules r;
    r.resize(5);
    r.outline_width = r.outline_height = 100;
    for (std::size_t l = 1; l <= 4; ++l) r.to_right[l] = 1;
    r.x_least[5] = 49;
    r.y_least[5] = 0;
    r.x_most[5] = 80;
    r.y_most[5] = 100;
    r.stamp();
    fp.set_rules(r);
    fp.init_square();
    std::vector<Placed_Rect> made;
    ASSERT_TRUE(legal_start(fp, 100, 100, 20, 60, &made));
    EXPECT_EQ(problems(r, boxes_of(made), 100, 100), "");
  }
}
