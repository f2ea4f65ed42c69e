// The lines fplan prints about its runs, and which run is the best.
#pragma once

#include <string>
#include <vector>

#include "fplan-cli/options.h"
#include "fplan-cli/run_result.h"

/// Index into `runs` of the best run: one that fits the outline before one
/// that does not, then the lowest cost of the mode (area; alpha x area +
/// beta x wire; for scaled, each measured against the smallest over the
/// runs), then the earliest run. -1 when `runs` is empty.
int best_run(const std::vector<Run_Result>& runs, const Fplan_Options& o);

/// One line about a run (no line end). `outlined`: show whether it fits.
std::string run_line(const Run_Result& r, bool outlined);

/// The line about the start placement as packed (no line end).
std::string start_line(const Run_Result& start, bool outlined);

/// The min / median / max lines and the best run's line, each ending in a
/// line end.
std::string summary_lines(const std::vector<Run_Result>& runs, int best, bool outlined);

/// Median of the values (the mean of the middle two for an even count).
double median(std::vector<double> v);
