/*
 * Carries constraints stated in design units into the engine's grid units before a search, and
 * checks a finished run against them in design units afterwards. The first part changes the
 * floorplan's orientations and rules; the second rebuilds the placed rectangles and records
 * violations in the run. Constraints count blocks from 0, while the rule arrays use labels one
 * higher, so block 0 is label 1.
 */
#include "api/run_constraints.h"

#include <algorithm>
#include <cmath>

#include "api/placement_text.h"
#include "input/orientation.h"

std::vector<Block_Shape> block_shapes(const FloorPlan& fp) {
  std::vector<Block_Shape> blocks;
  const Modules& modules = fp.get_modules();
  const double g = fp.grid();  // sizes in design units
  for (std::size_t k = 0; k < static_cast<std::size_t>(fp.size()); ++k) {
    const Module& m = modules[k];
    Block_Shape b;
    b.name = m.name;
    if (const Soft_Shape* s = fp.soft_shape(k); s != nullptr) {
      b.soft = true;
      // Areas divide by the grid squared: 400 at grid 2 is 100 in design units.
      b.area = static_cast<double>(s->area) / (g * g);
      b.min_aspect = s->min_aspect;
      b.max_aspect = s->max_aspect;
    } else {
      // As read: a module turned by a start placement is turned back.
      b.width = (m.rotated ? m.height : m.width) / g;
      b.height = (m.rotated ? m.width : m.height) / g;
    }
    blocks.push_back(b);
  }
  return blocks;
}

void limit_orientations(const Constraints& c, FloorPlan& fp) {
  // Stops at the shorter of the two lists; blocks whose policy is any are left untouched.
  for (int k = 0; k < c.size() && k < fp.size(); ++k) {
    const Orientation_Policy p = c.policy[static_cast<std::size_t>(k)];
    if (p != Orientation_Policy::any)
      fp.limit_orientations(static_cast<std::size_t>(k), policy_turns(p), p != Orientation_Policy::none);
  }
}

namespace {
// Design units to grid units: a corner to the nearest, a room's far side
// down and near side up, an obstacle's the other way, a halo up.
int nearest(double v, double g) { return static_cast<int>(std::llround(v * g)); }
// The slack absorbs rounding noise: 0.29 * 100 comes to 28.999999999999996, which must give 29 and
// not 28.
int down(double v, double g) { return static_cast<int>(std::floor(v * g + 1e-9)); }
// Likewise 0.07 * 100 comes to 7.000000000000001, which must give 7 and not 8.
int up(double v, double g) { return static_cast<int>(std::ceil(v * g - 1e-9)); }
}  // namespace

