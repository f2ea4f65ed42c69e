// How the graphs follow the kept module orders.
//
// Rotations, interchanges, sequence swaps and edge rebuilds change only the
// module orders (and sizes) once the engine keeps them: the annealing makes
// and takes back thousands of such moves between two reads of a graph, and
// packs straight from the orders. The graphs then lag behind (orders_ahead)
// until something reads them through ensure_graphs(), the one gate: it moves
// the closure relation of every pair the orders changed and rebuilds both
// reductions from the orders. Edge moves and reversals work on the graphs
// and drop the orders (graphs_only); the next move that needs orders reads
// them from the matrix (keep_orders).
//
// While the orders are ahead, rotations and restores do not walk the closure
// edges of the modules they resize (a closure has O(N) edges per module):
// they list the module as lagging, and the gate gives the listed modules'
// edges their lengths first. The closures then carry the current sizes, so
// the gate only has to relate the pairs whose relation changed.
#include <algorithm>

#include "fplan/clo_red.h"

const Clo_Red_Graph& Clo_Red_Graph::ensure_graphs() const {
  if (sync_ != Sync::orders_ahead) return *this;
  for (int label : lagging_sizes_) {
    const Module& m = modules[static_cast<std::size_t>(label - 1)];
    assign_edges_length(h_clo_G, h_clo_G.node_at(label), m.width);
    assign_edges_length(v_clo_G, v_clo_G.node_at(label), m.height);
  }
  sizes_in_step();
  for (int i = 1; i <= modules_N; ++i)
    for (int j = i + 1; j <= modules_N; ++j) relate_by_orders(i, j);
  orders_.reductions(h_red_G, v_red_G, modules);
  sync_ = Sync::in_step;
  return *this;
}

void Clo_Red_Graph::size_lags(int label) {
  const auto k = static_cast<std::size_t>(label);
  if (size_lagging_.size() <= k) size_lagging_.resize(std::max(k, modules.size()) + 1, 0);
  if (size_lagging_[k]) return;
  size_lagging_[k] = 1;
  lagging_sizes_.push_back(label);
}

void Clo_Red_Graph::sizes_in_step() const {
  for (int label : lagging_sizes_) size_lagging_[static_cast<std::size_t>(label)] = 0;
  lagging_sizes_.clear();
}

bool Clo_Red_Graph::keep_orders() {
  if (sync_ != Sync::graphs_only) return true;
  if (!orders_.derive(triangle_matrix, modules_N)) return false;
  sync_ = Sync::in_step;
  return true;
}

void Clo_Red_Graph::relate_by_orders(int i, int j) const {
  const Edge_Type t = orders_.relation(i, j);
  const Edge_Type old = triangle_matrix.get_edge_type(i, j);
  if (t == old) return;
  // The engine's own edge operations keep the source and sink edges of both
  // ends right as they go.
  const bool horizontal = t == H || t == h;
  Graph& G = horizontal ? h_clo_G : v_clo_G;
  const char d = horizontal ? 'H' : 'V';
  if ((old == H || old == h) == horizontal) {
    edge e = triangle_matrix.get_edge(i, j);
    Tune_Graph_when_Rev(G, e, triangle_matrix, d, G.label(G.source(e)), G.label(G.target(e)), modules);
    return;
  }
  const int from = (t == H || t == V) ? i : j;
  node s = node(from);
  node to = node(from == i ? j : i);
  const Module& m = modules[static_cast<std::size_t>(from - 1)];
  Tune_Graph_when_Add(G, s, to, horizontal ? m.width : m.height, horizontal ? v_clo_G : h_clo_G, d, triangle_matrix);
}

bool Clo_Red_Graph::module_orders(std::vector<int>& minus_place, std::vector<int>& plus_place) const {
  if (sync_ == Sync::graphs_only) return false;
  minus_place = orders_.first_places();
  plus_place = orders_.second_places();
  return true;
}
