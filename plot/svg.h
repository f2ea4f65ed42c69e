// Drawing a placement as SVG.
#pragma once

#include <string>

#include "constraints/constraints.h"
#include "fplan/fplan.h"
#include "plot/placement.h"

enum class Net_Style { none, bbox, star };

struct Svg_Options {
  std::string title;  // names the design in the heading
  std::string note;   // a second heading line (source, block), may be empty
  Net_Style nets = Net_Style::none;
  int size = 1000;  // pixels along the longer side of the drawing
  // A fixed outline [0, W] x [0, H] the run was given, in the design's grid
  // units (as the placement); 0: none. It is drawn, and blocks that cross it
  // are marked.
  double outline_width = 0;
  double outline_height = 0;
  // The run's constraints (design units, blocks in design order), drawn
  // with the placement; null: none, and nothing of them drawn.
  const Constraints* constraints = nullptr;
};

/// The whole SVG document; its texts give sizes in design units (the
/// placement's grid units divided by fp.grid()). Every module is a rectangle of class "module"
/// labelled with its name where the label fits, else with its number (from
/// 1, in design order), which a legend below the drawing resolves; soft
/// modules have a paler fill and a dashed border; y grows upward. The
/// canvas is wide enough for the heading lines whatever the chip's shape.
/// With constraints: blockages hatched grey (class "blockage"), regions as
/// dashed rectangles named after their blocks ("region"), halos as pale
/// rectangles behind the blocks ("halo"), fixed blocks with a thick border
/// and a lock ("fixed-mark"), edge blocks with a bar ("edge-mark"), each
/// kind with a legend line; without any, the drawing is as before.
std::string draw_svg(const FloorPlan& fp, const Placement& pl, const Svg_Options& opt);
