/*
 * Holds two permutations of the labels as places by label, plus a list of labels for the first
 * order only. derive or assign fills them; the swaps and move_to then edit them in place, and
 * relation, critical_chain and reductions read geometry from comparisons of places. The list must
 * stay the exact inverse of the first-order places, so an edit of that order touches both. The
 * second order has no such list and is scanned or inverted when needed. rebuild_edge works on
 * copies and writes back at the end.
 */
#include "orders/module_orders.h"

#include <algorithm>
#include <cstdint>
#include <cstdlib>

#include "random/search_random.h"

namespace {
std::size_t at(int label) { return static_cast<std::size_t>(label); }
}  // namespace

// Each pair adds one to the count of whichever module comes later, separately for both orders.
// With N = 2 and V for (1, 2), module 2 gets first place 1 and module 1 gets second place 1. Costs
// a visit to every pair. The list by place is rebuilt only on success, so after false it no longer
// matches the counts.
bool Module_Orders::derive(const Hv_Matrix& matrix, int N) {
  // A module's place is the number of modules before it.
  thread_local std::vector<char> seen;
  const auto n = static_cast<std::size_t>(N) + 1;
  minus_place_.assign(n, 0);
  plus_place_.assign(n, 0);
  for (int i = 1; i <= N; ++i)
    for (int j = i + 1; j <= N; ++j) {
      switch (matrix.get_edge_type(i, j)) {
        case H:
          ++minus_place_[at(j)];
          ++plus_place_[at(j)];
          break;
        case h:
          ++minus_place_[at(i)];
          ++plus_place_[at(i)];
          break;
        case V:
          ++minus_place_[at(j)];
          ++plus_place_[at(i)];
          break;
        // Any value other than H, h and V is counted as v.
        default:
          ++minus_place_[at(i)];
          ++plus_place_[at(j)];
          break;
      }
    }
  // The counts are places in two orders exactly when they are permutations.
  for (const std::vector<int>* place : {&minus_place_, &plus_place_}) {
    seen.assign(n, 0);
    for (int i = 1; i <= N; ++i) {
      const int p = (*place)[at(i)];
      // A cycle shows up as a repeated count: 1 before 2, 2 before 3 and 3 before 1 gives 1, 1, 1.
      // The bound is tested first because p indexes seen.
      if (p >= N || seen[at(p)]) return false;
      seen[at(p)] = 1;
    }
  }
  by_first_.resize(at(N));
  for (int label = 1; label <= N; ++label) by_first_[at(minus_place_[at(label)])] = label;
  return true;
}

bool Module_Orders::assign(const std::vector<int>& first, const std::vector<int>& second) {
  const std::size_t n = first.size() + 1;
  if (second.size() != first.size()) return false;
  // -1 marks a label not met yet. With equal lengths, labels in range and no repeats, every label
  // must have been met, so no separate check for gaps is needed. Filling locals keeps the members
  // intact on failure.
  std::vector<int> minus(n, -1), plus(n, -1);
  for (const auto& [order, place] : {std::pair{&first, &minus}, std::pair{&second, &plus}})
    for (std::size_t p = 0; p < order->size(); ++p) {
      const int label = (*order)[p];
      if (label < 1 || at(label) >= n || (*place)[at(label)] >= 0) return false;
      (*place)[at(label)] = static_cast<int>(p);
    }
  // derive leaves 0 at the unused index too; the defaulted comparison looks at it, so equal orders
  // need the same value there.
  minus[0] = plus[0] = 0;
  minus_place_ = std::move(minus);
  plus_place_ = std::move(plus);
  by_first_ = first;
  return true;
}

// Expects two different labels: for a == b both tests are false and the answer is h.
Edge_Type Module_Orders::relation(int a, int b) const {
  const bool first = minus_place_[at(a)] < minus_place_[at(b)];
  const bool second = plus_place_[at(a)] < plus_place_[at(b)];
  return first ? (second ? H : V) : (second ? v : h);
}

void Module_Orders::sequence_swap(int a, int b, bool in_second) {
  // Must run before the places are exchanged, since it finds the list entries through the old
  // places.
  if (!in_second) std::swap(by_first_[at(minus_place_[at(a)])], by_first_[at(minus_place_[at(b)])]);
  std::vector<int>& place = in_second ? plus_place_ : minus_place_;
  std::swap(place[at(a)], place[at(b)]);
}

void Module_Orders::interchange(int i, int j) {
  std::swap(by_first_[at(minus_place_[at(i)])], by_first_[at(minus_place_[at(j)])]);
  std::swap(minus_place_[at(i)], minus_place_[at(j)]);
  std::swap(plus_place_[at(i)], plus_place_[at(j)]);
}

