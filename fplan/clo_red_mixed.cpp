// Engine operations of the area-and-wire search: first placement, wire
// length, cost, and the moves it makes on the module orders. Which moves it
// makes, and when, is move_policy.cpp's.
#include <algorithm>
#include <climits>
#include <cmath>

#include "fplan/clo_red.h"
#include "hv_matrix/trans_closure_reduction.h"

void Clo_Red_Graph::build_from_relation(const std::vector<Edge_Type>& relation_of_pair) {
  const int N = static_cast<int>(modules.size()) - 1;
  triangle_matrix.init(N);
  sync_ = Sync::graphs_only;
  sizes_in_step();
  ++changes_;
  Graph* const graphs[] = {&h_clo_G, &v_clo_G, &h_red_G, &v_red_G};
  for (Graph* G : graphs) {
    G->clear();
    for (int i = 0; i <= N + 1; ++i) G->new_node(i);
  }
  std::vector<char> has_h_pred(static_cast<std::size_t>(N) + 2, 0), has_h_succ(has_h_pred);
  std::vector<char> has_v_pred(has_h_pred), has_v_succ(has_h_pred);
  std::size_t k = 0;
  for (int a = 1; a <= N; ++a) {
    for (int b = a + 1; b <= N; ++b, ++k) {
      const Edge_Type t = relation_of_pair[k];
      const bool horizontal = t == H || t == h;
      const int from = (t == H || t == V) ? a : b;
      const int to = from == a ? b : a;
      const Module& m = modules[static_cast<std::size_t>(from - 1)];
      Graph& G = horizontal ? h_clo_G : v_clo_G;
      const edge e = G.new_edge(node(from), node(to), horizontal ? m.width : m.height);
      triangle_matrix.set_edge(a, b, e);
      triangle_matrix.set_edge_type(a, b, t);
      (horizontal ? has_h_succ : has_v_succ)[static_cast<std::size_t>(from)] = 1;
      (horizontal ? has_h_pred : has_v_pred)[static_cast<std::size_t>(to)] = 1;
    }
  }
  for (int i = 1; i <= N; ++i) {
    const Module& m = modules[static_cast<std::size_t>(i - 1)];
    const auto u = static_cast<std::size_t>(i);
    if (!has_h_pred[u]) h_clo_G.new_edge(h_clo_G.first_node(), node(i), 0);
    if (!has_h_succ[u]) h_clo_G.new_edge(node(i), h_clo_G.last_node(), m.width);
    if (!has_v_pred[u]) v_clo_G.new_edge(v_clo_G.first_node(), node(i), 0);
    if (!has_v_succ[u]) v_clo_G.new_edge(node(i), v_clo_G.last_node(), m.height);
  }
  // Both closures are closed already: the derivation only reduces the copies.
  h_red_G = h_clo_G;
  Trans_Closure_Reduction(h_red_G, h_clo_G, triangle_matrix, v_clo_G, 'H', modules);
  v_red_G = v_clo_G;
  Trans_Closure_Reduction(v_red_G, v_clo_G, triangle_matrix, h_clo_G, 'V', modules);
}

void Clo_Red_Graph::init_square() {
  const int N = static_cast<int>(modules.size()) - 1;
  if (N < 2) {
    init();
    return;
  }
  // Rows of modules in file order, each row as wide as the square of the
  // total module area allows; rows stack upwards.
  const double side = std::sqrt(static_cast<double>(TotalArea));
  std::vector<int> row_of(static_cast<std::size_t>(N) + 1, 0);
  int row = 0;
  double used = 0;
  for (int i = 1; i <= N; ++i) {
    const int w = modules[static_cast<std::size_t>(i - 1)].width;
    if (used > 0 && used + w > side) {
      ++row;
      used = 0;
    }
    row_of[static_cast<std::size_t>(i)] = row;
    used += w;
  }
  std::vector<Edge_Type> relation;
  relation.reserve(static_cast<std::size_t>(N) * static_cast<std::size_t>(N - 1) / 2);
  for (int a = 1; a <= N; ++a)
    for (int b = a + 1; b <= N; ++b)
      relation.push_back(row_of[static_cast<std::size_t>(a)] == row_of[static_cast<std::size_t>(b)] ? H : V);
  build_from_relation(relation);
}

