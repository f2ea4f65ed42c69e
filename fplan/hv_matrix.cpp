/*
 * Keeps one relation per module pair and rewrites it in step with the closure graph. Labels count
 * from 1 and may come in either order, so the letter's case records which way the edge runs
 * between the smaller and the larger label. The setters touch the matrix alone. Update_Matrix
 * changes both sides: it takes the pair's old edge out of the graph through
 * change_graph_as_del_edge, then records the new one.
 */
#include "fplan/hv_matrix.h"

#include <ostream>
#include <string>

#include "errors/engine_error.h"

void Hv_Matrix::init(int module_size) {
  triangle_matrix.resize(static_cast<std::size_t>(module_size));
  for (int r = 0; r < module_size; ++r)
    triangle_matrix[static_cast<std::size_t>(r)].resize(static_cast<std::size_t>(module_size - r - 1));
}

edge& Hv_Matrix::get_edge(int i, int j) {
  // A pair with i = j has no cell: its column would fall one past the end of its row.
  if (i == j) error_message("Error!!!get_edge in hv_matrix");
  return cell(i, j).ed;
}

Edge_Type Hv_Matrix::get_edge_type(int i, int j) const { return cell(i, j).direction; }

void Hv_Matrix::set_edge(int i, int j, const edge& e) {
  if (i == j) error_message("Error!!!set_edge in hv_matrix.");
  cell(i, j).ed = e;
}

void Hv_Matrix::set_edge_type(int i, int j, Edge_Type et) {
  if (i == j) error_message("Error!!!set_edge_type in hv_matrix");
  cell(i, j).direction = et;
}

namespace {
Edge_Type type_of(int i, int j, char d) {
  // With 'H', (2, 5) gives H and (5, 2) gives h, both for the same cell.
  if (i < j) return d == 'H' ? H : V;
  return d == 'H' ? h : v;
}
}  // namespace

void Hv_Matrix::set_edge_type(int i, int j, char d) {
  if (i == j) error_message("Error!!!set_edge_type in hv_matrix");
  cell(i, j).direction = type_of(i, j, d);
}

void Hv_Matrix::rev_edge_type(int i, int j, char d) { cell(i, j).direction = type_of(i, j, d); }

bool Hv_Matrix::equal_type(int source_label, int target_label, char d) const {
  return cell(source_label, target_label).direction == type_of(source_label, target_label, d);
}

void Hv_Matrix::Update_Matrix(int i, int j, char x, Graph& G, const edge& e) {
  if (x != 'H' && x != 'V') error_message("update matrix error (not H or V)!!!");
  const Edge_Type new_type = type_of(i, j, x);
  Element& c = cell(i, j);
  if (c.direction == new_type)
    engine_error(std::string(x == 'H' ? "update matrix error of h edge <" : "update matrix error of v edge <") +
                 std::to_string((i < j ? i : j) + 1) + ',' + std::to_string((i < j ? j : i) + 1) + '>');
  c.direction = new_type;
  // Needs the old edge, so it must run before e overwrites c.ed.
  change_graph_as_del_edge(c.ed, G);
  c.ed = e;
}

void change_graph_as_del_edge(const edge& te, Graph& G) {
  const node s = G.source(te);
  const node t = G.target(te);
  // The degrees still count te, so 1 means te is the last edge there.
  if (G.outdeg(s) == 1) G.new_edge(s, G.last_node(), G.label(te));
  if (G.indeg(t) == 1) G.new_edge(G.first_node(), t, 0);
  G.del_edge(te);
}

void error_message(const char* m) { engine_error(m); }

std::ostream& operator<<(std::ostream& os, const Hv_Matrix& m) {
  const int n = m.size();
  for (int a = 1; a <= n; ++a)
    for (int b = a + 1; b <= n; ++b) os << '<' << a + 1 << ", " << b + 1 << ">=" << int(m.cell(a, b).direction) << '\n';
  return os;
}
