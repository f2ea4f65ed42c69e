#include "search/ruled_start.h"

#include <algorithm>
#include <cstdint>

namespace {

bool covers(const Skyline_Obstacle& a, const Skyline_Obstacle& b) {
  return a.x0 < b.x1 && b.x0 < a.x1 && a.y0 < b.y1 && b.y0 < a.y1;
}

// The box of a w x h module at (x, y) grown by its halo.
Skyline_Obstacle grown(std::int64_t x, std::int64_t y, int w, int h, int hx, int hy) {
  return {x - hx, y - hy, x + w + hx, y + h + hy};
}

// Lower-left corners a module might take within [x_lo, x_hi] x [y_lo, y_hi]
// (its corner's range): the range's near ends and the far sides of what is
// placed there already, lowest first, then leftmost.
void corners_within(const std::vector<Skyline_Obstacle>& taken, std::int64_t x_lo, std::int64_t x_hi,
                    std::int64_t y_lo, std::int64_t y_hi, std::vector<std::pair<std::int64_t, std::int64_t>>& out) {
  std::vector<std::int64_t> xs{x_lo}, ys{y_lo};
  for (const Skyline_Obstacle& o : taken) {
    if (o.x1 > x_lo && o.x1 <= x_hi) xs.push_back(o.x1);
    if (o.y1 > y_lo && o.y1 <= y_hi) ys.push_back(o.y1);
  }
  std::sort(xs.begin(), xs.end());
  xs.erase(std::unique(xs.begin(), xs.end()), xs.end());
  std::sort(ys.begin(), ys.end());
  ys.erase(std::unique(ys.begin(), ys.end()), ys.end());
  out.clear();
  for (const std::int64_t y : ys)
    for (const std::int64_t x : xs) out.emplace_back(x, y);
}

}  // namespace

std::vector<Skyline_Place> place_ruled_modules(const Placement_Rules& r, const std::vector<Skyline_Item>& items,
                                               std::int64_t width, std::int64_t height,
                                               std::vector<Skyline_Obstacle>& obstacles, std::vector<char>& placed) {
  const std::size_t N = std::min(items.size(), r.fixed.empty() ? 0 : r.fixed.size() - 1);
  std::vector<Skyline_Place> places(items.size());
  placed.assign(items.size(), 0);
  if (!r.active() || width <= 0 || height <= 0) return places;
  const auto fits = [&](std::size_t k, std::int64_t x, std::int64_t y, int w, int h) {
    if (x < 0 || y < 0 || x + w > width || y + h > height) return false;
    const Skyline_Obstacle box = grown(x, y, w, h, r.halo_x[k + 1], r.halo_y[k + 1]);
    return std::none_of(obstacles.begin(), obstacles.end(), [&](const Skyline_Obstacle& o) { return covers(box, o); });
  };
  const auto put = [&](std::size_t k, std::int64_t x, std::int64_t y, std::size_t shape) {
    const auto [w, h] = items[k].shapes[shape];
    places[k] = {x, y, static_cast<int>(shape)};
    placed[k] = 1;
    obstacles.push_back(grown(x, y, w, h, r.halo_x[k + 1], r.halo_y[k + 1]));
  };
  // Corners first (they have one place), then edges, then regions; larger
  // modules first within each, as gaps between obstacles fill best so.
  const auto rank = [&](std::size_t l) {
    const int sides = (r.to_left[l] ? 1 : 0) + (r.to_right[l] ? 1 : 0) + (r.to_bottom[l] ? 1 : 0) + (r.to_top[l] ? 1 : 0);
    if (sides >= 2) return 0;
    if (sides == 1) return 1;
    return r.x_most[l] >= 0 ? 2 : 3;
  };
  const auto area = [&](std::size_t k) {
    const auto [w, h] = items[k].shapes.front();
    return std::int64_t{w} * h;
  };
  std::vector<std::size_t> by_rank;
  for (std::size_t k = 0; k < N; ++k)
    if (!r.fixed[k + 1] && rank(k + 1) < 3 && !items[k].shapes.empty()) by_rank.push_back(k);
  // Group members before the others of their rank: the lowest free place
  // of an edge is often the one beside a member placed before (a corner).
  const auto grouped = [&](std::size_t k) { return r.group[k + 1] >= 0 ? 0 : 1; };
  std::stable_sort(by_rank.begin(), by_rank.end(), [&](std::size_t a, std::size_t b) {
    if (rank(a + 1) != rank(b + 1)) return rank(a + 1) < rank(b + 1);
    if (grouped(a) != grouped(b)) return grouped(a) < grouped(b);
    return area(a) > area(b);
  });
  std::vector<std::pair<std::int64_t, std::int64_t>> corners;
  for (const std::size_t k : by_rank) {
    const std::size_t l = k + 1;
    const bool along_x = r.to_bottom[l] || r.to_top[l];  // its edge runs in x
    // In each shape, the lowest place (leftmost along a bottom or top
    // edge); of the shapes, the one that ends nearest the range's start.
    std::int64_t best_end = -1, best_x = 0, best_y = 0;
    std::size_t best_shape = 0;
    for (std::size_t shape = 0; shape < items[k].shapes.size(); ++shape) {
      const auto [w, h] = items[k].shapes[shape];
      // The range of its corner: pinned to each edge it touches, else the
      // outline or its region.
      std::int64_t x_lo = r.x_least[l], y_lo = r.y_least[l];
      std::int64_t x_hi = (r.x_most[l] >= 0 ? r.x_most[l] : width) - w;
      std::int64_t y_hi = (r.y_most[l] >= 0 ? r.y_most[l] : height) - h;
      if (r.to_left[l]) x_hi = x_lo = 0;
      if (r.to_bottom[l]) y_hi = y_lo = 0;
      if (r.to_right[l]) x_lo = x_hi = width - w;
      if (r.to_top[l]) y_lo = y_hi = height - h;
      if (x_lo > x_hi || y_lo > y_hi) continue;
      corners_within(obstacles, x_lo, x_hi, y_lo, y_hi, corners);
      for (const auto& [x, y] : corners) {
        if (!fits(k, x, y, w, h)) continue;
        const std::int64_t end = along_x ? x + w : y + h;
        if (best_end < 0 || end < best_end) {
          best_end = end;
          best_x = x;
          best_y = y;
          best_shape = shape;
        }
        break;
      }
    }
    if (best_end >= 0) put(k, best_x, best_y, best_shape);
  }
  return places;
}

