// What a placement costs: area, wire length or both, weighed, plus a
// penalty for what lies outside a fixed outline.
#pragma once

#include <cstdint>

#include "fplan/fplan.h"

/// How a placement is weighed: mode 'a' area alone, 'w' alpha * area + beta
/// * wire, 's' the same with area and wire measured against the reference
/// values A and W.
struct Cost_Weights {
  char mode = 'a';
  double alpha = 0;
  double beta = 0;
  std::int64_t A = 0;
  std::int64_t W = 0;
  bool weighs_wire() const { return mode == 'w' || mode == 's'; }
};

/// A fixed outline [0, width] x [0, height]; none when either side is 0.
struct Outline {
  double width = 0;
  double height = 0;
  bool set() const { return width > 0 && height > 0; }
};

/// The area by which a packing (`info`, the chip width x height) exceeds
/// `outline`: the area of the modules outside it plus the strips by which
/// the chip is wider or taller than it (each as long as the outline's
/// side). 0 without an outline or when the chip fits.
double outline_excess(const Modules_Info& info, int width, int height, const Outline& outline);

/// The cost of a placement of `area` and `wire` under `w`, raised by
/// `penalty` times the area term's weight per unit of area outside the
/// outline (`excess`, as outline_excess gives it).
double weighed_cost(const Cost_Weights& w, std::int64_t area, std::int64_t wire, double penalty, double excess);