void apply_constraints(const Constraints& c, Clo_Red_Graph& fp, double outline_width, double outline_height) {
  // Without any of these the floorplan gets no rules at all. Orientation policies are not among
  // them, as limit_orientations handles those.
  const bool asks = !c.fixed.empty() || !c.blockages.empty() || !c.groups.empty() ||
                    std::any_of(c.halo.begin(), c.halo.end(), [](const Halo& h) { return h.x > 0 || h.y > 0; }) ||
                    std::any_of(c.boundary.begin(), c.boundary.end(), [](const auto& b) { return b.has_value(); }) ||
                    std::any_of(c.region.begin(), c.region.end(), [](const auto& r) { return r.has_value(); });
  if (!asks) return;
  const double g = fp.grid();
  const int n = std::min(c.size(), fp.size());
  Placement_Rules r;
  r.resize(fp.size());
  r.outline_width = static_cast<int>(outline_width);
  r.outline_height = static_cast<int>(outline_height);
  // Fixed blocks go first, because the loop after this one skips boundary and region for blocks
  // already marked as fixed.
  for (const Fixed_Block& f : c.fixed) {
    if (f.block < 0 || f.block >= n) continue;
    const auto k = static_cast<std::size_t>(f.block);
    bool turned = false;
    unsigned char mirror = 0;
    parse_orientation(f.orientation, turned, mirror);
    fp.freeze(k, turned, mirror, f.width > 0 ? nearest(f.width, g) : 0);
    // Read after the freeze, since the far sides below need the block's size in its fixed
    // orientation and width.
    const Module& m = fp.get_modules()[k];
    r.fixed[k + 1] = 1;
    r.x_least[k + 1] = nearest(f.x, g);
    r.y_least[k + 1] = nearest(f.y, g);
    // Near and far bounds enclose the block exactly: a corner at 3 with a width of 4 at grid 10
    // gives 30 and 70.
    r.x_most[k + 1] = r.x_least[k + 1] + m.width;
    r.y_most[k + 1] = r.y_least[k + 1] + m.height;
  }
  for (int k = 0; k < n; ++k) {
    const auto i = static_cast<std::size_t>(k);
    const std::size_t l = i + 1;
    r.halo_x[l] = up(c.halo[i].x, g);
    r.halo_y[l] = up(c.halo[i].y, g);
    r.group[l] = c.group[i];
    // A fixed block keeps its halo and group, but a region would overwrite the exact bounds set
    // above.
    if (r.fixed[l]) continue;
    if (const auto& b = c.boundary[i]) {
      r.to_left[l] = boundary_left(*b) ? 1 : 0;
      r.to_right[l] = boundary_right(*b) ? 1 : 0;
      r.to_bottom[l] = boundary_bottom(*b) ? 1 : 0;
      r.to_top[l] = boundary_top(*b) ? 1 : 0;
    }
    if (const auto& region = c.region[i]; region && fp.soft_shape(i) == nullptr && fp.may_turn(i)) {
      // A block that fits its region in one orientation only keeps it.
      const Module& m = fp.get_modules()[i];
      const double w = (m.rotated ? m.height : m.width) / g, h = (m.rotated ? m.width : m.height) / g;
      const bool as_read = w <= region->width() + kSlack && h <= region->height() + kSlack;
      const bool turned = h <= region->width() + kSlack && w <= region->height() + kSlack;
      // Fitting both ways or neither leaves the turn free. A 4 x 8 block in a 10 x 5 region fits
      // only turned, so it is kept turned.
      if (as_read != turned) fp.keep_turn(i, turned);
    }
    if (const auto& region = c.region[i]) {
      // At grid 2, a region from 1.25 to 3.75 becomes 3 to 7, so rounding never lets a block reach
      // outside it.
      r.x_least[l] = std::max(r.x_least[l], up(region->x0, g));
      r.y_least[l] = std::max(r.y_least[l], up(region->y0, g));
      r.x_most[l] = down(region->x1, g);
      r.y_most[l] = down(region->y1, g);
    }
  }
  // Rounded outward, the same span from 1.25 to 3.75 becomes 2 to 8 and stays fully covered.
  for (const Rect& b : c.blockages) r.blockages.push_back({down(b.x0, g), down(b.y0, g), up(b.x1, g), up(b.y1, g)});
  for (const std::vector<int>& group : c.groups) {
    std::vector<int> labels;
    for (const int k : group)
      if (k >= 0 && k < n) labels.push_back(k + 1);
    // Added even when no label is left, so that positions in r.groups match those in c.groups.
    r.groups.push_back(labels);
  }
  // Comes after the last rule is filled in; r is moved away on the next line and must not be used
  // after that.
  r.stamp();
  fp.set_rules(std::move(r));
}

std::vector<Placed_Block> placed_blocks(const FloorPlan& fp, const Run_Result& r) {
  const Placement pl = run_placement(fp, r);
  std::vector<Placed_Block> placed;
  const double g = fp.grid();  // places in design units
  for (std::size_t k = 0; k < pl.modules.size(); ++k) {
    const Placed_Module& m = pl.modules[k];
    const bool turned = k < r.rotated.size() && r.rotated[k];
    const unsigned char mirror = k < r.mirror.size() ? r.mirror[k] : 0;
    placed.push_back({true, static_cast<double>(m.x) / g, static_cast<double>(m.y) / g, static_cast<double>(m.w) / g,
                      static_cast<double>(m.h) / g, orientation_name(turned, mirror)});
  }
  return placed;
}

void check_constraints(const Constraints& c, const FloorPlan& fp, double outline_width, double outline_height,
                       Run_Result& r) {
  // Needs the run's rectangles and its turn and mirror flags to be final, and replaces the
  // violations of any earlier check.
  r.violations = violations(c, placed_blocks(fp, r), outline_width / fp.grid(), outline_height / fp.grid());
  r.meets_constraints = r.violations.empty();
}
