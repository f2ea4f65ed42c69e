// Test access to the engine's private parts (single moves on a chosen edge,
// the module-order moves, the graphs as writable), and the helpers the
// engine tests share: edge sequences, loading a module list, capturing the
// whole state a snapshot must bring back, seeding both random sources, and
// the module orders read back from the closures.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstdlib>
#include <sstream>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

#include "checker.h"
#include "fplan/clo_red.h"
#include "search/move_policy.h"
#include "test_files.h"

struct Engine_Access {
  static Modules& modules(Clo_Red_Graph& fp) { return fp.modules; }
  static Modules_Info& modules_info(Clo_Red_Graph& fp) { return fp.modules_info; }
  static Hv_Matrix& matrix(Clo_Red_Graph& fp) { return fp.triangle_matrix; }
  static Graph& h_clo(Clo_Red_Graph& fp) { return fp.h_clo_G; }
  static Graph& v_clo(Clo_Red_Graph& fp) { return fp.v_clo_G; }
  static Graph& h_red(Clo_Red_Graph& fp) { return fp.h_red_G; }
  static Graph& v_red(Clo_Red_Graph& fp) { return fp.v_red_G; }
  static void rotate(Clo_Red_Graph& fp, int label) { fp.rotate(label); }
  static void reshape(Clo_Red_Graph& fp, int label, int width) { fp.reshape(label, width); }
  /// The search's turn: a rotation, or a reshape of a soft module.
  static Undo_Step turn(Clo_Red_Graph& fp, int label, int toward = 0) {
    Placement_Cost cost;
    return Move_Policy(fp, cost).turn(label, toward);
  }
  static void take_back(Clo_Red_Graph& fp, const Undo_Step& step) {
    Placement_Cost cost;
    Move_Policy(fp, cost).take_back(step);
  }
  static bool keep_orders(Clo_Red_Graph& fp) { return fp.keep_orders(); }
  static void interchange(Clo_Red_Graph& fp, int i, int j) { fp.interchange(i, j); }
  static bool sequence_swap(Clo_Red_Graph& fp, int a, int b, bool in_plus) { return fp.sequence_swap(a, b, in_plus); }
  static bool rebuild_edge(Clo_Red_Graph& fp, int most) {
    Placement_Cost cost;
    return Move_Policy(fp, cost).rebuild_edge(most);
  }
  /// A critical chain of the kept orders, packed as they stand.
  static void critical_chain(Clo_Red_Graph& fp, bool horizontal, std::vector<std::pair<int, int>>& chain) {
    Order_Packing packed;
    fp.orders_.pack(fp.modules, packed);
    fp.orders_.critical_chain(packed, horizontal, chain, fp.random().draws);
  }
  /// A move of the annealing mix (critical or not), then its take-back;
  /// insertions as with wire in the cost. With `settle`, the orders are
  /// settled after the move as the search settles them under edge rules.
  static void move_and_take_back(Clo_Red_Graph& fp, bool critical, bool settle = false) {
    Move_Weights mix = kMoveTuning.cold.weights;
    mix[static_cast<std::size_t>(Move_Kind::insertion)] = kMoveTuning.insertion_weight;
    Start_Packing start;
    Placement_Cost cost;
    Move_Policy moves(fp, cost);
    Undo_Step done = critical ? moves.critical_move(mix, start) : moves.random_move(mix);
    if (settle) done.settled = moves.settle();
    moves.take_back(done);
  }
  /// One move of the annealing mix drawn by `weights`, left made; modules
  /// paired at most `reach` places apart (0: any).
  static Undo_Step random_move(Clo_Red_Graph& fp, const Move_Weights& weights, int reach = 0) {
    Placement_Cost cost;
    return Move_Policy(fp, cost, reach).random_move(weights);
  }
  /// Moves `chosen`, an edge of the reduction of direction d, into the
  /// other direction.
  static bool move(Clo_Red_Graph& fp, char d, edge chosen) {
    return d == 'H' ? fp.move_pair(chosen, fp.h_clo_G, fp.h_red_G, fp.v_clo_G, fp.v_red_G, 'V')
                    : fp.move_pair(chosen, fp.v_clo_G, fp.v_red_G, fp.h_clo_G, fp.h_red_G, 'H');
  }
  /// Reverses `chosen`, an edge of the reduction of direction d.
  static bool reverse(Clo_Red_Graph& fp, char d, edge chosen) {
    return d == 'H' ? fp.reverse_pair(chosen, fp.h_clo_G, fp.h_red_G, fp.v_clo_G, fp.v_red_G, 'H')
                    : fp.reverse_pair(chosen, fp.v_clo_G, fp.v_red_G, fp.h_clo_G, fp.h_red_G, 'V');
  }
};

using Edge_Seq = std::vector<std::tuple<int, int, int>>;  // (source, target, length)
using Sizes = std::vector<std::pair<int, int>>;           // (width, height)
using A = Engine_Access;

