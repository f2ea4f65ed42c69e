// The constraint-graph engine: a horizontal and a vertical closure graph,
// their transitive reductions and the relation matrix, kept consistent
// through every move, with packing, snapshots and reports.
#pragma once

#include <cstdint>
#include <iosfwd>
#include <utility>
#include <vector>

#include "fplan/fplan.h"
#include "fplan/hv_matrix.h"

/// A snapshot of a placement. Graph copies keep handle values, so the saved
/// matrix names the same edges in the copies and, after recover, in the live
/// graphs; a snapshot without a matrix is restored by rebuilding it.
struct Solution {
  Graph h_clo_G;
  Graph v_clo_G;
  Graph h_red_G;
  Graph v_red_G;
  Hv_Matrix triangle_matrix;
  Modules modules;
  std::int64_t cost = 0;  // the area at the time of the snapshot
  // Figures of the area-and-wire search.
  Modules_Info modules_info;
  std::int64_t Area = 0;
  std::int64_t Wire = 0;
  int Width = 0;
  int Height = 0;
  double Cost = 0;
  // Places of each module (by label) in the pair of module orders the
  // closures stand for, when the engine knew them; empty otherwise.
  std::vector<int> minus_place;
  std::vector<int> plus_place;
  // The reductions were due to be rebuilt from the orders and are not held.
  bool reductions_stale = false;
  // Only the orders and the figures are held: the graphs and the matrix
  // follow from the orders when the snapshot is restored and read.
  bool orders_only = false;
};

class Clo_Red_Graph : public FloorPlan {
 public:
  /// Builds the initial placement: all modules in one row, in file order.
  void init();
  /// Width, Height and Area from the longest paths of the reductions, and
  /// every modules_info rectangle; ends the process on a zero extent.
  void packing() override;
  /// Makes exactly one random move that succeeds.
  void permutate();
  std::int64_t get_cost() const { return Area; }
  void get_solution(Solution& sol) const;
  void recover(const Solution& sol);
  /// Checks every edge's length and matrix type; on a violation reports and
  /// ends the process.
  void Test();
  /// The full report: four graph dumps, the matrix and the best area.
  void list_information(std::ostream& os) const;
  void list_information() const;

  // ---- the area-and-wire search ----
  /// A first placement close to a square (a grid of rows).
  void init_square();
  /// Wire length by half-perimeter over all nets; sets every pin's (ax, ay).
  void Compute_Wire_Length();
  /// Cost of the current placement in mode 'a' (area), 'w' (weighted area
  /// and wire) or 's' (weighted, each measured against A and W).
  void Compute_Cost(char mode, double alpha, double beta, std::int64_t& A, std::int64_t& W);
  double get_mixed_cost() const { return Cost; }
  /// Perturbations made so far (rotations, interchanges, edge moves,
  /// reversals and sequence swaps; take-backs not counted), for measuring
  /// search speed.
  std::int64_t perturbations() const { return perturbations_; }
  /// Moves of the sampling and hill-climbing stage, of high and of low
  /// temperatures.
  void permutate1();
  void permutate2();
  void permutate3();

  // Read access for reports, checkers and the plot tool.
  const Graph& h_clo() const {
    sync_closures();
    return h_clo_G;
  }
  const Graph& v_clo() const {
    sync_closures();
    return v_clo_G;
  }
  const Graph& h_red() const {
    refresh_reductions();
    return h_red_G;
  }
  const Graph& v_red() const {
    refresh_reductions();
    return v_red_G;
  }
  const Hv_Matrix& matrix() const {
    sync_closures();
    return triangle_matrix;
  }
  /// The places (0-based, by label; index 0 unused) of the modules in the
  /// pair of module orders the engine keeps for the current placement; false
  /// when it keeps none (they are derived on the next sequence swap).
  bool module_orders(std::vector<int>& minus_place, std::vector<int>& plus_place) const;

 private:
  friend struct Engine_Access;  // tests drive single moves

