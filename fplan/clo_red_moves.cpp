/*
 * Changes how two modules relate, or the size of one, directly on the constraint graphs and the
 * matrix of pair relations. Edges are drawn from a reduction, because one implied by a longer path
 * could not be moved or reversed alone without contradicting that path. The closure and the matrix
 * are edited first and both reductions derived from them afterwards, so these steps keep their
 * order. A new relation leaves only the graphs valid, while a new size leaves the relations alone.
 */
#include <cstdlib>

#include "fplan/clo_red.h"
#include "hv_matrix/trans_closure_reduction.h"

namespace {
int length_in(const Module& m, char d) { return d == 'H' ? m.width : m.height; }
char other_direction(char d) { return d == 'H' ? 'V' : 'H'; }
}  // namespace

void Get_Nodes_of_Labels(const Graph& G, int source_label, int target_label, node& source_node, node& target_node) {
  source_node = G.node_at(source_label);
  target_node = G.node_at(target_label);
}

// A module hangs on the first node only while nothing precedes it, and on the last node only while
// nothing follows it. The new edge gives the target a predecessor and the source a successor, so
// those links go. The degrees are tested before the edge is added; afterwards they would be at
// least 2 and the links would stay.
void Tune_Graph_when_Add(Graph& trans_closure_G, node& edge_source_node, node& edge_target_node, int edge_length,
                         Graph& another_trans_closure, char d, Hv_Matrix& triangle_matrix) {
  const node graph_source_node = trans_closure_G.first_node();
  const node graph_sink_node = trans_closure_G.last_node();
  if (trans_closure_G.indeg(edge_target_node) == 1) {
    const edge only_in = trans_closure_G.first_in_edge(edge_target_node);
    if (trans_closure_G.source(only_in) == graph_source_node) trans_closure_G.del_edge(only_in);
  }
  if (trans_closure_G.outdeg(edge_source_node) == 1) {
    const edge only_out = trans_closure_G.first_out_edge(edge_source_node);
    if (trans_closure_G.target(only_out) == graph_sink_node) trans_closure_G.del_edge(only_out);
  }
  const edge e = trans_closure_G.new_edge(edge_source_node, edge_target_node, edge_length);
  triangle_matrix.Update_Matrix(trans_closure_G.label(edge_source_node), trans_closure_G.label(edge_target_node), d,
                                another_trans_closure, e);
}

// Degrees are read while the edge still points from s to t: an out-degree of 1 at s means that t
// is all that follows it, so s needs a link to the last node, and t likewise may need one from the
// first. With widths 4 for s and 7 for t in direction H, the reversed edge goes from length 4 to
// 7, and a new link from s gets 4.
void Tune_Graph_when_Rev(Graph& trans_closure_G, edge& change_edge_closure, Hv_Matrix& triangle_matrix, char d,
                         int source_label, int target_label, const std::vector<Module>& modules) {
  const int s_length = length_in(modules[static_cast<std::size_t>(source_label - 1)], d);
  const int t_length = length_in(modules[static_cast<std::size_t>(target_label - 1)], d);
  const node graph_source_node = trans_closure_G.first_node();
  const node graph_sink_node = trans_closure_G.last_node();
  const node edge_source_node = trans_closure_G.source(change_edge_closure);
  const node edge_target_node = trans_closure_G.target(change_edge_closure);

  if (trans_closure_G.outdeg(edge_source_node) == 1) trans_closure_G.new_edge(edge_source_node, graph_sink_node, s_length);
  if (trans_closure_G.indeg(edge_source_node) == 1) {
    const edge only_in = trans_closure_G.first_in_edge(edge_source_node);
    if (trans_closure_G.source(only_in) == graph_source_node) trans_closure_G.del_edge(only_in);
  }
  if (trans_closure_G.indeg(edge_target_node) == 1) trans_closure_G.new_edge(graph_source_node, edge_target_node, 0);
  if (trans_closure_G.outdeg(edge_target_node) == 1) {
    const edge only_out = trans_closure_G.first_out_edge(edge_target_node);
    if (trans_closure_G.target(only_out) == graph_sink_node) trans_closure_G.del_edge(only_out);
  }
  trans_closure_G.rev_edge(change_edge_closure);
  trans_closure_G.label(change_edge_closure) = t_length;
  triangle_matrix.set_edge(target_label, source_label, change_edge_closure);
  triangle_matrix.rev_edge_type(target_label, source_label, d);
}

// Here d names the direction that receives the pair: a move from horizontal to vertical passes V,
// and the new edge is as long as the source module's height. An edge at the first or last node
// relates no two modules, so it returns false with no relation changed.
bool Clo_Red_Graph::move_pair(edge chosen, Graph& trans_closure_G_from, Graph& trans_reduction_G_from,
                              Graph& trans_closure_G_to, Graph& trans_reduction_G_to, char d) {
  ensure_graphs();
  const int s = trans_reduction_G_from.label(trans_reduction_G_from.source(chosen));
  const int t = trans_reduction_G_from.label(trans_reduction_G_from.target(chosen));
  if (s == 0 || t == trans_reduction_G_from.label(trans_reduction_G_from.last_node())) return false;
  const int edge_length = length_in(modules[static_cast<std::size_t>(s - 1)], d);
  node source_node;
  node target_node;
  Get_Nodes_of_Labels(trans_closure_G_to, s, t, source_node, target_node);
  Tune_Graph_when_Add(trans_closure_G_to, source_node, target_node, edge_length, trans_closure_G_from, d,
                      triangle_matrix);
  sync_ = Sync::graphs_only;  // no pair of orders need describe the result
  Trans_Closure_Reduction(trans_reduction_G_to, trans_closure_G_to, triangle_matrix, trans_closure_G_from, d, modules);
  // Trans_Closure_Reduction takes the letter of the graph it derives, so d flips before the other
  // direction's turn.
  d = other_direction(d);
  Trans_Closure_Reduction(trans_reduction_G_from, trans_closure_G_from, triangle_matrix, trans_closure_G_to, d,
                          modules);
  moved();
  return true;
}

