/*
 * Weighs a placement from its area, wire length, outline excess and missed rules. Packing comes
 * first, then the wire, then the weighing, which stores its weights for later bounded evaluations.
 * Packing and wire length are each redone only when the engine's change number differs from the
 * one recorded.
 */
#include "search/placement_cost.h"

#include "search/rule_misses.h"

void Placement_Cost::pack(Clo_Red_Graph& fp) {
  if (packed_at_ == fp.changes()) return;
  fp.packing();
  // Needs the packing just made; with no rule length the count stays 0.
  misses_ = rule_length_ > 0 ? ::rule_misses(fp.rules(), fp.get_modules_info(), fp.getWidth(), fp.getHeight()) : 0;
  packed_at_ = fp.changes();
}

std::int64_t Placement_Cost::update_wire(Clo_Red_Graph& fp) {
  if (wired_at_ != fp.changes()) {
    fp.set_wire(wire_.update(fp.get_modules(), fp.get_modules_info(), fp.get_network(), fp.size(), fp.pad_width(),
                             fp.pad_height()));
    wired_at_ = fp.changes();
  }
  return fp.getWire();
}

double Placement_Cost::outline_excess(const Clo_Red_Graph& fp) const {
  return ::outline_excess(fp.get_modules_info(), fp.getWidth(), fp.getHeight(), outline_);
}

double Placement_Cost::weigh(Clo_Red_Graph& fp, const Cost_Weights& w) {
  weights_ = w;
  const double excess =
      penalty_ > 0 ? outline_factor_ * outline_excess(fp) + rule_length_ * static_cast<double>(misses_) : 0.0;
  const double cost = weighed_cost(w, fp.getArea(), fp.getWire(), penalty_, excess);
  fp.set_cost(cost);
  return cost;
}

double Placement_Cost::evaluate(Clo_Red_Graph& fp, const Cost_Weights& w) {
  pack(fp);
  if (w.weighs_wire()) update_wire(fp);
  return weigh(fp, w);
}

double Placement_Cost::evaluate_within(Clo_Red_Graph& fp, double bound, std::int64_t start_wire, double wire_share) {
  if (!weighs_wire()) return evaluate(fp);
  pack(fp);
  if (wired_at_ == fp.changes()) return weigh(fp, weights_);  // weighed in full since the last move
  // The starting length stands in; wired_at_ stays old, so update_wire still measures this
  // placement.
  fp.set_wire(start_wire);
  const double screened = weigh(fp, weights_);
  const Cost_Weights& w = weights_;
  // A W of 0 drops the term instead of dividing by it.
  const double wire_term =
      w.beta * (w.mode == 'w' ? static_cast<double>(start_wire)
                              : (w.W > 0 ? static_cast<double>(start_wire) / static_cast<double>(w.W) : 0.0));
  // In mode 'w' with beta 0.5, start_wire 1000 and wire_share 0.05, the slack is 25.
  if (screened > bound + wire_share * wire_term) return screened;
  update_wire(fp);
  return weigh(fp, weights_);
}
