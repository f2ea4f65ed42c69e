/*
 * Puts the runs of a job on one scale and picks the winner. run_costs fixes weights, grid and
 * references once from the design and settings; best_run then prices runs through Run_Costs::of,
 * so two costs compare only under the same Run_Costs.
 */
#include "api/run_costs.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdlib>
#include <string>

#include "api/pad_model.h"
#include "units/design_units.h"

double as_given(float v) {
  char text[32];
  // to_chars writes no terminating null; the string built from the range supplies the one strtod
  // needs.
  const auto end = std::to_chars(text, text + sizeof text, v).ptr;
  return std::strtod(std::string(text, end).c_str(), nullptr);
}

double Run_Costs::of(const Run_Result& r) const {
  // Widened before multiplying: a grid of 100000 squared is past a 32-bit int.
  const double a = in_design_units(r.area, std::int64_t{grid} * grid), w = in_design_units(r.wire, grid);
  switch (mode) {
    case 'w':
      return alpha * a + beta * w;
    case 's':
      return alpha * a / module_area + (reference_wire > 0 ? beta * w / reference_wire : 0.0);
    default:
      return a;
  }
}

Run_Costs run_costs(const Clo_Red_Graph& fp, const Run_Settings& s) {
  Run_Costs c;
  c.mode = s.mode;
  c.alpha = as_given(s.alpha);
  c.beta = as_given(s.beta);
  c.grid = fp.grid();
  c.module_area = std::max<double>(1, in_design_units(fp.getTotalArea(), std::int64_t{c.grid} * c.grid));
  if (s.mode == 's') {
    // The rows are packed on a copy, which leaves fp's own placement alone.
    Clo_Red_Graph rows = fp;
    apply_pads(rows, s);
    rows.init_rows(std::sqrt(static_cast<double>(fp.getTotalArea())));
    rows.packing();
    rows.Compute_Wire_Length();
    c.reference_wire = in_design_units(rows.getWire(), c.grid);
  }
  return c;
}

int best_run(const std::vector<Run_Result>& runs, const Run_Costs& costs) {
  if (runs.empty()) return -1;
  int best = 0;
  for (int i = 1; i < static_cast<int>(runs.size()); ++i) {
    const Run_Result& r = runs[static_cast<std::size_t>(i)];
    const Run_Result& b = runs[static_cast<std::size_t>(best)];
    if (r.meets_constraints != b.meets_constraints) {
      if (r.meets_constraints) best = i;
      continue;
    }
    if (r.fits != b.fits) {
      if (r.fits) best = i;
      continue;
    }
    const double cr = costs.of(r), cb = costs.of(b);
    // Equal costs go to the lower run number, whatever the order of the vector.
    if (cr < cb || (cr == cb && r.run < b.run)) best = i;
  }
  return best;
}
