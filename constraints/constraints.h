// What a floorplan must hold beside "no overlaps" and the outline: blocks
// fixed in place, halos kept free around blocks, blockages no block may
// cover, blocks at an edge or corner, blocks inside a region, groups that
// form one cluster, and the orientations each block may take. Coordinates
// are design units, the outline's lower-left corner at (0, 0). Blocks are
// named by their index in the design (the order the caller gave their
// names in); docs/constraints.md gives the file format.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "constraints/rect.h"

/// The orientations a block may take: any of the eight; flip, the four
/// without a quarter turn (N, S, FN, FS); none, N alone.
enum class Orientation_Policy { any, flip, none };

/// The edge or corner of the outline (of the chip without one) a block
/// touches.
enum class Boundary { left, right, bottom, top, bottom_left, bottom_right, top_left, top_right };

/// Space kept free around a block: hx on its left and right, hy below and
/// above. Two blocks' grown rectangles (footprints) never overlap, unless
/// both are of one group.
struct Halo {
  double x = 0;
  double y = 0;
};

/// A block placed where the user says: lower-left corner (x, y) in an
/// orientation. A soft block's shape (width x height as placed) may be
/// given too; without one only its corner and orientation are fixed.
struct Fixed_Block {
  int block = -1;
  double x = 0, y = 0;
  std::string orientation = "N";
  double width = 0, height = 0;  // a soft block's shape as placed; 0: free
};

struct Constraints {
  /// Names of the design's blocks, by index.
  std::vector<std::string> names;

  std::vector<Fixed_Block> fixed;        // in the order given
  std::vector<Rect> blockages;           // in the order given
  std::vector<std::vector<int>> groups;  // each two blocks or more, a block in one group at most
  Halo default_halo;
  Orientation_Policy default_policy = Orientation_Policy::any;

  // By block index, each sized as `names`:
  std::vector<Halo> halo;  // the default or the block's own
  std::vector<Orientation_Policy> policy;
  std::vector<std::optional<Boundary>> boundary;
  std::vector<std::optional<Rect>> region;
  std::vector<int> fixed_at;  // index into `fixed`, -1: free
  std::vector<int> group;     // index into `groups`, -1: none

  /// No constraint on the blocks `names`.
  explicit Constraints(std::vector<std::string> block_names = {});

  int size() const { return static_cast<int>(names.size()); }
  const Fixed_Block* fixed_of(int block) const;
  /// Whether nothing is asked beyond a placement without overlaps.
  bool empty() const;
};

/// The eight orientation names, N, FN, FS, S, W, FW, FE, E: by a quarter
/// turn anticlockwise or none, then a mirror of the placed block.
bool orientation_known(const std::string& name);
/// Whether the orientation turns the block a quarter turn (W, FW, FE, E).
bool orientation_turns(const std::string& name);
/// Whether `policy` allows the orientation `name`.
bool policy_allows(Orientation_Policy policy, const std::string& name);
/// Whether `policy` allows a quarter turn.
inline bool policy_turns(Orientation_Policy policy) { return policy == Orientation_Policy::any; }

const char* policy_name(Orientation_Policy p);
/// "left", ..., "bottom-left", ...
const char* boundary_name(Boundary b);
/// Whether the boundary holds the edge: a corner holds both its edges.
bool boundary_left(Boundary b);
bool boundary_right(Boundary b);
bool boundary_bottom(Boundary b);
bool boundary_top(Boundary b);

/// A length as messages give it: up to ten significant digits, no
/// trailing zeros ("100", "4.5").
std::string length_text(double v);
/// "[x0, y0, x1, y1]".
std::string rect_text(const Rect& r);
/// "(x, y)".
std::string point_text(double x, double y);
