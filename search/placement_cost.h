// The cost of the search's placements on one engine: the weights in force,
// the fixed outline's penalty and the wire model, with what of the current
// placement is already computed (packing, wire length) so that a placement
// weighed once is not packed again.
#pragma once

#include <cstdint>

#include "cost/cost.h"
#include "cost/wire_model.h"
#include "fplan/clo_red.h"

class Placement_Cost {
 public:
  /// A fixed outline later weighings add a penalty for: `penalty` times the
  /// area term's weight per unit of area outside it (outline_excess).
  void set_outline(const Outline& outline, double penalty) {
    outline_ = outline;
    penalty_ = penalty;
  }
  const Outline& outline() const { return outline_; }
  /// Weighs what packings miss of the engine's placement rules
  /// (rule_misses), a length, as an area outside the outline: times
  /// `length`, at the outline's penalty (or `penalty` without an outline).
  void set_rule_weight(double length, double penalty) {
    rule_length_ = length;
    if (penalty_ <= 0) penalty_ = penalty;
  }
  /// What the current packing misses of the rules (0 without rules).
  std::int64_t rule_misses() const { return misses_; }
  /// Weighs the area outside the outline `outline_factor` times and a
  /// rule's missed length `rule_factor` times as much as before.
  void raise_penalties(double outline_factor, double rule_factor) {
    outline_factor_ *= outline_factor;
    rule_length_ *= rule_factor;
  }

  /// Packs the current placement (unless packed since its last change),
  /// brings its wire length up to date when `w` weighs wire, and weighs
  /// it with `w`, which become the weights in force.
  double evaluate(Clo_Red_Graph& fp, const Cost_Weights& w);
  /// evaluate with the weights in force.
  double evaluate(Clo_Red_Graph& fp) { return evaluate(fp, weights_); }
  /// As evaluate, but when the placement, weighed with the wire length
  /// `start_wire` of the placement the move started from, costs more than
  /// `bound` plus `wire_share` of that wire's term, that cost is returned
  /// (above `bound`) without computing its wire length, and getWire() stays
  /// `start_wire`.
  double evaluate_within(Clo_Red_Graph& fp, double bound, std::int64_t start_wire, double wire_share);
  /// The current packing and wire length weighed with `w` (the weights in
  /// force from now on); nothing is computed again.
  double weigh(Clo_Red_Graph& fp, const Cost_Weights& w);

  const Cost_Weights& weights() const { return weights_; }
  bool weighs_wire() const { return weights_.weighs_wire(); }
  /// The part of the current packing outside the outline, in units of area.
  double outline_excess(const Clo_Red_Graph& fp) const;
  /// The wire length of the current packing, recomputing only the nets
  /// that changed since this model last weighed one.
  std::int64_t update_wire(Clo_Red_Graph& fp);
  Wire_Model& wire_model() { return wire_; }

 private:
  static constexpr std::uint64_t kNever = ~std::uint64_t{0};
  void pack(Clo_Red_Graph& fp);

  Cost_Weights weights_;
  Outline outline_;
  double penalty_ = 0;
  double rule_length_ = 0;
  double outline_factor_ = 1;
  std::int64_t misses_ = 0;  // of the packing of packed_at_
  Wire_Model wire_;
  // The engine's change count when its packing and its wire length were
  // last computed here.
  std::uint64_t packed_at_ = kNever;
  std::uint64_t wired_at_ = kNever;
};
