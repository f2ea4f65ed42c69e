// The lines fplan prints about its runs, and which run is the best.
#pragma once

#include <string>
#include <vector>

#include "fplan-cli/options.h"
#include "api/run_result.h"
#include "api/run_costs.h"

/// One line about a run (no line end), in design units (`grid` units of the
/// run's figures per design unit). `outlined`: show whether it fits;
/// `constrained`: whether it meets the constraints.
std::string run_line(const Run_Result& r, bool outlined, int grid = 1, bool constrained = false);

/// The line about the start placement as packed (no line end).
std::string start_line(const Run_Result& start, bool outlined, int grid = 1);

/// The header line of a fixed-outline run naming its pad model, and why
/// when it is the default.
std::string pads_line(Pad_Model pads, bool by_default);

/// The min / median / max lines and the best run's line, each ending in a
/// line end.
std::string summary_lines(const std::vector<Run_Result>& runs, int best, bool outlined, int grid = 1,
                          bool constrained = false);

/// Median of the values (the mean of the middle two for an even count).
double median(std::vector<double> v);
