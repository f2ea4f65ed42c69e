#include "search/move_policy.h"

#include <algorithm>
#include <cstdlib>
#include <numeric>
#include <utility>

#include "fplan/clo_red.h"
#include "random/search_random.h"

namespace {
// A move kind drawn with the given weights.
Move_Kind draw_kind(const Move_Weights& weights) {
  int c = search_rand() % std::accumulate(weights.begin(), weights.end(), 0);
  int kind = 0;
  while (c >= weights[static_cast<std::size_t>(kind)]) c -= weights[static_cast<std::size_t>(kind++)];
  return static_cast<Move_Kind>(kind);
}

// A legal width of `shape` other than `now`: any (toward 0), narrower
// (toward < 0) or wider (toward > 0) when there is one; `now` when the
// shape has no other.
int other_width(const Soft_Shape& shape, int now, int toward) {
  int lo = shape.min_width, hi = shape.max_width;
  if (toward < 0 && now > lo) hi = now - 1;
  if (toward > 0 && now < hi) lo = now + 1;
  if (lo == hi) return lo;
  if (lo <= now && now <= hi) {
    const int w = lo + search_rand() % (hi - lo);
    return w >= now ? w + 1 : w;
  }
  return lo + search_rand() % (hi - lo + 1);
}

// The stage's weights, with reshapes on designs with soft modules.
Move_Weights weights_for(const Clo_Red_Graph& fp, const Move_Weights& weights) {
  Move_Weights w = weights;
  if (fp.has_soft()) w[static_cast<std::size_t>(Move_Kind::reshape)] = kMoveTuning.reshape_weight;
  if (fp.weighs_wire())
    w[static_cast<std::size_t>(Move_Kind::insertion)] = kMoveTuning.insertion_weight;
  return w;
}

// One of the N - 1 modules other than `module`, uniformly.
int other_module(int module, int N) {
  const int other = search_rand() % (N - 1) + 1;
  return other >= module ? other + 1 : other;
}

}  // namespace

void Move_Policy::sampling_move(Clo_Red_Graph& fp) {
  const int N = fp.modules_N;
  if (N >= 2 && fp.keep_orders() && search_rand() % kMoveTuning.sampling_rotation_one_in != 0) {
    const bool in_plus = search_rand() % 2 == 0;
    const std::vector<int>& place = in_plus ? fp.orders_.second_places() : fp.orders_.first_places();
    const int a = search_rand() % N + 1;
    const int at = place[static_cast<std::size_t>(a)];
    const int next = at + 1 < N ? at + 1 : at - 1;
    int b = 1;
    while (place[static_cast<std::size_t>(b)] != next) ++b;
    fp.sequence_swap(a, b, in_plus);
    return;
  }
  turn(fp, search_rand() % N + 1);
}

void Move_Policy::annealing_move(Clo_Red_Graph& fp, const Stage_Moves& stage) {
  if (!fp.has_soft() && rebuild_fits(fp) && search_rand() % 1000 < kMoveTuning.rebuild_per_mille &&
      fp.rebuild_edge(kMoveTuning.rebuild_modules))
    return;
  filtered_move(fp, stage);
}

void Move_Policy::filtered_move(Clo_Red_Graph& fp, const Stage_Moves& stage) {
  thread_local Start_Packing start;
  start.made = false;
  const double before = fp.get_mixed_cost();
  const std::int64_t start_wire = fp.getWire();
  const Move_Weights weights = weights_for(fp, stage.weights);
  for (int k = 1;; ++k) {
    const Undo_Step done = search_rand() % 100 < stage.critical_percent ? critical_move(fp, weights, start)
                                                                       : random_move(fp, weights);
    if (k == stage.tries) return;  // kept unweighed
    if (fp.weigh_as_last_within(before, start_wire, kMoveTuning.screen_wire_share) <= before) return;
    take_back(fp, done);
    // The tries that follow start here too and change a few places each.
    if (k == 1 && stage.tries > 2 && fp.keep_orders()) fp.orders_.keep_for_packing(fp.modules);
  }
}

