#include "hv_matrix/trans_closure_reduction.h"

#include <bit>
#include <cstdint>

#include "hv_matrix/top_sort.h"

using graph::node_array;

// The pass visits the modules in topological order. For each closure edge
// u -> t between modules it looks at every module x with a closure edge
// x -> u: the pair (x, t) is either missing from the closure (added now, its
// relation moved in the matrix), or its edge is made redundant by
// x -> u -> t (left out of the reduction), or already settled.
//
// When u is visited its out-edges are exactly those it had on entry (edges
// are only added out of nodes that precede the node being visited), and new
// edges only enter later nodes, so walking the closure itself is safe. The
// closure predecessors of each node are kept as bit sets, and so is the
// state of each target's pairs (settled; edge still irredundant), so the walk
// costs a few word operations plus the work on pairs that actually change.
//
// Node ids equal node positions, and position k carries label k.
void Trans_Closure_Reduction(Graph& trans_red_G, Graph& trans_clo_G, Hv_Matrix& hv_m, Graph& another_trans_clo,
                             char d, const std::vector<Module>& modules) {
  // Working storage is kept between calls: this runs twice per move.
  thread_local node_array<int> top_ord;
  thread_local std::vector<node> by_number;
  thread_local std::vector<std::uint64_t> preds;        // closure predecessors of each node
  thread_local std::vector<std::uint64_t> settled;      // per target t: x whose pair (x, t) is settled
  thread_local std::vector<std::uint64_t> irredundant;  // per target t: x whose edge x -> t stays

  const int n = trans_clo_G.number_of_nodes();
  const auto nn = static_cast<std::size_t>(n);
  const std::size_t words = (nn + 63) / 64;
  preds.assign(nn * words, 0);
  settled.assign(nn * words, 0);
  irredundant.assign(nn * words, 0);
  const auto bit_of = [](int x) { return std::uint64_t{1} << (x % 64); };
  const auto word_of = [words](int row, int x) {
    return static_cast<std::size_t>(row) * words + static_cast<std::size_t>(x) / 64;
  };

  if (n >= 3) {
    top_ord.init(trans_clo_G, 0);
    Topologic_Sort(trans_clo_G, top_ord);
    by_number.assign(nn + 1, node());
    for (node w = trans_clo_G.first_node(); w.valid(); w = trans_clo_G.succ_node(w))
      by_number[static_cast<std::size_t>(top_ord[w])] = w;

    const int source_id = trans_clo_G.first_node().id;
    const int sink_id = trans_clo_G.last_node().id;
    for (edge e : trans_clo_G.all_edges()) {
      const int s = trans_clo_G.source(e).id;
      if (s != source_id) preds[word_of(trans_clo_G.target(e).id, s)] |= bit_of(s);
    }

    for (int i = 2; i <= n - 1; ++i) {
      const node u = by_number[static_cast<std::size_t>(i)];
      const std::size_t u_preds = static_cast<std::size_t>(u.id) * words;
      for (edge e = trans_clo_G.first_out_edge(u); e.valid(); e = trans_clo_G.next_out_edge(e)) {
        const node t = trans_clo_G.target(e);
        if (t.id == sink_id) continue;
        const std::size_t t_row = static_cast<std::size_t>(t.id) * words;
        irredundant[word_of(t.id, u.id)] |= bit_of(u.id);
        for (std::size_t w = 0; w < words; ++w) {
          const std::uint64_t from_u = preds[u_preds + w];
          std::uint64_t open = from_u & ~settled[t_row + w];
          settled[t_row + w] |= from_u;
          // Pairs with an edge become redundant; the others are missing.
          irredundant[t_row + w] &= ~open;
          open &= ~preds[t_row + w];
          while (open != 0) {
            const int x = static_cast<int>(w * 64) + std::countr_zero(open);
            open &= open - 1;
            const int xl = trans_clo_G.label(node(x));
            const Module& mx = modules[static_cast<std::size_t>(xl - 1)];
            const edge ne = trans_clo_G.new_edge(node(x), t, d == 'H' ? mx.width : mx.height);
            preds[word_of(t.id, x)] |= bit_of(x);
            hv_m.Update_Matrix(xl, trans_clo_G.label(t), d, another_trans_clo, ne);
          }
        }
      }
    }
  }

  // The reduction: the closure's edges in closure order, less the redundant
  // pairs and the edges added in this pass (all redundant); edges out of the
  // source and into the sink stay.
  trans_red_G.clear();
  for (node w = trans_clo_G.first_node(); w.valid(); w = trans_clo_G.succ_node(w))
    trans_red_G.new_node(trans_clo_G.label(w));
  const int source_id = n > 0 ? trans_clo_G.first_node().id : -1;
  const int sink_id = n > 0 ? trans_clo_G.last_node().id : -1;
  for (edge e : trans_clo_G.all_edges()) {
    const int s = trans_clo_G.source(e).id;
    const int t = trans_clo_G.target(e).id;
    if (s == source_id || t == sink_id || (irredundant[word_of(t, s)] & bit_of(s)) != 0)
      trans_red_G.new_edge(node(s), node(t), trans_clo_G.label(e));
  }
}
