#include "search/move_policy.h"

#include <algorithm>
#include <cstdlib>
#include <numeric>
#include <utility>

#include "fplan/clo_red.h"

// A move kind drawn with the given weights.
Move_Kind Move_Policy::draw_kind(const Move_Weights& weights) {
  int c = random_.next() % std::accumulate(weights.begin(), weights.end(), 0);
  int kind = 0;
  while (c >= weights[static_cast<std::size_t>(kind)]) c -= weights[static_cast<std::size_t>(kind++)];
  return static_cast<Move_Kind>(kind);
}

// A legal width of `shape` other than `now`: any (toward 0), narrower
// (toward < 0) or wider (toward > 0) when there is one; `now` when the
// shape has no other.
int Move_Policy::other_width(const Soft_Shape& shape, int now, int toward) {
  // Drawn by the legal widths' numbers: `now` is legal.
  const int at = shape.index_of(now);
  int lo = 0, hi = shape.count() - 1;
  if (toward < 0 && at > lo) hi = at - 1;
  if (toward > 0 && at < hi) lo = at + 1;
  if (lo == hi) return shape.width_at(lo);
  if (lo <= at && at <= hi) {
    const int k = lo + random_.next() % (hi - lo);
    return shape.width_at(k >= at ? k + 1 : k);
  }
  return shape.width_at(lo + random_.next() % (hi - lo + 1));
}

Move_Weights Move_Policy::weights_for(const Move_Weights& weights) const {
  Move_Weights w = weights;
  if (fp_.has_soft()) w[static_cast<std::size_t>(Move_Kind::reshape)] = kMoveTuning.reshape_weight;
  if (cost_.weighs_wire())
    w[static_cast<std::size_t>(Move_Kind::insertion)] = kMoveTuning.insertion_weight;
  return w;
}

// One of the N - 1 modules other than `module`, uniformly.
int Move_Policy::other_module(int module, int N) {
  const int other = random_.next() % (N - 1) + 1;
  return other >= module ? other + 1 : other;
}

void Move_Policy::sampling_move() {
  const int N = fp_.modules_N;
  if (N >= 2 && fp_.keep_orders() && random_.next() % kMoveTuning.sampling_rotation_one_in != 0) {
    const bool in_plus = random_.next() % 2 == 0;
    const std::vector<int>& place = in_plus ? fp_.orders_.second_places() : fp_.orders_.first_places();
    const int a = random_.next() % N + 1;
    const int at = place[static_cast<std::size_t>(a)];
    const int next = at + 1 < N ? at + 1 : at - 1;
    int b = 1;
    while (place[static_cast<std::size_t>(b)] != next) ++b;
    fp_.sequence_swap(a, b, in_plus);
  } else {
    turn(random_.next() % N + 1);
  }
  settle();
}

bool Move_Policy::settle() {
  settled_.clear();
  if (!edges_.any() || !fp_.keep_orders() || !edges_.settle(fp_.orders_, settled_)) return false;
  fp_.orders_changed();
  return true;
}

void Move_Policy::annealing_move(const Stage_Moves& stage) {
  if (!fp_.has_soft() && rebuild_fits(fp_) && random_.next() % 1000 < kMoveTuning.rebuild_per_mille &&
      fp_.rebuild_edge(kMoveTuning.rebuild_modules)) {
    settle();
    return;
  }
  filtered_move(stage);
}

void Move_Policy::filtered_move(const Stage_Moves& stage) {
  Start_Packing& start = start_;
  start.made = false;
  const double before = fp_.get_mixed_cost();
  const std::int64_t start_wire = fp_.getWire();
  const Move_Weights weights = weights_for(stage.weights);
  for (int k = 1;; ++k) {
    Undo_Step done = random_.next() % 100 < stage.critical_percent ? critical_move(weights, start)
                                                                 : random_move(weights);
    done.settled = settle();
    if (k == stage.tries) return;  // kept unweighed
    if (cost_.evaluate_within(fp_, before, start_wire, kMoveTuning.screen_wire_share) <= before) return;
    take_back(done);
    // The tries that follow start here too and change a few places each.
    if (k == 1 && stage.tries > 2 && fp_.keep_orders()) fp_.orders_.keep_for_packing(fp_.modules, fp_.active_rules());
  }
}

