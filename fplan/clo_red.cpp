/*
 * Builds, saves, restores and packs a placement held either as module orders or as two closure
 * graphs with their reductions and relation matrix. sync_ says which form counts: get_solution and
 * packing use orders_ whenever they are kept, and the graphs only under graphs_only. recover
 * accepts both forms and sets sync_ to match. packing turns the placement into Width, Height, Area
 * and the modules_info rectangles, which close_groups then adjusts, so it has to run after
 * packing. Node 0 is the source and node N + 1 the sink, and an edge carries the size of the
 * module it leaves.
 */
#include "fplan/clo_red.h"

#include "orders/group_closing.h"

#include <algorithm>
#include <ostream>

#include "errors/engine_error.h"
#include "hv_matrix/top_sort.h"

void Clo_Red_Graph::init() {
  // modules holds one entry more than there are modules to place; node i stands for modules[i -
  // 1].
  const int N = static_cast<int>(modules.size()) - 1;
  triangle_matrix.init(N);
  sync_ = Sync::graphs_only;
  sizes_in_step();
  ++changes_;

  // Reductions: the horizontal chain source -> 1 -> ... -> N -> sink, and
  // every module hanging between source and sink vertically.
  for (int i = 0; i <= N + 1; ++i) {
    // Nodes are made in label order, so that node(i) is the node labelled i, as the edges below
    // assume.
    h_red_G.new_node(i);
    v_red_G.new_node(i);
  }
  const node v_red_sink = v_red_G.last_node();
  for (int i = 0; i <= N; ++i) {
    // With widths 3 and 5 the chain is 0 -> 1 of length 0, 1 -> 2 of length 3 and 2 -> 3 of length
    // 5, so the longest path gives a row 8 wide.
    h_red_G.new_edge(node(i), node(i + 1), i == 0 ? 0 : modules[static_cast<std::size_t>(i - 1)].width);
    if (i < N) {
      v_red_G.new_edge(v_red_G.first_node(), node(i + 1), 0);
      v_red_G.new_edge(node(i + 1), v_red_sink, modules[static_cast<std::size_t>(i)].height);
    }
  }

  for (int i = 0; i <= N + 1; ++i) {
    h_clo_G.new_node(i);
    v_clo_G.new_node(i);
  }
  const node v_clo_sink = v_clo_G.last_node();
  for (int i = 0; i <= N; ++i) {
    // The closure needs an edge for every pair, not just neighbours: three modules get 1 -> 2, 1
    // -> 3 and 2 -> 3, each entered in the matrix. Source and sink edges go only to the ends of
    // the row and have no matrix cell.
    if (i > 0 && i < N) {
      const int w = modules[static_cast<std::size_t>(i - 1)].width;
      for (int j = i + 1; j <= N; ++j) {
        const edge e = h_clo_G.new_edge(node(i), node(j), w);
        triangle_matrix.set_edge(i, j, e);
        triangle_matrix.set_edge_type(i, j, H);
      }
    } else {
      h_clo_G.new_edge(node(i), node(i + 1), i == 0 ? 0 : modules[static_cast<std::size_t>(i - 1)].width);
    }
    if (i < N) {
      v_clo_G.new_edge(v_clo_G.first_node(), node(i + 1), 0);
      v_clo_G.new_edge(node(i + 1), v_clo_sink, modules[static_cast<std::size_t>(i)].height);
    }
  }
}

void copy_graph(const Graph& from_G, Graph& G, Hv_Matrix& triangle_matrix, char d) {
  // A flat copy keeps node positions and the edge sequence; only the
  // matrix has to be pointed at the copy's edges.
  G = from_G;
  const int sink = G.number_of_nodes() - 1;
  for (edge e : G.all_edges()) {
    const int s = G.label(G.source(e));
    const int t = G.label(G.target(e));
    // Only module pairs have a matrix cell, so edges from the source or into the sink are passed
    // over.
    if (s != 0 && t != sink) {
      triangle_matrix.set_edge(s, t, e);
      triangle_matrix.set_edge_type(s, t, d);
    }
  }
}

void get_node_of_label(const Graph& G, int label, node& n) { n = G.node_at(label); }

// All edges out of a node share one length, the size of its module in the graph's direction.
void assign_edges_length(Graph& G, node n, int length) {
  for (edge e = G.first_out_edge(n); e.valid(); e = G.next_out_edge(e)) G.label(e) = length;
}

