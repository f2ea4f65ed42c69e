#include "orders/edge_settling.h"

#include <algorithm>
#include <bit>
#include <cstdlib>
#include <tuple>

namespace {
std::size_t at(int i) { return static_cast<std::size_t>(i); }

// The four ways to move a module in one order past the modules on some of
// its sides: earlier or later in the first order, or in the second. Moving
// earlier in the first order clears its left and bottom side (nothing left
// of it or below it comes before it there any more), later its right and
// top side; earlier in the second order clears left and top, later right
// and bottom.
enum Way : unsigned { kFirstEarlier, kFirstLater, kSecondEarlier, kSecondLater };
constexpr unsigned kLeft = 1, kRight = 2, kBottom = 4, kTop = 8;
constexpr unsigned kClears[4] = {kLeft | kBottom, kRight | kTop, kLeft | kTop, kRight | kBottom};

// The side of b that a lies on, from whether a comes before b in the first
// and in the second order: before in both is left of it, after in both
// right; before in the first only below, after in the first only above.
unsigned side_of(bool before_first, bool before_second) {
  return before_first ? (before_second ? kLeft : kBottom) : (before_second ? kTop : kRight);
}
// The side of a that b lies on, when a lies on `side` of b.
unsigned opposite(unsigned side) {
  return side == kLeft ? kRight : side == kRight ? kLeft : side == kBottom ? kTop : kBottom;
}
}  // namespace

Edge_Settling::Edge_Settling(const Placement_Rules& r) {
  if (!r.active()) return;
  sides_of_.assign(r.fixed.size(), 0);
  for (std::size_t l = 1; l < r.fixed.size(); ++l) {
    if (r.fixed[l]) continue;
    sides_of_[l] = static_cast<unsigned char>((r.to_left[l] ? kLeft : 0) | (r.to_right[l] ? kRight : 0) |
                                              (r.to_bottom[l] ? kBottom : 0) | (r.to_top[l] ? kTop : 0));
    if (sides_of_[l] != 0) edged_.push_back(static_cast<int>(l));
  }
}

void Edge_Settling::scan(const Module_Orders& orders) {
  const std::size_t n = at(orders.size());
  const std::vector<int>& first = orders.first_order();
  const std::vector<int>& second = orders.second_places();
  const int none_least = static_cast<int>(n), none_most = -1;
  least_before_.resize(n);
  most_before_.resize(n);
  least_after_.resize(n);
  most_after_.resize(n);
  int least = none_least, most = none_most;
  for (std::size_t q = 0; q < n; ++q) {
    least_before_[q] = least;
    most_before_[q] = most;
    const int s = second[at(first[q])];
    least = std::min(least, s);
    most = std::max(most, s);
  }
  least = none_least;
  most = none_most;
  for (std::size_t q = n; q-- > 0;) {
    least_after_[q] = least;
    most_after_[q] = most;
    const int s = second[at(first[q])];
    least = std::min(least, s);
    most = std::max(most, s);
  }
}

bool Edge_Settling::open(int b, const Module_Orders& orders) const {
  const auto q = at(orders.first_places()[at(b)]);
  const int s = orders.second_places()[at(b)];
  const unsigned sides = sides_of_[at(b)];
  return ((sides & kLeft) && least_before_[q] < s) || ((sides & kRight) && most_after_[q] > s) ||
         ((sides & kBottom) && most_before_[q] > s) || ((sides & kTop) && least_after_[q] < s);
}

