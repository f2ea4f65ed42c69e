// The relation matrix: for every unordered pair of modules, the closure
// graph and direction that relate it and the closure edge that carries it.
#pragma once

#include <iosfwd>
#include <vector>

#include "graph/graph.h"

using graph::edge;
using graph::Graph;
using graph::node;

/// For a pair of labels a < b: H / V an edge a -> b in the horizontal /
/// vertical closure graph, h / v an edge b -> a.
enum Edge_Type { H = 0, h = 1, V = 2, v = 3 };

struct Element {
  edge ed;
  Edge_Type direction = H;
};
using Matrix = std::vector<std::vector<Element>>;

class Hv_Matrix {
 public:
  Hv_Matrix() = default;
  Hv_Matrix(const Hv_Matrix& m) = default;
  Hv_Matrix& operator=(const Hv_Matrix& m) = default;

  /// module_size rows; row r holds module_size - r - 1 cells.
  void init(int module_size);
  int size() const { return static_cast<int>(triangle_matrix.size()); }

  // Labels may come in either order; (i, j) and (j, i) name one cell.
  edge& get_edge(int i, int j);
  Edge_Type get_edge_type(int i, int j) const;
  void set_edge(int i, int j, const edge& e);
  void set_edge_type(int i, int j, Edge_Type et);
  /// Records an edge i -> j in graph d ('H' horizontal, anything else vertical).
  void set_edge_type(int i, int j, char d);
  /// As set_edge_type(i, j, d), without its check of i = j.
  void rev_edge_type(int i, int j, char d);
  /// True when the cell records an edge source -> target in graph d.
  bool equal_type(int source_label, int target_label, char d) const;
  /// Moves the pair's relation onto e (i -> j in graph x, 'H' or 'V') and
  /// deletes the pair's previous edge from G.
  void Update_Matrix(int i, int j, char x, Graph& G, const edge& e);

  friend std::ostream& operator<<(std::ostream& os, const Hv_Matrix& m);

 private:
  Element& cell(int i, int j) {
    const int a = i < j ? i : j;
    const int b = i < j ? j : i;
    return triangle_matrix[static_cast<std::size_t>(a - 1)][static_cast<std::size_t>(size() - b)];
  }
  const Element& cell(int i, int j) const { return const_cast<Hv_Matrix*>(this)->cell(i, j); }

  Matrix triangle_matrix;
};

/// Deletes te from G, first giving its source an edge to the sink node (with
/// te's length) and its target an edge from the source node (length 0) where
/// te was their last out- or in-edge.
void change_graph_as_del_edge(const edge& te, Graph& G);

/// Throws Engine_Error with the message m (engine_error).
[[noreturn]] void error_message(const char* m);
