// Where a drawing puts the placement: grid units to pixels under one
// scale, y turned to grow upward.
#pragma once

struct Svg_Frame {
  double left = 0;   // pixel column of grid x = x0
  double top = 0;    // pixel row of grid y = y1
  double scale = 1;  // pixels per grid unit
  double x0 = 0;     // the drawing's left edge, in grid units
  double y1 = 0;     // its top edge, in grid units

  double X(double x) const { return left + (x - x0) * scale; }
  double Y(double y) const { return top + (y1 - y) * scale; }
};
