// Packing a pair of module orders to the lower left, in O(N log N) with
// running maxima over second-order places, and from a kept reference when
// the orders differ from it only from some place of the first order on.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <utility>
#include <vector>

#include "fplan/module_orders.h"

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

// Running maxima over places 0..n-1, read as prefix maxima.
class Prefix_Max {
 public:
  void reset(std::size_t n) { tree_.assign(n + 1, 0); }
  void raise(std::size_t p, int v) { raise_max(tree_.data(), tree_.size() - 1, p, v); }
  int before(std::size_t p) const { return max_before(tree_.data(), p); }
  const std::vector<int>& values() const { return tree_; }
  int* data() { return tree_.data(); }
  void assign(const std::vector<int>& values) { tree_.assign(values.begin(), values.end()); }

 private:
  std::vector<int> tree_;
};

// The running maxima of a packing after some places of the first order.
struct Pack_State {
  Prefix_Max right_edges, top_edges;
  int width = 0;
  int height = 0;

  void reset(std::size_t n) {
    right_edges.reset(n);
    top_edges.reset(n);
    width = height = 0;
  }
  /// Places the next module in the first order, w x h at `second` of n in
  /// the second order, at (x, y).
  void place(std::size_t n, std::size_t second, int w, int h, int& x, int& y) {
    x = right_edges.before(second);
    y = top_edges.before(n - 1 - second);
    right_edges.raise(second, x + w);
    top_edges.raise(n - 1 - second, y + h);
    width = std::max(width, x + w);
    height = std::max(height, y + h);
  }
};

// Pack_State::place for the modules at first-order places [from, n), on
// raw arrays and with the extents in registers (the hot loop of the tries).
void place_from(const Modules& modules, const std::vector<int>& first_order, const std::vector<int>& second_place,
                std::size_t from, Pack_State& state, std::vector<int>& x_of, std::vector<int>& y_of) {
  const std::size_t n = first_order.size();
  int* const right = state.right_edges.data();
  int* const top = state.top_edges.data();
  int width = state.width;
  int height = state.height;
  for (std::size_t q = from; q < n; ++q) {
    const int label = first_order[q];
    const Module& m = modules[at(label) - 1];
    const auto second = static_cast<std::size_t>(second_place[at(label)]);
    const std::size_t mirrored = n - 1 - second;
    const int x = max_before(right, second);
    const int y = max_before(top, mirrored);
    x_of[at(label)] = x;
    y_of[at(label)] = y;
    const int r = x + m.width;
    const int t = y + m.height;
    raise_max(right, n, second, r);
    raise_max(top, n, mirrored, t);
    width = std::max(width, r);
    height = std::max(height, t);
  }
  state.width = width;
  state.height = height;
}

// Packings of orders near one reference: the tries of a filtered move all
// start from one placement and change a few places each. The reference is
// packed with the running maxima saved every few places of the first order;
// a packing starts at the last saved place before the first place whose
// module, second-order place or size differs from the reference's (a
// module's corner depends only on the modules before it in the first
// order). Compared by content, a stale reference only saves less.
class Reference_Packing {
 public:
  void remember(const Modules& modules, const std::vector<int>& first_order, const std::vector<int>& second_place) {
    const std::size_t n = first_order.size();
    every_ = std::max<std::size_t>(4, static_cast<std::size_t>(std::sqrt(static_cast<double>(n))));
    places_.resize(n);
    saved_.resize((n + every_ - 1) / every_);
    live_.reset(n);
    for (std::size_t q = 0; q < n; ++q) {
      if (q % every_ == 0) save(saved_[q / every_]);
      Place& p = places_[q];
      p.label = first_order[q];
      const Module& m = modules[at(p.label) - 1];
      p.second = second_place[at(p.label)];
      p.width = m.width;
      p.height = m.height;
      live_.place(n, static_cast<std::size_t>(p.second), p.width, p.height, p.x, p.y);
    }
  }

  void pack(const Modules& modules, const std::vector<int>& first_order, const std::vector<int>& second_place,
            std::vector<int>& x_of, std::vector<int>& y_of, int& width, int& height) {
    const std::size_t n = first_order.size();
    std::size_t same = 0;
    if (places_.size() == n) {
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
      restore(saved_[k]);
      for (std::size_t q = 0; q < from; ++q) {
        x_of[at(places_[q].label)] = places_[q].x;
        y_of[at(places_[q].label)] = places_[q].y;
      }
    } else {
      live_.reset(n);
    }
    place_from(modules, first_order, second_place, from, live_, x_of, y_of);
    width = live_.width;
    height = live_.height;
  }

 private:
  struct Place {
    int label, second, width, height, x, y;
  };
  struct Saved {
    std::vector<int> right_edges, top_edges;
    int width = 0;
    int height = 0;
  };
  void save(Saved& s) const {
    s.right_edges = live_.right_edges.values();
    s.top_edges = live_.top_edges.values();
    s.width = live_.width;
    s.height = live_.height;
  }
  void restore(const Saved& s) {
    live_.right_edges.assign(s.right_edges);
    live_.top_edges.assign(s.top_edges);
    live_.width = s.width;
    live_.height = s.height;
  }

  std::vector<Place> places_;  // the reference by first-order place
  std::vector<Saved> saved_;   // saved_[k]: the maxima before place k * every_
  std::size_t every_ = 4;
  Pack_State live_;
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
}}  // namespace

void pack_orders(const Modules& modules, const std::vector<int>& first_order, const std::vector<int>& second_place,
                 int turned, std::vector<int>* x_of, std::vector<int>* y_of, int& width, int& height) {
  // In the first order, everything left of or below a module comes before
  // it; of those, the left ones come earlier in the second order and the
  // lower ones later. So one pass in the first order, with running maxima
  // over second-order places, gives every corner.
  thread_local Pack_State state;
  const std::size_t n = first_order.size();
  state.reset(n);
  for (int label : first_order) {
    const auto k = at(label);
    const Module& m = modules[k - 1];
    const int w = label == turned ? m.height : m.width;
    const int ht = label == turned ? m.width : m.height;
    int x = 0, y = 0;
    state.place(n, static_cast<std::size_t>(second_place[k]), w, ht, x, y);
    if (x_of) (*x_of)[k] = x;
    if (y_of) (*y_of)[k] = y;
  }
  width = state.width;
  height = state.height;
}

void Module_Orders::keep_for_packing(const Modules& modules) const {
  reference_packing.remember(modules, by_first_, plus_place_);
}

void Module_Orders::pack(const Modules& modules, std::vector<int>& x_of, std::vector<int>& y_of, int& width,
                         int& height) const {
  // Every label's corner is written: only the unused ends need clearing.
  x_of.resize(at(size()) + 2);
  y_of.resize(at(size()) + 2);
  x_of.front() = y_of.front() = x_of.back() = y_of.back() = 0;
  reference_packing.pack(modules, by_first_, plus_place_, x_of, y_of, width, height);
}

void Module_Orders::pack(const Modules& modules, Order_Packing& packed) const {
  pack(modules, packed.x_of, packed.y_of, packed.width, packed.height);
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
