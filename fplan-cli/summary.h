// The lines fplan prints about its runs, and which run is the best.
#pragma once

#include <string>
#include <vector>

#include "fplan-cli/options.h"
#include "fplan-cli/run_result.h"

/// The cost runs are compared by, the same for every run of a command:
/// mode area: the area; mode wire: alpha x area + beta x wire (the search's
/// own cost); mode scaled: alpha x area / module area + beta x wire /
/// reference wire, the reference being the wire of the design packed in
/// rows before any search (the search's own references differ by run).
struct Run_Costs {
  char mode = 'a';
  double alpha = 0, beta = 0;
  double module_area = 1;
  double reference_wire = 0;  // 0: no wire term (a design without nets)
  double of(const Run_Result& r) const;
};

/// The costs of fplan's options for the design in fp (left as it is).
Run_Costs run_costs(const Clo_Red_Graph& fp, const Fplan_Options& o);

/// Index into `runs` of the best run: one that fits the outline before one
/// that does not, then the lowest cost, then the earliest run. -1 when
/// `runs` is empty.
int best_run(const std::vector<Run_Result>& runs, const Run_Costs& costs);

/// One line about a run (no line end). `outlined`: show whether it fits.
std::string run_line(const Run_Result& r, bool outlined);

/// The line about the start placement as packed (no line end).
std::string start_line(const Run_Result& start, bool outlined);

/// The min / median / max lines and the best run's line, each ending in a
/// line end.
std::string summary_lines(const std::vector<Run_Result>& runs, int best, bool outlined);

/// Median of the values (the mean of the middle two for an even count).
double median(std::vector<double> v);
