/*
 * Keeps a directed graph in index-linked tables and supplies the random draws used to pick an
 * edge. An edge slot sits in three doubly linked lists at once (edge sequence, source's out-edges,
 * target's in-edges), with -1 marking either end, and its id is also held in live_. Adding,
 * deleting and reversing edges go through the link and unlink helpers, which find the node through
 * the slot's src and tgt, so those fields must be right when a helper runs. Deleted slots are
 * chained through next from free_ and are reused before the table grows.
 */
#include "graph/graph.h"

#include <ostream>
#include <utility>

namespace graph {
std::uint64_t Edge_Random::splitmix(std::uint64_t& x) {
  std::uint64_t z = (x += 0x9e3779b97f4a7c15ULL);
  z = (z ^ (z >> 30)) * 0xbf58476d1ce4e5b9ULL;
  z = (z ^ (z >> 27)) * 0x94d049bb133111ebULL;
  return z ^ (z >> 31);
}

void Edge_Random::reseed(std::uint64_t seed) {
  seed_ = seed;
  // The mix is one-to-one and x differs at each step, so at most one state word can be zero; an
  // all-zero state would make next() return zero forever.
  std::uint64_t x = seed;
  for (auto& w : s_) w = splitmix(x);
}

std::uint64_t Edge_Random::next() {
  const auto rotl = [](std::uint64_t x, int k) { return (x << k) | (x >> (64 - k)); };
  const std::uint64_t result = rotl(s_[1] * 5, 7) * 9;
  const std::uint64_t t = s_[1] << 17;
  s_[2] ^= s_[0];
  s_[3] ^= s_[1];
  s_[1] ^= s_[2];
  s_[0] ^= s_[3];
  s_[2] ^= t;
  s_[3] = rotl(s_[3], 45);
  return result;
}

// Lemire's multiply-shift with rejection: no bias.
std::uint32_t Edge_Random::below(std::uint32_t n) {
  std::uint64_t m = (next() >> 32) * n;
  auto low = static_cast<std::uint32_t>(m);
  if (low < n) {
    // This is 2^32 mod n: for n = 6 it is 4, so draws whose low half is 0 to 3 are repeated. It is
    // always below n, so the division can be skipped when low >= n.
    const std::uint32_t threshold = static_cast<std::uint32_t>(-n) % n;
    while (low < threshold) {
      m = (next() >> 32) * n;
      low = static_cast<std::uint32_t>(m);
    }
  }
  return static_cast<std::uint32_t>(m >> 32);
}

node Graph::new_node(int label) {
  nodes_.push_back(NodeSlot{label, -1, -1, -1, -1, 0, 0});
  return node(number_of_nodes() - 1);
}

void Graph::link_out(int e) {
  EdgeSlot& s = edges_[e];
  NodeSlot& v = nodes_[s.src];
  s.out_prev = v.out_last;
  s.out_next = -1;
  if (v.out_last >= 0)
    edges_[v.out_last].out_next = e;
  else
    v.out_first = e;
  v.out_last = e;
  ++v.outdeg;
}

void Graph::unlink_out(int e) {
  EdgeSlot& s = edges_[e];
  NodeSlot& v = nodes_[s.src];
  if (s.out_prev >= 0)
    edges_[s.out_prev].out_next = s.out_next;
  else
    v.out_first = s.out_next;
  if (s.out_next >= 0)
    edges_[s.out_next].out_prev = s.out_prev;
  else
    v.out_last = s.out_prev;
  --v.outdeg;
}

void Graph::link_in(int e) {
  EdgeSlot& s = edges_[e];
  NodeSlot& w = nodes_[s.tgt];
  s.in_prev = w.in_last;
  s.in_next = -1;
  if (w.in_last >= 0)
    edges_[w.in_last].in_next = e;
  else
    w.in_first = e;
  w.in_last = e;
  ++w.indeg;
}

void Graph::unlink_in(int e) {
  EdgeSlot& s = edges_[e];
  NodeSlot& w = nodes_[s.tgt];
  if (s.in_prev >= 0)
    edges_[s.in_prev].in_next = s.in_next;
  else
    w.in_first = s.in_next;
  if (s.in_next >= 0)
    edges_[s.in_next].in_prev = s.in_prev;
  else
    w.in_last = s.in_prev;
  --w.indeg;
}

edge Graph::new_edge(node v, node w, int label) {
  int e;
  if (free_ >= 0) {
    e = free_;
    // Pop the free list before next is overwritten with the edge sequence link below.
    free_ = edges_[e].next;
  } else {
    e = static_cast<int>(edges_.size());
    edges_.emplace_back();
  }
  // Taken only after emplace_back, which may move the slots.
  EdgeSlot& s = edges_[e];
  s.src = v.id;
  s.tgt = w.id;
  s.label = label;
  s.prev = last_;
  s.next = -1;
  if (last_ >= 0)
    edges_[last_].next = e;
  else
    first_ = e;
  last_ = e;
  s.live_pos = static_cast<int>(live_.size());
  live_.push_back(e);
  link_out(e);
  link_in(e);
  return edge(e);
}

void Graph::del_edge(edge ed) {
  const int e = ed.id;
  unlink_out(e);
  unlink_in(e);
  EdgeSlot& s = edges_[e];
  if (s.prev >= 0)
    edges_[s.prev].next = s.next;
  else
    first_ = s.next;
  if (s.next >= 0)
    edges_[s.next].prev = s.prev;
  else
    last_ = s.prev;
  // Fill the hole with the last id: deleting 4 from [4, 7, 9] leaves [9, 7]. If e is itself last,
  // the writes change nothing.
  const int moved = live_.back();
  live_[s.live_pos] = moved;
  edges_[moved].live_pos = s.live_pos;
  live_.pop_back();
  s.live_pos = -1;
  s.next = free_;
  free_ = e;
}

void Graph::rev_edge(edge ed) {
  const int e = ed.id;
  // Unlink while src and tgt still name the old ends; the helpers would otherwise update the wrong
  // nodes.
  unlink_out(e);
  unlink_in(e);
  EdgeSlot& s = edges_[e];
  const int old_src = s.src;
  s.src = s.tgt;
  s.tgt = old_src;
  link_out(e);
  link_in(e);
}

void Graph::clear() {
  nodes_.clear();
  edges_.clear();
  live_.clear();
  // A stale free_ would make new_edge index the emptied table.
  first_ = last_ = free_ = -1;
}

void Graph::swap_nodes(node a, node b) {
  if (a == b) return;
  NodeSlot& na = nodes_[a.id];
  NodeSlot& nb = nodes_[b.id];
  std::swap(na.out_first, nb.out_first);
  std::swap(na.out_last, nb.out_last);
  std::swap(na.in_first, nb.in_first);
  std::swap(na.in_last, nb.in_last);
  std::swap(na.outdeg, nb.outdeg);
  std::swap(na.indeg, nb.indeg);
  // The lists have changed owner, so their edges must name the new one. An edge a -> b is met once
  // in each loop and ends as b -> a.
  for (node v : {a, b}) {
    for (int e = nodes_[v.id].out_first; e >= 0; e = edges_[e].out_next) edges_[e].src = v.id;
    for (int e = nodes_[v.id].in_first; e >= 0; e = edges_[e].in_next) edges_[e].tgt = v.id;
  }
}

std::vector<edge> Graph::out_edges(node v) const {
  std::vector<edge> r;
  r.reserve(static_cast<std::size_t>(outdeg(v)));
  for (edge e : out(v)) r.push_back(e);
  return r;
}

std::vector<edge> Graph::in_edges(node v) const {
  std::vector<edge> r;
  r.reserve(static_cast<std::size_t>(indeg(v)));
  for (edge e : in(v)) r.push_back(e);
  return r;
}

std::vector<node> Graph::adj_nodes(node v) const {
  std::vector<node> r;
  r.reserve(static_cast<std::size_t>(outdeg(v)));
  for (edge e : out(v)) r.push_back(target(e));
  return r;
}

edge Graph::choose_edge(Edge_Random& random) const {
  if (live_.empty()) return edge();
  return edge(live_[random.below(static_cast<std::uint32_t>(live_.size()))]);
}

void Graph::write(std::ostream& os) const {
  os << "LEDA.GRAPH\nint\nint\n" << number_of_nodes() << '\n';
  for (const NodeSlot& v : nodes_) os << "|{" << v.label << "}|\n";
  os << number_of_edges() << '\n';
  for (edge e : all_edges())
    os << source(e).id + 1 << ' ' << target(e).id + 1 << " 0 |{" << label(e) << "}|\n";
}

}  // namespace graph