Move_Policy::Move_Policy(Clo_Red_Graph& fp, Placement_Cost& cost, int reach)
    : fp_(fp), cost_(cost), reach_(reach), random_(fp.random().draws), edges_(fp.rules()) {
  const Placement_Rules& r = fp.rules();
  if (!r.active()) return;
  // The modules along each edge (a corner module along its first side).
  edge_of_.assign(r.fixed.size(), -1);
  for (int l = 1; l < static_cast<int>(r.fixed.size()); ++l) {
    const auto i = static_cast<std::size_t>(l);
    if (r.fixed[i]) continue;
    const int edge = r.to_left[i] ? 0 : r.to_right[i] ? 1 : r.to_bottom[i] ? 2 : r.to_top[i] ? 3 : -1;
    if (edge >= 0 || r.group[i] >= 0) ruled_.push_back(l);
    if (edge < 0) continue;
    edge_of_[i] = edge;
    along_edge_[static_cast<std::size_t>(edge)].push_back(l);
  }
}

// In the orders, nothing lies left of a module first in the second order
// (nor above it), nothing below one last in the second order (nor right of
// it); first in the first order, nothing lies left of or below it, last,
// nothing right of or above it.
Undo_Step Move_Policy::rule_move() {
  const int N = fp_.modules_N;
  const int module = ruled_[static_cast<std::size_t>(random_.next()) % ruled_.size()];
  const auto i = static_cast<std::size_t>(module);
  const Placement_Rules& r = fp_.rules();
  if (r.group[i] >= 0 && !(r.to_left[i] || r.to_right[i] || r.to_bottom[i] || r.to_top[i] )) {
    const std::vector<int>& members = r.groups[static_cast<std::size_t>(r.group[i])];
    const int other = members[static_cast<std::size_t>(random_.next()) % members.size()];
    if (other != module) return insert_beside(module, other);
  }
  // Half the time it trades places with a module tied to one of its edges:
  // the two keep their edges, and the modules along the edge their order.
  if (edge_of_[i] >= 0 && random_.next() % 2 == 0) {
    const std::vector<int>& along = along_edge_[static_cast<std::size_t>(edge_of_[i])];
    if (along.size() >= 2) {
      const int other = along[static_cast<std::size_t>(random_.next()) % along.size()];
      if (other != module) {
        fp_.interchange(module, other);
        return {Move_Kind::interchange, module, other};
      }
    }
  }
  const int from_first = fp_.orders_.first_places()[i];
  const int from_second = fp_.orders_.second_places()[i];
  int to_first = from_first, to_second = from_second;
  const bool left = r.to_left[i] != 0, right = r.to_right[i] != 0, bottom = r.to_bottom[i] != 0, top = r.to_top[i] != 0;
  const bool either = random_.next() % 2 == 0;
  if (left && bottom) {
    to_first = 0;
  } else if (right && top) {
    to_first = N - 1;
  } else if (left) {  // with top or not: first in the second order serves both
    to_second = 0;
  } else if (bottom) {  // with right or not: last in the second order serves both
    to_second = N - 1;
  } else if (right) {
    (either ? to_first : to_second) = N - 1;
  } else if (top) {
    either ? (to_second = 0) : (to_first = N - 1);
  }
  fp_.move_module(module, to_first, to_second);
  return {Move_Kind::insertion, module, from_first, false, from_second};
}

