#include "api/run_constraints.h"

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
  for (int k = 0; k < c.size() && k < fp.size(); ++k) {
    const Orientation_Policy p = c.policy[static_cast<std::size_t>(k)];
    if (p != Orientation_Policy::any)
      fp.limit_orientations(static_cast<std::size_t>(k), policy_turns(p), p != Orientation_Policy::none);
  }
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
  r.violations = violations(c, placed_blocks(fp, r), outline_width / fp.grid(), outline_height / fp.grid());
  r.meets_constraints = r.violations.empty();
}
