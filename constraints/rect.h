// Axis-parallel rectangles in design units, and how two of them meet:
// overlapping (a common area), touching (a common side segment) or apart.
#pragma once

#include <algorithm>

/// [x0, x1] x [y0, y1]; x0 < x1 and y0 < y1 for a rectangle read from a file.
struct Rect {
  double x0 = 0, y0 = 0, x1 = 0, y1 = 0;

  double width() const { return x1 - x0; }
  double height() const { return y1 - y0; }
  double area() const { return width() * height(); }
  /// Grown by hx on the left and right, hy below and above.
  Rect grown(double hx, double hy) const { return {x0 - hx, y0 - hy, x1 + hx, y1 + hy}; }
};

/// Lengths closer than this are taken as equal: coordinates written with
/// fractions by other tools survive a round trip through text.
inline constexpr double kSlack = 1e-6;

/// The lengths of the overlap of a and b in x and in y (<= 0: none that way).
inline double overlap_x(const Rect& a, const Rect& b) { return std::min(a.x1, b.x1) - std::max(a.x0, b.x0); }
inline double overlap_y(const Rect& a, const Rect& b) { return std::min(a.y1, b.y1) - std::max(a.y0, b.y0); }

/// Whether a and b share an area (more than kSlack each way).
inline bool overlap(const Rect& a, const Rect& b) { return overlap_x(a, b) > kSlack && overlap_y(a, b) > kSlack; }

/// Whether a and b overlap or share a piece of a side of positive length.
/// Meeting at a corner alone is not touching: nothing could pass between
/// them there, but nothing could run from one to the other either.
inline bool touch(const Rect& a, const Rect& b) {
  const double ox = overlap_x(a, b), oy = overlap_y(a, b);
  return (ox >= -kSlack && oy > kSlack) || (oy >= -kSlack && ox > kSlack);
}

/// Whether `inner` lies within `outer`.
inline bool inside(const Rect& inner, const Rect& outer) {
  return inner.x0 >= outer.x0 - kSlack && inner.y0 >= outer.y0 - kSlack && inner.x1 <= outer.x1 + kSlack &&
         inner.y1 <= outer.y1 + kSlack;
}
