// One seeded search of a placement job, on an engine the run owns.
#pragma once

#include <csignal>
#include <cstdint>
#include <functional>

#include "api/run_result.h"
#include "api/run_settings.h"
#include "fplan/clo_red.h"

/// How far a run is, as its search reports it.
struct Run_Progress {
  double best_dead = 0;  // dead space of the best placement so far, percent
  bool best_fits = true; // that placement lies within the outline
  double cpu_seconds = 0;
  double share = -1;     // share of the run done, when known (no time limit)
};

/// Seeds fp's generators with `seed`, searches as `s` says and finishes the
/// placement; returns its figures and placement. fp holds the design (and
/// the start placement when s.from_start). `spent`: processor time already
/// used by this run, counted against its budget and in its cpu_seconds.
/// `stop` (may be null) ends the search at its next move when non-zero.
/// Throws the engine's errors.
Run_Result run_once(Clo_Red_Graph& fp, const Run_Settings& s, int run, std::uint32_t seed, double spent,
                    const volatile std::sig_atomic_t* stop, const std::function<void(const Run_Progress&)>& progress);
