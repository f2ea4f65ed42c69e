// Runs of the search, each in a child process of its own, at most --jobs at
// once: a run that fails or is stopped by a signal cannot take the others
// or the summary with it, and each run's processor time is its process's.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "fplan-cli/options.h"
#include "api/run_result.h"
#include "fplan/clo_red.h"

struct Run_Set {
  std::vector<Run_Result> results;  // finished runs, in run order
  int signal = 0;                   // SIGINT or SIGTERM that stopped the runs, else 0
  std::vector<std::string> failures;  // one line per run the engine failed in
};

/// Runs o.runs searches as `settings` say on copies of fp (seeds o.seed,
/// o.seed + 1, ...), at most o.jobs at once. `report` gets each
/// finished run in run order. SIGINT and SIGTERM stop every running search at
/// its next move; those runs still send their best placement, no new run
/// starts. Progress goes to standard error when it is a terminal and not
/// o.quiet.
Run_Set run_all(Clo_Red_Graph& fp, const Fplan_Options& o, const Run_Settings& settings,
                const std::function<void(const Run_Result&)>& report);