void Clo_Red_Graph::set_placement(const Module_Orders& orders, const std::vector<char>& turned,
                                  const std::vector<int>& soft_widths) {
  const int N = static_cast<int>(modules.size()) - 1;
  for (int k = 1; k <= N; ++k) {
    const auto i = static_cast<std::size_t>(k - 1);
    if (i < soft_widths.size() && soft_widths[i] > 0 && soft_shape(i) != nullptr && !frozen(i))
      reshape_module(k, soft_widths[i]);
    int width = 0, height = 0;  // rotate_module reports them; unused here
    if (!frozen(i) && modules[i].rotated != (turned[i] != 0))
      rotate_module(k, width, height);
  }
  if (N < 2) {  // as init_square: one module needs no orders
    init();
    return;
  }
  std::vector<Edge_Type> relation;
  relation.reserve(static_cast<std::size_t>(N) * static_cast<std::size_t>(N - 1) / 2);
  for (int a = 1; a <= N; ++a)
    for (int b = a + 1; b <= N; ++b) relation.push_back(orders.relation(a, b));
  build_from_relation(relation);
  orders_ = orders;
  sync_ = Sync::in_step;
}

void Clo_Red_Graph::Compute_Wire_Length() {
  std::int64_t total = 0;
  for (const Net& net : network) {
    if (net.empty()) continue;
    int min_x = INT_MAX, max_x = INT_MIN, min_y = INT_MAX, max_y = INT_MIN;
    for (const Pin_Ref& r : net) {
      Pin& p = modules[static_cast<std::size_t>(r.mod)].pins[static_cast<std::size_t>(r.pin)];
      pin_place(modules, modules_info, modules_N, pad_width(), pad_height(), r.mod, r.pin, p.ax, p.ay);
      min_x = std::min(min_x, p.ax);
      max_x = std::max(max_x, p.ax);
      min_y = std::min(min_y, p.ay);
      max_y = std::max(max_y, p.ay);
    }
    total += static_cast<std::int64_t>(max_x) - min_x + (static_cast<std::int64_t>(max_y) - min_y);
  }
  Wire = total;
}

void Clo_Red_Graph::interchange(int i, int j) {
  // Exchanging two labels is an isomorphism of every graph: closures stay
  // closed and reductions stay reduced, so no repair is needed. Only the
  // lengths of the two modules' out-edges and their matrix cells follow.
  moved();
  if (sync_ != Sync::graphs_only) {
    // Each module takes over the other's places; graphs follow when read.
    orders_.interchange(i, j);
    orders_changed();
    return;
  }
  // Without kept orders no graph is out of date.
  Graph* const graphs[] = {&h_clo_G, &v_clo_G, &h_red_G, &v_red_G};
  for (Graph* G : graphs) G->swap_nodes(node(i), node(j));
  for (int k : {i, j}) {
    const Module& m = modules[static_cast<std::size_t>(k - 1)];
    assign_edges_length(h_clo_G, node(k), m.width);
    assign_edges_length(h_red_G, node(k), m.width);
    assign_edges_length(v_clo_G, node(k), m.height);
    assign_edges_length(v_red_G, node(k), m.height);
  }
  const auto retype = [this](int a, int b) {
    const edge e = triangle_matrix.get_edge(a, b);
    const Edge_Type old = triangle_matrix.get_edge_type(a, b);
    const bool horizontal = old == H || old == h;
    const Graph& G = horizontal ? h_clo_G : v_clo_G;
    triangle_matrix.set_edge_type(G.label(G.source(e)), G.label(G.target(e)), horizontal ? 'H' : 'V');
  };
  for (int x = 1; x <= modules_N; ++x) {
    if (x == i || x == j) continue;
    // The edge that related (j, x) now relates (i, x), and the other way.
    edge& ei = triangle_matrix.get_edge(i, x);
    edge& ej = triangle_matrix.get_edge(j, x);
    const Edge_Type ti = triangle_matrix.get_edge_type(i, x);
    const Edge_Type tj = triangle_matrix.get_edge_type(j, x);
    std::swap(ei, ej);
    triangle_matrix.set_edge_type(i, x, tj);
    triangle_matrix.set_edge_type(j, x, ti);
    retype(i, x);
    retype(j, x);
  }
  retype(i, j);
}

bool Clo_Red_Graph::sequence_swap(int a, int b, bool in_plus) {
  if (!keep_orders()) return false;
  moved();
  orders_.sequence_swap(a, b, in_plus);
  orders_changed();
  return true;
}

bool Clo_Red_Graph::move_module(int a, int first, int second) {
  if (!keep_orders()) return false;
  moved();
  orders_.move_to(a, first, second);
  orders_changed();
  return true;
}

bool Clo_Red_Graph::rebuild_edge(int most) {
  if (!keep_orders()) return false;
  const auto may_turn_label = [this](int label) { return may_turn(static_cast<std::size_t>(label - 1)); };
  if (!orders_.rebuild_edge(modules, most, [this](int label) { rotate(label); }, random_.draws, may_turn_label))
    return false;
  moved();
  orders_changed();
  return true;
}
