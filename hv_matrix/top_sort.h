// Topological numbering by depth-first search.
#pragma once

#include "graph/graph.h"

using graph::Graph;
using graph::node;
using graph::node_array;

/// Numbers the nodes of the acyclic G 1..n in topological order: the first
/// node to finish gets n, the last gets 1.
void Topologic_Sort(const Graph& G, node_array<int>& top_ord);
void DFS(const Graph& G, node_array<int>& top_ord);
/// Visits w and everything reachable from it not yet visited (colors 0),
/// handing out numbers from `count` downwards as nodes finish.
void DFS_VISIT(const Graph& G, node w, node_array<int>& colors, node_array<int>& top_ord, int& count);