std::vector<Group_Item> group_items(const Placement_Rules& r, const std::vector<Skyline_Item>& items,
                                    const std::vector<char>& placed) {
  std::vector<Group_Item> out;
  if (!r.active()) return out;
  for (const std::vector<int>& labels : r.groups) {
    Group_Item g;
    int row_w = 0, row_h = 0, col_w = 0, col_h = 0;
    bool free = labels.size() >= 2;
    for (const int l : labels) {
      const auto k = static_cast<std::size_t>(l - 1);
      if (k >= items.size() || r.fixed[k + 1] || placed[k]) {
        free = false;
        break;
      }
      const auto& shapes = items[k].shapes;
      std::size_t low = 0, narrow = 0;
      for (std::size_t s = 1; s < shapes.size(); ++s) {
        if (shapes[s].second < shapes[low].second) low = s;
        if (shapes[s].first < shapes[narrow].first) narrow = s;
      }
      g.members.push_back(static_cast<int>(k));
      g.row.push_back(static_cast<int>(low));
      g.column.push_back(static_cast<int>(narrow));
      row_w += shapes[low].first;
      row_h = std::max(row_h, shapes[low].second);
      col_w = std::max(col_w, shapes[narrow].first);
      col_h += shapes[narrow].second;
    }
    if (!free) continue;
    g.row_first = row_w <= col_w;
    g.item.shapes = g.row_first ? std::vector<std::pair<int, int>>{{row_w, row_h}, {col_w, col_h}}
                                : std::vector<std::pair<int, int>>{{col_w, col_h}, {row_w, row_h}};
    out.push_back(std::move(g));
  }
  return out;
}

void place_group(const Group_Item& g, const Skyline_Place& at, const std::vector<Skyline_Item>& items,
                 std::vector<Skyline_Place>& places) {
  const bool row = (at.shape == 0) == g.row_first;
  std::int64_t x = at.x, y = at.y;
  for (std::size_t i = 0; i < g.members.size(); ++i) {
    const auto k = static_cast<std::size_t>(g.members[i]);
    const int shape = row ? g.row[i] : g.column[i];
    places[k] = {x, y, shape};
    const auto [w, h] = items[k].shapes[static_cast<std::size_t>(shape)];
    (row ? x : y) += row ? w : h;
  }
}
