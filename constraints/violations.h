// Which constraints a placement misses, and by how much: the check every
// run's placement gets, and fplan-check's.
#pragma once

#include <string>
#include <vector>

#include "constraints/constraints.h"

/// A block as placed: lower-left corner, width and height as placed (after
/// any turn), its orientation's name (N ... FE).
struct Placed_Block {
  bool placed = true;  // false: missing from the placement, left out of every check
  double x = 0, y = 0;
  double width = 0, height = 0;
  std::string orientation = "N";
};

/// One line per violated constraint (no line end), naming the blocks and
/// the amount, none when every constraint holds:
///   "bk1: fixed at (100, 0), placed at (96, 0)"
///   "bk1: fixed in orientation N, placed FN"
///   "bk2, bk7: halos overlap by 3 x 1"
///   "bk3: overlaps blockage 1 [0, 300, 80, 444] by 10 x 5"
///   "bk3: 12 from the left edge"
///   "bk4: not in the bottom-left corner: 12 from the left edge, 0 from the bottom edge"
///   "bk5: 4.5 outside region [200, 200, 320, 330]"
///   "group 2 (bk6, bk7, bk8): not connected: bk6 bk7 | bk8"
///   "bk9: orientation W, policy flip"
/// `placed` is by block (c.names' order). Edges are the outline's
/// [0, W] x [0, H] when outline_width > 0, else the bounding box of the
/// placed blocks. Footprints (rectangles grown by their halos) may reach
/// past the outline; two overlap when they share an area, and count only
/// between blocks not both of one group. A group is connected when its
/// rectangles are through overlaps and shared side pieces of positive
/// length (corners meeting do not connect).
std::vector<std::string> violations(const Constraints& c, const std::vector<Placed_Block>& placed,
                                    double outline_width = 0, double outline_height = 0);
