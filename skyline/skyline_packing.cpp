#include "skyline/skyline_packing.h"

#include <algorithm>
#include <limits>
#include <stdexcept>

namespace {

// A stretch of the skyline: [x, x + width) at height y. Neighbours differ
// in height (equal ones are merged).
struct Stretch {
  std::int64_t x;
  std::int64_t width;
  std::int64_t y;
};

void merge_equal(std::vector<Stretch>& sky) {
  std::size_t out = 0;
  for (std::size_t i = 0; i < sky.size(); ++i) {
    if (out > 0 && sky[out - 1].y == sky[i].y)
      sky[out - 1].width += sky[i].width;
    else
      sky[out++] = sky[i];
  }
  sky.resize(out);
}

// The widest shape of `item` no wider than `room`, or -1.
int widest_within(const Skyline_Item& item, std::int64_t room) {
  const auto& s = item.shapes;
  auto it = std::upper_bound(s.begin(), s.end(), room,
                             [](std::int64_t r, const std::pair<int, int>& shape) { return r < shape.first; });
  if (it == s.begin()) return -1;
  --it;
  // Of equal widths (a square turned), the taller: it leaves the flatter
  // skyline for what comes after.
  return static_cast<int>(it - s.begin());
}

}  // namespace

std::vector<Skyline_Place> skyline_pack(const std::vector<Skyline_Item>& items, std::int64_t width,
                                        std::size_t window) {
  return skyline_pack(items, width, window, {});
}

