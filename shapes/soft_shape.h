// The shapes a soft module may take. A soft module has a fixed area and a
// range of aspect ratios, aspect = height / width (as Bookshelf gives it).
// Its shapes are whole units: a width w and the least height that holds the
// area, h = ceil(area / w); so w * h is the area plus less than one row of
// w units. A shape is legal when its aspect h / w lies within the range.
// Since h / w falls strictly as w grows, the legal widths are one interval.
#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

struct Soft_Shape {
  std::int64_t area = 0;  // whole units: the area as read, rounded up
  double min_aspect = 0;  // height / width
  double max_aspect = 0;
  int min_width = 0;  // the legal widths: min_width .. max_width
  int max_width = 0;
  // The outline the pins were read on; a reshaped module's pins keep their
  // place relative to its outline.
  int read_width = 0;
  int read_height = 0;
  std::vector<std::pair<int, int>> read_pins;
};

/// The least height that holds `area` at `width` (> 0).
int soft_height(std::int64_t area, int width);

/// The shape range of a soft module of `area` (> 0, whole units) and aspect
/// range [min_aspect, max_aspect] (0 < min <= max); false, with `why` set,
/// when no shape of whole units has an aspect within the range.
bool make_soft_shape(std::int64_t area, double min_aspect, double max_aspect, Soft_Shape& shape, std::string& why);

/// The legal width whose shape is nearest a square: the aspect nearest 1
/// that the range allows, by ratio; ties go to the smaller w * h, then the
/// smaller width.
int squarest_width(const Soft_Shape& shape);

/// Whether width x height is a legal shape of `shape`.
bool soft_shape_fits(const Soft_Shape& shape, std::int64_t width, std::int64_t height);

/// Pin (x, y), read on the read outline, on the module reshaped to width x
/// height: scaled with the outline, rounded to the nearest unit.
std::pair<int, int> scaled_pin(const Soft_Shape& shape, std::pair<int, int> read, int width, int height);