Undo_Step Move_Policy::random_move(const Move_Weights& weights) {
  const int N = fp_.modules_N;
  if (!ruled_.empty() && N >= 2 && random_.next() % 8 == 0 && fp_.keep_orders()) return rule_move();
  for (;;) {
    switch (draw_kind(weights)) {
      case Move_Kind::rotation:
        return turn(random_.next() % N + 1);
      case Move_Kind::interchange:
        if (N >= 2) {
          const int a = random_.next() % N + 1;
          const int b = partner(a, false);
          fp_.interchange(a, b);
          return {Move_Kind::interchange, a, b};
        }
        break;
      case Move_Kind::sequence_swap:
        if (N >= 2) {
          const int a = random_.next() % N + 1;
          const auto [b, in_plus] = swap_partner(a);
          if (fp_.sequence_swap(a, b, in_plus)) return {Move_Kind::sequence_swap, a, b, in_plus};
        }
        break;
      case Move_Kind::reshape:
        if (!fp_.soft_labels_.empty())
          return turn(fp_.soft_labels_[static_cast<std::size_t>(random_.next()) % fp_.soft_labels_.size()]);
        break;
      case Move_Kind::insertion:
        if (N >= 2 && fp_.keep_orders()) return insert_beside(random_.next() % N + 1);
        break;
    }
  }
}

Undo_Step Move_Policy::critical_move(const Move_Weights& weights, Start_Packing& start) {
  thread_local std::vector<std::pair<int, int>> chain;
  const bool horizontal = random_.next() % 2 == 0;
  const Move_Kind kind = draw_kind(weights);
  if (!fp_.keep_orders()) return random_move(weights);
  if (!start.made) {
    thread_local std::vector<std::pair<int, int>> sizes;
    sizes.clear();
    for (const Module& m : fp_.modules) sizes.emplace_back(m.width, m.height);
    if (sizes != start.sizes || !(fp_.orders_ == start.orders)) {
      fp_.orders_.pack(fp_.modules, start.packed, fp_.active_rules());
      start.orders = fp_.orders_;
      start.sizes = sizes;
    }
    start.made = true;
  }
  fp_.orders_.critical_chain(start.packed, horizontal, chain, random_);
  if (chain.empty()) return random_move(weights);
  const auto& [x, t] = chain[static_cast<std::size_t>(random_.next()) % chain.size()];
  const int module = random_.next() % 2 == 0 ? x : t;
  switch (kind) {
    case Move_Kind::rotation:
    case Move_Kind::reshape:
      // Narrower shortens a row, wider a stack.
      return turn(module, horizontal ? -1 : 1);
    case Move_Kind::interchange: {
      const int other = partner(module, false);
      fp_.interchange(module, other);
      return {Move_Kind::interchange, module, other};
    }
    case Move_Kind::insertion:
      return insert_beside(module);
    case Move_Kind::sequence_swap:
      break;
  }
  const auto [other, in_plus] = swap_partner(module);
  fp_.sequence_swap(module, other, in_plus);  // cannot fail: the orders are kept
  return {Move_Kind::sequence_swap, module, other, in_plus};
}

void Move_Policy::take_back(const Undo_Step& step) {
  const std::int64_t made = fp_.perturbations_;
  if (step.settled) {
    Edge_Settling::undo(fp_.orders_, settled_);
    fp_.orders_changed();
  }
  switch (step.kind) {
    case Move_Kind::rotation:
      if (step.a > 0) fp_.rotate(step.a);  // 0: nothing was made
      break;
    case Move_Kind::interchange:
      fp_.interchange(step.a, step.b);
      break;
    case Move_Kind::sequence_swap:
      fp_.sequence_swap(step.a, step.b, step.in_plus);
      break;
    case Move_Kind::reshape:
      fp_.reshape(step.a, step.b);
      break;
    case Move_Kind::insertion:
      fp_.move_module(step.a, step.b, step.c);
      break;
  }
  fp_.perturbations_ = made;
}

bool Move_Policy::rebuild_fits(const Clo_Red_Graph& fp) {
  const int N = fp.modules_N;
  return N >= 2 && 2 * (N + 1) * (N + 1) <= kMoveTuning.rebuild_placements;
}

Undo_Step Move_Policy::turn(int m, int toward) {
  const Soft_Shape* shape = fp_.soft_shape(static_cast<std::size_t>(m - 1));
  if (shape != nullptr && fp_.frozen(static_cast<std::size_t>(m - 1))) return instead_of_turn(m);
  if (!shape) {
    if (!fp_.may_turn(static_cast<std::size_t>(m - 1))) return instead_of_turn(m);
    fp_.rotate(m);
    return {Move_Kind::rotation, m};
  }
  const int now = fp_.modules[static_cast<std::size_t>(m - 1)].width;
  fp_.reshape(m, other_width(*shape, now, toward));
  return {Move_Kind::reshape, m, now};
}

