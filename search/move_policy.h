// The moves of the area-and-wire search: which kind of move each stage
// makes and how often, the share aimed at a critical chain, how many tries a
// move gets before one that raises the cost is kept, and when an edge of the
// chip is rebuilt. Every tuning number is in kMoveTuning; the schedule's own
// values (temperatures, alpha, beta) belong to the search in mixed/.
#pragma once

#include <array>
#include <utility>

#include "orders/module_orders.h"

class Clo_Red_Graph;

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
  Stage_Moves warm;              // permutate2, high temperatures
  Stage_Moves cold;              // permutate3, low temperatures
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
// swaps only exchange places. On ami33 in mode s at 5 s of CPU (seeds 1 to
// 40) a weight of 2 left 8.67 % dead space and wire 46,755 (medians)
// against 8.99 % and 48,832 without (seeds 1 to 20); 4 did worse.
//
// With wire in the cost, a try is first weighed with the wire length it
// started from: when its area alone raises the cost by more than
// screen_wire_share of the wire term, it is taken back without computing
// its wire length. Over 90 % of tries raise the area that much, and a try
// shortens the wire by over 5 % of its term in fewer than 1 in 3,000 tries
// (ami33 and n100, modes w and s, logged): no try kept in those logs was
// screened out. The try kept is always weighed in full.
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

/// The search's moves on an engine. All randomness comes from search_rand().
class Move_Policy {
 public:
  Move_Policy() = delete;

  /// permutate1: a neighbour swap in one order, or a rotation.
  static void sampling_move(Clo_Red_Graph& fp);
  /// permutate2 and permutate3: now and then an edge rebuild, else a
  /// filtered move of the stage.
  static void annealing_move(Clo_Red_Graph& fp, const Stage_Moves& stage);

  /// Up to stage.tries moves, each taken back when it raises the cost of the
  /// last Compute_Cost; the first that does not raise it (or the last one
  /// tried, unweighed) stays.
  static void filtered_move(Clo_Red_Graph& fp, const Stage_Moves& stage);
  /// One move of a kind drawn by `weights`, anywhere.
  static Undo_Step random_move(Clo_Red_Graph& fp, const Move_Weights& weights);
  /// As random_move, on a module of a longest chain of modules side by side
  /// or stacked (drawn at random), where a move can shorten the chip; a
  /// random move when there is no chain or no pair of orders.
  static Undo_Step critical_move(Clo_Red_Graph& fp, const Move_Weights& weights, Start_Packing& start);
  /// Makes the move again, which undoes it; it does not count as a
  /// perturbation.
  static void take_back(Clo_Red_Graph& fp, const Undo_Step& step);
  /// The design is small enough to weigh every place of a rebuilt module.
  static bool rebuild_fits(const Clo_Red_Graph& fp);
  /// Turns module m, or reshapes it when it is soft: to any other legal
  /// width (toward 0), a narrower one (toward < 0) or a wider one (> 0)
  /// when there is one.
  static Undo_Step turn(Clo_Red_Graph& fp, int m, int toward = 0);
  /// Module_Orders::rebuild_edge on designs that fit; false, with nothing
  /// changed, otherwise.
  static bool rebuild_edge(Clo_Red_Graph& fp, int most);

 private:
  /// A module other than `module` within the engine's move reach of it in
  /// the first order (or the second, in_second).
  static int partner(Clo_Red_Graph& fp, int module, bool in_second);
  /// The other module and the order (true: the second) of a sequence swap.
  static std::pair<int, bool> swap_partner(Clo_Red_Graph& fp, int module);
  /// Moves `module` in both orders to beside a module it shares a net with
  /// (left, right, above or below it, at random); a module within reach
  /// when it has none.
  static Undo_Step insert_beside(Clo_Red_Graph& fp, int module);
};
