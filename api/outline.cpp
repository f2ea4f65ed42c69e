/*
 * Sizes a fixed outline from an aspect ratio and a whitespace share, and refuses one that cannot
 * hold a design: by total area first, then by each module alone, upright or turned. Passing both
 * tests does not promise that a packing exists.
 */
#include "api/outline.h"

#include <cmath>
#include <cstdio>

#include "units/design_units.h"

void outline_from(std::int64_t module_area, double aspect, double whitespace, double& width, double& height) {
  // For an area of 1000 with 10 percent whitespace and aspect 2, the width is sqrt(550), about
  // 23.5, and the height about 46.9.
  width = std::sqrt((1 + whitespace / 100) * static_cast<double>(module_area) / aspect);
  height = aspect * width;
}

std::string outline_problem(const FloorPlan& fp, double width, double height) {
  const int g = fp.grid();
  char size[96];
  std::snprintf(size, sizeof size, "%.6g x %.6g", width / g, height / g);
  if (width * height < static_cast<double>(fp.getTotalArea()))
    return std::string("the outline ") + size + " is smaller than the modules (total area " +
           exact_decimal(fp.getTotalArea(), std::int64_t{g} * g) + ")";
  for (int k = 0; k < fp.size(); ++k) {
    const Module& m = fp.get_modules()[static_cast<std::size_t>(k)];
    const bool upright = m.width <= width && m.height <= height;
    const bool turned = m.height <= width && m.width <= height;
    if (!upright && !turned)
      return "module " + m.name + " (" + exact_decimal(m.width, g) + " x " + exact_decimal(m.height, g) +
             ") does not fit the outline " + size + " either way";
  }
  return "";
}
