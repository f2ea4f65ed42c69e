/*
 * Derives from a filled rule set the obstacle list, a coarse lookup grid over it and a digest of
 * the rules. The order is resize(), which gives the per-label lists neutral values, then the
 * caller's rules, then stamp(), which builds the rest and calls make_grid() once the obstacles are
 * complete. Rules changed later leave the derived data stale until stamp() runs again. The
 * header's obstacles_near() reads the grid.
 */
#include "rules/placement_rules.h"

#include <algorithm>

namespace {
// FNV-1a over the values, in a fixed order.
struct Digest {
  std::uint64_t h = 1469598103934665603ULL;
  void add(std::int64_t v) {
    // Bytes go in lowest first by shifting, so the digest does not depend on the machine's byte
    // order.
    for (int k = 0; k < 8; ++k) {
      h ^= static_cast<std::uint64_t>(v >> (8 * k)) & 0xffU;
      h *= 1099511628211ULL;
    }
  }
  template <class T>
  void add_all(const std::vector<T>& values) {
    // The length goes in first, so that {1}, {2, 3} and {1, 2}, {3} feed different sequences.
    add(static_cast<std::int64_t>(values.size()));
    for (const T& v : values) add(static_cast<std::int64_t>(v));
  }
};
}  // namespace

void Placement_Rules::resize(int n) {
  const auto size = static_cast<std::size_t>(n) + 1;
  x_least.assign(size, 0);
  y_least.assign(size, 0);
  fixed.assign(size, 0);
  halo_x.assign(size, 0);
  halo_y.assign(size, 0);
  to_left.assign(size, 0);
  to_right.assign(size, 0);
  to_bottom.assign(size, 0);
  to_top.assign(size, 0);
  // The neutral value is -1 here because 0 is a usable coordinate and a valid index into groups.
  x_most.assign(size, -1);
  y_most.assign(size, -1);
  group.assign(size, -1);
}

void Placement_Rules::stamp() {
  active_ = true;
  halos = false;
  fixed_labels.clear();
  for (std::size_t k = 1; k < fixed.size(); ++k) {
    if (fixed[k]) fixed_labels.push_back(static_cast<int>(k));
    halos = halos || halo_x[k] > 0 || halo_y[k] > 0;
  }
  obstacles = blockages;
  obstacle_label.assign(blockages.size(), 0);
  for (const int l : fixed_labels) {
    const auto i = static_cast<std::size_t>(l);
    // The far corner is read from x_most and y_most, so a fixed module needs them set. With least
    // 10, most 30 and halo 2, the box runs from 8 to 32.
    obstacles.push_back({x_least[i] - halo_x[i], y_least[i] - halo_y[i], x_most[i] + halo_x[i], y_most[i] + halo_y[i]});
    obstacle_label.push_back(l);
  }
  make_grid();
  Digest d;
  for (const std::vector<int>* v : {&x_least, &y_least, &halo_x, &halo_y, &x_most, &y_most, &group}) d.add_all(*v);
  for (const std::vector<char>* v : {&fixed, &to_left, &to_right, &to_bottom, &to_top}) d.add_all(*v);
  for (const Rule_Box& b : blockages)
    for (const int v : {b.x0, b.y0, b.x1, b.y1}) d.add(v);
  for (const std::vector<int>& g : groups) d.add_all(g);
  d.add(outline_width);
  d.add(outline_height);
  digest = d.h;
}

void Placement_Rules::make_grid() {
  constexpr int kCells = 64;
  cell_shift_x = cell_shift_y = -1;
  column_obstacles.clear();
  row_obstacles.clear();
  column_cells = row_cells = 0;
  // An obstacle's index is its bit in a 64-bit word, hence the limit. Returning here leaves the
  // shifts at -1, which obstacles_near() takes as no grid.
  if (obstacles.empty() || obstacles.size() > 64) return;
  // The module to be tested later is not known yet, so obstacles are grown by the largest halo of
  // all.
  int most_hx = 0, most_hy = 0;
  for (std::size_t k = 1; k < halo_x.size(); ++k) {
    most_hx = std::max(most_hx, halo_x[k]);
    most_hy = std::max(most_hy, halo_y[k]);
  }
  int far_x = 1, far_y = 1;
  for (const Rule_Box& o : obstacles) {
    far_x = std::max(far_x, o.x1 + most_hx);
    far_y = std::max(far_y, o.y1 + most_hy);
  }
  // Cells of a power of two units, about kCells of them across.
  const auto shift_for = [](int far) {
    // For far = 1000 the shift ends at 4: 1000 >> 3 is 125, still above 64, and 1000 >> 4 is 62.
    int shift = 0;
    while ((far >> shift) > kCells) ++shift;
    return shift;
  };
  cell_shift_x = shift_for(far_x);
  cell_shift_y = shift_for(far_y);
  const int columns = ((far_x - 1) >> cell_shift_x) + 1, rows = ((far_y - 1) >> cell_shift_y) + 1;
  column_obstacles.assign(static_cast<std::size_t>(columns), 0);
  row_obstacles.assign(static_cast<std::size_t>(rows), 0);
  // The cells a grown range [lo, hi) reaches into (lo clamped to 0).
  const auto mark = [](std::vector<std::uint64_t>& cells, int lo, int hi, int shift, std::uint64_t bit) {
    if (hi <= 0) return;
    // hi is exclusive, hence hi - 1: with shift 4, the range [30, 50) marks cells 1 to 3.
    const int first = std::max(lo, 0) >> shift, last = std::min((hi - 1) >> shift, static_cast<int>(cells.size()) - 1);
    for (int c = first; c <= last; ++c) cells[static_cast<std::size_t>(c)] |= bit;
  };
  for (std::size_t k = 0; k < obstacles.size(); ++k) {
    const Rule_Box& o = obstacles[k];
    const std::uint64_t bit = std::uint64_t{1} << k;
    mark(column_obstacles, o.x0 - most_hx, o.x1 + most_hx, cell_shift_x, bit);
    mark(row_obstacles, o.y0 - most_hy, o.y1 + most_hy, cell_shift_y, bit);
  }
  column_cells = columns;
  row_cells = rows;
  // The levels above the cells: level k from cell c is levels k - 1 from
  // c and from c + 2^(k - 1) (or that alone where the second runs out).
  const auto spans = [](std::vector<std::uint64_t>& t, int cells) {
    const auto n = static_cast<std::size_t>(cells);
    // Five cells get levels 0 to 2, enough for cells_near(), which covers a run of 5 with two
    // overlapping spans of 4; the overlap does no harm under OR.
    for (std::size_t half = 1; 2 * half <= n; half *= 2) {
      const std::size_t below = t.size() - n;
      t.resize(t.size() + n);
      for (std::size_t c = 0; c < n; ++c)
        t[below + n + c] = t[below + c] | (c + half < n ? t[below + c + half] : 0);
    }
  };
  spans(column_obstacles, columns);
  spans(row_obstacles, rows);
}
