#include "cost/cost.h"

#include <algorithm>

double outline_excess(const Modules_Info& info, int width, int height, const Outline& outline) {
  const double W = outline.width;
  const double H = outline.height;
  if (!outline.set() || (width <= W && height <= H)) return 0;
  // Module by module, so that moving in one of several modules that stick
  // out already lowers the cost; the strips steer the chip's shape towards
  // the outline's even where few modules stick out far.
  double outside = 0;
  for (const Module_Info& m : info) {
    const double inside_w = std::max(0.0, std::min<double>(m.rx, W) - m.x);
    const double inside_h = std::max(0.0, std::min<double>(m.ry, H) - m.y);
    outside += static_cast<double>(m.rx - m.x) * (m.ry - m.y) - inside_w * inside_h;
  }
  const double over_w = std::max(0.0, width - W);
  const double over_h = std::max(0.0, height - H);
  return outside + over_w * H + over_h * W;
}

double weighed_cost(const Cost_Weights& w, std::int64_t area, std::int64_t wire, double penalty, double excess) {
  const auto a = static_cast<double>(area);
  const auto l = static_cast<double>(wire);
  double cost = a;
  switch (w.mode) {
    case 'w':
      cost = w.alpha * a + w.beta * l;
      break;
    case 's':
      // A design without nets has no wire term to weigh.
      cost = w.alpha * (w.A > 0 ? a / static_cast<double>(w.A) : a) +
             w.beta * (w.W > 0 ? l / static_cast<double>(w.W) : 0.0);
      break;
    default:
      break;
  }
  if (penalty > 0 && excess > 0) {
    double area_weight = 1;
    if (w.mode == 'w') area_weight = w.alpha;
    if (w.mode == 's') area_weight = w.alpha / static_cast<double>(w.A > 0 ? w.A : 1);
    cost += penalty * area_weight * excess;
  }
  return cost;
}