Undo_Step Move_Policy::random_move(Clo_Red_Graph& fp, const Move_Weights& weights) {
  const int N = fp.modules_N;
  for (;;) {
    switch (draw_kind(weights)) {
      case Move_Kind::rotation:
        return turn(fp, search_rand() % N + 1);
      case Move_Kind::interchange:
        if (N >= 2) {
          const int a = search_rand() % N + 1;
          const int b = partner(fp, a, false);
          fp.interchange(a, b);
          return {Move_Kind::interchange, a, b};
        }
        break;
      case Move_Kind::sequence_swap:
        if (N >= 2) {
          const int a = search_rand() % N + 1;
          const auto [b, in_plus] = swap_partner(fp, a);
          if (fp.sequence_swap(a, b, in_plus)) return {Move_Kind::sequence_swap, a, b, in_plus};
        }
        break;
      case Move_Kind::reshape:
        if (!fp.soft_labels_.empty())
          return turn(fp, fp.soft_labels_[static_cast<std::size_t>(search_rand()) % fp.soft_labels_.size()]);
        break;
      case Move_Kind::insertion:
        if (N >= 2 && fp.keep_orders()) return insert_beside(fp, search_rand() % N + 1);
        break;
    }
  }
}

Undo_Step Move_Policy::critical_move(Clo_Red_Graph& fp, const Move_Weights& weights, Start_Packing& start) {
  thread_local std::vector<std::pair<int, int>> chain;
  const bool horizontal = search_rand() % 2 == 0;
  const Move_Kind kind = draw_kind(weights);
  if (!fp.keep_orders()) return random_move(fp, weights);
  if (!start.made) {
    thread_local std::vector<std::pair<int, int>> sizes;
    sizes.clear();
    for (const Module& m : fp.modules) sizes.emplace_back(m.width, m.height);
    if (sizes != start.sizes || !(fp.orders_ == start.orders)) {
      fp.orders_.pack(fp.modules, start.packed);
      start.orders = fp.orders_;
      start.sizes = sizes;
    }
    start.made = true;
  }
  fp.orders_.critical_chain(start.packed, horizontal, chain);
  if (chain.empty()) return random_move(fp, weights);
  const auto& [x, t] = chain[static_cast<std::size_t>(search_rand()) % chain.size()];
  const int module = search_rand() % 2 == 0 ? x : t;
  switch (kind) {
    case Move_Kind::rotation:
    case Move_Kind::reshape:
      // Narrower shortens a row, wider a stack.
      return turn(fp, module, horizontal ? -1 : 1);
    case Move_Kind::interchange: {
      const int other = partner(fp, module, false);
      fp.interchange(module, other);
      return {Move_Kind::interchange, module, other};
    }
    case Move_Kind::insertion:
      return insert_beside(fp, module);
    case Move_Kind::sequence_swap:
      break;
  }
  const auto [other, in_plus] = swap_partner(fp, module);
  fp.sequence_swap(module, other, in_plus);  // cannot fail: the orders are kept
  return {Move_Kind::sequence_swap, module, other, in_plus};
}

void Move_Policy::take_back(Clo_Red_Graph& fp, const Undo_Step& step) {
  const std::int64_t made = fp.perturbations_;
  switch (step.kind) {
    case Move_Kind::rotation:
      fp.rotate(step.a);
      break;
    case Move_Kind::interchange:
      fp.interchange(step.a, step.b);
      break;
    case Move_Kind::sequence_swap:
      fp.sequence_swap(step.a, step.b, step.in_plus);
      break;
    case Move_Kind::reshape:
      fp.reshape(step.a, step.b);
      break;
    case Move_Kind::insertion:
      fp.move_module(step.a, step.b, step.c);
      break;
  }
  fp.perturbations_ = made;
}

bool Move_Policy::rebuild_fits(const Clo_Red_Graph& fp) {
  const int N = fp.modules_N;
  return N >= 2 && 2 * (N + 1) * (N + 1) <= kMoveTuning.rebuild_placements;
}

