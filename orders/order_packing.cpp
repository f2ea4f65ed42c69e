// Packing a pair of module orders to the lower left, in O(N log N) with
// running maxima over second-order places, and from a kept reference when
// the orders differ from it only from some place of the first order on.
#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdint>
#include <utility>
#include <vector>

#include "orders/module_orders.h"
#include "rules/placement_rules.h"

namespace {
std::size_t at(int label) { return static_cast<std::size_t>(label); }

// The two steps of a Fenwick tree of maxima over places 0..n-1, on its raw
// array of n + 1 entries (entry 0 unused).
/// Raises the value at place p to at least v. Each node further up covers
/// the places of the one before and more, so it holds at least that one's
/// maximum: the climb ends at the first node already at v.
inline void raise_max(int* tree, std::size_t n, std::size_t p, int v) {
  for (std::size_t i = p + 1; i <= n && tree[i] < v; i += i & (~i + 1)) tree[i] = v;
}
/// The largest value at the places before p (0 when none).
inline int max_before(const int* tree, std::size_t p) {
  int best = 0;
  for (std::size_t i = p; i > 0; i &= i - 1) best = std::max(best, tree[i]);
  return best;
}

// A packing in progress: the running maxima of the right edges over
// second-order places and of the top edges over the same places counted
// from the end (Fenwick trees of n + 1 entries), and the extents so far.
struct Pack_State {
  std::vector<int> right_edges, top_edges;
  // Under rules with halos and groups: the running maxima of each group's
  // members, n + 1 entries a group, apart from everyone else's, since
  // members keep no halo toward each other.
  std::vector<int> group_right, group_top;
  int width = 0;
  int height = 0;

  void reset(std::size_t n, std::size_t groups = 0) {
    right_edges.assign(n + 1, 0);
    top_edges.assign(n + 1, 0);
    group_right.assign(groups * (n + 1), 0);
    group_top.assign(groups * (n + 1), 0);
    width = height = 0;
  }
  static std::size_t groups_kept(const Placement_Rules* rules) {
    return rules != nullptr && rules->active() && rules->halos ? rules->groups.size() : 0;
  }
  /// Places the modules at first-order places [from, to), module `turned`
  /// turned a quarter when kTurns (the edge rebuild's trials); corners by
  /// label go to x_of and y_of. On raw arrays, with the extents in
  /// registers: the hot loop of the tries.
  template <bool kTurns = false>
  void place(const Modules& modules, const std::vector<int>& first_order, const std::vector<int>& second_place,
             std::size_t from, std::size_t to, int turned, int* x_of, int* y_of,
             const Placement_Rules* rules = nullptr) {
    if (rules != nullptr && rules->active()) {
      place_by_rules(modules, first_order, second_place, from, to, x_of, y_of, *rules);
      return;
    }
    const std::size_t n = first_order.size();
    int* const right = right_edges.data();
    int* const top = top_edges.data();
    int w_most = width;
    int h_most = height;
    for (std::size_t q = from; q < to; ++q) {
      const int label = first_order[q];
      const Module& m = modules[at(label) - 1];
      const bool turn = kTurns && label == turned;
      const int w = turn ? m.height : m.width;
      const int h = turn ? m.width : m.height;
      const auto second = static_cast<std::size_t>(second_place[at(label)]);
      const std::size_t mirrored = n - 1 - second;
      const int x = max_before(right, second);
      const int y = max_before(top, mirrored);
      x_of[at(label)] = x;
      y_of[at(label)] = y;
      raise_max(right, n, second, x + w);
      raise_max(top, n, mirrored, y + h);
      w_most = std::max(w_most, x + w);
      h_most = std::max(h_most, y + h);
    }
    width = w_most;
    height = h_most;
  }