std::vector<Skyline_Place> skyline_pack(const std::vector<Skyline_Item>& items, std::int64_t width,
                                        std::size_t window, const std::vector<Skyline_Obstacle>& obstacles) {
  for (const Skyline_Item& item : items) {
    if (item.shapes.empty()) throw std::invalid_argument("skyline_pack: an item has no shape");
    for (std::size_t k = 0; k < item.shapes.size(); ++k) {
      if (item.shapes[k].first <= 0 || item.shapes[k].second <= 0)
        throw std::invalid_argument("skyline_pack: a shape of no extent");
      if (k > 0 && item.shapes[k].first < item.shapes[k - 1].first)
        throw std::invalid_argument("skyline_pack: shapes not by width ascending");
    }
  }
  std::vector<Skyline_Place> places(items.size());
  std::vector<std::size_t> left(items.size());
  for (std::size_t i = 0; i < items.size(); ++i) left[i] = i;
  std::vector<Stretch> sky{{0, std::max<std::int64_t>(width, 1), 0}};

  const auto covers = [&](std::int64_t x, std::int64_t y, std::int64_t w, std::int64_t h) {
    return std::any_of(obstacles.begin(), obstacles.end(), [&](const Skyline_Obstacle& o) {
      return x < o.x1 && o.x0 < x + w && y < o.y1 && o.y0 < y + h;
    });
  };
  while (!left.empty()) {
    std::size_t low = 0;
    for (std::size_t s = 1; s < sky.size(); ++s)
      if (sky[s].y < sky[low].y) low = s;
    const Stretch gap = sky[low];
    // An obstacle standing on the stretch: the part under it rises to its top.
    const auto standing = std::find_if(obstacles.begin(), obstacles.end(), [&](const Skyline_Obstacle& o) {
      return o.y0 <= gap.y && gap.y < o.y1 && o.x0 < gap.x + gap.width && gap.x < o.x1;
    });
    if (standing != obstacles.end()) {
      const std::int64_t a = std::max(gap.x, standing->x0), b = std::min(gap.x + gap.width, standing->x1);
      std::vector<Stretch> parts;
      if (a > gap.x) parts.push_back({gap.x, a - gap.x, gap.y});
      parts.push_back({a, b - a, standing->y1});
      if (b < gap.x + gap.width) parts.push_back({b, gap.x + gap.width - b, gap.y});
      sky.erase(sky.begin() + static_cast<std::ptrdiff_t>(low));
      sky.insert(sky.begin() + static_cast<std::ptrdiff_t>(low), parts.begin(), parts.end());
      merge_equal(sky);
      continue;
    }
    const std::int64_t left_y = low > 0 ? sky[low - 1].y : std::numeric_limits<std::int64_t>::max();
    const std::int64_t right_y = low + 1 < sky.size() ? sky[low + 1].y : std::numeric_limits<std::int64_t>::max();
    // Against the taller neighbour (a wall counts as the tallest), so the
    // rest of the stretch stays next to the lower one; the other side when
    // an obstacle is in the way there.
    const auto place_x = [&](std::int64_t w, std::int64_t h, std::int64_t& x) {
      const bool prefer_left = left_y >= right_y || w >= gap.width;
      for (const bool at_left : {prefer_left, !prefer_left}) {
        x = at_left || w >= gap.width ? gap.x : gap.x + gap.width - w;
        if (!covers(x, gap.y, w, h)) return true;
      }
      return false;
    };

    // Best fit: the widest shape within the stretch, then the tallest; in
    // the window first, then among all.
    std::size_t chosen = left.size();
    int chosen_shape = -1;
    const std::size_t first_look = window > 0 ? std::min(window, left.size()) : left.size();
    for (std::size_t k = 0; k < left.size(); ++k) {
      if (k == first_look && chosen_shape >= 0) break;
      const Skyline_Item& item = items[left[k]];
      int s = widest_within(item, gap.width);
      if (!obstacles.empty()) {
        std::int64_t x = 0;
        for (; s >= 0; --s) {
          const auto& shape = item.shapes[static_cast<std::size_t>(s)];
          if (place_x(shape.first, shape.second, x)) break;
        }
      }
      if (s < 0) continue;
      if (chosen_shape >= 0) {
        const auto& best = items[left[chosen]].shapes[static_cast<std::size_t>(chosen_shape)];
        const auto& now = item.shapes[static_cast<std::size_t>(s)];
        if (now.first < best.first || (now.first == best.first && now.second <= best.second)) continue;
      }
      chosen = k;
      chosen_shape = s;
    }

    // The lowest obstacle above the stretch, over it.
    std::int64_t next_obstacle = std::numeric_limits<std::int64_t>::max();
    for (const Skyline_Obstacle& o : obstacles)
      if (o.y0 > gap.y && o.x0 < gap.x + gap.width && gap.x < o.x1) next_obstacle = std::min(next_obstacle, o.y0);
    if (chosen_shape < 0 && (sky.size() > 1 || next_obstacle < std::numeric_limits<std::int64_t>::max())) {
      // Nothing fits the stretch: it is lost, raised to its lower neighbour
      // or to the obstacle above it.
      std::int64_t to = next_obstacle;
      if (low > 0) to = std::min(to, sky[low - 1].y);
      if (low + 1 < sky.size()) to = std::min(to, sky[low + 1].y);
      sky[low].y = to;
      merge_equal(sky);
      continue;
    }

    if (chosen_shape < 0) {
      // Wider than the strip in every shape: on top, narrowest, overhanging.
      chosen = 0;
      for (std::size_t k = 1; k < left.size(); ++k)
        if (items[left[k]].shapes.front().first < items[left[chosen]].shapes.front().first) chosen = k;
      chosen_shape = 0;
    }
    const std::size_t item = left[chosen];
    const auto [w, h] = items[item].shapes[static_cast<std::size_t>(chosen_shape)];
    std::int64_t x = gap.x;
    if (!place_x(w, h, x) && w < gap.width) x = left_y >= right_y ? gap.x : gap.x + gap.width - w;
    const bool at_left = x == gap.x;
    places[item] = {x, gap.y, chosen_shape};
    // The items left keep their order: the window moves along it.
    left.erase(left.begin() + static_cast<std::ptrdiff_t>(chosen));

    if (w >= gap.width) {
      sky[low].y = gap.y + h;
    } else if (at_left) {
      sky[low] = {gap.x + w, gap.width - w, gap.y};
      sky.insert(sky.begin() + static_cast<std::ptrdiff_t>(low), Stretch{gap.x, w, gap.y + h});
    } else {
      sky[low] = {gap.x, gap.width - w, gap.y};
      sky.insert(sky.begin() + static_cast<std::ptrdiff_t>(low) + 1, Stretch{x, w, gap.y + h});
    }
    merge_equal(sky);
  }
  return places;
}
