// What a placement must hold beside "no overlaps", in the engine's units
// (grid units, modules by label 1..N): the packing holds some of it by
// construction (fixed corners, least corners, halos, boxes no module may
// cover, far edges to touch) and the search weighs what it misses of the
// rest (near edges, region far sides, groups apart).
#pragma once

#include <algorithm>
#include <bit>
#include <cstdint>
#include <vector>

struct Rule_Box {
  int x0 = 0, y0 = 0, x1 = 0, y1 = 0;
  bool operator==(const Rule_Box&) const = default;
};

/// The lower-left corners a module may take, x_lo..x_hi by y_lo..y_hi
/// (inclusive; empty when lo > hi).
struct Corner_Range {
  int x_lo, y_lo, x_hi, y_hi;
  bool holds(int x, int y) const { return x >= x_lo && x <= x_hi && y >= y_lo && y <= y_hi; }
};

struct Placement_Rules {
  // By label (index 0 unused), sized N + 1 once any rule is set (resize).
  std::vector<int> x_least, y_least;  // the lower-left corner lies at or beyond
  std::vector<char> fixed;            // the corner is (x_least, y_least), whatever lies before
  std::vector<int> halo_x, halo_y;    // kept free on each side, toward other modules
  std::vector<char> to_left, to_right, to_bottom, to_top;  // touches that edge of the frame
  std::vector<int> x_most, y_most;    // the far sides lie at or before (a region); -1: none
  std::vector<int> group;             // index into groups; -1: none
  std::vector<Rule_Box> blockages;    // no module covers any part of these
  std::vector<std::vector<int>> groups;  // labels that form one connected cluster
  std::vector<int> fixed_labels;      // the fixed modules, obstacles to the others
  // What a packed module keeps clear of, made by stamp(): the blockages,
  // then each fixed module grown by its own halo (by the other module's
  // too, where halos apply, when packing); the fixed module's label, 0 for
  // a blockage.
  std::vector<Rule_Box> obstacles;
  std::vector<int> obstacle_label;
  // Which obstacles may reach into each column and each row of a coarse
  // grid (stamp(), when there are at most 64 obstacles): each obstacle
  // grown by the largest halo, a bit per obstacle. A module overlaps none
  // of the obstacles whose bit obstacles_near leaves out.
  int cell_shift_x = -1, cell_shift_y = -1;  // cells of 2^shift units; -1: no grid
  // Kept as sparse tables: level k holds, from each cell on, the bits of
  // 2^k cells (level 0 the cells alone), so that any run of cells is two
  // lookups.
  std::vector<std::uint64_t> column_obstacles, row_obstacles;
  int column_cells = 0, row_cells = 0;
  // The frame the edge rules name: the fixed outline, or (0: none) the chip.
  int outline_width = 0, outline_height = 0;
  bool halos = false;  // some halo is not 0
  // A digest of all of the above (stamp()), so that a packing kept for
  // reuse is known to have been made under the same rules.
  std::uint64_t digest = 0;

  /// Where the w x h module `l` (not fixed) may stand by its own rules in a
  /// frame_w x frame_h frame: inside it, at or beyond its least corner,
  /// within its region, on each edge it is tied to.
  Corner_Range corners(std::size_t l, int w, int h, int frame_w, int frame_h) const {
    Corner_Range c{std::max(0, x_least[l]), std::max(0, y_least[l]), frame_w - w, frame_h - h};
    if (x_most[l] >= 0) c.x_hi = std::min(c.x_hi, x_most[l] - w);
    if (y_most[l] >= 0) c.y_hi = std::min(c.y_hi, y_most[l] - h);
    if (to_left[l]) c.x_hi = std::min(c.x_hi, 0);
    if (to_bottom[l]) c.y_hi = std::min(c.y_hi, 0);
    if (to_right[l]) c.x_lo = std::max(c.x_lo, frame_w - w);
    if (to_top[l]) c.y_lo = std::max(c.y_lo, frame_h - h);
    return c;
  }

  /// Sizes every per-label list for labels 1..n with no rule set.
  void resize(int n);
  /// Whether any rule is set.
  bool active() const { return active_; }
  /// Marks the rules set and computes the digest: call once they are filled.
  void stamp();
  /// The obstacles a w x h module with lower-left corner (x, y) may
  /// overlap, a bit each (every bit set when there is no grid).
  std::uint64_t obstacles_near(int x, int y, int w, int h) const {
    if (cell_shift_x < 0) return ~std::uint64_t{0};
    return cells_near(column_obstacles, column_cells, x, w, cell_shift_x) &
           cells_near(row_obstacles, row_cells, y, h, cell_shift_y);
  }

  bool operator==(const Placement_Rules&) const = default;

 private:
  void make_grid();
  static std::uint64_t cells_near(const std::vector<std::uint64_t>& table, int cells, int at, int length, int shift) {
    const std::int64_t first = std::max<std::int64_t>(at, 0) >> shift;
    const std::int64_t last = std::min<std::int64_t>((std::int64_t{at} + length - 1) >> shift, cells - 1);
    if (first > last) return 0;
    const auto run = static_cast<std::uint64_t>(last - first + 1);
    const int k = std::bit_width(run) - 1;
    const std::size_t level = static_cast<std::size_t>(k) * static_cast<std::size_t>(cells);
    return table[level + static_cast<std::size_t>(first)] |
           table[level + static_cast<std::size_t>(last - (std::int64_t{1} << k) + 1)];
  }
  bool active_ = false;
};
