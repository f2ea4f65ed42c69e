// Drawing a placement as SVG.
#pragma once

#include <string>

#include "fplan/fplan.h"
#include "plot/placement.h"

enum class Net_Style { none, bbox, star };

struct Svg_Options {
  std::string title;  // names the design in the heading
  std::string note;   // a second heading line (source, block), may be empty
  Net_Style nets = Net_Style::none;
  int size = 1000;  // pixels along the longer side of the drawing
};

/// The whole SVG document. Every module is a rectangle of class "module"
/// labelled with its name where the label fits; y grows upward.
std::string draw_svg(const FloorPlan& fp, const Placement& pl, const Svg_Options& opt);