void Clo_Red_Graph::get_solution(Solution& sol) const {
  sol.cost = get_cost();
  sol.modules.resize(modules.size());
  for (std::size_t k = 0; k < modules.size(); ++k) {
    const Module& m = modules[k];
    sol.modules[k] = {m.width, m.height, m.rotated, m.mirror};
  }
  sol.modules_info = modules_info;
  sol.Area = Area;
  sol.Wire = Wire;
  sol.Width = Width;
  sol.Height = Height;
  sol.Cost = Cost;
  if (sync_ != Sync::graphs_only) {
    // The orders and the module sizes determine every graph: a snapshot of
    // them is enough, and spares bringing up and copying four graphs.
    sol.placement = orders_;
    return;
  }
  // A Solution that already holds graphs is assigned over; emplace is needed only when it last
  // held orders.
  Graph_Snapshot* graphs = std::get_if<Graph_Snapshot>(&sol.placement);
  if (!graphs) graphs = &sol.placement.emplace<Graph_Snapshot>();
  graphs->h_clo_G = h_clo_G;
  graphs->v_clo_G = v_clo_G;
  graphs->h_red_G = h_red_G;
  graphs->v_red_G = v_red_G;
  // Graph copies keep their handle values, so the matrix of the live
  // graphs stays valid for the copies: saving it spares recover a rebuild.
  graphs->triangle_matrix = triangle_matrix;
}

void Clo_Red_Graph::recover(const Solution& sol) {
  ++changes_;
  if (const Module_Orders* orders = std::get_if<Module_Orders>(&sol.placement)) {
    // The live graphs stay a closure pair of some orders and move to the
    // snapshot's orders when read; their edges must carry the restored sizes.
    restore_edge_lengths(sol.modules);
    orders_ = *orders;
    sync_ = Sync::orders_ahead;
  } else {
    const Graph_Snapshot& graphs = std::get<Graph_Snapshot>(sol.placement);
    // A saved matrix of full size can be taken over as it is; otherwise its cells are set again
    // from the copied closure edges.
    if (graphs.triangle_matrix.size() == modules_N) {
      h_clo_G = graphs.h_clo_G;
      v_clo_G = graphs.v_clo_G;
      triangle_matrix = graphs.triangle_matrix;
    } else {
      copy_graph(graphs.h_clo_G, h_clo_G, triangle_matrix, 'H');
      copy_graph(graphs.v_clo_G, v_clo_G, triangle_matrix, 'V');
    }
    h_red_G = graphs.h_red_G;
    v_red_G = graphs.v_red_G;
    sync_ = Sync::graphs_only;
    sizes_in_step();
  }
  Area = sol.cost;
  for (std::size_t k = 0; k < modules.size() && k < sol.modules.size(); ++k) {
    Module& m = modules[k];
    const Module_State& then = sol.modules[k];
    // A soft module's pins follow its shape.
    if (m.type == MT_Soft && (m.width != then.width || m.height != then.height) && soft_shape(k) != nullptr)
      reshape_module(static_cast<int>(k) + 1, then.width);
    // Set after reshape_module, so that the size and turn end up exactly as saved.
    m.width = then.width;
    m.height = then.height;
    m.rotated = then.rotated;
    m.mirror = then.mirror;
  }
  modules_info = sol.modules_info;
  Wire = sol.Wire;
  Width = sol.Width;
  Height = sol.Height;
  Cost = sol.Cost;
}

void Clo_Red_Graph::restore_edge_lengths(const std::vector<Module_State>& restored) {
  // Finds changed modules by comparing current with saved sizes, so recover must call this before
  // it overwrites them. The bound leaves out the extra last entry of modules.
  for (std::size_t k = 0; k + 1 < modules.size() && k + 1 < restored.size(); ++k) {
    const Module& now = modules[k];
    const Module_State& then = restored[k];
    if (now.width != then.width || now.height != then.height) size_lags(static_cast<int>(k) + 1);
  }
}

int Acyclic_Longest_Path(const Graph& G) {
  thread_local std::vector<int> dist;
  return Acyclic_Longest_Path(G, dist);
}

