#include "hv_matrix/trans_closure_reduction.h"

#include "hv_matrix/top_sort.h"

using graph::node_array;

// Node ids equal node positions in every graph of the engine, and position k
// carries label k; so a node of the closure and the node of the reduction
// copy with the same label share one id.
void Trans_Closure_Reduction(Graph& trans_red_G, Graph& trans_clo_G, Hv_Matrix& hv_m, Graph& another_trans_clo,
                             char d, const std::vector<Module>& modules) {
  // Working storage is kept between calls: this runs twice per move.
  thread_local node_array<int> top_ord;
  thread_local std::vector<node> v_red;
  thread_local std::vector<record> table;

  const int n = trans_red_G.number_of_nodes();
  if (n < 3) return;
  const int m = n - 2;
  table.assign(static_cast<std::size_t>(m) * static_cast<std::size_t>(m), record());
  top_ord.init(trans_red_G, 0);
  Topologic_Sort(trans_red_G, top_ord);
  v_red.assign(static_cast<std::size_t>(n) + 1, node());
  for (node w = trans_red_G.first_node(); w.valid(); w = trans_red_G.succ_node(w))
    v_red[static_cast<std::size_t>(top_ord[w])] = w;

  auto cell = [&](node p, node q) -> record& {
    return table[static_cast<std::size_t>(top_ord[p] - 2) * static_cast<std::size_t>(m) +
                 static_cast<std::size_t>(top_ord[q] - 2)];
  };

  for (int i = 2; i <= n - 1; ++i) {
    const node u = v_red[static_cast<std::size_t>(i)];
    const node closure_u(u.id);
    // Only edges x -> t with x before u are deleted below, so u's own
    // out-list and the closure in-list of u stay intact while walked.
    for (edge e = trans_red_G.first_out_edge(u); e.valid(); e = trans_red_G.next_out_edge(e)) {
      const node t = trans_red_G.target(e);
      if (top_ord[t] == n) continue;
      record& ut = cell(u, t);
      ut.type = 1;
      ut.ed = e;
      for (edge ie = trans_clo_G.first_in_edge(closure_u); ie.valid(); ie = trans_clo_G.next_in_edge(ie)) {
        const node x = trans_clo_G.source(ie);
        if (top_ord[x] == 1) continue;
        record& xt = cell(x, t);
        if (xt.type == 0) {
          xt.type = 2;
          const int xl = trans_clo_G.label(x);
          const Module& mx = modules[static_cast<std::size_t>(xl - 1)];
          const edge ne = trans_clo_G.new_edge(x, node(t.id), d == 'H' ? mx.width : mx.height);
          hv_m.Update_Matrix(xl, trans_clo_G.label(node(t.id)), d, another_trans_clo, ne);
        } else if (xt.type == 1) {
          xt.type = 2;
          trans_red_G.del_edge(xt.ed);
        }
      }
    }
  }
}