void Module_Orders::move_to(int a, int first, int second) {
  const int from = minus_place_[at(a)];
  if (first < from) {
    // Closes the gap a leaves by copying neighbours towards it, starting at the gap so nothing is
    // overwritten before it is copied. Moving place 3 to 1 turns A B C D into A D B C.
    for (int p = from; p > first; --p) by_first_[at(p)] = by_first_[at(p - 1)];
  } else {
    for (int p = from; p < first; ++p) by_first_[at(p)] = by_first_[at(p + 1)];
  }
  by_first_[at(first)] = a;
  for (int p = std::min(from, first); p <= std::max(from, first); ++p) minus_place_[at(by_first_[at(p)])] = p;
  // The second order has no list by place: every module between is found
  // by its place.
  const int was = plus_place_[at(a)];
  const int lo = std::min(was, second), hi = std::max(was, second);
  // Moving from place 4 to 1 shifts places 1 to 3 up by one; moving from 1 to 4 shifts places 2 to
  // 4 down.
  const int shift = second < was ? 1 : -1;
  // Without a branch, so that the loop runs on vectors.
  for (std::size_t k = 1; k < plus_place_.size(); ++k) {
    const int p = plus_place_[k];
    plus_place_[k] = p + (static_cast<int>(p >= lo) & static_cast<int>(p <= hi)) * shift;
  }
  // Has to follow the loop, whose range includes a itself and shifts it as well.
  plus_place_[at(a)] = second;
}

void Module_Orders::critical_chain(const Order_Packing& packed, bool horizontal,
                                   std::vector<std::pair<int, int>>& chain, Search_Random& random) const {
  thread_local std::vector<int> tight;
  chain.clear();
  const std::vector<int>& low = horizontal ? packed.x_of : packed.y_of;
  const std::vector<std::pair<int, int>>& by_end = horizontal ? packed.by_right : packed.by_top;
  // x is left of (below) t when it comes first in the first order and
  // first (last) in the second.
  const auto before = [&](int x, int t) {
    // Equality with the flag picks the side: earlier in the second order for a horizontal chain,
    // later for a vertical one.
    return minus_place_[at(x)] < minus_place_[at(t)] && (plus_place_[at(x)] < plus_place_[at(t)]) == horizontal;
  };
  // Labels in increasing order, as a scan would list them.
  const auto ending_at = [&](int end) {
    // Labels start at 1, so (end, 0) sorts before every pair with that edge and the search lands
    // on the first of them.
    return std::lower_bound(by_end.begin(), by_end.end(), std::make_pair(end, 0));
  };
  tight.clear();
  for (auto it = ending_at(horizontal ? packed.width : packed.height); it != by_end.end(); ++it)
    tight.push_back(it->second);
  if (tight.empty()) return;
  int t = tight[static_cast<std::size_t>(random.next()) % tight.size()];
  for (;;) {
    const int start = low[at(t)];
    // The near edge is reached. Each step goes to a module earlier in the first order, so the walk
    // ends even with sizes of zero.
    if (start == 0) break;
    tight.clear();
    // A matching edge alone is not enough: a module elsewhere on the chip may end at the same
    // coordinate without being left of or below t.
    for (auto it = ending_at(start); it != by_end.end() && it->first == start; ++it)
      if (before(it->second, t)) tight.push_back(it->second);
    // Nothing touches t from behind, as when a rule pushed it away from its predecessors; the
    // chain then stops short of the near edge.
    if (tight.empty()) break;
    const int x = tight[static_cast<std::size_t>(random.next()) % tight.size()];
    chain.emplace_back(x, t);
    t = x;
  }
}

// Walking back from t in the first order, a module x before t in the
// second order is left of t; it is left of some module between them (and so
// redundant) exactly when one of the left-of-t modules seen already comes
// later than x in the second order. Below-of-t modules mirror this. So each
// target costs one backward walk with two running bounds.
void Module_Orders::reductions(Graph& h_red_G, Graph& v_red_G, const Modules& modules) const {
  thread_local std::vector<char> h_succ, v_succ;
  const std::vector<int>& by_first = by_first_;
  const int N = size();
  h_red_G.clear();
  v_red_G.clear();
  // Nodes are made in label order so that a node's position equals its label, with 0 as source and
  // N + 1 as sink.
  for (int i = 0; i <= N + 1; ++i) {
    h_red_G.new_node(i);
    v_red_G.new_node(i);
  }
  h_succ.assign(at(N) + 1, 0);
  v_succ.assign(at(N) + 1, 0);
  const node source(0);
  for (int k = 0; k < N; ++k) {
    const int t = by_first[at(k)];
    const int t_plus = plus_place_[at(t)];
    int latest_left = -1;  // latest second-order place among left-of-t modules seen
    int earliest_below = N;
    for (int j = k - 1; j >= 0; --j) {
      const int x = by_first[at(j)];
      const int x_plus = plus_place_[at(x)];
      const Module& m = modules[at(x) - 1];
      if (x_plus < t_plus) {
        // With t at second place 5 and a walk meeting places 2, 4, 3, the first two get edges; 3
        // does not, because it is left of the module at 4. Edges weigh the width of the module
        // they leave.
        if (x_plus > latest_left) {
          latest_left = x_plus;
          h_red_G.new_edge(node(x), node(t), m.width);
          h_succ[at(x)] = 1;
        }
      } else if (x_plus < earliest_below) {
        earliest_below = x_plus;
        v_red_G.new_edge(node(x), node(t), m.height);
        v_succ[at(x)] = 1;
      }
    }
    if (latest_left < 0) h_red_G.new_edge(source, node(t), 0);
    if (earliest_below == N) v_red_G.new_edge(source, node(t), 0);
  }
  const node sink(N + 1);
  for (int x = 1; x <= N; ++x) {
    const Module& m = modules[at(x) - 1];
    // A module left of another has at least one unreduced edge out, so an unset flag means nothing
    // lies to its right.
    if (!h_succ[at(x)]) h_red_G.new_edge(node(x), sink, m.width);
    if (!v_succ[at(x)]) v_red_G.new_edge(node(x), sink, m.height);
  }
}