// Visits nodes in topological order and relaxes their outgoing edges, so a node's distance is
// final before it is used. Nodes that the first node cannot reach keep -1. The working vectors are
// thread_local: their storage is reused between calls and not shared between threads.
int Acyclic_Longest_Path(const Graph& G, std::vector<int>& dist) {
  thread_local graph::node_array<int> top_ord;
  thread_local std::vector<node> by_number;
  thread_local std::vector<char> reached;
  const int n = G.number_of_nodes();
  dist.assign(static_cast<std::size_t>(n), -1);
  if (n == 0) return -1;
  top_ord.init(G, 0);
  Topologic_Sort(G, top_ord);
  // Topological numbers run from 1 to n, hence the extra slot at index 0.
  by_number.assign(static_cast<std::size_t>(n) + 1, node());
  reached.assign(static_cast<std::size_t>(n), 0);
  for (node w = G.first_node(); w.valid(); w = G.succ_node(w)) by_number[static_cast<std::size_t>(top_ord[w])] = w;
  const node s = G.first_node();
  dist[static_cast<std::size_t>(s.id)] = 0;
  reached[static_cast<std::size_t>(s.id)] = 1;
  for (int i = top_ord[s]; i <= n; ++i) {
    const node u = by_number[static_cast<std::size_t>(i)];
    if (!reached[static_cast<std::size_t>(u.id)]) continue;
    const int du = dist[static_cast<std::size_t>(u.id)];
    for (edge e = G.first_out_edge(u); e.valid(); e = G.next_out_edge(e)) {
      const auto w = static_cast<std::size_t>(G.target(e).id);
      const int len = du + G.label(e);
      // A separate flag marks reached nodes, so that the result does not depend on -1 being
      // impossible as a distance.
      if (!reached[w] || len > dist[w]) {
        reached[w] = 1;
        dist[w] = len;
      }
    }
  }
  return dist[static_cast<std::size_t>(by_number[static_cast<std::size_t>(n)].id)];
}

void Clo_Red_Graph::packing() {
  thread_local std::vector<int> x_of;
  thread_local std::vector<int> y_of;
  // Rules hold in the packing of orders: a placement of graphs alone is
  // read as orders first (the search's moves keep them).
  if (rules_.active() && sync_ == Sync::graphs_only) keep_orders();
  // Kept orders are packed directly, without bringing lagging graphs up to date; both branches
  // leave the corner of module k at index k of x_of and y_of.
  if (sync_ != Sync::graphs_only) {
    orders_.pack(modules, x_of, y_of, Width, Height, active_rules());
  } else {
    Width = Acyclic_Longest_Path(h_red_G, x_of);
    Height = Acyclic_Longest_Path(v_red_G, y_of);
  }
  // Widened before multiplying, since a chip of 70000 x 70000 has area 4,900,000,000, beyond a
  // 32-bit int.
  Area = static_cast<std::int64_t>(Height) * Width;
  const auto dump = [](const Graph& G) {
    return [&G](std::ostream& os) {
      G.write(os);
      os << '\n';
    };
  };
  // ensure_graphs() runs first so that the dump shows the current placement even when the orders
  // were ahead.
  if (Width == 0) engine_error("Error in packing for horizontal graph in clo_red", dump(ensure_graphs().h_red_G));
  if (Height == 0) engine_error("Error in packing for vertical graph in clo_red", dump(ensure_graphs().v_red_G));
  // Lower-left corners are the longest-path distances.
  const auto placed = std::min(static_cast<std::size_t>(modules_N), modules_info.size());
  for (std::size_t k = 0; k < placed; ++k) {
    Module_Info& mi = modules_info[k];
    const Module& m = modules[k];
    mi.x = x_of[k + 1];
    mi.y = y_of[k + 1];
    mi.width = m.width;
    mi.height = m.height;
    mi.rx = mi.x + m.width;
    mi.ry = mi.y + m.height;
  }
}

void Clo_Red_Graph::close_groups() {
  // Needs a rectangle for every module, and does nothing without active rules.
  if (!rules_.active() || static_cast<int>(modules_info.size()) < modules_N) return;
  // The leading :: picks the free function, which this method's name hides. When it returns false,
  // area and wire length are left as they were.
  if (!::close_groups(rules_, modules_N, modules_info, Width, Height)) return;
  Area = static_cast<std::int64_t>(Height) * Width;
  Compute_Wire_Length();
}
