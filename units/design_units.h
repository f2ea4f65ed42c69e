// A design's lengths on the engine's grid. The engine counts in whole grid
// units; a design unit holds `per_unit` of them (1, 2, 4, 5 or 10: each
// divides a power of ten, so every grid length is a finite decimal of
// design units). Areas count per_unit squared grid units per design unit.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

/// The grids a design may take, finest last.
inline constexpr int kGridSteps[] = {1, 2, 4, 5, 10};

/// v / per_unit as the shortest exact decimal: "12", "-3.5", "0.25". With
/// per_unit 1 it is std::to_string(v). per_unit must divide 10^18
/// (std::invalid_argument otherwise).
std::string exact_decimal(std::int64_t v, std::int64_t per_unit);

/// v / per_unit as a double (the nearest one to the exact decimal).
inline double in_design_units(std::int64_t v, std::int64_t per_unit) {
  return static_cast<double>(v) / static_cast<double>(per_unit);
}

/// The decimal `text` ("12", "-3.5", "+0.25", "7.") times per_unit, when
/// that is a whole number within +-1e15 (true, `out` set); false for
/// anything else, a number off the grid included. No exponent, no blanks.
bool grid_value(std::string_view text, std::int64_t per_unit, std::int64_t& out);
