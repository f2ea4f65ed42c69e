// A directed graph with an int label on every node and edge.
//
// Nodes and edges live in flat slot tables and are linked by index into
// intrusive lists (the edge sequence, each node's out- and in-edge
// sequences), so a graph owns no per-element heap blocks: copying a graph is
// a handful of vector copies and deleting or choosing an edge is O(1).
// Nodes are only ever appended (or all removed by clear), so the node at
// position p of the node sequence is the node whose handle id is p. A copy
// keeps node order, the edge sequence, every out- and in-edge order and the
// handle values (which index only into their own graph).
#pragma once

#include <cstdint>
#include <iosfwd>
#include <vector>

namespace graph {

/// Node handle: an index into its graph's node table; default is "no node".
struct node {
  int id = -1;
  constexpr node() = default;
  constexpr explicit node(int i) : id(i) {}
  constexpr bool valid() const { return id >= 0; }
  friend constexpr bool operator==(node, node) = default;
};

/// Edge handle: an index into its graph's edge table; default is "no edge".
/// A handle stays valid until its own edge is deleted or the graph cleared.
struct edge {
  int id = -1;
  constexpr edge() = default;
  constexpr explicit edge(int i) : id(i) {}
  constexpr bool valid() const { return id >= 0; }
  friend constexpr bool operator==(edge, edge) = default;
};

/// The random source of edge choices: xoshiro256** seeded through
/// splitmix64, a stream of its own beside the search's numbers. Each run
/// owns one; copies draw on independently.
class Edge_Random {
 public:
  static constexpr std::uint64_t kDefaultSeed = 0x5eed;
  explicit Edge_Random(std::uint64_t seed = kDefaultSeed) { reseed(seed); }
  void reseed(std::uint64_t seed);
  std::uint64_t seed() const { return seed_; }
  /// Uniform in [0, n), n > 0.
  std::uint32_t below(std::uint32_t n);

 private:
  static std::uint64_t splitmix(std::uint64_t& x);
  std::uint64_t next();
  std::uint64_t seed_ = kDefaultSeed;
  std::uint64_t s_[4] = {};
};

class Graph {
 public:
  // ---- nodes ----
  /// Appends a node at the end of the node sequence.
  node new_node(int label = 0);
  int number_of_nodes() const { return static_cast<int>(nodes_.size()); }
  /// First / last node of the node sequence; "no node" when empty.
  node first_node() const { return nodes_.empty() ? node() : node(0); }
  node last_node() const { return node(number_of_nodes() - 1); }
  /// Next node in node order; "no node" after the last.
  node succ_node(node v) const { return v.id + 1 < number_of_nodes() ? node(v.id + 1) : node(); }
  /// The node at position p (0-based) of the node sequence.
  node node_at(int p) const { return node(p); }
  int& label(node v) { return nodes_[v.id].label; }
  int label(node v) const { return nodes_[v.id].label; }
  int outdeg(node v) const { return nodes_[v.id].outdeg; }
  int indeg(node v) const { return nodes_[v.id].indeg; }

  // ---- edges ----
  /// New edge v -> w, appended to the edge sequence, to v's out-edges and to
  /// w's in-edges.
  edge new_edge(node v, node w, int label = 0);
  /// Removes e; every other node and edge handle stays valid.
  void del_edge(edge e);
  /// Reverses e in place: the same handle then runs target -> source and
  /// keeps its label and its place in the edge sequence; it is appended to
  /// the out-edges of its new source and the in-edges of its new target.
  void rev_edge(edge e);
  /// Removes all nodes and edges.
  void clear();
  /// Exchanges the places of a and b in every edge: an edge a -> x becomes
  /// b -> x, an edge a -> b becomes b -> a, and so on. Node labels, edge
  /// labels, handles and the edge sequence are kept.
  void swap_nodes(node a, node b);

  int number_of_edges() const { return static_cast<int>(live_.size()); }
  node source(edge e) const { return node(edges_[e.id].src); }
  node target(edge e) const { return node(edges_[e.id].tgt); }
  int& label(edge e) { return edges_[e.id].label; }
  int label(edge e) const { return edges_[e.id].label; }

  // ---- walks (do not delete the current edge while walking) ----
  edge first_edge() const { return edge(first_); }
  edge next_edge(edge e) const { return edge(edges_[e.id].next); }
  edge first_out_edge(node v) const { return edge(nodes_[v.id].out_first); }
  edge next_out_edge(edge e) const { return edge(edges_[e.id].out_next); }
  edge first_in_edge(node v) const { return edge(nodes_[v.id].in_first); }
  edge next_in_edge(edge e) const { return edge(edges_[e.id].in_next); }

