// How the runs of one placement job are compared: by one cost, the same
// for every run.
#pragma once

#include <vector>

#include "api/run_result.h"
#include "api/run_settings.h"
#include "fplan/clo_red.h"

/// A weight as the user wrote it (0.45, not the float's
/// 0.44999998807907104): the shortest decimal that reads back as v.
double as_given(float v);

/// The cost runs are compared by, the same for every run of a command, in
/// the design's units (areas and wires of the grid divided back):
/// mode area: the area; mode wire: alpha x area + beta x wire (the search's
/// own cost); mode scaled: alpha x area / module area + beta x wire /
/// reference wire, the reference being the wire of the design packed in
/// rows before any search (the search's own references differ by run).
struct Run_Costs {
  char mode = 'a';
  double alpha = 0, beta = 0;
  double module_area = 1;
  double reference_wire = 0;  // 0: no wire term (a design without nets)
  int grid = 1;               // the design's grid units per design unit: costs count design units
  double of(const Run_Result& r) const;
};

/// The costs of the settings for the design in fp (left as it is).
Run_Costs run_costs(const Clo_Red_Graph& fp, const Run_Settings& s);

/// Index into `runs` of the best run: one that meets the constraints before
/// one that does not, then one that fits the outline, then the lowest cost,
/// then the earliest run. -1 when `runs` is empty.
int best_run(const std::vector<Run_Result>& runs, const Run_Costs& costs);
