// A design's block as the constraint checks see it: a hard block's size, or
// a soft block's area and range of shapes. Soft shapes are taken as exact
// (width x area / width, any real width within the range): the least any
// shape of whole units can need, so a check that refuses on them refuses
// only what no placement could meet.
#pragma once

#include <string>
#include <vector>

#include "constraints/constraints.h"

struct Block_Shape {
  std::string name;
  bool soft = false;
  double width = 0, height = 0;  // hard: as read (orientation N)
  double area = 0;               // soft: the area its shapes hold
  double min_aspect = 0, max_aspect = 0;  // soft: range of height / width
};

struct Size {
  double width = 0, height = 0;
};

/// A hard block's size as placed in each orientation `policy` allows: as
/// read, and turned when the policy turns.
std::vector<Size> hard_sizes(const Block_Shape& b, Orientation_Policy policy);

/// A hard block's size as placed in orientation `name`.
Size placed_size(const Block_Shape& b, const std::string& orientation);

/// The narrowest and widest shapes of a soft block.
double soft_min_width(const Block_Shape& b);
double soft_max_width(const Block_Shape& b);

/// Whether a soft block's shape width x height holds its area, at most
/// `share` (e.g. 0.005 for 0.5 %) above it, at an aspect within its range.
bool soft_shape_allowed(const Block_Shape& b, double width, double height, double share);

/// Whether the block fits within width x height in an orientation the
/// policy allows (a soft block: in some shape of its range).
bool fits_within(const Block_Shape& b, Orientation_Policy policy, double width, double height);

/// The least height (width) the block takes placed at most `max_width`
/// wide (`max_height` high); a very large number when it cannot.
double least_height(const Block_Shape& b, Orientation_Policy policy, double max_width);
double least_width(const Block_Shape& b, Orientation_Policy policy, double max_height);

/// The least area of the block grown by its halo on each side, over the
/// orientations (shapes) it may take.
double least_footprint(const Block_Shape& b, Orientation_Policy policy, Halo halo);

/// How a block is described in messages: "30 x 20", or "soft, area 600,
/// height / width 0.5 to 2".
std::string shape_text(const Block_Shape& b);