int Clo_Red_Graph::move_edge(Graph& trans_closure_G_from, Graph& trans_reduction_G_from, Graph& trans_closure_G_to,
                             Graph& trans_reduction_G_to, char d) {
  ensure_graphs();
  const edge chosen = trans_reduction_G_from.choose_edge(random_.edges);
  if (!chosen.valid()) return 0;
  return move_pair(chosen, trans_closure_G_from, trans_reduction_G_from, trans_closure_G_to, trans_reduction_G_to, d)
             ? 1
             : 0;
}

bool Clo_Red_Graph::reverse_pair(edge chosen, Graph& trans_closure_G, Graph& trans_reduction_G,
                                 Graph& another_trans_closure, Graph& another_trans_red, char d) {
  ensure_graphs();
  const int s = trans_reduction_G.label(trans_reduction_G.source(chosen));
  const int t = trans_reduction_G.label(trans_reduction_G.target(chosen));
  if (s == 0 || t == trans_reduction_G.label(trans_reduction_G.last_node())) return false;
  // The chosen edge belongs to the reduction; the matrix holds the closure's edge for the same
  // pair, and that one is reversed. Unlike in move_pair, d is this graph's own direction.
  edge change_edge_closure = triangle_matrix.get_edge(s, t);
  Tune_Graph_when_Rev(trans_closure_G, change_edge_closure, triangle_matrix, d, s, t, modules);
  sync_ = Sync::graphs_only;  // no pair of orders need describe the result
  Trans_Closure_Reduction(trans_reduction_G, trans_closure_G, triangle_matrix, another_trans_closure, d, modules);
  d = other_direction(d);
  Trans_Closure_Reduction(another_trans_red, another_trans_closure, triangle_matrix, trans_closure_G, d, modules);
  moved();
  return true;
}

int Clo_Red_Graph::reverse_edge(Graph& trans_closure_G, Graph& trans_reduction_G, Graph& another_trans_closure,
                                Graph& another_trans_red, char d) {
  ensure_graphs();
  const edge chosen = trans_reduction_G.choose_edge(random_.edges);
  if (!chosen.valid()) return 0;
  return reverse_pair(chosen, trans_closure_G, trans_reduction_G, another_trans_closure, another_trans_red, d) ? 1
                                                                                                               : 0;
}

void Clo_Red_Graph::rotate() {
  const int size = modules_N;
  // Labels start at 1: a draw of 23 among 10 modules gives label 4. There must be at least one
  // module.
  rotate(random_.draws.next() % size + 1);
}

void Clo_Red_Graph::rotate(int node_label) {
  int width = 0;
  int height = 0;
  moved();
  rotate_module(node_label, width, height);
  size_changed(node_label);
}

// An edge is as long as the module it leaves, so only the module's out-edges change and the matrix
// stays as it is. A module turned from 4 by 7 to 7 by 4 gets 7 on its horizontal out-edges and 4
// on its vertical ones.
void Clo_Red_Graph::size_changed(int node_label) {
  if (sync_ == Sync::orders_ahead) {  // the graphs get the new size when read
    size_lags(node_label);
    return;
  }
  const Module& m = modules[static_cast<std::size_t>(node_label - 1)];
  const int width = m.width;
  const int height = m.height;
  node h_red_node;
  node v_red_node;
  node h_clo_node;
  node v_clo_node;
  get_node_of_label(h_red_G, node_label, h_red_node);
  get_node_of_label(v_red_G, node_label, v_red_node);
  get_node_of_label(h_clo_G, node_label, h_clo_node);
  get_node_of_label(v_clo_G, node_label, v_clo_node);
  assign_edges_length(h_red_G, h_red_node, width);
  assign_edges_length(v_red_G, v_red_node, height);
  assign_edges_length(h_clo_G, h_clo_node, width);
  assign_edges_length(v_clo_G, v_clo_node, height);
}

// Makes one random change, drawing a fresh kind whenever the last found no usable edge. Rotation
// counts as a success without needing an edge, so the loop can end even when a single module
// leaves nothing to move or reverse.
void Clo_Red_Graph::permutate() {
  int success = 0;
  do {
    const int c = random_.draws.next() % 5;
    success = 1;
    switch (c) {
      case 0:
        rotate();
        break;
      case 1:
        success = move_edge(h_clo_G, h_red_G, v_clo_G, v_red_G, 'V');
        break;
      case 2:
        success = move_edge(v_clo_G, v_red_G, h_clo_G, h_red_G, 'H');
        break;
      case 3:
        success = reverse_edge(h_clo_G, h_red_G, v_clo_G, v_red_G, 'H');
        break;
      default:
        success = reverse_edge(v_clo_G, v_red_G, h_clo_G, h_red_G, 'V');
        break;
    }
  } while (success == 0);
}
