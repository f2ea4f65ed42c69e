// The shapes a soft module may take. A soft module has a fixed area and a
// range of aspect ratios, aspect = height / width (as Bookshelf gives it).
// Its shapes are whole units (of the engine's grid): a width w and the least
// height that holds the area, h = ceil(area / w); so w * h is the area plus
// less than one row of w units. A shape is legal when its aspect h / w lies
// within the range and w * h is at most the module's largest area (0.5 %
// above the area as read: soft_area_limit). Since h / w falls strictly as w
// grows, the widths of legal aspect are one interval; the area limit leaves
// runs of consecutive widths in it, held as spans.
#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

struct Soft_Shape {
  std::int64_t area = 0;      // whole units: the area as read, rounded up
  std::int64_t max_area = 0;  // the largest w * h a shape may have
  double min_aspect = 0;      // height / width
  double max_aspect = 0;
  // The legal widths, ascending, as runs [first, last] of consecutive widths
  // (one run when every width of legal aspect keeps the area); before[i] is
  // the number of legal widths in the runs before run i.
  std::vector<std::pair<int, int>> spans;
  std::vector<int> before;
  // The outline the pins were read on; a reshaped module's pins keep their
  // place relative to its outline.
  int read_width = 0;
  int read_height = 0;
  std::vector<std::pair<int, int>> read_pins;

  /// The number of legal widths (at least 1 once made).
  int count() const { return spans.empty() ? 0 : before.back() + spans.back().second - spans.back().first + 1; }
  int narrowest() const { return spans.front().first; }
  int widest() const { return spans.back().second; }
  /// The legal width number k (0 <= k < count()), narrowest first.
  int width_at(int k) const;
  /// The number of legal width `width` (width_at(index_of(w)) == w); -1 when
  /// `width` is not legal.
  int index_of(std::int64_t width) const;
  bool legal_width(std::int64_t width) const { return index_of(width) >= 0; }
  /// The number of the narrowest legal width at or above `width` (count()
  /// when none is).
  int index_at_or_above(std::int64_t width) const;
};

/// The least height that holds `area` at `width` (> 0).
int soft_height(std::int64_t area, int width);

/// A soft module's area on a grid of `per_unit` units per design unit:
/// area * per_unit^2, rounded up.
std::int64_t soft_grid_area(double area, int per_unit);

/// The largest w * h a soft module of `area` (design units) may take on a
/// grid of `per_unit` units per design unit: 1.005 * area * per_unit^2,
/// rounded down (a whole product of the grid counts exactly).
std::int64_t soft_area_limit(double area, int per_unit);

/// The shapes of a soft module of `area` (> 0, whole units), w * h at most
/// `max_area` (none when below area), and aspect range [min_aspect, max_aspect]
/// (0 < min <= max); false, with `why` set, when no shape has an aspect
/// within the range and an area within the limit.
bool make_soft_shape(std::int64_t area, std::int64_t max_area, double min_aspect, double max_aspect, Soft_Shape& shape,
                     std::string& why);

/// The legal width whose shape is nearest a square: the aspect nearest 1
/// that the range allows, by ratio; ties go to the smaller w * h, then the
/// smaller width.
int squarest_width(const Soft_Shape& shape);

/// Whether width x height is a legal shape of `shape`.
bool soft_shape_fits(const Soft_Shape& shape, std::int64_t width, std::int64_t height);

/// Pin (x, y), read on the read outline, on the module reshaped to width x
/// height: scaled with the outline, rounded to the nearest unit.
std::pair<int, int> scaled_pin(const Soft_Shape& shape, std::pair<int, int> read, int width, int height);
