// The constraint-graph engine: a horizontal and a vertical closure graph,
// their transitive reductions and the relation matrix, kept consistent
// through every move, with packing, snapshots and reports.
//
// Moves that keep the placement a pair of module orders (Module_Orders)
// change only the orders; the graphs follow when read (clo_red_sync.cpp).
// The area-and-wire search chooses its moves in move_policy.cpp.
#pragma once

#include <cstdint>
#include <functional>
#include <iosfwd>
#include <utility>
#include <variant>
#include <vector>

#include "fplan/fplan.h"
#include "fplan/hv_matrix.h"
#include "orders/module_orders.h"
#include "cost/cost.h"
#include "cost/wire_model.h"
#include "random/run_random.h"
#include "rules/placement_rules.h"

/// The graphs and the matrix of a placement. Graph copies keep handle
/// values, so the saved matrix names the same edges in the copies and, after
/// recover, in the live graphs; a snapshot whose matrix is empty (never
/// taken) is restored by rebuilding it.
struct Graph_Snapshot {
  Graph h_clo_G;
  Graph v_clo_G;
  Graph h_red_G;
  Graph v_red_G;
  Hv_Matrix triangle_matrix;
};

/// What a search changes in a module: its size (a soft module's shape, a
/// turn), its turn and its mirror. Names and pins stay, so a snapshot
/// need not copy them (a soft module's pins follow from its width).
struct Module_State {
  int width = 0;
  int height = 0;
  bool rotated = false;
  unsigned char mirror = 0;
};

/// A snapshot of a placement and its figures.
struct Solution {
  /// The graphs, or only the module orders when the engine kept them: the
  /// graphs follow from the orders and the module sizes.
  std::variant<Graph_Snapshot, Module_Orders> placement;
  std::vector<Module_State> modules;
  std::int64_t cost = 0;  // the area at the time of the snapshot
  // Figures of the area-and-wire search.
  Modules_Info modules_info;
  std::int64_t Area = 0;
  std::int64_t Wire = 0;
  int Width = 0;
  int Height = 0;
  double Cost = 0;
};

class Clo_Red_Graph : public FloorPlan {
 public:
  /// Builds the initial placement: all modules in one row, in file order.
  void init();
  /// Width, Height and Area from the longest paths of the reductions, and
  /// every modules_info rectangle; throws Engine_Error on a zero extent.
  void packing() override;
  /// Mends the current placement (packed) where its groups lie in pieces
  /// and every other rule holds (close_groups): modules move off their
  /// packed corners, and area and wire length follow. The next packing
  /// undoes it; for a finished placement.
  void close_groups();
  /// Makes exactly one random move that succeeds.
  void permutate();
  /// The run's random numbers, which every random choice of the engine and
  /// of the search's moves draws from (seed them with random().seed()).
  Run_Random& random() { return random_; }
  std::int64_t get_cost() const { return Area; }
  void get_solution(Solution& sol) const;
  void recover(const Solution& sol);
  /// Checks every edge's length and matrix type; on a violation throws
  /// Engine_Error with the full report.
  void Test();
  /// The full report: four graph dumps, the matrix and the best area.
  void list_information(std::ostream& os) const;
  void list_information() const;

  // ---- the area-and-wire search ----
  /// A first placement close to a square (a grid of rows).
  void init_square();
  /// The placement of the module orders `orders` (labels 1..N), module k
  /// turned a quarter from its outline as read when turned[k - 1] is set,
  /// soft module k given the width soft_widths[k - 1] when that is not 0.
  void set_placement(const Module_Orders& orders, const std::vector<char>& turned,
                     const std::vector<int>& soft_widths = {});
  /// A first placement of rows at most `row_width` wide (or one module,
  /// where a module is wider), tallest modules first, rows stacked upwards.
  void init_rows(double row_width);
  /// Wire length by half-perimeter over all nets; sets every pin's (ax, ay).
  void Compute_Wire_Length();
  /// The figures a cost model computed for the current placement, kept in
  /// snapshots with it: its wire length and its cost.
  void set_wire(std::int64_t wire) { Wire = wire; }
  void set_cost(double cost) { Cost = cost; }
  double get_mixed_cost() const { return Cost; }
  /// Counts every change of the placement (moves, take-backs, restores,
  /// new placements): a packing or wire length computed at one count is
  /// current while it stays.
  std::uint64_t changes() const { return changes_; }
  /// After the search: each soft module on a longest chain of modules side
  /// by side (stacked) takes the legal width (height) that gives the
  /// smallest chip, the chip packed after each change; a change stays only
  /// when the chip's area does not grow (nor the part outside a fixed
  /// `outline`), and passes repeat while one stays. The wire length is
  /// computed again when a shape changed. Returns the changes kept.
  int shape_soft_modules(const Outline& outline = {});
  /// Mirrors module `node_label` as placed: `bits` (kMirrorX | kMirrorY)
  /// are its new mirror state. The packing stays; only its pins move.
  void set_mirror(int node_label, unsigned char bits);
  /// After the search, in the wire modes: each module in turn keeps the
  /// mirror state of least wire length, the others fixed, in passes until
  /// one changes nothing, weighed by `wire`; modules that may not mirror
  /// (may_mirror) keep theirs. The area stays; the wire
  /// length never grows and is left computed with every pin placed. Returns
  /// the changes kept. A pass ends early, with what it kept, once `stop`
  /// (when given) says so.
  int mirror_for_wire(Wire_Model& wire, const std::function<bool()>& stop = {});
  /// Moves each module, in x and then in y, to the place of least wire
  /// length within the room its neighbours leave it (the chip and the
  /// others stay), in passes until one gains nothing. The area stays; the
  /// wire length never grows and is left computed with every pin placed.
  /// The placement is then no longer the packing's: packing again undoes
  /// it. Returns the moves kept. Ends early, with what it kept, once `stop`
  /// (when given) says so.
  int slide_for_wire(const std::function<bool()>& stop = {});
  /// Rules every packing from now on holds or the search weighs
  /// (placement_rules.h), in grid units; the fixed modules among them
  /// should be frozen first (FloorPlan::freeze). Cleared by an empty set.
  void set_rules(Placement_Rules rules) {
    rules_ = std::move(rules);
    ++changes_;
  }
  const Placement_Rules& rules() const { return rules_; }
  /// The rules when any is set, else null: what packings are given.
  const Placement_Rules* active_rules() const { return rules_.active() ? &rules_ : nullptr; }
  /// Perturbations made so far (rotations, interchanges, edge moves,
  /// reversals, sequence swaps, insertions, reshapes of soft modules, edge
  /// rebuilds and mirrors; take-backs not counted), for measuring search
  /// speed.
  std::int64_t perturbations() const { return perturbations_; }
  // Read access for reports, checkers and the plot tool; the graphs are
  // brought up to the kept orders first.
  const Graph& h_clo() const { return ensure_graphs().h_clo_G; }
  const Graph& v_clo() const { return ensure_graphs().v_clo_G; }
  const Graph& h_red() const { return ensure_graphs().h_red_G; }
  const Graph& v_red() const { return ensure_graphs().v_red_G; }
  const Hv_Matrix& matrix() const { return ensure_graphs().triangle_matrix; }
  /// The places (0-based, by label; index 0 unused) of the modules in the
  /// pair of module orders the engine keeps for the current placement; false
  /// when it keeps none (they are derived on the next sequence swap).
  bool module_orders(std::vector<int>& minus_place, std::vector<int>& plus_place) const;

