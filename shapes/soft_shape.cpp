#include "shapes/soft_shape.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <sstream>

namespace {

double aspect_of(std::int64_t area, int width) {
  const std::int64_t height = (area + width - 1) / width;  // whole units, rounded up
  return static_cast<double>(height) / width;
}

// Largest w in [1, limit] with aspect_of(w) >= bound (aspect falls as w grows);
// 0 when none.
int widest_with_aspect_at_least(std::int64_t area, double bound, int limit) {
  if (aspect_of(area, 1) < bound) return 0;
  int lo = 1, hi = limit;  // aspect_of(lo) >= bound
  while (lo < hi) {
    const int mid = lo + (hi - lo + 1) / 2;
    if (aspect_of(area, mid) >= bound)
      lo = mid;
    else
      hi = mid - 1;
  }
  return lo;
}

// Smallest w in [1, limit] with aspect_of(w) <= bound; limit + 1 when none.
int narrowest_with_aspect_at_most(std::int64_t area, double bound, int limit) {
  if (aspect_of(area, limit) > bound) return limit + 1;
  int lo = 1, hi = limit;  // aspect_of(hi) <= bound
  while (lo < hi) {
    const int mid = lo + (hi - lo) / 2;
    if (aspect_of(area, mid) <= bound)
      hi = mid;
    else
      lo = mid + 1;
  }
  return lo;
}

long long rounded_scale(int v, int to, int from) {
  return from > 0 ? std::llround(static_cast<double>(v) * to / from) : 0;
}

}  // namespace

int soft_height(std::int64_t area, int width) {
  return static_cast<int>((area + width - 1) / width);
}

bool make_soft_shape(std::int64_t area, double min_aspect, double max_aspect, Soft_Shape& shape, std::string& why) {
  shape.area = area;
  shape.min_aspect = min_aspect;
  shape.max_aspect = max_aspect;
  // Heights stay within int: the width is at least area / INT_MAX.
  const int limit = static_cast<int>(std::min<std::int64_t>(area, INT_MAX));
  shape.min_width = narrowest_with_aspect_at_most(area, max_aspect, limit);
  shape.max_width = widest_with_aspect_at_least(area, min_aspect, limit);
  if (shape.min_width <= shape.max_width && (area + shape.min_width - 1) / shape.min_width <= INT_MAX) return true;
  std::ostringstream os;
  os << "no shape of whole units has area " << area << " and an aspect (height/width) within [" << min_aspect << ", "
     << max_aspect << "]";
  why = os.str();
  return false;
}

int squarest_width(const Soft_Shape& shape) {
  const double target = std::min(std::max(1.0, shape.min_aspect), shape.max_aspect);
  const double near = std::sqrt(static_cast<double>(shape.area) / target);
  int best = shape.min_width;
  double best_off = 0;
  std::int64_t best_area = 0;
  const auto weigh = [&](long long w) {
    if (w < shape.min_width || w > shape.max_width) return;
    const int width = static_cast<int>(w);
    const double off = std::fabs(std::log(aspect_of(shape.area, width) / target));
    const std::int64_t a = std::int64_t{width} * soft_height(shape.area, width);
    if (best_area == 0 || off < best_off || (off == best_off && (a < best_area || (a == best_area && width < best)))) {
      best = width;
      best_off = off;
      best_area = a;
    }
  };
  // The aspect falls with the width: the best lies next to sqrt(area / target)
  // or at an end of the range.
  weigh(shape.min_width);
  weigh(shape.max_width);
  for (long long w = std::llround(near) - 2; w <= std::llround(near) + 2; ++w) weigh(w);
  return best;
}

bool soft_shape_fits(const Soft_Shape& shape, std::int64_t width, std::int64_t height) {
  return width >= shape.min_width && width <= shape.max_width &&
         height == soft_height(shape.area, static_cast<int>(width));
}

std::pair<int, int> scaled_pin(const Soft_Shape& shape, std::pair<int, int> read, int width, int height) {
  return {static_cast<int>(rounded_scale(read.first, width, shape.read_width)),
          static_cast<int>(rounded_scale(read.second, height, shape.read_height))};
}
