// Mean and sample standard deviation of a stream of costs, kept in constant
// memory: a temperature step may evaluate times x modules x 2 candidates,
// far too many to hold.
#pragma once

#include <cmath>
#include <cstddef>

/// Sums of the values' offsets from the first value and of their squares,
/// each with a compensated (Neumaier) sum. Costs of one step lie close
/// together, so the offsets are exact and the spread keeps the accuracy of
/// the two-pass formula over a stored list, where plain sums of large
/// squares would cancel.
class Running_Spread {
 public:
  void clear() { *this = Running_Spread(); }
  void add(double x) {
    if (n_ == 0) shift_ = x;
    ++n_;
    const double d = x - shift_;
    offsets_.add(d);
    squares_.add(d * d);
  }
  std::size_t count() const { return n_; }
  double mean() const { return n_ == 0 ? 0.0 : shift_ + offsets_.value() / static_cast<double>(n_); }
  /// Sample standard deviation (n - 1 in the divisor); 0 below two values.
  double std_var() const {
    if (n_ < 2) return 0.0;
    const double n = static_cast<double>(n_);
    const double s = offsets_.value();
    const double squares = squares_.value() - s * (s / n);
    return squares > 0 ? std::sqrt(squares / (n - 1)) : 0.0;
  }

 private:
  class Sum {
   public:
    void add(double x) {
      const double t = sum_ + x;
      carry_ += std::abs(sum_) >= std::abs(x) ? (sum_ - t) + x : (x - t) + sum_;
      sum_ = t;
    }
    double value() const { return sum_ + carry_; }

   private:
    double sum_ = 0;
    double carry_ = 0;
  };

  std::size_t n_ = 0;
  double shift_ = 0;
  Sum offsets_;
  Sum squares_;
};
