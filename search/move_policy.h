// The moves of the area-and-wire search: which kind of move each stage
// makes and how often, the share aimed at a critical chain, how many tries a
// move gets before one that raises the cost is kept, and when an edge of the
// chip is rebuilt. Every tuning number is in kMoveTuning; the schedule's own
// values (temperatures, alpha, beta) belong to the search in mixed/.
#pragma once

#include <array>
#include <utility>

#include "orders/edge_settling.h"
#include "orders/module_orders.h"
#include "search/placement_cost.h"

/// The moves of the annealing mix. Each undoes itself when made again (a
/// reshape with the width it changed).
enum class Move_Kind : unsigned char { rotation, interchange, sequence_swap, reshape, insertion };
inline constexpr int kMoveKinds = 5;
/// Relative weights of the move kinds, by Move_Kind.
using Move_Weights = std::array<int, kMoveKinds>;

/// How one temperature range of the annealing moves.
struct Stage_Moves {
  Move_Weights weights;
  int critical_percent;  // share of tries, in percent, aimed at a critical chain
  int tries;             // tries per move before one that raises the cost is kept
};

struct Move_Tuning {
  int sampling_rotation_one_in;  // sampling and hill-climbing moves: one in this many a rotation
  Stage_Moves warm;              // warm_move, high temperatures
  Stage_Moves cold;              // cold_move, low temperatures
  int rebuild_per_mille;         // share of annealing moves that rebuild an edge of the chip
  int rebuild_modules;           // modules an edge rebuild takes out, at most
  int rebuild_placements;        // places a rebuilt module may weigh (both orders, both turns), at most
  int reshape_weight;            // weight of reshapes in both stages, on designs with soft modules
  double screen_wire_share;      // a try shortens the wire by at most this share of its term (below)
  int insertion_weight;          // weight of insertions beside a net's module, with wire in the cost
};

// The sampling walk measures the typical rise of a local move, which sets
// the temperatures of the whole search, and the hill climbing descends with
// the same small steps: mostly a neighbour swap in one order, else a turn.
//
// Modules the caller keeps from turning (FloorPlan::may_turn) make a
// sequence swap where a rotation is drawn on them, and the edge rebuild
// weighs them unturned only.
//
// Soft modules do not turn: a rotation drawn on one reshapes it instead, and
// designs with soft modules add reshapes of a soft module to the mix (hard
// designs draw exactly as before). A reshape on a critical chain makes the
// module narrower on a row, wider in a stack. The edge rebuild turns
// modules, so it is left to hard designs.
//
// The annealing makes no edge moves or reversals: a sequence swap changes
// the same relations and more, costs less (the closures stay closed), and
// found smaller chips in our measurements. Warm steps try little, so the walk
// still moves; cold ones search the neighbourhood nearly to the end, where
// tries are cheap (each is taken back by making it again).
//
// Filtered single moves rarely leave a placement whose modules along one edge
// fit better elsewhere together: each of the moves that would relocate them
// makes the chip larger on its own. The edge rebuild does that, on designs
// small enough to weigh every place.
//
// With wire in the cost, the mix adds insertions: a module taken out of both
// orders and put back beside a module it shares a net with (left, right,
// above or below it), which brings connected modules together in one move;
// swaps only exchange places (measured: docs/results.md, "Move mix").
//
// With wire in the cost, a try is first weighed with the wire length it
// started from: when its area alone raises the cost by more than
// screen_wire_share of the wire term, it is taken back without computing
// its wire length. Most tries raise the area that much, and few shorten the
// wire that far (docs/results.md, "Move mix"). The try kept is always
// weighed in full.
inline constexpr Move_Tuning kMoveTuning = {
    .sampling_rotation_one_in = 3,
    .warm = {.weights = {1, 1, 2}, .critical_percent = 25, .tries = 2},
    .cold = {.weights = {1, 1, 2}, .critical_percent = 50, .tries = 32},
    .rebuild_per_mille = 10,
    .rebuild_modules = 4,
    .rebuild_placements = 512,
    .reshape_weight = 1,
    .screen_wire_share = 0.05,
    .insertion_weight = 2,
};

/// What a move did: enough to take it back by making it again.
struct Undo_Step {
  Move_Kind kind = Move_Kind::rotation;
  int a = 0;
  int b = 0;
  bool in_plus = false;  // a sequence swap in the second order
  int c = 0;             // an insertion's old place in the second order (b: in the first)
  bool settled = false;  // edge modules moved after it (Move_Policy::settled_), taken back first
};