  /// As place, under rules: a fixed module takes its corner whatever lies
  /// before it; any other keeps its halo from those before it (the running
  /// maxima hold each far side plus its module's halo), lies at or beyond
  /// its least corner and at the outline's far edge it must touch, and is
  /// pushed right or up clear of every blockage and fixed module (with both
  /// halos). Pushes only raise a corner, so the order of the placement
  /// still separates every pair; a fixed module's predecessors were pushed
  /// clear of it. Each obstacle pushes a module once at most: once past
  /// its far side in x or y, a module cannot meet it again.
  void place_by_rules(const Modules& modules, const std::vector<int>& first_order,
                      const std::vector<int>& second_place, std::size_t from, std::size_t to, int* x_of, int* y_of,
                      const Placement_Rules& r) {
    const std::size_t n = first_order.size();
    int* const right = right_edges.data();
    int* const top = top_edges.data();
    int w_most = width;
    int h_most = height;
    const std::size_t groups = groups_kept(&r);
    thread_local std::vector<int> first_place;  // of group members, by label
    if (groups > 0) {
      first_place.assign(n + 2, -1);
      for (std::size_t q = 0; q < n; ++q)
        if (r.group[at(first_order[q])] >= 0) first_place[at(first_order[q])] = static_cast<int>(q);
    }
    for (std::size_t q = from; q < to; ++q) {
      const int label = first_order[q];
      const std::size_t l = at(label);
      const int g = groups > 0 ? r.group[l] : -1;
      const Module& m = modules[l - 1];
      const int w = m.width;
      const int h = m.height;
      const auto second = static_cast<std::size_t>(second_place[l]);
      const std::size_t mirrored = n - 1 - second;
      int x = 0;
      int y = 0;
      if (r.fixed[l]) {
        x = r.x_least[l];
        y = r.y_least[l];
      } else {
        x = max_before(right, second);
        y = max_before(top, mirrored);
        for (std::size_t k = 0; k < groups; ++k) {
          if (static_cast<int>(k) == g) continue;
          x = std::max(x, max_before(group_right.data() + k * (n + 1), second));
          y = std::max(y, max_before(group_top.data() + k * (n + 1), mirrored));
        }
        if (x > 0) x += r.halo_x[l];
        if (y > 0) y += r.halo_y[l];
        if (g >= 0) {
          // Members placed before this one, beside or below it, without halos.
          for (const int a : r.groups[static_cast<std::size_t>(g)]) {
            const int place = first_place[at(a)];
            if (a == label || place < 0 || static_cast<std::size_t>(place) >= q) continue;
            const Module& o = modules[at(a) - 1];
            if (second_place[at(a)] < second_place[l])
              x = std::max(x, x_of[at(a)] + o.width);
            else
              y = std::max(y, y_of[at(a)] + o.height);
          }
        }
        x = std::max(x, r.x_least[l]);
        y = std::max(y, r.y_least[l]);
        if (r.to_right[l] && r.outline_width > 0) x = std::max(x, r.outline_width - w);
        if (r.to_top[l] && r.outline_height > 0) y = std::max(y, r.outline_height - h);
        clear_obstacles(r, l, w, h, x, y);
      }
      x_of[l] = x;
      y_of[l] = y;
      int* const to_right = g >= 0 ? group_right.data() + static_cast<std::size_t>(g) * (n + 1) : right;
      int* const to_top = g >= 0 ? group_top.data() + static_cast<std::size_t>(g) * (n + 1) : top;
      raise_max(to_right, n, second, x + w + r.halo_x[l]);
      raise_max(to_top, n, mirrored, y + h + r.halo_y[l]);
      w_most = std::max(w_most, x + w);
      h_most = std::max(h_most, y + h);
    }
    width = w_most;
    height = h_most;
  }

