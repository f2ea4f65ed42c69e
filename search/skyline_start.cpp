#include "search/skyline_start.h"

#include <cmath>

#include "orders/placement_orders.h"
#include "skyline/skyline_packing.h"

void init_skyline(Clo_Red_Graph& fp, double width) {
  const Modules& modules = fp.get_modules();
  const auto N = static_cast<std::size_t>(fp.size());
  std::vector<Skyline_Item> items(N);
  for (std::size_t k = 0; k < N; ++k) {
    const Module& m = modules[k];
    auto& shapes = items[k].shapes;
    if (const Soft_Shape* soft = fp.soft_shape(k)) {
      for (int w = soft->min_width; w <= soft->max_width; ++w) shapes.emplace_back(w, soft_height(soft->area, w));
    } else {
      // Its shape as read first: of equal widths the packing keeps the first.
      const int w = m.rotated ? m.height : m.width;
      const int h = m.rotated ? m.width : m.height;
      shapes.emplace_back(std::min(w, h), std::max(w, h));
      if (w != h) shapes.emplace_back(std::max(w, h), std::min(w, h));
    }
  }
  const std::vector<Skyline_Place> places = skyline_pack(items, static_cast<std::int64_t>(std::floor(width)));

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
      turned[k] = (w != read_w) ? 1 : 0;
    }
  }
  int overlaps = 0;
  const Module_Orders orders = orders_of_placement(rects, overlaps);
  fp.set_placement(orders, turned, soft_widths);
}