// A module that may not turn moves in the orders instead: a turn drawn
// for it would be wasted. Only designs with such modules draw here, so
// the others draw as they always did.
Undo_Step Move_Policy::instead_of_turn(int m) {
  if (fp_.modules_N < 2) return {Move_Kind::rotation, 0};  // nothing can move
  const auto [other, in_plus] = swap_partner(m);
  if (fp_.sequence_swap(m, other, in_plus)) return {Move_Kind::sequence_swap, m, other, in_plus};
  const int b = partner(m, false);
  fp_.interchange(m, b);
  return {Move_Kind::interchange, m, b};
}

bool Move_Policy::rebuild_edge(int most) { return rebuild_fits(fp_) && fp_.rebuild_edge(most); }

// A module other than `module` whose place in the given order lies at most
// the engine's move reach from its own (any module when the reach is 0 or
// the orders are not kept), uniformly among the places in reach.
int Move_Policy::partner(int module, bool in_second) {
  const int N = fp_.modules_N;
  const int reach = reach_;
  if (reach <= 0 || reach >= N - 1 || !fp_.keep_orders()) return other_module(module, N);
  const std::vector<int>& place = in_second ? fp_.orders_.second_places() : fp_.orders_.first_places();
  const int at = place[static_cast<std::size_t>(module)];
  const int low = std::max(0, at - reach);
  const int high = std::min(N - 1, at + reach);
  int to = low + random_.next() % (high - low);
  if (to >= at) ++to;
  if (!in_second) return fp_.orders_.first_order()[static_cast<std::size_t>(to)];
  int b = 1;
  while (place[static_cast<std::size_t>(b)] != to) ++b;
  return b;
}

Undo_Step Move_Policy::insert_beside(int module, int other) {
  const Module& m = fp_.modules[static_cast<std::size_t>(module - 1)];
  if (other == 0 && !m.pins.empty()) {
    const Pin& pin = m.pins[static_cast<std::size_t>(random_.next()) % m.pins.size()];
    if (pin.net > 0) {
      const Net& net = fp_.network[static_cast<std::size_t>(pin.net - 1)];
      const Pin_Ref& r = net[static_cast<std::size_t>(random_.next()) % net.size()];
      if (r.mod != module - 1 && r.mod < fp_.modules_N) other = r.mod + 1;
    }
  }
  if (other == 0) other = partner(module, false);
  const std::vector<int>& first = fp_.orders_.first_places();
  const std::vector<int>& second = fp_.orders_.second_places();
  const int from_first = first[static_cast<std::size_t>(module)];
  const int from_second = second[static_cast<std::size_t>(module)];
  // Without the module, `other` stands one place earlier where it came
  // after it. After it in both orders is right of it, before in both left;
  // after in the first and before in the second above, the reverse below.
  const int side = random_.next() % 4;
  const int in_first = first[static_cast<std::size_t>(other)] - (from_first < first[static_cast<std::size_t>(other)]);
  const int in_second =
      second[static_cast<std::size_t>(other)] - (from_second < second[static_cast<std::size_t>(other)]);
  const int to_first = in_first + (side == 0 || side == 2 ? 1 : 0);
  const int to_second = in_second + (side == 0 || side == 3 ? 1 : 0);
  fp_.move_module(module, to_first, to_second);
  return {Move_Kind::insertion, module, from_first, false, from_second};
}

// The other module and the order of a sequence swap of `module`. (Without a
// reach the partner is drawn before the order, as it always was, so seeded
// runs repeat.)
std::pair<int, bool> Move_Policy::swap_partner(int module) {
  if (reach_ <= 0) {
    const int other = other_module(module, fp_.modules_N);
    return {other, random_.next() % 2 == 0};
  }
  const bool in_second = random_.next() % 2 == 0;
  return {partner(module, in_second), in_second};
}