 private:
  friend class Move_Policy;     // makes and takes back the search's moves on the orders
  friend struct Engine_Access;  // tests drive single moves

  /// How the graphs stand to the kept module orders (clo_red_sync.cpp).
  enum class Sync : unsigned char {
    graphs_only,   // no orders kept: the graphs are the placement
    in_step,       // orders kept; graphs and matrix say the same
    orders_ahead,  // orders kept; closures, matrix and reductions lag behind
  };
  /// The one gate to the graphs: brings closures, matrix and reductions up
  /// to the kept orders when they lag behind.
  const Clo_Red_Graph& ensure_graphs() const;
  /// Keeps the module orders of the placement, reading them from the matrix
  /// when none are kept; false when the closures do not read as orders.
  bool keep_orders();
  /// Gives the pair i < j the relation the kept orders say, through the
  /// closure edge operations.
  void relate_by_orders(int i, int j) const;
  /// Marks a change made to the orders alone.
  void orders_changed() { sync_ = Sync::orders_ahead; }

  /// Builds the four graphs and the matrix from one Edge_Type per module
  /// pair (a, b), a < b, listed with a ascending, then b ascending; the
  /// relation must be transitively closed in each direction.
  void build_from_relation(const std::vector<Edge_Type>& relation_of_pair);
  void rotate();
  void rotate(int node_label);
  /// Gives soft module `node_label` the legal width `width` (its height and
  /// pins follow) and its closure edges their new lengths, as a rotation
  /// does. Made again with the old width, it undoes itself.
  void reshape(int node_label, int width);
  /// The closure (and, unless they lag behind, reduction) edges out of
  /// module `node_label` take its current width and height.
  void size_changed(int node_label);
  /// Exchanges the places of modules i and j: each takes over the other's
  /// relations to every other module.
  void interchange(int i, int j);
  /// Exchanges modules a and b in one of the two module orders the
  /// placement stands for (the second when in_plus); false, and nothing
  /// changed, when the closures do not read as such orders.
  bool sequence_swap(int a, int b, bool in_plus);
  /// Module_Orders::move_to on the kept orders; false, with nothing
  /// changed, when the orders are not kept.
  bool move_module(int a, int first, int second);
  /// Module_Orders::rebuild_edge on the kept orders (derived when none are
  /// kept; false when they cannot be).
  bool rebuild_edge(int most);
  /// Marks the closure edges of every module whose size differs in
  /// `restored` (turned the other way) as lagging behind the restored sizes.
  void restore_edge_lengths(const std::vector<Module_State>& restored);
  /// While the orders are ahead, the closure edges of module `label` lag
  /// behind its size until ensure_graphs() reads them (clo_red_sync.cpp).
  void size_lags(int label);
  /// No closure edge lags behind any more: the graphs were rebuilt or
  /// replaced.
  void sizes_in_step() const;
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

  /// Every move counts itself and changes the placement.
  void moved() {
    ++perturbations_;
    ++changes_;
  }

  std::int64_t perturbations_ = 0;
  std::uint64_t changes_ = 0;
  Placement_Rules rules_;
  Run_Random random_;

  Module_Orders orders_;  // the placement's module orders, unless sync_ is graphs_only
  // The graphs and the matrix lag behind orders_ while sync_ is
  // orders_ahead; reading them through ensure_graphs() brings them up.
  mutable Sync sync_ = Sync::graphs_only;
  // Modules whose closure edges lag behind their size (only while sync_ is
  // orders_ahead): listed once each, flagged by label.
  mutable std::vector<int> lagging_sizes_;
  mutable std::vector<char> size_lagging_;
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