  // Pushes the w x h module with corner (x, y) right or up until it
  // overlaps no obstacle: the shorter push, unless only the other keeps it
  // at its edge, within its region and within the outline.
  static void clear_obstacles(const Placement_Rules& r, std::size_t l, int w, int h, int& x, int& y) {
    const std::size_t total = r.obstacles.size();
    if (total == 0) return;
    const Rule_Box* const boxes = r.obstacles.data();
    const int hx = r.halos ? r.halo_x[l] : 0;
    const int hy = r.halos ? r.halo_y[l] : 0;
    // Each pass goes over the obstacles in turn; with a grid, only over
    // those near where the module stands, found again after each push.
    const bool grid = total <= 64 && r.cell_shift_x >= 0;
    for (bool pushed = true; pushed;) {
      pushed = false;
      std::uint64_t near = grid ? r.obstacles_near(x, y, w, h) : 0;
      for (std::size_t k = 0; k < total; ++k) {
        if (grid) {
          if (near == 0) break;
          k = static_cast<std::size_t>(std::countr_zero(near));
          near &= near - 1;
        }
        Rule_Box o = boxes[k];
        if (r.halos && r.obstacle_label[k] != 0) {
          // A fixed module keeps both halos, unless both are of one group.
          const auto f = static_cast<std::size_t>(r.obstacle_label[k]);
          if (!(r.group[f] >= 0 && r.group[f] == r.group[l])) {
            o = {o.x0 - hx, o.y0 - hy, o.x1 + hx, o.y1 + hy};
          } else {
            o = {r.x_least[f], r.y_least[f], r.x_most[f], r.y_most[f]};
          }
        }
        if (x >= o.x1 || x + w <= o.x0 || y >= o.y1 || y + h <= o.y0) continue;
        // A push that leaves the module's edge, its region or the outline
        // is taken only when the other does too.
        const bool right_fits = (r.outline_width <= 0 || o.x1 + w <= r.outline_width) &&
                                (r.x_most[l] < 0 || o.x1 + w <= r.x_most[l]) && !r.to_left[l] && !r.to_right[l];
        const bool up_fits = (r.outline_height <= 0 || o.y1 + h <= r.outline_height) &&
                             (r.y_most[l] < 0 || o.y1 + h <= r.y_most[l]) && !r.to_bottom[l] && !r.to_top[l];
        const bool go_right = right_fits == up_fits ? o.x1 - x <= o.y1 - y : right_fits;
        (go_right ? x : y) = go_right ? o.x1 : o.y1;
        pushed = true;
        // The obstacles after this one near where the module now stands.
        if (grid) near = r.obstacles_near(x, y, w, h) & ~((std::uint64_t{2} << k) - 1);
      }
    }
  }
};

// Packings of orders near one reference: the tries of a filtered move all
// start from one placement and change a few places each. The reference is
// packed with the running maxima saved every few places of the first order;
// a packing starts at the last saved place before the first place whose
// module, second-order place or size differs from the reference's (a
// module's corner depends only on the modules before it in the first
// order). Compared by content, a stale reference only saves less.
class Reference_Packing {
 public:
  void remember(const Modules& modules, const std::vector<int>& first_order, const std::vector<int>& second_place,
                const Placement_Rules* rules) {
    const std::size_t n = first_order.size();
    rules_digest_ = digest_of(rules);
    every_ = std::max<std::size_t>(4, static_cast<std::size_t>(std::sqrt(static_cast<double>(n))));
    saved_.resize((n + every_ - 1) / every_);
    x_of_.resize(n + 1);
    y_of_.resize(n + 1);
    live_.reset(n, Pack_State::groups_kept(rules));
    for (std::size_t from = 0; from < n; from += every_) {
      saved_[from / every_] = live_;
      live_.place(modules, first_order, second_place, from, std::min(from + every_, n), 0, x_of_.data(),
                  y_of_.data(), rules);
    }
    places_.resize(n);
    for (std::size_t q = 0; q < n; ++q) {
      const int label = first_order[q];
      const Module& m = modules[at(label) - 1];
      places_[q] = {label, second_place[at(label)], m.width, m.height, x_of_[at(label)], y_of_[at(label)]};
    }
  }

  void pack(const Modules& modules, const std::vector<int>& first_order, const std::vector<int>& second_place,
            std::vector<int>& x_of, std::vector<int>& y_of, int& width, int& height, const Placement_Rules* rules) {
    const std::size_t n = first_order.size();
    std::size_t same = 0;
    if (places_.size() == n && rules_digest_ == digest_of(rules)) {
      for (; same < n; ++same) {
        const Place& p = places_[same];
        const int label = first_order[same];
        const Module& m = modules[at(label) - 1];
        if (p.label != label || p.second != second_place[at(label)] || p.width != m.width || p.height != m.height)
          break;
      }
    }
    std::size_t from = 0;
    if (same > 0) {
      const std::size_t k = std::min(same / every_, saved_.size() - 1);
      from = k * every_;
      live_ = saved_[k];
      for (std::size_t q = 0; q < from; ++q) {
        x_of[at(places_[q].label)] = places_[q].x;
        y_of[at(places_[q].label)] = places_[q].y;
      }
    } else {
      live_.reset(n, Pack_State::groups_kept(rules));
    }
    live_.place(modules, first_order, second_place, from, n, 0, x_of.data(), y_of.data(), rules);
    width = live_.width;
    height = live_.height;
  }

 private:
  struct Place {
    int label, second, width, height, x, y;
  };

