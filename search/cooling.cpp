#include "search/cooling.h"

#include <algorithm>
#include <climits>
#include <cmath>

namespace {

// Slowest cooling a step may apply. When the spread of the candidate costs
// dwarfs the temperature the adaptive factor comes so close to 1 that the
// run would take thousands of steps (or, once the product rounds back to T,
// never end); with this bound the annealing lasts at most
// ln(ln(Term_T) / ln(P)) / -ln(kSlowestCooling) steps (under 500 with the
// defaults).
constexpr double kSlowestCooling = 0.995;
// Each budgeted step is given about 1/kBudgetSteps of the budget, at the
// rate of moves the step before ran at.
constexpr int kBudgetSteps = 200;
// The cooling is planned to end at this share of the budget; the rest
// absorbs the last step and handing over the result.
constexpr double kPlannedShare = 0.97;

}  // namespace

Cooling::Cooling(const Search_Options& o, float avg, double estimate_avg)
    : o_(o),
      estimate_avg_(estimate_avg),
      first_estimate_avg_(estimate_avg),
      budgeted_(o.cpu_budget > 0),
      ln_P_(std::log(static_cast<double>(o.init_temp))),
      ln_high_(std::log(static_cast<double>(kHighTemperature))),
      ln_term_(std::log(static_cast<double>(o.term_temp))),
      planned_end_(o.cpu_budget * kPlannedShare),
      T_(static_cast<float>(static_cast<double>(avg) / ln_P_)) {}

int Cooling::step_moves(double rate) const {
  const double moves = rate * planned_end_ / kBudgetSteps;
  return static_cast<int>(std::clamp(moves / 2, 1.0, static_cast<double>(INT_MAX / 4)));
}

// A search that starts at or below kHighTemperature (cold, or from a given
// placement) has no warm share: it cools from ln(P) to ln(Term_T) over all
// its time.
double Cooling::clock_ln_actual(double now) const {
  const double share =
      std::clamp((now - anneal_start_) / std::max(planned_end_ - anneal_start_, 1e-9), 0.0, 1.0);
  const double warm = ln_P_ > ln_high_ ? o_.warm_share : 0.0;
  const double top = std::min(ln_P_, ln_high_);
  if (share < warm) return ln_P_ + (top - ln_P_) * share / warm;
  return top + (ln_term_ - top) * (share - warm) / (1 - warm);
}

void Cooling::cool(int count, double spread, const std::function<double()>& elapsed) {
  // A step whose costs did not spread (or had fewer than two) found nothing
  // to move: the factor takes its limit 0 and the search freezes. So does a
  // temperature too small to be lowered any further.
  const double factor =
      spread > 0 ? std::min(std::exp(static_cast<double>(o_.lamda * T_) / spread), kSlowestCooling) : 0.0;
  const float cooled = static_cast<float>(static_cast<double>(T_) * factor);
  const bool annealing = count > o_.hill_climb_stage;
  frozen_ = annealing && cooled == T_;
  T_ = cooled;
  if (count == o_.hill_climb_stage) {
    anneal_start_ = elapsed();
    T_ = static_cast<float>(estimate_avg_ / ln_P_);
    actual_T_ = static_cast<float>(std::exp(estimate_avg_ / static_cast<double>(T_)));
  }
  if (annealing && budgeted_) {
    const double ln_actual = clock_ln_actual(elapsed());
    T_ = static_cast<float>(estimate_avg_ / ln_actual);
    frozen_ = ln_actual <= ln_term_;
  }
  if (annealing) {
    actual_T_ = static_cast<float>(std::exp(estimate_avg_ / static_cast<double>(T_)));
    max_reject_rate_ = o_.conv_rate;
  }
}