  /// Builds the four graphs and the matrix from one Edge_Type per module
  /// pair (a, b), a < b, listed with a ascending, then b ascending; the
  /// relation must be transitively closed in each direction.
  void build_from_relation(const std::vector<Edge_Type>& relation_of_pair);
  void rotate();
  void rotate(int node_label);
  /// Exchanges the places of modules i and j: each takes over the other's
  /// relations to every other module.
  void interchange(int i, int j);
  /// Exchanges modules a and b in one of the two module orders the
  /// placement stands for (the second when in_plus); false, and nothing
  /// changed, when the closures do not read as such orders.
  bool sequence_swap(int a, int b, bool in_plus);
  /// Reads the pair of module orders from the matrix into minus_place_ and
  /// plus_place_; false when the closures do not read as such orders.
  bool derive_orders();
  /// Fills module_at_minus_ with the labels in the first kept order.
  void list_by_first_order() const;
  /// Gives the closure edges of every module whose size differs in
  /// `restored` (turned the other way) the restored lengths.
  void restore_edge_lengths(const Modules& restored);
  /// Rebuilds both reductions from the orders when a sequence swap left them
  /// out of date.
  void refresh_reductions() const;
  /// Gives the pair i < j the relation the kept orders say, through the
  /// closure edge operations.
  void relate_by_orders(int i, int j) const;
  /// Brings closures and matrix up to the kept orders when interchanges or
  /// sequence swaps left them behind.
  void sync_closures() const;
  /// Lower-left corners (by label) and the chip's Width and Height straight
  /// from the pair of module orders.
  void pack_from_orders(std::vector<int>& x_of, std::vector<int>& y_of, int& width, int& height) const;
  /// Packs the modules listed in `first_order` (labels), each at
  /// `second_place[label]` among them in the second order; corners by label
  /// into x_of and y_of when given.
  void pack_orders(const std::vector<int>& first_order, const std::vector<int>& second_place, std::vector<int>* x_of,
                   std::vector<int>* y_of, int& width, int& height) const;
  /// The module pairs (x, t), x right before t, of one longest chain of
  /// modules side by side (horizontal) or stacked, read from the orders;
  /// ties broken at random.
  void critical_chain(bool horizontal, std::vector<std::pair<int, int>>& chain) const;
  /// What a move did, enough to take it back by making it again: kind 0
  /// rotation of a, 1 interchange of a and b, 4 sequence swap of a and b;
  /// -1 for edge moves and reversals, which cannot be taken back so.
  struct Undo_Step {
    int kind = -1;
    int a = 0;
    int b = 0;
    bool in_plus = false;
  };
  /// One move of the area-and-wire search: rotation, interchange, edge move,
  /// reversal or sequence swap, drawn with the given weights.
  Undo_Step mixed_move(const int (&weights)[5]);
  /// Makes a rotation, interchange or sequence swap again, which undoes it;
  /// it does not count as a perturbation.
  void take_back(const Undo_Step& step);
  /// As mixed_move, but on the modules and edges of a longest (critical)
  /// path of a reduction graph drawn at random (read from the orders when
  /// the move needs no reduction edge), where a move can shorten the chip.
  Undo_Step critical_move(const int (&weights)[5]);
  /// Takes up to `most` of the modules along the top or the right edge of
  /// the chip out of both orders and puts them back one at a time, largest
  /// first, each at the pair of places and the orientation that give the
  /// smallest chip (area only, in every cost mode). False, with nothing
  /// changed, when the design is too large to weigh every place or no
  /// module can be taken out.
  bool rebuild_edge(int most);
  /// The design is small enough for rebuild_edge.
  bool rebuild_fits() const;
  /// Up to `tries` moves (a share `critical_percent` of them critical),
  /// each undone when it raises the cost of the last Compute_Cost (taken
  /// back when the weights allow only self-inverse moves, else restored
  /// from a snapshot); the first that does not raise it (or the last one
  /// tried) stays.
  void filtered_move(const int (&weights)[5], int critical_percent, int tries);
  /// The cost of the current placement as the last Compute_Cost weighed it.
  double cost_as_last_weighed();
  /// The module-to-module edges of one longest source-to-sink path of G,
  /// ties broken at random.
  void critical_path(const Graph& G, std::vector<edge>& path) const;
  int move_edge(Graph& trans_closure_G_from, Graph& trans_reduction_G_from, Graph& trans_closure_G_to,
                Graph& trans_reduction_G_to, char d);
  int reverse_edge(Graph& trans_closure_G, Graph& trans_reduction_G, Graph& another_trans_closure,
                   Graph& another_trans_red, char d);
  /// Moves the pair (s, t), related by an edge s -> t of the reduction
  /// `from`, into the other direction d; false when it is no module pair.
  bool move_pair(edge chosen, Graph& trans_closure_G_from, Graph& trans_reduction_G_from,
                 Graph& trans_closure_G_to, Graph& trans_reduction_G_to, char d);
  bool reverse_pair(edge chosen, Graph& trans_closure_G, Graph& trans_reduction_G, Graph& another_trans_closure,
                    Graph& another_trans_red, char d);

