/*
 * Sets up a floorplan's constraints by block index and answers questions about orientations, edges
 * and number formats. The constructor gives every per-block vector the length of names, and
 * fixed_of and empty rely on that. The orientation tests share one table whose order carries the
 * meaning: a name is turned into its position there and judged by that.
 */
#include "constraints/constraints.h"

#include <cstdio>
#include <utility>

Constraints::Constraints(std::vector<std::string> block_names) : names(std::move(block_names)) {
  const std::size_t n = names.size();
  halo.assign(n, Halo{});
  policy.assign(n, Orientation_Policy::any);
  boundary.assign(n, std::nullopt);
  region.assign(n, std::nullopt);
  // -1 stands for none because 0 is a valid index into fixed and into groups.
  fixed_at.assign(n, -1);
  group.assign(n, -1);
}

// Null for a free block. The pointer goes into the fixed vector, so a later push_back may leave it
// dangling. An index outside the design makes at() throw, a negative one too, since the cast turns
// it into a huge number.
const Fixed_Block* Constraints::fixed_of(int block) const {
  const int at = fixed_at.at(static_cast<std::size_t>(block));
  return at < 0 ? nullptr : &fixed[static_cast<std::size_t>(at)];
}

// The two defaults are not looked at: what holds for a block is read from its own halo and policy
// entries.
bool Constraints::empty() const {
  if (!fixed.empty() || !blockages.empty() || !groups.empty()) return false;
  for (std::size_t k = 0; k < names.size(); ++k)
    if (halo[k].x > 0 || halo[k].y > 0 || policy[k] != Orientation_Policy::any || boundary[k] || region[k])
      return false;
  return true;
}

namespace {
// By a quarter turn or none (second half), then the mirror.
constexpr const char* kOrientations[8] = {"N", "FN", "FS", "S", "W", "FW", "FE", "E"};

int orientation_index(const std::string& name) {
  for (int k = 0; k < 8; ++k)
    if (name == kOrientations[k]) return k;
  return -1;
}
}  // namespace

bool orientation_known(const std::string& name) { return orientation_index(name) >= 0; }

// An unknown name has index -1 and so counts as not turning.
bool orientation_turns(const std::string& name) { return orientation_index(name) >= 4; }

bool policy_allows(Orientation_Policy policy, const std::string& name) {
  const int k = orientation_index(name);
  switch (policy) {
    case Orientation_Policy::any:
      return k >= 0;
    case Orientation_Policy::flip:
      // The first four table entries have no quarter turn: FS at 2 passes, W at 4 does not.
      return k >= 0 && k < 4;
    case Orientation_Policy::none:
      return k == 0;
  }
  return false;
}

const char* policy_name(Orientation_Policy p) {
  switch (p) {
    case Orientation_Policy::any:
      return "any";
    case Orientation_Policy::flip:
      return "flip";
    case Orientation_Policy::none:
      return "none";
  }
  return "?";
}

const char* boundary_name(Boundary b) {
  switch (b) {
    case Boundary::left:
      return "left";
    case Boundary::right:
      return "right";
    case Boundary::bottom:
      return "bottom";
    case Boundary::top:
      return "top";
    case Boundary::bottom_left:
      return "bottom-left";
    case Boundary::bottom_right:
      return "bottom-right";
    case Boundary::top_left:
      return "top-left";
    case Boundary::top_right:
      return "top-right";
  }
  return "?";
}

bool boundary_left(Boundary b) { return b == Boundary::left || b == Boundary::bottom_left || b == Boundary::top_left; }
bool boundary_right(Boundary b) {
  return b == Boundary::right || b == Boundary::bottom_right || b == Boundary::top_right;
}
bool boundary_bottom(Boundary b) {
  return b == Boundary::bottom || b == Boundary::bottom_left || b == Boundary::bottom_right;
}
bool boundary_top(Boundary b) { return b == Boundary::top || b == Boundary::top_left || b == Boundary::top_right; }

std::string length_text(double v) {
  // -0.0 == 0 holds, so the assignment puts the positive zero in its place.
  if (v == 0) v = 0;  // no "-0"
  char text[32];
  // Ten digits hide binary rounding: 0.1 + 0.2 gives 0.3. From 1e10 on the text takes an exponent,
  // 1e+10.
  std::snprintf(text, sizeof text, "%.10g", v);
  return text;
}

// Appended piece by piece: GCC 12 warns falsely (-Wrestrict) on "[" + a string.
std::string rect_text(const Rect& r) {
  std::string s = "[";
  s += length_text(r.x0);
  s += ", " + length_text(r.y0) + ", " + length_text(r.x1) + ", " + length_text(r.y1) + "]";
  return s;
}

std::string point_text(double x, double y) {
  std::string s = "(";
  s += length_text(x);
  s += ", " + length_text(y) + ")";
  return s;
}