bool Module_Orders::rebuild_edge(const Modules& modules, int most, const std::function<void(int)>& turn,
                                 Search_Random& random, const std::function<bool(int)>& may_turn) {
  const int N = size();
  thread_local std::vector<int> x_of, y_of, first, second, second_place, taken;
  int width = 0;
  int height = 0;
  // Packed without placement rules, as are the trials below, so only plain chip area is weighed.
  pack(modules, x_of, y_of, width, height);
  const bool top = random.next() % 2 == 0;
  taken.clear();
  for (int k = 1; k <= N; ++k) {
    const Module& m = modules[at(k) - 1];
    if (top ? y_of[at(k)] + m.height == height : x_of[at(k)] + m.width == width) taken.push_back(k);
  }
  while (static_cast<int>(taken.size()) > most)
    taken.erase(taken.begin() + random.next() % static_cast<int>(taken.size()));
  // Returns before any member is touched, though random numbers have been drawn.
  if (taken.empty() || static_cast<int>(taken.size()) == N) return false;
  // Largest first: the small ones then fill what is left around them.
  std::sort(taken.begin(), taken.end(), [&modules](int a, int b) {
    const Module& ma = modules[at(a) - 1];
    const Module& mb = modules[at(b) - 1];
    return std::int64_t{ma.width} * ma.height > std::int64_t{mb.width} * mb.height;
  });
  first = by_first_;
  second.assign(at(N), 0);
  // Inverts the second-order places, since trials need that order as a list to insert into and
  // erase from.
  for (int k = 1; k <= N; ++k) second[at(plus_place_[at(k)])] = k;
  for (int k : taken) {
    first.erase(std::find(first.begin(), first.end(), k));
    second.erase(std::find(second.begin(), second.end(), k));
  }
  second_place.assign(at(N) + 1, 0);
  for (int k : taken) {
    const int n = static_cast<int>(first.size());
    std::int64_t best_area = -1;
    int best_i = 0;
    int best_j = 0;
    bool best_turned = false;
    int ties = 0;
    const bool turns = !may_turn || may_turn(k);
    for (int i = 0; i <= n; ++i) {
      first.insert(first.begin() + i, k);
      for (int j = 0; j <= n; ++j) {
        second.insert(second.begin() + j, k);
        // Only the n + 1 modules now in the lists are renumbered; entries of those still out are
        // stale but not read.
        for (std::size_t q = 0; q <= static_cast<std::size_t>(n); ++q) second_place[at(second[q])] = static_cast<int>(q);
        for (bool turned : {false, true}) {
          if (turned && !turns) continue;
          int w = 0;
          int h = 0;
          pack_orders(modules, first, second_place, turned ? k : 0, nullptr, nullptr, w, h);
          const std::int64_t area = std::int64_t{w} * h;
          // Equal areas: each is kept with equal chance.
          if (best_area < 0 || area < best_area) {
            best_area = area;
            // The count starts again at each new best. A second equal trial replaces the first
            // with chance 1/2, a third with 1/3, which leaves every one of three at 1/3.
            ties = 1;
          } else if (area > best_area || random.next() % ++ties != 0) {
            continue;
          }
          best_i = i;
          best_j = j;
          best_turned = turned;
        }
        second.erase(second.begin() + j);
      }
      first.erase(first.begin() + i);
    }
    first.insert(first.begin() + best_i, k);
    second.insert(second.begin() + best_j, k);
    // Turned before the next module is tried, because later packings read its size from modules.
    if (best_turned) turn(k);
  }
  for (std::size_t q = 0; q < at(N); ++q) {
    minus_place_[at(first[q])] = static_cast<int>(q);
    plus_place_[at(second[q])] = static_cast<int>(q);
  }
  by_first_ = first;
  return true;
}