  std::vector<Place> places_;     // the reference by first-order place
  std::vector<Pack_State> saved_;  // saved_[k]: the packing before place k * every_
  std::size_t every_ = 4;
  Pack_State live_;
  std::vector<int> x_of_, y_of_;  // the reference's corners by label
  std::uint64_t rules_digest_ = 0;  // of the rules the reference was packed under

  static std::uint64_t digest_of(const Placement_Rules* rules) {
    return rules != nullptr && rules->active() ? rules->digest : 0;
  }
};

thread_local Reference_Packing reference_packing;

// Sorts (far edge, label) pairs listed by label: a stable radix sort on the
// edge, 11 bits a pass, gives the order of std::sort on the pairs in O(N)
// (edges are at least 0). Below kRadixLeast pairs clearing the buckets
// costs more than a comparison sort (ami33's packing took 3.6 times as long).
constexpr std::size_t kRadixLeast = 256;
void sort_by_end(std::vector<std::pair<int, int>>& by_end) {
  if (by_end.size() < kRadixLeast) {
    std::sort(by_end.begin(), by_end.end());
    return;
  }
  constexpr int kBits = 11;
  constexpr std::size_t kBuckets = std::size_t{1} << kBits;
  thread_local std::vector<std::pair<int, int>> spare;
  thread_local std::vector<std::size_t> start;
  int largest = 0;
  for (const auto& e : by_end) largest = std::max(largest, e.first);
  spare.resize(by_end.size());
  for (int shift = 0; shift == 0 || (shift < 31 && (largest >> shift) > 0); shift += kBits) {
    start.assign(kBuckets + 1, 0);
    for (const auto& e : by_end) ++start[((static_cast<std::size_t>(e.first) >> shift) & (kBuckets - 1)) + 1];
    for (std::size_t b = 1; b <= kBuckets; ++b) start[b] += start[b - 1];
    for (const auto& e : by_end) spare[start[(static_cast<std::size_t>(e.first) >> shift) & (kBuckets - 1)]++] = e;
    by_end.swap(spare);
  }
}
}  // namespace

void pack_orders(const Modules& modules, const std::vector<int>& first_order, const std::vector<int>& second_place,
                 int turned, std::vector<int>* x_of, std::vector<int>* y_of, int& width, int& height) {
  // In the first order, everything left of or below a module comes before
  // it; of those, the left ones come earlier in the second order and the
  // lower ones later. So one pass in the first order, with running maxima
  // over second-order places, gives every corner.
  thread_local Pack_State state;
  thread_local std::vector<int> unused_x, unused_y;
  if (!x_of || !y_of) {
    // Corners nobody reads; every label is below the modules' count + 1.
    unused_x.resize(modules.size() + 1);
    unused_y.resize(modules.size() + 1);
  }
  state.reset(first_order.size());
  state.place<true>(modules, first_order, second_place, 0, first_order.size(), turned, (x_of ? *x_of : unused_x).data(),
              (y_of ? *y_of : unused_y).data());
  width = state.width;
  height = state.height;
}

void Module_Orders::keep_for_packing(const Modules& modules, const Placement_Rules* rules) const {
  reference_packing.remember(modules, by_first_, plus_place_, rules);
}

void Module_Orders::pack(const Modules& modules, std::vector<int>& x_of, std::vector<int>& y_of, int& width,
                         int& height, const Placement_Rules* rules) const {
  // Every label's corner is written: only the unused ends need clearing.
  x_of.resize(at(size()) + 2);
  y_of.resize(at(size()) + 2);
  x_of.front() = y_of.front() = x_of.back() = y_of.back() = 0;
  reference_packing.pack(modules, by_first_, plus_place_, x_of, y_of, width, height, rules);
}

void Module_Orders::pack(const Modules& modules, Order_Packing& packed, const Placement_Rules* rules) const {
  pack(modules, packed.x_of, packed.y_of, packed.width, packed.height, rules);
  // Modules by far edge (then label), so those ending where a module starts
  // are found by a binary search; listed by label, then sorted by edge.
  for (const bool across : {true, false}) {
    std::vector<std::pair<int, int>>& by_end = across ? packed.by_right : packed.by_top;
    const std::vector<int>& start = across ? packed.x_of : packed.y_of;
    by_end.clear();
    for (int k = 1; k <= size(); ++k) {
      const Module& m = modules[at(k) - 1];
      by_end.emplace_back(start[at(k)] + (across ? m.width : m.height), k);
    }
    sort_by_end(by_end);
  }
}
