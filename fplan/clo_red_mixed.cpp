// Engine operations of the area-and-wire search: first placement, wire
// length, cost, and its three move kinds.
#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdlib>
#include <iterator>
#include <numeric>

#include "fplan/clo_red.h"
#include "hv_matrix/trans_closure_reduction.h"

void Clo_Red_Graph::build_from_relation(const std::vector<Edge_Type>& relation_of_pair) {
  const int N = static_cast<int>(modules.size()) - 1;
  triangle_matrix.init(N);
  orders_known_ = false;
  fresh_packing_ = fresh_wire_ = false;
  reductions_stale_ = false;
  closures_stale_ = false;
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

void Clo_Red_Graph::Compute_Wire_Length() {
  if (fresh_wire_) {
    fresh_wire_ = false;
    return;
  }
  const int parent = modules_N;
  const Module& root = modules[static_cast<std::size_t>(parent)];
  std::int64_t total = 0;
  for (const Net& net : network) {
    if (net.empty()) continue;
    int min_x = INT_MAX, max_x = INT_MIN, min_y = INT_MAX, max_y = INT_MIN;
    for (const Pin_Ref& r : net) {
      Module& m = modules[static_cast<std::size_t>(r.mod)];
      Pin& p = m.pins[static_cast<std::size_t>(r.pin)];
      std::int64_t ax = 0;
      std::int64_t ay = 0;
      if (r.mod == parent) {
        // Pads keep their place on the outline, scaled to the current chip.
        ax = root.width > 0 ? static_cast<std::int64_t>(p.x) * Width / root.width : 0;
        ay = root.height > 0 ? static_cast<std::int64_t>(p.y) * Height / root.height : 0;
      } else {
        const Module_Info& mi = modules_info[static_cast<std::size_t>(r.mod)];
        if (m.rotated) {
          // A quarter turn anticlockwise: (x, y) -> (old height - y, x).
          ax = std::int64_t{mi.x} + m.width - p.y;
          ay = std::int64_t{mi.y} + p.x;
        } else {
          ax = std::int64_t{mi.x} + p.x;
          ay = std::int64_t{mi.y} + p.y;
        }
      }
      // Pins may lie outside their module; keep far-off ones within int.
      p.ax = static_cast<int>(std::clamp<std::int64_t>(ax, INT_MIN, INT_MAX));
      p.ay = static_cast<int>(std::clamp<std::int64_t>(ay, INT_MIN, INT_MAX));
      min_x = std::min(min_x, p.ax);
      max_x = std::max(max_x, p.ax);
      min_y = std::min(min_y, p.ay);
      max_y = std::max(max_y, p.ay);
    }
    total += static_cast<std::int64_t>(max_x) - min_x + (static_cast<std::int64_t>(max_y) - min_y);
  }
  Wire = total;
}

void Clo_Red_Graph::Compute_Cost(char mode, double alpha, double beta, std::int64_t& A, std::int64_t& W) {
  cost_mode_ = mode;
  cost_alpha_ = alpha;
  cost_beta_ = beta;
  cost_A_ = A;
  cost_W_ = W;
  const auto area = static_cast<double>(Area);
  const auto wire = static_cast<double>(Wire);
  switch (mode) {
    case 'w':
      Cost = alpha * area + beta * wire;
      break;
    case 's':
      // A design without nets has no wire term to weigh.
      Cost = alpha * (A > 0 ? area / static_cast<double>(A) : area) +
             beta * (W > 0 ? wire / static_cast<double>(W) : 0.0);
      break;
    default:
      Cost = area;
      break;
  }
}

void Clo_Red_Graph::interchange(int i, int j) {
  // Exchanging two labels is an isomorphism of every graph: closures stay
  // closed and reductions stay reduced, so no repair is needed. Only the
  // lengths of the two modules' out-edges and their matrix cells follow.
  moved();
  if (orders_known_) {
    // Each module takes over the other's places; graphs follow when read.
    std::swap(minus_place_[static_cast<std::size_t>(i)], minus_place_[static_cast<std::size_t>(j)]);
    std::swap(plus_place_[static_cast<std::size_t>(i)], plus_place_[static_cast<std::size_t>(j)]);
    closures_stale_ = true;
    reductions_stale_ = true;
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

bool Clo_Red_Graph::derive_orders() {
  // Every pair relation of the two closures reads as the order of the two
  // modules in a pair of sequences: x before y in the first when x is left
  // of or below y, in the second when x is left of or above y. A module's
  // place is the number of modules before it.
  thread_local std::vector<char> seen;
  const int N = modules_N;
  const auto n = static_cast<std::size_t>(N) + 1;
  minus_place_.assign(n, 0);
  plus_place_.assign(n, 0);
  for (int i = 1; i <= N; ++i)
    for (int j = i + 1; j <= N; ++j) {
      switch (triangle_matrix.get_edge_type(i, j)) {
        case H:
          ++minus_place_[static_cast<std::size_t>(j)];
          ++plus_place_[static_cast<std::size_t>(j)];
          break;
        case h:
          ++minus_place_[static_cast<std::size_t>(i)];
          ++plus_place_[static_cast<std::size_t>(i)];
          break;
        case V:
          ++minus_place_[static_cast<std::size_t>(j)];
          ++plus_place_[static_cast<std::size_t>(i)];
          break;
        default:
          ++minus_place_[static_cast<std::size_t>(i)];
          ++plus_place_[static_cast<std::size_t>(j)];
          break;
      }
    }
  // The counts are places in the two orders exactly when they are
  // permutations.
  for (const std::vector<int>* place : {&minus_place_, &plus_place_}) {
    seen.assign(n, 0);
    for (int i = 1; i <= N; ++i) {
      const int p = (*place)[static_cast<std::size_t>(i)];
      if (p >= N || seen[static_cast<std::size_t>(p)]) return false;
      seen[static_cast<std::size_t>(p)] = 1;
    }
  }
  orders_known_ = true;
  return true;
}

bool Clo_Red_Graph::module_orders(std::vector<int>& minus_place, std::vector<int>& plus_place) const {
  if (!orders_known_) return false;
  minus_place = minus_place_;
  plus_place = plus_place_;
  return true;
}

bool Clo_Red_Graph::sequence_swap(int a, int b, bool in_plus) {
  // Exchanging two modules in one order only changes their relations to
  // each other and to the modules between them; the closures stay closed.
  if (!orders_known_ && !derive_orders()) return false;
  moved();
  std::vector<int>& place = in_plus ? plus_place_ : minus_place_;
  std::swap(place[static_cast<std::size_t>(a)], place[static_cast<std::size_t>(b)]);
  // Only a and b change their relations, to each other and to the modules
  // between them; the closures follow when something reads them.
  closures_stale_ = true;
  reductions_stale_ = true;
  return true;
}

void Clo_Red_Graph::relate_by_orders(int i, int j) const {
  const bool minus_first = minus_place_[static_cast<std::size_t>(i)] < minus_place_[static_cast<std::size_t>(j)];
  const bool plus_first = plus_place_[static_cast<std::size_t>(i)] < plus_place_[static_cast<std::size_t>(j)];
  const Edge_Type t = minus_first ? (plus_first ? H : V) : (plus_first ? v : h);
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

void Clo_Red_Graph::sync_closures() const {
  if (!closures_stale_) return;
  closures_stale_ = false;
  // Every pair whose relation in the orders differs from the matrix moves;
  // edges of the other pairs already carry their source's current size.
  for (int i = 1; i <= modules_N; ++i)
    for (int j = i + 1; j <= modules_N; ++j) relate_by_orders(i, j);
}

void Clo_Red_Graph::refresh_reductions() const {
  if (!reductions_stale_) return;
  list_by_first_order();
  Orders_Reduction(h_red_G, v_red_G, module_at_minus_, plus_place_, modules);
  reductions_stale_ = false;
}

namespace {
// A move kind drawn with the given weights.
int draw_kind(const int (&weights)[5]) {
  int c = std::rand() % std::accumulate(std::begin(weights), std::end(weights), 0);
  int kind = 0;
  while (c >= weights[kind]) c -= weights[kind++];
  return kind;
}

// One of the N - 1 modules other than `module`, uniformly.
int other_module(int module, int N) {
  const int other = std::rand() % (N - 1) + 1;
  return other >= module ? other + 1 : other;
}
}  // namespace

Clo_Red_Graph::Undo_Step Clo_Red_Graph::mixed_move(const int (&weights)[5]) {
  for (;;) {
    switch (draw_kind(weights)) {
      case 0: {
        const int m = std::rand() % modules_N + 1;
        rotate(m);
        return {0, m};
      }
      case 1:
        if (modules_N >= 2) {
          const int a = std::rand() % modules_N + 1;
          const int b = other_module(a, modules_N);
          interchange(a, b);
          return {1, a, b};
        }
        break;
      case 2:
        if (std::rand() % 2 == 0 ? move_edge(h_clo_G, h_red_G, v_clo_G, v_red_G, 'V')
                                 : move_edge(v_clo_G, v_red_G, h_clo_G, h_red_G, 'H'))
          return {};
        break;
      case 3:
        if (std::rand() % 2 == 0 ? reverse_edge(h_clo_G, h_red_G, v_clo_G, v_red_G, 'H')
                                 : reverse_edge(v_clo_G, v_red_G, h_clo_G, h_red_G, 'V'))
          return {};
        break;
      default:
        if (modules_N >= 2) {
          const int a = std::rand() % modules_N + 1;
          const int b = other_module(a, modules_N);
          const bool in_plus = std::rand() % 2 == 0;
          if (sequence_swap(a, b, in_plus)) return {4, a, b, in_plus};
        }
        break;
    }
  }
}

void Clo_Red_Graph::take_back(const Undo_Step& step) {
  const std::int64_t made = perturbations_;
  switch (step.kind) {
    case 0:
      rotate(step.a);
      break;
    case 1:
      interchange(step.a, step.b);
      break;
    default:
      sequence_swap(step.a, step.b, step.in_plus);
      break;
  }
  perturbations_ = made;
}

void Clo_Red_Graph::critical_path(const Graph& G, std::vector<edge>& path) const {
  thread_local std::vector<int> dist;
  thread_local std::vector<edge> tight;
  path.clear();
  refresh_reductions();
  Acyclic_Longest_Path(G, dist);
  const node source = G.first_node();
  const node sink = G.last_node();
  node v = sink;
  while (v != source) {
    tight.clear();
    for (edge e = G.first_in_edge(v); e.valid(); e = G.next_in_edge(e))
      if (dist[static_cast<std::size_t>(G.source(e).id)] + G.label(e) == dist[static_cast<std::size_t>(v.id)])
        tight.push_back(e);
    if (tight.empty()) break;
    const edge e = tight[static_cast<std::size_t>(std::rand()) % tight.size()];
    if (v != sink && G.source(e) != source) path.push_back(e);
    v = G.source(e);
  }
}

void Clo_Red_Graph::critical_chain(bool horizontal, std::vector<std::pair<int, int>>& chain) const {
  thread_local std::vector<int> tight;
  chain.clear();
  const int N = modules_N;
  if (!base_corners_kept_) {
    pack_from_orders(base_x_, base_y_, base_width_, base_height_);
    // Modules by far edge (then label), so those ending where a module
    // starts are found by a binary search.
    for (const bool across : {true, false}) {
      std::vector<std::pair<int, int>>& by_end = across ? base_by_right_ : base_by_top_;
      const std::vector<int>& start = across ? base_x_ : base_y_;
      by_end.clear();
      for (int k = 1; k <= N; ++k) {
        const Module& m = modules[static_cast<std::size_t>(k - 1)];
        by_end.emplace_back(start[static_cast<std::size_t>(k)] + (across ? m.width : m.height), k);
      }
      std::sort(by_end.begin(), by_end.end());
    }
    base_corners_kept_ = keep_base_corners_;
  }
  const std::vector<int>& low = horizontal ? base_x_ : base_y_;
  const std::vector<std::pair<int, int>>& by_end = horizontal ? base_by_right_ : base_by_top_;
  const int width = base_width_;
  const int height = base_height_;
  // x is left of (below) t when it comes first in the first order and
  // first (last) in the second.
  const auto before = [&](int x, int t) {
    const auto xs = static_cast<std::size_t>(x);
    const auto ts = static_cast<std::size_t>(t);
    return minus_place_[xs] < minus_place_[ts] && (plus_place_[xs] < plus_place_[ts]) == horizontal;
  };
  // Labels in increasing order, as a scan would list them.
  const auto ending_at = [&](int end) {
    return std::lower_bound(by_end.begin(), by_end.end(), std::make_pair(end, 0));
  };
  tight.clear();
  for (auto it = ending_at(horizontal ? width : height); it != by_end.end(); ++it) tight.push_back(it->second);
  if (tight.empty()) return;
  int t = tight[static_cast<std::size_t>(std::rand()) % tight.size()];
  for (;;) {
    const int start = low[static_cast<std::size_t>(t)];
    if (start == 0) break;
    tight.clear();
    for (auto it = ending_at(start); it != by_end.end() && it->first == start; ++it)
      if (before(it->second, t)) tight.push_back(it->second);
    if (tight.empty()) break;
    const int x = tight[static_cast<std::size_t>(std::rand()) % tight.size()];
    chain.emplace_back(x, t);
    t = x;
  }
}

Clo_Red_Graph::Undo_Step Clo_Red_Graph::critical_move(const int (&weights)[5]) {
  thread_local std::vector<edge> path;
  thread_local std::vector<std::pair<int, int>> chain;
  const bool horizontal = std::rand() % 2 == 0;
  const int kind = draw_kind(weights);
  Graph& red = horizontal ? h_red_G : v_red_G;
  edge e;
  int module = 0;
  if (orders_known_ && kind != 2 && kind != 3) {
    // Moves that need no reduction edge find the chain from the orders.
    critical_chain(horizontal, chain);
    if (chain.empty()) return mixed_move(weights);
    const auto& [x, t] = chain[static_cast<std::size_t>(std::rand()) % chain.size()];
    module = std::rand() % 2 == 0 ? x : t;
  } else {
    critical_path(red, path);
    if (path.empty()) return mixed_move(weights);
    e = path[static_cast<std::size_t>(std::rand()) % path.size()];
    // A module of the path: either end of the chosen edge.
    module = red.label(std::rand() % 2 == 0 ? red.source(e) : red.target(e));
  }
  switch (kind) {
    case 0:
      rotate(module);
      return {0, module};
    case 1: {
      const int other = other_module(module, modules_N);
      interchange(module, other);
      return {1, module, other};
    }
    case 2:
      if (horizontal)
        move_pair(e, h_clo_G, h_red_G, v_clo_G, v_red_G, 'V');
      else
        move_pair(e, v_clo_G, v_red_G, h_clo_G, h_red_G, 'H');
      return {};
    case 3:
      if (horizontal)
        reverse_pair(e, h_clo_G, h_red_G, v_clo_G, v_red_G, 'H');
      else
        reverse_pair(e, v_clo_G, v_red_G, h_clo_G, h_red_G, 'V');
      return {};
    default: {
      const int other = other_module(module, modules_N);
      const bool in_plus = std::rand() % 2 == 0;
      if (!sequence_swap(module, other, in_plus)) return mixed_move(weights);
      return {4, module, other, in_plus};
    }
  }
}

namespace {
// Places a rebuilt module may take, in both orders and both orientations,
// at most: every one is packed and weighed.
constexpr int kRebuildPlacements = 512;
}  // namespace

bool Clo_Red_Graph::rebuild_fits() const {
  return modules_N >= 2 && 2 * (modules_N + 1) * (modules_N + 1) <= kRebuildPlacements;
}

bool Clo_Red_Graph::rebuild_edge(int most) {
  const int N = modules_N;
  if (!rebuild_fits() || (!orders_known_ && !derive_orders())) return false;
  thread_local std::vector<int> x_of, y_of, first, second, second_place, taken;
  int width = 0;
  int height = 0;
  pack_from_orders(x_of, y_of, width, height);
  const bool top = std::rand() % 2 == 0;
  taken.clear();
  for (int k = 1; k <= N; ++k) {
    const Module& m = modules[static_cast<std::size_t>(k - 1)];
    const auto u = static_cast<std::size_t>(k);
    if (top ? y_of[u] + m.height == height : x_of[u] + m.width == width) taken.push_back(k);
  }
  while (static_cast<int>(taken.size()) > most)
    taken.erase(taken.begin() + std::rand() % static_cast<int>(taken.size()));
  if (taken.empty() || static_cast<int>(taken.size()) == N) return false;
  // Largest first: the small ones then fill what is left around them.
  std::sort(taken.begin(), taken.end(), [this](int a, int b) {
    const Module& ma = modules[static_cast<std::size_t>(a - 1)];
    const Module& mb = modules[static_cast<std::size_t>(b - 1)];
    return std::int64_t{ma.width} * ma.height > std::int64_t{mb.width} * mb.height;
  });
  list_by_first_order();
  first = module_at_minus_;
  second.assign(static_cast<std::size_t>(N), 0);
  for (int k = 1; k <= N; ++k) second[static_cast<std::size_t>(plus_place_[static_cast<std::size_t>(k)])] = k;
  for (int k : taken) {
    first.erase(std::find(first.begin(), first.end(), k));
    second.erase(std::find(second.begin(), second.end(), k));
  }
  second_place.assign(static_cast<std::size_t>(N) + 1, 0);
  for (int k : taken) {
    const int n = static_cast<int>(first.size());
    std::int64_t best_area = -1;
    int best_i = 0;
    int best_j = 0;
    bool best_turned = false;
    int ties = 0;
    for (int i = 0; i <= n; ++i) {
      first.insert(first.begin() + i, k);
      for (int j = 0; j <= n; ++j) {
        second.insert(second.begin() + j, k);
        for (std::size_t q = 0; q <= static_cast<std::size_t>(n); ++q)
          second_place[static_cast<std::size_t>(second[q])] = static_cast<int>(q);
        for (bool turned : {false, true}) {
          int side = 0;
          int other_side = 0;
          if (turned) rotate_module(k, side, other_side);
          int w = 0;
          int h = 0;
          pack_orders(first, second_place, nullptr, nullptr, w, h);
          if (turned) rotate_module(k, side, other_side);
          const std::int64_t area = std::int64_t{w} * h;
          // Equal areas: each is kept with equal chance.
          if (best_area < 0 || area < best_area) {
            best_area = area;
            ties = 1;
          } else if (area > best_area || std::rand() % ++ties != 0) {
            continue;
          }
          best_i = i;
          best_j = j;
          best_turned = turned;
        }
        second.erase(second.begin() + j);
      }
      first.erase(first.begin() + i);
    }
    first.insert(first.begin() + best_i, k);
    second.insert(second.begin() + best_j, k);
    if (best_turned) rotate(k);
  }
  for (std::size_t q = 0; q < static_cast<std::size_t>(N); ++q) {
    minus_place_[static_cast<std::size_t>(first[q])] = static_cast<int>(q);
    plus_place_[static_cast<std::size_t>(second[q])] = static_cast<int>(q);
  }
  moved();
  closures_stale_ = true;
  reductions_stale_ = true;
  return true;
}

double Clo_Red_Graph::cost_as_last_weighed() {
  packing();
  if (cost_mode_ == 'w' || cost_mode_ == 's') Compute_Wire_Length();
  std::int64_t A = cost_A_;
  std::int64_t W = cost_W_;
  Compute_Cost(cost_mode_, cost_alpha_, cost_beta_, A, W);
  return Cost;
}

void Clo_Red_Graph::filtered_move(const int (&weights)[5], int critical_percent, int tries) {
  const double before = Cost;
  // Rotations, interchanges and sequence swaps undo themselves when made
  // again, far cheaper than restoring a snapshot; only edge moves and
  // reversals need one.
  const bool self_inverse_only = weights[2] == 0 && weights[3] == 0;
  if (!self_inverse_only) get_solution(trial_);
  // Every try starts from the placement the move started from (the others
  // are taken back), so critical chains are read from its corners, packed
  // once per move.
  struct Keep_Corners {
    Clo_Red_Graph& fp;
    explicit Keep_Corners(Clo_Red_Graph& g) : fp(g) { fp.keep_base_corners_ = true; }
    ~Keep_Corners() { fp.keep_base_corners_ = fp.base_corners_kept_ = false; }
    Keep_Corners(const Keep_Corners&) = delete;
    Keep_Corners& operator=(const Keep_Corners&) = delete;
  } keep_corners(*this);
  for (int k = 1;; ++k) {
    const Undo_Step done = std::rand() % 100 < critical_percent ? critical_move(weights) : mixed_move(weights);
    if (k == tries) return;  // kept unweighed
    if (cost_as_last_weighed() <= before) {
      // The caller weighs the result next: spare it packing again.
      fresh_packing_ = true;
      fresh_wire_ = cost_mode_ == 'w' || cost_mode_ == 's';
      return;
    }
    if (self_inverse_only)
      take_back(done);
    else
      recover(trial_);
  }
}

namespace {
// Weights of rotation, interchange, edge move, edge reversal and sequence
// swap. The annealing moves leave out the edge moves and reversals: a
// sequence swap changes the same relations and more, costs less (the
// closures stay closed), and found smaller chips in our measurements.
constexpr int kHighTemperatureMoves[5] = {1, 1, 0, 0, 2};
constexpr int kLowTemperatureMoves[5] = {1, 1, 0, 0, 2};
// Shares of tries, in percent, aimed at a critical chain, and tries per
// annealing move before one that raises the cost is kept. Warm steps try
// little, so the walk still moves; cold ones search the neighbourhood
// nearly to the end, where tries are cheap (each is taken back by making
// it again).
constexpr int kHighTemperatureCritical = 25;
constexpr int kLowTemperatureCritical = 50;
constexpr int kHighTemperatureTries = 2;
constexpr int kLowTemperatureTries = 32;
// Share of annealing moves, per mille, that rebuild an edge of the chip
// (designs small enough to weigh every place only), and how many modules
// they take out. Filtered single moves rarely leave a placement whose
// modules along one edge fit better elsewhere together: each of the moves
// that would relocate them makes the chip larger on its own.
constexpr int kRebuildPerMille = 10;
constexpr int kRebuildModules = 4;
}  // namespace

void Clo_Red_Graph::permutate1() {
  // Mostly small steps: the sampling walk measures the typical rise of a
  // local move, which sets the temperatures of the whole search, and the
  // hill climbing descends with the same steps.
  if (modules_N >= 2 && (orders_known_ || derive_orders()) && std::rand() % 3 != 0) {
    const bool in_plus = std::rand() % 2 == 0;
    const std::vector<int>& place = in_plus ? plus_place_ : minus_place_;
    const int a = std::rand() % modules_N + 1;
    const int at = place[static_cast<std::size_t>(a)];
    const int next = at + 1 < modules_N ? at + 1 : at - 1;
    int b = 1;
    while (place[static_cast<std::size_t>(b)] != next) ++b;
    sequence_swap(a, b, in_plus);
    return;
  }
  rotate(std::rand() % modules_N + 1);
}
void Clo_Red_Graph::permutate2() {
  if (rebuild_fits() && std::rand() % 1000 < kRebuildPerMille && rebuild_edge(kRebuildModules)) return;
  filtered_move(kHighTemperatureMoves, kHighTemperatureCritical, kHighTemperatureTries);
}
void Clo_Red_Graph::permutate3() {
  if (rebuild_fits() && std::rand() % 1000 < kRebuildPerMille && rebuild_edge(kRebuildModules)) return;
  filtered_move(kLowTemperatureMoves, kLowTemperatureCritical, kLowTemperatureTries);
}
