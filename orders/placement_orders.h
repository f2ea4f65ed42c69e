// The pair of module orders of a given placement: every pair of modules that
// do not overlap keeps a relation its rectangles have (left of, or below),
// so packing the orders moves no module right or up of where it was.
#pragma once

#include <cstdint>
#include <vector>

#include "orders/module_orders.h"

/// A placed module: lower-left corner and size.
struct Placed_Rect {
  std::int64_t x = 0;
  std::int64_t y = 0;
  std::int64_t width = 0;
  std::int64_t height = 0;
};

/// The orders of the rectangles, module k being rects[k - 1]. Pairs that
/// overlap take whatever relation the orders give them, lower-left centres
/// first (the packing then separates them); `overlaps` counts them.
Module_Orders orders_of_placement(const std::vector<Placed_Rect>& rects, int& overlaps);
