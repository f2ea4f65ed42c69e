#include "search/skyline_start.h"

#include <algorithm>
#include <cmath>

#include "orders/placement_orders.h"
#include "search/connection_order.h"
#include "search/ruled_start.h"
#include "skyline/skyline_packing.h"

namespace {
// Windows of the best-fit search tried in turn; 0: all modules.
constexpr std::size_t kWindows[] = {10, 20, 40, 80, 160, 0};
}  // namespace

void init_skyline(Clo_Red_Graph& fp, double width, double height, bool for_wire) {
  const Modules& modules = fp.get_modules();
  const auto N = static_cast<std::size_t>(fp.size());
  // Under rules, fixed modules and blockages are obstacles the others are
  // packed around (grown by the fixed modules' halos), and the fixed ones
  // stand where they are fixed.
  const Placement_Rules& rules = fp.rules();
  const auto fixed = [&](std::size_t k) { return rules.active() && rules.fixed[k + 1] != 0; };
  std::vector<Skyline_Obstacle> obstacles;
  for (std::size_t k = 0; rules.active() && k < rules.obstacles.size(); ++k) {
    // A fixed module's box holds its halo once; its neighbours' is taken as
    // as large again.
    const Rule_Box& b = rules.obstacles[k];
    const auto f = static_cast<std::size_t>(rules.obstacle_label[k]);
    const int hx = f > 0 ? rules.halo_x[f] : 0, hy = f > 0 ? rules.halo_y[f] : 0;
    obstacles.push_back({b.x0 - hx, b.y0 - hy, b.x1 + hx, b.y1 + hy});
  }
  std::vector<Skyline_Item> items(N);
  for (std::size_t k = 0; k < N; ++k) {
    const Module& m = modules[k];
    auto& shapes = items[k].shapes;
    if (fixed(k)) {
      shapes.emplace_back(m.width, m.height);  // not packed: stands where fixed
      continue;
    }
    if (const Soft_Shape* soft = fp.soft_shape(k)) {
      for (const auto& [first, last] : soft->spans)
        for (int w = first; w <= last; ++w) shapes.emplace_back(w, soft_height(soft->area, w));
    } else {
      // Its shape as read first: of equal widths the packing keeps the first.
      const int w = m.rotated ? m.height : m.width;
      const int h = m.rotated ? m.width : m.height;
      if (!fp.may_turn(k)) {
        shapes.emplace_back(m.width, m.height);  // as it is only
        continue;
      }
      shapes.emplace_back(std::min(w, h), std::max(w, h));
      if (w != h) shapes.emplace_back(std::max(w, h), std::min(w, h));
    }
  }
  // With wire in the cost, packed in an order that keeps connected modules
  // together, the best fit sought among the next few: modules near in the
  // order land near. The fewer, the nearer, and the more room is lost: the
  // first window whose packing fits under `height` is taken, else the best
  // fit among all.
  const std::int64_t strip = static_cast<std::int64_t>(std::floor(width));
  // Modules tied to an edge or a region go there first, and the others
  // are packed around them.
  std::vector<char> ruled;
  const std::vector<Skyline_Place> ruled_places =
      place_ruled_modules(rules, items, strip, static_cast<std::int64_t>(std::floor(height)), obstacles, ruled);
  // Each group of free modules goes as one item, where its first member
  // comes in the order.
  const std::vector<Group_Item> groups = group_items(rules, items, ruled);
  std::vector<int> group_of(N, -1);
  for (std::size_t g = 0; g < groups.size(); ++g)
    for (const int k : groups[g].members) group_of[static_cast<std::size_t>(k)] = static_cast<int>(g);
  std::vector<int> order;  // module k, or group g as -1 - g
  std::vector<char> group_taken(groups.size(), 0);
  for (const int k : connection_order(fp)) {
    const auto i = static_cast<std::size_t>(k);
    if (fixed(i) || ruled[i]) continue;
    if (group_of[i] < 0) {
      order.push_back(k);
    } else if (!group_taken[static_cast<std::size_t>(group_of[i])]) {
      group_taken[static_cast<std::size_t>(group_of[i])] = 1;
      order.push_back(-1 - group_of[i]);
    }
  }
  const std::size_t packed = order.size();
  std::vector<Skyline_Item> ordered(packed);
  for (std::size_t i = 0; i < packed; ++i)
    ordered[i] = order[i] >= 0 ? items[static_cast<std::size_t>(order[i])]
                               : groups[static_cast<std::size_t>(-1 - order[i])].item;
  std::vector<Skyline_Place> by_order;
  for (const std::size_t window : kWindows) {
    if (window > 0 && !for_wire) continue;
    by_order = skyline_pack(ordered, strip, window, obstacles);
    std::int64_t top = 0;
    for (std::size_t i = 0; i < packed; ++i)
      top = std::max(top, by_order[i].y + ordered[i].shapes[static_cast<std::size_t>(by_order[i].shape)].second);
    if (static_cast<double>(top) <= height) break;
  }
  std::vector<Skyline_Place> places(N);
  for (std::size_t i = 0; i < packed; ++i) {
    if (order[i] >= 0)
      places[static_cast<std::size_t>(order[i])] = by_order[i];
    else
      place_group(groups[static_cast<std::size_t>(-1 - order[i])], by_order[i], items, places);
  }
  for (std::size_t k = 0; k < N; ++k) {
    if (fixed(k)) places[k] = {rules.x_least[k + 1], rules.y_least[k + 1], 0};
    if (ruled[k]) places[k] = ruled_places[k];
  }

  std::vector<Placed_Rect> rects(N);
  std::vector<char> turned(N, 0);
  std::vector<int> soft_widths(N, 0);
  for (std::size_t k = 0; k < N; ++k) {
    const auto [w, h] = items[k].shapes[static_cast<std::size_t>(places[k].shape)];
    rects[k] = {places[k].x, places[k].y, w, h};
    const Module& m = modules[k];
    if (fp.soft_shape(k) != nullptr) {
      soft_widths[k] = w;
    } else {
      const int read_w = m.rotated ? m.height : m.width;
      turned[k] = fp.may_turn(k) ? ((w != read_w) ? 1 : 0) : (m.rotated ? 1 : 0);
    }
  }
  int overlaps = 0;
  const Module_Orders orders = orders_of_placement(rects, overlaps);
  fp.set_placement(orders, turned, soft_widths);
}
