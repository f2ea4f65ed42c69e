#include "orders/placement_orders.h"

#include <functional>
#include <queue>
#include <utility>

namespace {

// a lies wholly left of (below) b.
bool left_of(const Placed_Rect& a, const Placed_Rect& b) { return a.x + a.width <= b.x; }
bool below(const Placed_Rect& a, const Placed_Rect& b) { return a.y + a.height <= b.y; }

// Labels 1..N in an order that puts a before b whenever must(a, b), least
// key first among the modules free to come next. A module before which
// nothing is free (only when overlaps tangle the relation) is taken by least
// key regardless.
std::vector<int> order_by(int N, const std::function<bool(int, int)>& must, const std::vector<std::int64_t>& key) {
  const auto n = static_cast<std::size_t>(N) + 1;
  std::vector<std::vector<int>> after(n);
  std::vector<int> waiting(n, 0);
  for (int a = 1; a <= N; ++a)
    for (int b = 1; b <= N; ++b)
      if (a != b && must(a, b)) {
        after[static_cast<std::size_t>(a)].push_back(b);
        ++waiting[static_cast<std::size_t>(b)];
      }
  using Entry = std::pair<std::int64_t, int>;
  std::priority_queue<Entry, std::vector<Entry>, std::greater<>> free;
  for (int k = 1; k <= N; ++k)
    if (waiting[static_cast<std::size_t>(k)] == 0) free.emplace(key[static_cast<std::size_t>(k)], k);
  std::vector<char> taken(n, 0);
  std::vector<int> order;
  order.reserve(n);
  while (static_cast<int>(order.size()) < N) {
    int next = 0;
    if (!free.empty()) {
      next = free.top().second;
      free.pop();
      if (taken[static_cast<std::size_t>(next)]) continue;
    } else {
      for (int k = 1; k <= N; ++k)
        if (!taken[static_cast<std::size_t>(k)] &&
            (next == 0 || key[static_cast<std::size_t>(k)] < key[static_cast<std::size_t>(next)]))
          next = k;
    }
    taken[static_cast<std::size_t>(next)] = 1;
    order.push_back(next);
    for (int b : after[static_cast<std::size_t>(next)])
      if (--waiting[static_cast<std::size_t>(b)] == 0 && !taken[static_cast<std::size_t>(b)])
        free.emplace(key[static_cast<std::size_t>(b)], b);
  }
  return order;
}

}  // namespace

Module_Orders orders_of_placement(const std::vector<Placed_Rect>& rects, int& overlaps) {
  const int N = static_cast<int>(rects.size());
  const auto r = [&](int k) -> const Placed_Rect& { return rects[static_cast<std::size_t>(k - 1)]; };
  overlaps = 0;
  for (int a = 1; a <= N; ++a)
    for (int b = a + 1; b <= N; ++b)
      if (!left_of(r(a), r(b)) && !left_of(r(b), r(a)) && !below(r(a), r(b)) && !below(r(b), r(a))) ++overlaps;
  // The first order lists a before b when a is left of or below b, the
  // second when a is left of or above b. A pair apart both ways (b to the
  // lower right of a, say) may take either relation; every other pair that
  // does not overlap has its place fixed in each order. Any two orders that
  // respect the fixed places give each such pair a relation its rectangles
  // have, and legal placements always admit them.
  const auto first_before = [&](int a, int b) {
    return (left_of(r(a), r(b)) || below(r(a), r(b))) && !(left_of(r(b), r(a)) || below(r(b), r(a)));
  };
  const auto second_before = [&](int a, int b) {
    return (left_of(r(a), r(b)) || below(r(b), r(a))) && !(left_of(r(b), r(a)) || below(r(a), r(b)));
  };
  // Free modules come lower left first, then upper left first (doubled
  // centres, exact in integers); these keys also order overlapping pairs.
  std::vector<std::int64_t> sum(static_cast<std::size_t>(N) + 1, 0), diff(sum);
  for (int k = 1; k <= N; ++k) {
    const std::int64_t cx = 2 * r(k).x + r(k).width, cy = 2 * r(k).y + r(k).height;
    sum[static_cast<std::size_t>(k)] = cx + cy;
    diff[static_cast<std::size_t>(k)] = cx - cy;
  }
  Module_Orders orders;
  orders.assign(order_by(N, first_before, sum), order_by(N, second_before, diff));
  return orders;
}
