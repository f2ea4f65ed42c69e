// How the search's temperature falls. After the hill-climbing steps the
// temperature T is set so that an average uphill move (estimate_avg) is
// accepted with probability P; from then on it falls either adaptively,
// by a factor that follows the spread of each step's candidate costs, or,
// with a CPU budget, on the processor clock: ln(Actual_T) falls linearly in
// time from ln(P) to ln(kHighTemperature) over the warm share of the time,
// then on to ln(Term_T).
#pragma once

#include <algorithm>
#include <functional>

#include "search/search.h"

/// Above this acceptance of an average rise the warm moves are used.
inline constexpr float kHighTemperature = 0.4f;

class Cooling {
 public:
  /// `avg`: the rise the first temperature is set from while hill climbing;
  /// `estimate_avg`: the average rise the annealing's temperatures follow.
  Cooling(const Search_Options& o, float avg, double estimate_avg);

  float T() const { return T_; }
  /// Acceptance of an average uphill move (1 while hill climbing).
  float actual_T() const { return actual_T_; }
  /// A step whose reject rate reaches this ends a cold run.
  float max_reject_rate() const { return max_reject_rate_; }
  /// The temperature can fall no further, or the clock's plan is done.
  bool frozen() const { return frozen_; }
  bool budgeted() const { return budgeted_; }
  /// Moves a budgeted step should make at `rate` moves per second.
  int step_moves(double rate) const;
  /// Cools after step `count`, whose candidates' costs spread `spread`;
  /// `elapsed` reads the search's processor time.
  void cool(int count, double spread, const std::function<double()>& elapsed);
  /// Takes the average rise the temperatures follow `factor` times as
  /// large, but never below the one it began with: a budgeted annealing's
  /// next temperatures are that much higher (or lower, factor < 1).
  void reheat(double factor) { estimate_avg_ = std::max(estimate_avg_ * factor, first_estimate_avg_); }

 private:
  /// ln(Actual_T) at processor time `now` on a budget.
  double clock_ln_actual(double now) const;

  const Search_Options& o_;
  double estimate_avg_;
  const double first_estimate_avg_;
  const bool budgeted_;
  const double ln_P_;
  const double ln_high_;
  const double ln_term_;
  const double planned_end_;
  double anneal_start_ = 0;  // when annealing began (processor seconds)
  float T_;
  float actual_T_ = 1;
  float max_reject_rate_ = 1;
  bool frozen_ = false;
};