bool Edge_Settling::settle(Module_Orders& orders, std::vector<Settled>& moved_list) {
  if (edged_.empty()) return false;
  const int n = orders.size();
  const std::vector<int>& p1 = orders.first_places();
  const std::vector<int>& p2 = orders.second_places();
  bool changed = false;
  // A few rounds: a settled module can stand on the side of a tied module
  // it passed. What stays open is left to the search's cost.
  constexpr int kRounds = 3;
  for (int round = 0; round < kRounds; ++round) {
    // The modules open at the round's start; a settled one changes its
    // relations only with the modules it passes, which the way's count
    // below covers, so no scan is needed between them: each is weighed
    // afresh, and passed over when nothing lies on its sides any more.
    scan(orders);
    open_.clear();
    for (const int b : edged_)
      if (open(b, orders)) open_.push_back(b);
    bool opened_more = false;
    for (const int b : open_) {
      const int q = p1[at(b)];
      const int s = p2[at(b)];
      const unsigned sides = sides_of_[at(b)];
      // The nearest place of each way that clears those sides: past the
      // farthest module in the way.
      int target[4] = {q, q, s, s};
      for (int a = 1; a <= n; ++a) {
        if (a == b) continue;
        const int a1 = p1[at(a)], a2 = p2[at(a)];
        const unsigned side = side_of(a1 < q, a2 < s);
        if ((side & sides) == 0) continue;
        if (side & kClears[kFirstEarlier]) target[kFirstEarlier] = std::min(target[kFirstEarlier], a1);
        if (side & kClears[kFirstLater]) target[kFirstLater] = std::max(target[kFirstLater], a1);
        if (side & kClears[kSecondEarlier]) target[kSecondEarlier] = std::min(target[kSecondEarlier], a2);
        if (side & kClears[kSecondLater]) target[kSecondLater] = std::max(target[kSecondLater], a2);
      }
      if (target[0] == q && target[1] == q && target[2] == s && target[3] == s) continue;  // settled already
      // The way that clears every side of the rule, puts fewest tied
      // modules on the side of an edge of theirs or of this one (only the
      // modules passed change relations with it), and moves it fewest
      // places; a module tied to opposite sides takes a way that clears
      // most of them.
      // The modules each way passes, counted in one pass over all modules;
      // a way that moves nowhere passes none (lo > hi).
      int opened[4] = {0, 0, 0, 0};
      int lo[4], hi[4];
      for (unsigned w = 0; w < 4; ++w) {
        const int from = w < 2 ? q : s;
        lo[w] = target[w] == from ? 1 : std::min(from, target[w]);
        hi[w] = target[w] == from ? 0 : std::max(from, target[w]);
      }
      for (int a = 1; a <= n; ++a) {
        if (a == b) continue;
        const int a1 = p1[at(a)], a2 = p2[at(a)];
        const unsigned tied = sides_of_[at(a)];
        for (unsigned w = 0; w < 4; ++w) {
          const bool in_first = w < 2;
          const int passed_place = in_first ? a1 : a2;
          if (passed_place < lo[w] || passed_place > hi[w]) continue;
          // Where a lies from b after the move, and b from a.
          const bool later = in_first ? target[w] > q : target[w] > s;
          const unsigned a_side = in_first ? side_of(later, a2 < s) : side_of(a1 < q, later);
          if ((a_side & sides) != 0 || (opposite(a_side) & tied) != 0) ++opened[w];
        }
      }
      int best = -1;
      std::tuple<bool, int, int, int> best_rank{};
      for (unsigned w = 0; w < 4; ++w) {
        if (lo[w] > hi[w]) continue;
        const unsigned cleared = kClears[w] & sides;
        const std::tuple<bool, int, int, int> rank{cleared == sides, std::popcount(cleared), -opened[w],
                                                   -(hi[w] - lo[w])};
        if (best < 0 || rank > best_rank) {
          best = static_cast<int>(w);
          best_rank = rank;
        }
      }
      if (best < 0) continue;
      moved_list.push_back({b, q, s});
      if (best < 2)
        orders.move_to(b, target[best], s);
      else
        orders.move_to(b, q, target[best]);
      changed = true;
      // Another round only when this move may have left a module open.
      if (opened[best] > 0 || (kClears[best] & sides) != sides) opened_more = true;
    }
    if (!opened_more) break;
  }
  return changed;
}

void Edge_Settling::undo(Module_Orders& orders, const std::vector<Settled>& moved) {
  for (std::size_t i = moved.size(); i-- > 0;) orders.move_to(moved[i].label, moved[i].first, moved[i].second);
}

int Edge_Settling::unsettled(const Module_Orders& orders) {
  if (edged_.empty()) return 0;
  scan(orders);
  int count = 0;
  for (const int b : edged_) count += open(b, orders) ? 1 : 0;
  return count;
}
