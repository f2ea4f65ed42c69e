// What a drawing shows of a run's constraints: blockages hatched grey,
// regions as dashed rectangles named after the blocks they hold, each
// block's halo as a pale band behind it, fixed blocks with a thick border
// and a lock, edge and corner blocks with a bar inside the side toward
// their edge. The constraints are in design units; the placement, and all
// this, on the design's grid.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <vector>

#include "constraints/constraints.h"
#include "plot/placement.h"
#include "plot/svg_frame.h"

class Constraint_Drawing {
 public:
  struct Box {
    double x0 = 0, y0 = 0, x1 = 0, y1 = 0;  // grid units
  };

  /// The constraints `c` on the blocks of `pl` (by index, as the design
  /// orders them; blocks past either list are left out), on a grid of
  /// `grid` units per design unit.
  Constraint_Drawing(const Constraints& c, const Placement& pl, int grid);

  /// The box all of it covers, halos and fixed places included; none when
  /// nothing is drawn.
  std::optional<Box> extent() const;
  /// Whether the constraints fix block k.
  bool fixed(std::size_t k) const;
  /// One legend line per kind drawn; `outlined`: edges are the outline's,
  /// else the chip's.
  std::vector<std::string> notes(bool outlined) const;
  /// What goes behind the blocks: the halos.
  std::string behind(const Svg_Frame& f) const;
  /// What goes over them: blockages, regions, the marks of fixed and edge
  /// blocks.
  std::string over(const Svg_Frame& f) const;

 private:
  struct Shape {
    Box box;
    std::string title;
  };
  struct Region {
    Box box;
    std::string title, label;
  };
  struct Fixed {
    Box block;               // as placed
    std::optional<Box> due;  // where it is fixed, when it lies elsewhere
    std::string title;
  };
  struct Edge {
    Box block;
    Boundary side;
    std::string title;
  };
  std::vector<Shape> blockages_, halos_;
  std::vector<Region> regions_;
  std::vector<Fixed> fixed_;
  std::vector<Edge> edges_;
  std::vector<bool> is_fixed_;  // by block
};
