// A fixed outline: its size from an aspect ratio and a whitespace share,
// and whether it can hold a design at all.
#pragma once

#include <cstdint>
#include <string>

#include "fplan/fplan.h"

/// The outline [0, W] x [0, H] of area (1 + whitespace / 100) x
/// module_area with height / width = aspect.
void outline_from(std::int64_t module_area, double aspect, double whitespace, double& width, double& height);

/// Empty when the outline (in fp's grid units) can hold the design (its
/// area, and each module one way or the other), else the problem in a line,
/// in design units.
std::string outline_problem(const FloorPlan& fp, double width, double height);
