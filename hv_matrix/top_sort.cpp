#include "hv_matrix/top_sort.h"

#include <utility>
#include <vector>

using graph::edge;

void Topologic_Sort(const Graph& G, node_array<int>& top_ord) { DFS(G, top_ord); }

void DFS(const Graph& G, node_array<int>& top_ord) {
  thread_local node_array<int> colors;
  int count = G.number_of_nodes();
  colors.init(G, 0);
  if (top_ord.size() != G.number_of_nodes()) top_ord.init(G, 0);
  for (node w = G.first_node(); w.valid(); w = G.succ_node(w))
    if (colors[w] == 0) DFS_VISIT(G, w, colors, top_ord, count);
}

// Depth-first visit with an explicit stack, so deep graphs cannot exhaust
// the call stack; the numbering is that of the recursive visit that walks
// each node's targets in out-edge order.
void DFS_VISIT(const Graph& G, node w, node_array<int>& colors, node_array<int>& top_ord, int& count) {
  thread_local std::vector<std::pair<node, edge>> stack;
  stack.clear();
  colors[w] = 1;
  stack.emplace_back(w, G.first_out_edge(w));
  while (!stack.empty()) {
    auto& [x, next] = stack.back();
    if (next.valid()) {
      const node u = G.target(next);
      next = G.next_out_edge(next);
      if (colors[u] == 0) {
        colors[u] = 1;
        stack.emplace_back(u, G.first_out_edge(u));
      }
      continue;
    }
    colors[x] = 2;
    top_ord[x] = count--;
    stack.pop_back();
  }
}
