// Modules that must touch an edge of the frame, held there by the orders:
// a module touches the left edge of a lower-left packing when nothing lies
// left of it in the orders (and no obstacle stands in its way), the right
// edge of an outline when nothing lies right of it, and so on. Moving such
// a module in one order past the modules that lie on its edge's side turns
// them into modules above or below it (beside it, for the bottom and top),
// which costs the packing nothing at that edge. Every placement that meets
// the edges reads as orders that do, so the search loses no placement it
// needs by keeping its orders settled.
#pragma once

#include <vector>

#include "orders/module_orders.h"
#include "rules/placement_rules.h"

class Edge_Settling {
 public:
  /// A module moved by settle, with its places before.
  struct Settled {
    int label, first, second;
  };

  /// The modules `rules` ties to an edge of the frame (fixed ones aside).
  explicit Edge_Settling(const Placement_Rules& rules);

  /// Whether any module is tied to an edge.
  bool any() const { return !edged_.empty(); }
  /// Moves every tied module that has a module on the side of its edge (or
  /// edges) in the orders to the nearest place in one order that has none:
  /// of the ways that clear its sides, the one that puts fewest other tied
  /// modules off their edges, then the one that moves it fewest places. A move
  /// can put one tied module on another's side, so this goes over them a
  /// few times at most. True when the orders changed; each module moved
  /// and its places before are added to `moved`.
  bool settle(Module_Orders& orders, std::vector<Settled>& moved);
  /// Puts the modules of `moved` back, last first: the orders are as
  /// before the settle that listed them.
  static void undo(Module_Orders& orders, const std::vector<Settled>& moved);
  /// Tied modules that still have a module on the side of their edge.
  int unsettled(const Module_Orders& orders);

 private:
  /// Running extremes of the second-order places along the first order:
  /// before each first-order place (least, most) and after it.
  void scan(const Module_Orders& orders);
  /// Whether some module lies on a side of tied module b that b's edges
  /// need clear (after scan).
  bool open(int b, const Module_Orders& orders) const;

  std::vector<int> edged_;               // the tied modules' labels
  std::vector<int> open_;                // those open at the start of a round
  std::vector<unsigned char> sides_of_;  // by label: the edges it is tied to, as bits
  std::vector<int> least_before_, most_before_, least_after_, most_after_;
};
