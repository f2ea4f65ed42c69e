// A placement as a pair of module orders. Module x comes before module y in
// the first order when x lies left of or below y, and in the second order
// when x lies left of or above y; so x is left of y when it comes first in
// both, below y when it comes first in the first order only. Packing,
// critical chains, both reductions and the edge rebuild work on the orders
// alone, without the constraint graphs.
#pragma once

#include <functional>
#include <utility>
#include <vector>

#include "fplan/fplan.h"
#include "fplan/hv_matrix.h"
#include "random/search_random.h"
#include "rules/placement_rules.h"

/// The orders packed to the lower left: corners by label and the chip's
/// extents, with the modules listed by far edge for critical chains.
struct Order_Packing {
  std::vector<int> x_of;  // by label; index 0 unused
  std::vector<int> y_of;
  int width = 0;
  int height = 0;
  std::vector<std::pair<int, int>> by_right;  // (right edge, label), ascending
  std::vector<std::pair<int, int>> by_top;    // (top edge, label), ascending
};

/// The places of the modules 1..N in the two orders. Labels follow the
/// graphs: module k is modules[k - 1]; places count from 0.
class Module_Orders {
 public:
  /// Reads the orders from the relation of every module pair (labels 1 to
  /// N) in `matrix`. False when the relations do not read as two orders;
  /// the places are then meaningless.
  bool derive(const Hv_Matrix& matrix, int N);
  /// Takes the orders as given: the labels 1..N in the first and in the
  /// second order. False, and nothing changed, unless both list every label
  /// once.
  bool assign(const std::vector<int>& first, const std::vector<int>& second);

  int size() const { return minus_place_.empty() ? 0 : static_cast<int>(minus_place_.size()) - 1; }
  /// Places by label (index 0 unused) in the first and the second order.
  const std::vector<int>& first_places() const { return minus_place_; }
  const std::vector<int>& second_places() const { return plus_place_; }
  /// The Edge_Type the orders give the pair a < b.
  Edge_Type relation(int a, int b) const;
  /// The labels in the first order.
  const std::vector<int>& first_order() const { return by_first_; }

  /// Exchanges the places of a and b in the second order (in_second) or in
  /// the first: only their relations to each other and to the modules
  /// between them change. Made again, it undoes itself.
  void sequence_swap(int a, int b, bool in_second);
  /// Exchanges the places of i and j in both orders: each takes over the
  /// other's relations. Made again, it undoes itself.
  void interchange(int i, int j);
  /// Takes module a out of both orders and puts it back at place `first`
  /// of the first order and `second` of the second (places 0..N-1 as the
  /// orders end up): modules between its old and new places shift by one.
  /// Moved back to its old places, it is as before.
  void move_to(int a, int first, int second);

  /// Lower-left corners by label (index 0 unused, sized N + 2) and the
  /// chip's extents, in O(N log N).
  /// Under `rules` (when given and active) the packing holds them as
  /// Placement_Rules says.
  void pack(const Modules& modules, std::vector<int>& x_of, std::vector<int>& y_of, int& width, int& height,
            const Placement_Rules* rules = nullptr) const;
  /// Makes these orders, with the module sizes in `modules`, the reference
  /// that later packings on this thread start from: a packing of orders
  /// that differ from it from some place of the first order on repacks only
  /// from about there. Packings are the same with or without a reference.
  void keep_for_packing(const Modules& modules, const Placement_Rules* rules = nullptr) const;
  /// As pack, also listing the modules by far edge.
  void pack(const Modules& modules, Order_Packing& packed, const Placement_Rules* rules = nullptr) const;
  /// The module pairs (x, t), x right before t, of one longest chain of
  /// modules side by side (horizontal) or stacked, from the chip's far edge
  /// back to its near one, in `packed` (these orders packed); ties are
  /// broken by `random`.
  void critical_chain(const Order_Packing& packed, bool horizontal, std::vector<std::pair<int, int>>& chain,
                      Search_Random& random) const;

  /// Both transitive reductions: nodes 0 to N + 1 (label = position), per
  /// module in the first order its source edge or its edges from the modules
  /// just before it, then the sink edges of the modules nothing follows.
  void reductions(Graph& h_red_G, Graph& v_red_G, const Modules& modules) const;

  /// Takes up to `most` of the modules along the top or the right edge of
  /// the chip (`random` picks which edge, and which modules when more lie
  /// there) out of both orders and puts them back one at a time, largest
  /// first, each at the pair of places and the orientation that give the
  /// smallest chip area; `turn(label)` turns a module in `modules` when the
  /// turned orientation wins. Modules for which `may_turn(label)` (when
  /// given) is false are weighed as they are only. False, with nothing
  /// changed, when no module can be taken out or all would be.
  bool rebuild_edge(const Modules& modules, int most, const std::function<void(int)>& turn, Search_Random& random,
                    const std::function<bool(int)>& may_turn = {});

  bool operator==(const Module_Orders&) const = default;

 private:
  std::vector<int> minus_place_;  // first order
  std::vector<int> plus_place_;   // second order
  std::vector<int> by_first_;     // labels in the first order: by_first_[minus_place_[k]] == k
};

/// Packs the modules listed in `first_order` (labels), each at
/// `second_place[label]` among them in the second order; module `turned`
/// (0: none) counts as turned a quarter. Corners by label go to x_of and y_of
/// when given (sized beyond the largest label).
void pack_orders(const Modules& modules, const std::vector<int>& first_order, const std::vector<int>& second_place,
                 int turned, std::vector<int>* x_of, std::vector<int>* y_of, int& width, int& height);