  /// Owned copies, unaffected by later changes of the graph.
  std::vector<edge> out_edges(node v) const;
  std::vector<edge> in_edges(node v) const;
  /// Targets of v's out-edges in out-edge order, repeats kept.
  std::vector<node> adj_nodes(node v) const;

  /// One edge drawn uniformly among all edges from `random`; "no edge" when
  /// the graph has none.
  edge choose_edge(Edge_Random& random) const;

  /// Text dump in the LEDA.GRAPH layout: header, label type names, node
  /// count, "|{label}|" per node, edge count, "s t 0 |{label}|" per edge with
  /// 1-based node positions.
  void write(std::ostream& os) const;

  /// Range adaptors for the three walks.
  class AllEdges;
  AllEdges all_edges() const;
  class OutEdges;
  OutEdges out(node v) const;
  class InEdges;
  InEdges in(node v) const;

 private:
  struct NodeSlot {
    int label;
    int out_first, out_last, in_first, in_last;
    int outdeg, indeg;
  };
  struct EdgeSlot {
    int src, tgt, label;
    int prev, next;             // edge sequence; next doubles as free-list link
    int out_prev, out_next;     // source's out-edge sequence
    int in_prev, in_next;       // target's in-edge sequence
    int live_pos;               // index in live_, -1 when the slot is free
  };

  void link_out(int e);
  void unlink_out(int e);
  void link_in(int e);
  void unlink_in(int e);

  std::vector<NodeSlot> nodes_;
  std::vector<EdgeSlot> edges_;
  std::vector<int> live_;  // ids of live edges, any order: uniform choice in O(1)
  int first_ = -1, last_ = -1;
  int free_ = -1;
};

/// Forward iterator over an intrusive edge list.
class EdgeIter {
 public:
  using Step = edge (Graph::*)(edge) const;
  EdgeIter(const Graph* g, edge e, Step step) : g_(g), e_(e), step_(step) {}
  edge operator*() const { return e_; }
  EdgeIter& operator++() {
    e_ = (g_->*step_)(e_);
    return *this;
  }
  bool operator!=(const EdgeIter& o) const { return e_.id != o.e_.id; }

 private:
  const Graph* g_;
  edge e_;
  Step step_;
};

class Graph::AllEdges {
 public:
  explicit AllEdges(const Graph* g) : g_(g) {}
  EdgeIter begin() const { return {g_, g_->first_edge(), &Graph::next_edge}; }
  EdgeIter end() const { return {g_, edge(), &Graph::next_edge}; }

 private:
  const Graph* g_;
};
class Graph::OutEdges {
 public:
  OutEdges(const Graph* g, node v) : g_(g), v_(v) {}
  EdgeIter begin() const { return {g_, g_->first_out_edge(v_), &Graph::next_out_edge}; }
  EdgeIter end() const { return {g_, edge(), &Graph::next_out_edge}; }

 private:
  const Graph* g_;
  node v_;
};
class Graph::InEdges {
 public:
  InEdges(const Graph* g, node v) : g_(g), v_(v) {}
  EdgeIter begin() const { return {g_, g_->first_in_edge(v_), &Graph::next_in_edge}; }
  EdgeIter end() const { return {g_, edge(), &Graph::next_in_edge}; }

 private:
  const Graph* g_;
  node v_;
};
inline Graph::AllEdges Graph::all_edges() const { return AllEdges(this); }
inline Graph::OutEdges Graph::out(node v) const { return OutEdges(this, v); }
inline Graph::InEdges Graph::in(node v) const { return InEdges(this, v); }

/// Array of T indexed by the nodes of one graph (sized when built or init'ed).
template <class T>
class node_array {
 public:
  node_array() = default;
  explicit node_array(const Graph& g, const T& x = T()) { init(g, x); }
  void init(const Graph& g, const T& x = T()) { v_.assign(static_cast<std::size_t>(g.number_of_nodes()), x); }
  T& operator[](node n) { return v_[static_cast<std::size_t>(n.id)]; }
  const T& operator[](node n) const { return v_[static_cast<std::size_t>(n.id)]; }
  int size() const { return static_cast<int>(v_.size()); }

 private:
  std::vector<T> v_;
};

}  // namespace graph
