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
  const std::size_t N = items.size();
  std::vector<Skyline_Place> places(N);
  placed.assign(N, 0);
  if (!r.active() || width <= 0 || height <= 0) return places;
  std::vector<std::pair<std::int64_t, std::int64_t>> corners;
  // Corners first (they have one place), then edges, then regions.
  const auto rank = [&](std::size_t l) {
    const int sides = (r.to_left[l] ? 1 : 0) + (r.to_right[l] ? 1 : 0) + (r.to_bottom[l] ? 1 : 0) + (r.to_top[l] ? 1 : 0);
    if (sides >= 2) return 0;
    if (sides == 1) return 1;
    return r.x_most[l] >= 0 ? 2 : 3;
  };
  for (int pass = 0; pass < 3; ++pass) {
    for (std::size_t k = 0; k < N && k + 1 < r.fixed.size(); ++k) {
      const std::size_t l = k + 1;
      if (r.fixed[l] || rank(l) != pass) continue;
      const bool along_x = r.to_bottom[l] || r.to_top[l];  // its edge runs in x
      const auto& shapes = items[k].shapes;
      // The shape that runs shortest along its edge (a region: the first).
      std::size_t shape = 0;
      for (std::size_t s = 1; s < shapes.size() && pass < 2; ++s) {
        const int along = along_x ? shapes[s].first : shapes[s].second;
        const int best = along_x ? shapes[shape].first : shapes[shape].second;
        if (along < best) shape = s;
      }
      const auto [w, h] = shapes[shape];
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
        const Skyline_Obstacle box = grown(x, y, w, h, r.halo_x[l], r.halo_y[l]);
        if (std::any_of(obstacles.begin(), obstacles.end(), [&](const Skyline_Obstacle& o) { return covers(box, o); }))
          continue;
        places[k] = {x, y, static_cast<int>(shape)};
        placed[k] = 1;
        obstacles.push_back(box);
        break;
      }
    }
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
