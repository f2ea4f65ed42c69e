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

// area * per_unit^2, and whether it is a whole number (up to the error of
// reading a decimal such as 22.1 into a double).
double on_grid(double area, int per_unit, bool& whole) {
  const double x = area * per_unit * per_unit;
  whole = std::fabs(x - std::round(x)) <= 1e-9 * std::max(1.0, std::fabs(x));
  return whole ? std::round(x) : x;
}

// Appends the widths [first, last] to the spans, joined to the last run
// when they follow it.
void add_span(Soft_Shape& s, std::int64_t first, std::int64_t last) {
  if (first > last) return;
  if (!s.spans.empty() && s.spans.back().second + 1 == first) {
    s.spans.back().second = static_cast<int>(last);
    return;
  }
  s.before.push_back(s.count());
  s.spans.emplace_back(static_cast<int>(first), static_cast<int>(last));
}

}  // namespace

int Soft_Shape::width_at(int k) const {
  // The last run whose count before it is at most k.
  const auto run = std::upper_bound(before.begin(), before.end(), k) - before.begin() - 1;
  return spans[static_cast<std::size_t>(run)].first + (k - before[static_cast<std::size_t>(run)]);
}

int Soft_Shape::index_at_or_above(std::int64_t width) const {
  // The first run that ends at or after `width`.
  const auto it = std::lower_bound(spans.begin(), spans.end(), width,
                                   [](const std::pair<int, int>& s, std::int64_t w) { return s.second < w; });
  if (it == spans.end()) return count();
  const auto run = static_cast<std::size_t>(it - spans.begin());
  return before[run] + static_cast<int>(std::max<std::int64_t>(0, width - it->first));
}

int Soft_Shape::index_of(std::int64_t width) const {
  const int k = index_at_or_above(width);
  return k < count() && width_at(k) == width ? k : -1;
}

int soft_height(std::int64_t area, int width) {
  return static_cast<int>((area + width - 1) / width);
}

std::int64_t soft_grid_area(double area, int per_unit) {
  bool whole = false;
  return static_cast<std::int64_t>(std::ceil(on_grid(area, per_unit, whole)));
}

std::int64_t soft_area_limit(double area, int per_unit) {
  bool whole = false;
  const double x = on_grid(area, per_unit, whole);
  if (!whole) return static_cast<std::int64_t>(std::floor(x * 1.005));
  // In integers: 1.005 * 200 as a double lies below 201.
  const auto n = static_cast<std::int64_t>(x);
  return n + n / 200;
}

bool make_soft_shape(std::int64_t area, std::int64_t max_area, double min_aspect, double max_aspect, Soft_Shape& shape,
                     std::string& why) {
  shape.area = area;
  shape.max_area = max_area;
  shape.min_aspect = min_aspect;
  shape.max_aspect = max_aspect;
  shape.spans.clear();
  shape.before.clear();
  // Heights stay within int: the width is at least area / INT_MAX.
  const int limit = static_cast<int>(std::min<std::int64_t>(area, INT_MAX));
  const std::int64_t lo = narrowest_with_aspect_at_most(area, max_aspect, limit);
  const std::int64_t hi = widest_with_aspect_at_least(area, min_aspect, limit);
  if (lo <= hi && (area + lo - 1) / lo <= INT_MAX && max_area >= area) {
    // A width w spares less than one row, at most w - 1 units: every width
    // up to the slack plus one keeps within the limit.
    const std::int64_t slack = shape.max_area - area;
    add_span(shape, lo, std::min(hi, slack + 1));
    // Above, widths of one height q run from ceil(area / q) to
    // floor((area - 1) / (q - 1)); those up to max_area / q keep within the
    // limit. Wider than the slack, a height is at most about 200 rows, so
    // the loop is short.
    for (std::int64_t w = std::max(lo, slack + 2); w <= hi;) {
      const std::int64_t q = (area + w - 1) / w;
      const std::int64_t end = q == 1 ? hi : std::min(hi, (area - 1) / (q - 1));
      add_span(shape, w, std::min(end, shape.max_area / q));
      w = end + 1;
    }
  }
  if (!shape.spans.empty()) return true;
  std::ostringstream os;
  os << "no shape of whole units has an area from " << area << " to " << shape.max_area
     << " and an aspect (height/width) within [" << min_aspect << ", " << max_aspect << "]";
  why = os.str();
  return false;
}

int squarest_width(const Soft_Shape& shape) {
  const double target = std::min(std::max(1.0, shape.min_aspect), shape.max_aspect);
  const double near = std::sqrt(static_cast<double>(shape.area) / target);
  int best = shape.narrowest();
  double best_off = 0;
  std::int64_t best_area = 0;
  const auto weigh = [&](int k) {
    if (k < 0 || k >= shape.count()) return;
    const int width = shape.width_at(k);
    const double off = std::fabs(std::log(aspect_of(shape.area, width) / target));
    const std::int64_t a = std::int64_t{width} * soft_height(shape.area, width);
    if (best_area == 0 || off < best_off || (off == best_off && (a < best_area || (a == best_area && width < best)))) {
      best = width;
      best_off = off;
      best_area = a;
    }
  };
  // The aspect falls with the width: the best lies next to sqrt(area /
  // target) (two legal widths either side of it) or at an end of the range.
  weigh(0);
  weigh(shape.count() - 1);
  const int at = shape.index_at_or_above(std::llround(near));
  for (int k = at - 2; k <= at + 2; ++k) weigh(k);
  return best;
}

bool soft_shape_fits(const Soft_Shape& shape, std::int64_t width, std::int64_t height) {
  return shape.legal_width(width) && height == soft_height(shape.area, static_cast<int>(width));
}

std::pair<int, int> scaled_pin(const Soft_Shape& shape, std::pair<int, int> read, int width, int height) {
  return {static_cast<int>(rounded_scale(read.first, width, shape.read_width)),
          static_cast<int>(rounded_scale(read.second, height, shape.read_height))};
}