Undo_Step Move_Policy::turn(Clo_Red_Graph& fp, int m, int toward) {
  const Soft_Shape* shape = fp.soft_shape(static_cast<std::size_t>(m - 1));
  if (!shape) {
    fp.rotate(m);
    return {Move_Kind::rotation, m};
  }
  const int now = fp.modules[static_cast<std::size_t>(m - 1)].width;
  fp.reshape(m, other_width(*shape, now, toward));
  return {Move_Kind::reshape, m, now};
}

bool Move_Policy::rebuild_edge(Clo_Red_Graph& fp, int most) { return rebuild_fits(fp) && fp.rebuild_edge(most); }

// A module other than `module` whose place in the given order lies at most
// the engine's move reach from its own (any module when the reach is 0 or
// the orders are not kept), uniformly among the places in reach.
int Move_Policy::partner(Clo_Red_Graph& fp, int module, bool in_second) {
  const int N = fp.modules_N;
  const int reach = fp.move_reach();
  if (reach <= 0 || reach >= N - 1 || !fp.keep_orders()) return other_module(module, N);
  const std::vector<int>& place = in_second ? fp.orders_.second_places() : fp.orders_.first_places();
  const int at = place[static_cast<std::size_t>(module)];
  const int low = std::max(0, at - reach);
  const int high = std::min(N - 1, at + reach);
  int to = low + search_rand() % (high - low);
  if (to >= at) ++to;
  if (!in_second) return fp.orders_.first_order()[static_cast<std::size_t>(to)];
  int b = 1;
  while (place[static_cast<std::size_t>(b)] != to) ++b;
  return b;
}

Undo_Step Move_Policy::insert_beside(Clo_Red_Graph& fp, int module) {
  const Module& m = fp.modules[static_cast<std::size_t>(module - 1)];
  int other = 0;
  if (!m.pins.empty()) {
    const Pin& pin = m.pins[static_cast<std::size_t>(search_rand()) % m.pins.size()];
    if (pin.net > 0) {
      const Net& net = fp.network[static_cast<std::size_t>(pin.net - 1)];
      const Pin_Ref& r = net[static_cast<std::size_t>(search_rand()) % net.size()];
      if (r.mod != module - 1 && r.mod < fp.modules_N) other = r.mod + 1;
    }
  }
  if (other == 0) other = partner(fp, module, false);
  const std::vector<int>& first = fp.orders_.first_places();
  const std::vector<int>& second = fp.orders_.second_places();
  const int from_first = first[static_cast<std::size_t>(module)];
  const int from_second = second[static_cast<std::size_t>(module)];
  // Without the module, `other` stands one place earlier where it came
  // after it. After it in both orders is right of it, before in both left;
  // after in the first and before in the second above, the reverse below.
  const int side = search_rand() % 4;
  const int in_first = first[static_cast<std::size_t>(other)] - (from_first < first[static_cast<std::size_t>(other)]);
  const int in_second =
      second[static_cast<std::size_t>(other)] - (from_second < second[static_cast<std::size_t>(other)]);
  const int to_first = in_first + (side == 0 || side == 2 ? 1 : 0);
  const int to_second = in_second + (side == 0 || side == 3 ? 1 : 0);
  fp.move_module(module, to_first, to_second);
  return {Move_Kind::insertion, module, from_first, false, from_second};
}

// The other module and the order of a sequence swap of `module`. (Without a
// reach the partner is drawn before the order, as it always was, so seeded
// runs repeat.)
std::pair<int, bool> Move_Policy::swap_partner(Clo_Red_Graph& fp, int module) {
  if (fp.move_reach() <= 0) {
    const int other = other_module(module, fp.modules_N);
    return {other, search_rand() % 2 == 0};
  }
  const bool in_second = search_rand() % 2 == 0;
  return {partner(fp, module, in_second), in_second};
}

void Clo_Red_Graph::permutate1() { Move_Policy::sampling_move(*this); }
void Clo_Red_Graph::permutate2() { Move_Policy::annealing_move(*this, kMoveTuning.warm); }
void Clo_Red_Graph::permutate3() { Move_Policy::annealing_move(*this, kMoveTuning.cold); }