inline Edge_Seq edge_seq(const Graph& G) {
  Edge_Seq r;
  for (edge e : G.all_edges()) r.emplace_back(G.label(G.source(e)), G.label(G.target(e)), G.label(e));
  return r;
}
inline Edge_Seq sorted(Edge_Seq s) {
  std::sort(s.begin(), s.end());
  return s;
}
inline edge find_edge(const Graph& G, int s, int t) {
  for (edge e : G.all_edges())
    if (G.label(G.source(e)) == s && G.label(G.target(e)) == t) return e;
  return edge();
}

inline void load(Clo_Red_Graph& fp, const Sizes& sizes) {
  std::istringstream in(yal_of(sizes));
  fp.read(in, "sizes.yal");
}

// Everything a snapshot must bring back.
struct Engine_State {
  std::array<Edge_Seq, 4> graphs;
  Sizes sizes;
  std::vector<int> types;  // matrix cells in row order
  std::int64_t area = 0;
  bool operator==(const Engine_State&) const = default;
};

inline Engine_State capture(const Clo_Red_Graph& fp) {
  Engine_State s;
  s.graphs = {edge_seq(fp.h_clo()), edge_seq(fp.v_clo()), edge_seq(fp.h_red()), edge_seq(fp.v_red())};
  for (int k = 0; k < fp.size(); ++k) s.sizes.emplace_back(fp.get_modules()[k].width, fp.get_modules()[k].height);
  for (int a = 1; a <= fp.size(); ++a)
    for (int b = a + 1; b <= fp.size(); ++b) s.types.push_back(fp.matrix().get_edge_type(a, b));
  s.area = fp.getArea();
  return s;
}

inline void seed_all(Clo_Red_Graph& fp, unsigned seed) { fp.random().seed(seed); }

/// The search's moves on an engine, weighed by a cost model of their own:
/// `cost.weigh` or `cost.evaluate` sets the weights the filtered moves
/// compare with.
struct Search_Moves {
  explicit Search_Moves(Clo_Red_Graph& fp, int reach = 0) : policy(fp, cost, reach) {}
  Placement_Cost cost;
  Move_Policy policy;
};

using test_files::examples;

// Placements as a pair of module orders: x before y in `minus` when x is
// left of or below y, in `plus` when x is left of or above y. Read here from
// the closure edges alone, by sorting.
struct Sequence_Pair {
  std::vector<int> minus, plus;  // labels in order
};

inline bool read_sequence_pair(const Clo_Red_Graph& fp, Sequence_Pair& sp) {
  const int N = fp.size();
  std::vector<std::vector<char>> left(N + 2, std::vector<char>(N + 2, 0)), below(left);
  for (edge e : fp.h_clo().all_edges()) left[fp.h_clo().label(fp.h_clo().source(e))][fp.h_clo().label(fp.h_clo().target(e))] = 1;
  for (edge e : fp.v_clo().all_edges()) below[fp.v_clo().label(fp.v_clo().source(e))][fp.v_clo().label(fp.v_clo().target(e))] = 1;
  const auto minus_first = [&](int x, int y) { return left[x][y] || below[x][y]; };
  const auto plus_first = [&](int x, int y) { return left[x][y] || below[y][x]; };
  sp.minus.clear();
  for (int i = 1; i <= N; ++i) sp.minus.push_back(i);
  sp.plus = sp.minus;
  // Insertion sorts: they never assume the relation is a total order, which
  // is checked afterwards pair by pair.
  const auto sort_by = [](std::vector<int>& v, const auto& first) {
    for (std::size_t i = 1; i < v.size(); ++i)
      for (std::size_t j = i; j > 0 && first(v[j], v[j - 1]); --j) std::swap(v[j], v[j - 1]);
  };
  sort_by(sp.minus, minus_first);
  sort_by(sp.plus, plus_first);
  for (int i = 0; i < N; ++i)
    for (int j = i + 1; j < N; ++j)
      if (!minus_first(sp.minus[i], sp.minus[j]) || !plus_first(sp.plus[i], sp.plus[j])) return false;
  return true;
}

// The module orders the engine keeps, when it keeps any, must be the ones
// its closures stand for.
inline ::testing::AssertionResult orders_agree(const Clo_Red_Graph& fp) {
  std::vector<int> minus_place, plus_place;
  if (!fp.module_orders(minus_place, plus_place)) return ::testing::AssertionSuccess();
  Sequence_Pair sp;
  if (!read_sequence_pair(fp, sp))
    return ::testing::AssertionFailure() << "orders kept, but the closures do not read as two orders";
  for (int i = 0; i < fp.size(); ++i) {
    if (minus_place[static_cast<std::size_t>(sp.minus[i])] != i || plus_place[static_cast<std::size_t>(sp.plus[i])] != i)
      return ::testing::AssertionFailure() << "kept orders differ from the closures' at place " << i;
  }
  return ::testing::AssertionSuccess();
}