/// The packing of the placement a filtered move starts from, looked up when
/// its first critical try needs it: every try starts there (the others are
/// taken back). Most moves are rejected, so the next move often starts from
/// the same placement: the orders and module sizes packed are kept, and the
/// packing is made again only when they differ.
struct Start_Packing {
  Order_Packing packed;
  bool made = false;  // checked for this move
  Module_Orders orders;
  std::vector<std::pair<int, int>> sizes;  // width and height by module
};

/// The search's moves on one engine, weighed by one cost model. All
/// randomness comes from the engine's random().draws.
class Move_Policy {
  friend struct Engine_Access;  // tests settle single moves

 public:
  /// Annealing moves pair a module with one at most `reach` places from it
  /// in an order (0: with any module). Large designs pack better with local
  /// moves: a swap across the whole order rarely lowers the cost.
  Move_Policy(Clo_Red_Graph& fp, Placement_Cost& cost, int reach = 0);

  /// The moves of the sampling walk and hill climbing, of high and of low
  /// temperatures.
  void sampling_move();
  void warm_move() { annealing_move(kMoveTuning.warm); }
  void cold_move() { annealing_move(kMoveTuning.cold); }

  /// Now and then an edge rebuild, else a filtered move of the stage.
  void annealing_move(const Stage_Moves& stage);
  /// Up to stage.tries moves, each taken back when it raises the cost the
  /// cost model last weighed; the first that does not raise it (or the last
  /// one tried, unweighed) stays.
  void filtered_move(const Stage_Moves& stage);
  /// One move of a kind drawn by `weights`, anywhere.
  Undo_Step random_move(const Move_Weights& weights);
  /// As random_move, on a module of a longest chain of modules side by side
  /// or stacked (drawn at random), where a move can shorten the chip; a
  /// random move when there is no chain or no pair of orders.
  Undo_Step critical_move(const Move_Weights& weights, Start_Packing& start);
  /// Makes the move again, which undoes it; it does not count as a
  /// perturbation.
  void take_back(const Undo_Step& step);
  /// The design is small enough to weigh every place of a rebuilt module.
  static bool rebuild_fits(const Clo_Red_Graph& fp);
  /// Turns module m, or reshapes it when it is soft: to any other legal
  /// width (toward 0), a narrower one (toward < 0) or a wider one (> 0)
  /// when there is one. A hard module that may not turn (may_turn) makes a
  /// sequence swap instead (an interchange when the orders are not kept;
  /// nothing, a rotation of module 0, on a design of one module).
  Undo_Step turn(int m, int toward = 0);
  /// Module_Orders::rebuild_edge on designs that fit; false, with nothing
  /// changed, otherwise.
  bool rebuild_edge(int most);

 private:
  /// A module other than `module` within reach of it in the first order
  /// (or the second, in_second).
  int partner(int module, bool in_second);
  /// The other module and the order (true: the second) of a sequence swap.
  std::pair<int, bool> swap_partner(int module);
  /// Moves `module` in both orders to beside a module it shares a net with
  /// (left, right, above or below it, at random); a module within reach
  /// when it has none.
  Undo_Step insert_beside(int module, int other = 0);
  /// Under placement rules: a module that must touch an edge goes to the
  /// end of an order that leaves nothing between it and that edge; a group
  /// member goes beside another member.
  Undo_Step rule_move();
  /// The move `turn` makes for a hard module that may not turn.
  Undo_Step instead_of_turn(int m);
  /// The stage's weights, with reshapes on designs with soft modules and
  /// insertions when the cost weighs wire.
  Move_Weights weights_for(const Move_Weights& weights) const;
  /// A legal width of `shape` other than `now` (other_width in the .cpp).
  int other_width(const Soft_Shape& shape, int now, int toward);
  Move_Kind draw_kind(const Move_Weights& weights);
  int other_module(int module, int N);

  Clo_Red_Graph& fp_;
  Placement_Cost& cost_;
  int reach_;
  Search_Random& random_;
  Start_Packing start_;  // kept from move to move while the start stays
  std::vector<int> ruled_;  // modules an edge or a group rule ties, by label
  std::array<std::vector<int>, 4> along_edge_;  // modules tied to the left, right, bottom, top edge
  std::vector<int> edge_of_;                    // by label: its edge among those, -1: none
  /// Modules tied to an edge: after every move no module lies between one
  /// and its edge in the orders (Edge_Settling); the modules the last move's
  /// settle moved, to take it back.
  Edge_Settling edges_;
  std::vector<Edge_Settling::Settled> settled_;
  /// Settles the orders after a move; true when that moved something.
  bool settle();
};
