// The area-and-wire search on one engine state: a sampling walk, hill
// climbing and annealing with adaptive cooling, all its tuning values in one
// options struct. Optional: a CPU budget the cooling is planned for, a fixed
// outline, a stop flag and a progress callback.
#pragma once

#include <csignal>
#include <cstdint>
#include <functional>

#include "fplan/clo_red.h"

/// Where a search stands, reported at the end of every temperature step.
struct Search_Progress {
  int step = 0;
  float actual_t = 1;          // acceptance of an average uphill move
  std::int64_t best_area = 0;  // of the placement the search would return now
  std::int64_t best_wire = 0;
  bool best_fits = true;     // that placement lies within the outline
  double cpu_seconds = 0;    // processor time since the search started
};

struct Search_Options {
  char mode = 'a';  // 'a' area, 'w' weighted area and wire, 's' both scaled
  // Weights of area and wire while sampling, and in the temperature steps.
  float sample_alpha = 0.6f;
  float sample_beta = 0.4f;
  float alpha = 0.45f;
  float beta = 0.55f;
  int times = 10;            // moves per module and temperature step
  int hill_climb_stage = 4;  // temperature steps of hill climbing
  float avg_ratio = 150;     // sampled average rise / avg_ratio = estimate
  float lamda = 1.3f;        // cooling factor
  float init_temp = 0.9f;    // acceptance of an average rise when annealing starts
  float term_temp = 0.3f;    // ... when it ends
  float conv_rate = 0.98f;   // reject rate that ends a cold run
  // Print every step and new best cost on standard output and trace the
  // moves into /tmp/debug.
  bool report = true;

  // Processor seconds the search may take (0: no budget). The cooling is
  // planned for the budget instead of adapted to the costs, and the search
  // stops at the first move that ends past it.
  double cpu_budget = 0;
  // Share of the annealing time of a budgeted run spent above the high
  // temperatures' bound (kHighTemperature in search.cpp).
  double warm_share = 0.4;
  // A budgeted run that starts hot takes up its cold stage from the best
  // placement met, not from where the warm walk happens to be.
  bool cold_from_best = false;
  // Annealing moves pair a module only with modules at most this many
  // places away from it in an order (0: with any module).
  int move_reach = 0;
  // Modes 'w' and 's': at the end of every temperature step each module
  // takes the mirror state of least wire length (Clo_Red_Graph::
  // mirror_for_wire), so the moves that follow are weighed with the pins
  // where the finished placement will have them.
  bool mirror_steps = false;
  // A fixed outline [0, outline_width] x [0, outline_height] (0: none). The
  // cost is raised by the area that sticks out, and the best placement that
  // fits is returned when one was met.
  double outline_width = 0;
  double outline_height = 0;
  // Checked between moves; once non-zero the search ends with its best.
  const volatile std::sig_atomic_t* stop = nullptr;
  std::function<void(const Search_Progress&)> progress;
};

struct Search_Result {
  bool fits = true;      // the placement left lies within the outline (true without one)
  bool stopped = false;  // ended by the stop flag or the budget
  int steps = 0;         // temperature steps begun
};

/// Reference area and wire length for cost mode 's'.
void Normalize(Clo_Red_Graph& fp, std::int64_t& Area, std::int64_t& Wire);

/// Anneals fp from its current placement and leaves it at the best
/// placement met (the best fitting one when an outline is set and one fit),
/// with its wire length computed.
Search_Result run_search(Clo_Red_Graph& fp, const Search_Options& o);

/// Search settings for a design of `modules` modules in o's mode and
/// outline (set o's outline first): large designs start cold and make local
/// moves; in mode 's' the others spend more of a budget warm and end
/// colder. True when they start cold; the search should then start from
/// Clo_Red_Graph::init_rows, or, in a fixed outline those rows stand out
/// of, from init_skyline (skyline_start.h).
bool fit_to_design(Search_Options& o, int modules);
