// Best-fit skyline packing of rectangles into a strip of given width: the
// lowest stretch of the skyline is filled by the widest shape that fits it,
// else raised to its lower neighbour. Dense on mixes of many sizes, and a
// soft rectangle, offered at many widths, fills a stretch exactly.
#pragma once

#include <cstdint>
#include <utility>
#include <vector>

/// The shapes an item may take, (width, height) by width ascending: a hard
/// rectangle as read and turned, a soft one at each of its legal widths.
struct Skyline_Item {
  std::vector<std::pair<int, int>> shapes;
};

/// Where an item went: its lower-left corner and the shape it took (an
/// index into its shapes).
struct Skyline_Place {
  std::int64_t x = 0;
  std::int64_t y = 0;
  int shape = 0;
};

/// Packs every item into the strip [0, width] x [0, inf), bottom up; the
/// places follow the items' order. With a `window` (> 0), the best fit is
/// sought among the first `window` items not yet placed, in their order, and
/// among all only when none of those fits: items near in the order end up
/// near on the strip. An item wider than the strip in every shape goes,
/// narrowest, on top at x = 0, past the strip's right edge. Items with no
/// shape or a shape of zero or negative size are refused
/// (std::invalid_argument).
std::vector<Skyline_Place> skyline_pack(const std::vector<Skyline_Item>& items, std::int64_t width,
                                        std::size_t window = 0);

/// A rectangle [x0, x1) x [y0, y1) of the strip no item may cover.
struct Skyline_Obstacle {
  std::int64_t x0 = 0, y0 = 0, x1 = 0, y1 = 0;
};

/// As above, around `obstacles`: an item goes only where it covers none of
/// them (in the shape and at the side of its stretch that allow it); the
/// part of a stretch an obstacle stands on is raised to the obstacle's top,
/// and a stretch nothing fits in is raised to its lower neighbour or the
/// lowest obstacle above it, whichever is lower.
std::vector<Skyline_Place> skyline_pack(const std::vector<Skyline_Item>& items, std::int64_t width,
                                        std::size_t window, const std::vector<Skyline_Obstacle>& obstacles);