  // How the last Compute_Cost weighed a placement.
  char cost_mode_ = 'a';
  double cost_alpha_ = 0;
  double cost_beta_ = 0;
  std::int64_t cost_A_ = 0;
  std::int64_t cost_W_ = 0;
  Solution trial_;  // undo point of filtered_move
  // The pair of module orders of the current placement while orders_known_:
  // sequence swaps, interchanges and rotations keep it, every other change
  // of the closures drops it, snapshots carry it.
  std::vector<int> minus_place_;
  std::vector<int> plus_place_;
  // Corners of the placement a filtered move started from, read by the
  // critical chains of its tries.
  mutable std::vector<int> base_x_, base_y_;
  mutable int base_width_ = 0;
  mutable int base_height_ = 0;
  mutable std::vector<std::pair<int, int>> base_by_right_, base_by_top_;  // (far edge, label), sorted
  mutable bool base_corners_kept_ = false;
  bool keep_base_corners_ = false;  // set while a filtered move runs
  // The last packing (and wire length) describe the current placement: a
  // filtered move has just weighed its result.
  bool fresh_packing_ = false;
  bool fresh_wire_ = false;
  // Every move counts itself and makes the last evaluation stale.
  void moved() {
    ++perturbations_;
    fresh_packing_ = fresh_wire_ = false;
  }
  mutable std::vector<int> module_at_minus_;  // working storage: labels in the first order
  bool orders_known_ = false;
  // Sequence swaps leave the reductions to be rebuilt from the orders when
  // something reads them: packing and take-backs need only the orders.
  mutable bool reductions_stale_ = false;
  // Interchanges and sequence swaps with kept orders leave the closures and
  // the matrix to be brought up to date when something reads them: tries
  // that are taken back never touch a graph.
  mutable bool closures_stale_ = false;
  std::int64_t perturbations_ = 0;

  mutable Hv_Matrix triangle_matrix;
  mutable Graph h_clo_G;
  mutable Graph v_clo_G;
  mutable Graph h_red_G;
  mutable Graph v_red_G;
};

/// Makes G a copy of the closure graph from_G and points the matrix cells
/// of all module-to-module edges at the new edges.
void copy_graph(const Graph& from_G, Graph& G, Hv_Matrix& triangle_matrix, char d);
void get_node_of_label(const Graph& G, int label, node& n);
void assign_edges_length(Graph& G, node n, int length);

/// Longest path from the first node to the node last in topological order.
int Acyclic_Longest_Path(const Graph& G);
/// As above, also leaving every node's longest-path distance in dist.
int Acyclic_Longest_Path(const Graph& G, std::vector<int>& dist);

void Tune_Graph_when_Add(Graph& trans_closure_G, node& edge_source_node, node& edge_target_node, int edge_length,
                         Graph& another_trans_closure, char d, Hv_Matrix& triangle_matrix);
void Get_Nodes_of_Labels(const Graph& G, int source_label, int target_label, node& source_node, node& target_node);
void Tune_Graph_when_Rev(Graph& trans_closure_G, edge& change_edge_closure, Hv_Matrix& triangle_matrix, char d,
                         int source_label, int target_label, const std::vector<Module>& modules);

/// One line "<source, target, length>" per edge, labels as they are.
void print_message(const Graph& G, std::ostream& os);
