#include "constraints/block_shape.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace {
constexpr double kNever = std::numeric_limits<double>::max();
}  // namespace

std::vector<Size> hard_sizes(const Block_Shape& b, Orientation_Policy policy) {
  std::vector<Size> sizes{{b.width, b.height}};
  if (policy_turns(policy) && b.width != b.height) sizes.push_back({b.height, b.width});
  return sizes;
}

Size placed_size(const Block_Shape& b, const std::string& orientation) {
  if (orientation_turns(orientation)) return {b.height, b.width};
  return {b.width, b.height};
}

// aspect = height / width = area / width^2, so width = sqrt(area / aspect).
double soft_min_width(const Block_Shape& b) { return std::sqrt(b.area / b.max_aspect); }
double soft_max_width(const Block_Shape& b) { return std::sqrt(b.area / b.min_aspect); }

bool soft_shape_allowed(const Block_Shape& b, double width, double height, double share) {
  if (width <= 0 || height <= 0) return false;
  const double area = width * height, aspect = height / width;
  // The area held, at most `share` above it; the aspect range exactly (bar
  // the rounding of decimals).
  constexpr double kRounding = 1e-9;
  const bool holds = area >= b.area * (1 - kRounding) - kSlack && area <= b.area * (1 + share) + kSlack;
  return holds && aspect >= b.min_aspect * (1 - kRounding) && aspect <= b.max_aspect * (1 + kRounding);
}

bool fits_within(const Block_Shape& b, Orientation_Policy policy, double width, double height) {
  if (width <= 0 || height <= 0) return false;
  if (b.soft) {
    // Widths from the narrowest that fits the height to the widest allowed.
    const double lo = std::max(soft_min_width(b), b.area / height);
    const double hi = std::min(soft_max_width(b), width);
    return lo <= hi * (1 + 1e-12) + kSlack;
  }
  for (const Size& s : hard_sizes(b, policy))
    if (s.width <= width + kSlack && s.height <= height + kSlack) return true;
  return false;
}

double least_height(const Block_Shape& b, Orientation_Policy policy, double max_width) {
  if (b.soft) {
    const double w = std::min(soft_max_width(b), max_width);
    return w + kSlack >= soft_min_width(b) && w > 0 ? b.area / w : kNever;
  }
  double least = kNever;
  for (const Size& s : hard_sizes(b, policy))
    if (s.width <= max_width + kSlack) least = std::min(least, s.height);
  return least;
}

double least_width(const Block_Shape& b, Orientation_Policy policy, double max_height) {
  Block_Shape turned = b;
  if (b.soft) {
    // The same block with width and height exchanged: aspects inverted.
    turned.min_aspect = 1 / b.max_aspect;
    turned.max_aspect = 1 / b.min_aspect;
  } else {
    std::swap(turned.width, turned.height);
  }
  return least_height(turned, policy, max_height);
}

double least_footprint(const Block_Shape& b, Orientation_Policy policy, Halo halo) {
  const double hx = 2 * halo.x, hy = 2 * halo.y;
  if (b.soft) {
    // (w + hx)(area / w + hy) falls and then rises in w: least at
    // w = sqrt(area hx / hy), or at the nearer end of the range.
    const double lo = soft_min_width(b), hi = soft_max_width(b);
    const double w = hy > 0 ? std::clamp(std::sqrt(b.area * hx / hy), lo, hi) : hi;
    return (w + hx) * (b.area / w + hy);
  }
  double least = kNever;
  for (const Size& s : hard_sizes(b, policy)) least = std::min(least, (s.width + hx) * (s.height + hy));
  return least;
}

std::string shape_text(const Block_Shape& b) {
  if (!b.soft) return length_text(b.width) + " x " + length_text(b.height);
  return "soft, area " + length_text(b.area) + ", height / width " + length_text(b.min_aspect) + " to " +
         length_text(b.max_aspect);
}
