#include "search/legal_placement.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <iterator>
#include <utility>
#include <vector>

#include "io/cpu_clock.h"
#include "orders/group_closing.h"
#include "orders/placement_orders.h"

namespace {

// Places of most contact each group member is tried at.
constexpr std::size_t kMemberSpots = 4;
// Placings of all its blocks a unit tries, each with the units after it,
// before the search goes back to the unit before it; and the placings of
// single blocks a construction makes at most.
constexpr int kAlternatives = 4;
constexpr long kConstructionPlacings = 40000;

// A free place a block may take, and how much it touches there.
struct Spot {
  long contact;
  int x, y, w, h;
};

// Constructions a repair round tries, each in its own drawn order.
constexpr int kRepairAttempts = 4;

std::size_t at(int label) { return static_cast<std::size_t>(label); }

// What stands: a module or a blockage, with the halo it keeps toward other
// modules (none for a blockage) and its group (-1: none; -2: a blockage).
struct Standing {
  int x0, y0, x1, y1;
  int hx, hy;
  int group;
};

// A block to place: module k (0-based), the shapes it may take, its kind
// and the key it is placed in order of within its kind.
struct Pending {
  std::size_t k;
  std::array<std::pair<int, int>, 2> shapes;
  int shape_count;
  int kind;  // corners 0, edges 1, regions 2, group members 3, the rest 4
  double key;
};

// What a construction places at once: an edge's blocks, a group's
// members, or one block (a corner's, a region's, a free one). Its id is
// the same in every construction: edges 0-3, block k 4 + k, group g
// 4 + N + g.
struct Unit {
  enum Kind { kEdge, kGroup, kBlock } kind;
  std::size_t index;  // the edge, the group, or the block's place in pending_
  std::size_t id;
  double rank;
  std::vector<std::size_t> blocks;  // pending_ indices of the blocks it places
  bool swap = false;                // a block unit: its shapes weighed the other way first
};

class Builder {
 public:
  Builder(const Clo_Red_Graph& fp, int width, int height, double seconds)
      : fp_(fp), r_(fp.rules()), modules_(fp.get_modules()), n_(static_cast<std::size_t>(fp.size())), W_(width),
        H_(height), deadline_(thread_cpu_seconds() + seconds) {}

  /// Whether the CPU time given is spent: every placing fails from then on.
  bool out_of_time() {
    if (!late_ && (++placings_ & 31) == 0) late_ = thread_cpu_seconds() > deadline_;
    return late_;
  }

  /// Clears what stands but the blockages.
  void reset() {
    standing_.clear();
    x_.assign(n_, 0);
    y_.assign(n_, 0);
    w_.assign(n_, 0);
    h_.assign(n_, 0);
    placed_.assign(n_, 0);
    for (const Rule_Box& b : r_.blockages) standing_.push_back({b.x0, b.y0, b.x1, b.y1, 0, 0, -2});
  }

  /// One construction in an order drawn from `random`; true when every
  /// block found a place, the corners and shapes in x(), y(), w(), h().
  bool build(Search_Random& random) {
    reset();
    std::vector<std::size_t> free;
    for (std::size_t k = 0; k < n_; ++k) {
      const std::size_t l = k + 1;
      if (r_.fixed[l])
        stand(k, r_.x_least[l], r_.y_least[l], modules_[k].width, modules_[k].height);
      else
        free.push_back(k);
    }
    return place_all(free, random);
  }

  /// Module k stands at (x, y) as w x h.
  void stand(std::size_t k, int x, int y, int w, int h) {
    const std::size_t l = k + 1;
    x_[k] = x;
    y_[k] = y;
    w_[k] = w;
    h_[k] = h;
    placed_[k] = 1;
    standing_.push_back({x, y, x + w, y + h, r_.halo_x[l], r_.halo_y[l], r_.group[l]});
  }

  /// Places modules `ks` (none fixed) among what stands: the corner
  /// blocks, then units in order of how constrained they are: each edge's
  /// blocks (depth first over orders and shapes), region blocks, each
  /// group's members (depth first over their best places), the others.
  /// A unit that failed in an earlier construction of this builder comes
  /// earlier (a kind and a half sooner for each failure): what failed is
  /// usually what the units before it left no room for.
  bool place_all(const std::vector<std::size_t>& ks, Search_Random& random) {
    pending_.clear();
    // The groups in a drawn order.
    std::vector<int> group_rank(r_.groups.size());
    for (std::size_t g = 0; g < group_rank.size(); ++g) group_rank[g] = static_cast<int>(g);
    for (std::size_t g = group_rank.size(); g > 1; --g)
      std::swap(group_rank[g - 1], group_rank[static_cast<std::size_t>(random.next()) % g]);
    for (const std::size_t k : ks) {
      const Module& m = modules_[k];
      const std::size_t l = k + 1;
      Pending p{k, {{{m.width, m.height}, {m.height, m.width}}}, fp_.may_turn(k) && m.width != m.height ? 2 : 1, 0, 0};
      const int edges = r_.to_left[l] + r_.to_right[l] + r_.to_bottom[l] + r_.to_top[l];
      // Kinds: corners, edges, regions, group members, the rest; within a
      // kind the larger first, each area drawn within +-25 %.
      const int kind = edges >= 2 ? 0 : edges == 1 ? 1 : (r_.x_most[l] >= 0 || r_.y_most[l] >= 0) ? 2
                                                                                : r_.group[l] >= 0 ? 3 : 4;
      const double noise = 0.75 + 0.5 * static_cast<double>(random.next() % 1000) / 1000.0;
      p.kind = kind;
      p.key = -static_cast<double>(m.area) * noise;
      pending_.push_back(p);
    }
    std::sort(pending_.begin(), pending_.end(),
              [](const Pending& a, const Pending& b) { return a.kind != b.kind ? a.kind < b.kind : a.key < b.key; });
    // Blocks of one edge stack from one of its ends, drawn per edge.
    for (bool& d : from_far_) d = random.next() % 2 == 1;
    // How much of each edge its blocks take at least (their shorter sides).
    std::fill(std::begin(edge_load_), std::end(edge_load_), 0);
    for (const Pending& p : pending_)
      if (p.kind == 1) {
        const auto [w, h] = p.shapes[0];
        edge_load_[edge_of(p)] += p.shape_count == 2 ? std::min(w, h) : edge_of(p) < 2 ? h : w;
      }
    for (Pending& p : pending_)
      if (p.kind == 0) order_corner_shapes(p, random);
    list_units(group_rank, random);
    placings_left_ = kConstructionPlacings;
    deepest_ = 0;
    if (place_units(0)) return true;
    if (!units_.empty()) ++boost_[units_[deepest_].id];
    return false;
  }

  // Lists the units in the order they are placed: the corners, then by
  // kind, less a kind and a half for each failure of the unit in earlier
  // constructions, then the drawn order within the kind (edges in a drawn
  // order, groups in the order `group_rank` gives them, blocks by their
  // keys as sorted).
  void list_units(const std::vector<int>& group_rank, Search_Random& random) {
    boost_.resize(4 + n_ + r_.groups.size(), 0);
    units_.clear();
    bool edge_listed[4] = {false, false, false, false};
    std::vector<char> group_listed(r_.groups.size(), 0);
    int edge_order[4] = {0, 1, 2, 3};
    for (int e = 3; e > 0; --e) std::swap(edge_order[e], edge_order[random.next() % (e + 1)]);
    for (std::size_t i = 0; i < pending_.size(); ++i) {
      const Pending& p = pending_[i];
      const int g = r_.group[p.k + 1];
      if (g >= 0 && !group_listed[static_cast<std::size_t>(g)]) {
        group_listed[static_cast<std::size_t>(g)] = 1;
        const std::size_t id = 4 + n_ + static_cast<std::size_t>(g);
        const double drawn = group_rank[static_cast<std::size_t>(g)] / (1.0 + static_cast<double>(r_.groups.size()));
        units_.push_back({Unit::kGroup, static_cast<std::size_t>(g), id, 3 - 1.5 * boost_[id] + 0.01 * drawn, {}});
      }
      if (p.kind == 1) {
        const int e = edge_of(p);
        if (edge_listed[e]) continue;
        edge_listed[e] = true;
        const auto id = static_cast<std::size_t>(e);
        const auto drawn = static_cast<double>(std::find(edge_order, edge_order + 4, e) - edge_order) / 4;
        units_.push_back({Unit::kEdge, id, id, 1 - 1.5 * boost_[id] + 0.01 * drawn, {}});
      } else if (p.kind == 0 || (p.kind == 2 && g < 0) || p.kind == 4) {
        // A group's member in a region is placed with its group.
        const std::size_t id = 4 + p.k;
        const double drawn = static_cast<double>(i) / (1.0 + static_cast<double>(pending_.size()));
        // Corners first whatever failed: an edge's stack starts at them.
        const double rank = p.kind == 0 ? -1e9 : p.kind - 1.5 * boost_[id];
        units_.push_back({Unit::kBlock, i, id, rank + 0.01 * drawn, {}});
      }
    }
    std::stable_sort(units_.begin(), units_.end(), [](const Unit& a, const Unit& b) { return a.rank < b.rank; });
    // Each block to the first unit that holds it: a group's member on an
    // edge is stacked with its edge, or placed with its group, whichever
    // comes first; a group's members the most bound first.
    claimed_.assign(n_, 0);
    for (Unit& u : units_) {
      u.blocks.clear();
      for (std::size_t i = 0; i < pending_.size(); ++i) {
        const Pending& p = pending_[i];
        const bool holds = u.kind == Unit::kEdge    ? p.kind == 1 && edge_of(p) == static_cast<int>(u.index)
                           : u.kind == Unit::kGroup ? r_.group[p.k + 1] == static_cast<int>(u.index)
                                                    : i == u.index;
        if (holds && !claimed_[p.k]) {
          claimed_[p.k] = 1;
          u.blocks.push_back(i);
        }
      }
      if (u.kind == Unit::kGroup)
        std::stable_sort(u.blocks.begin(), u.blocks.end(),
                         [&](std::size_t a, std::size_t b) { return pending_[a].kind < pending_[b].kind; });
      else if (u.kind == Unit::kBlock && !u.blocks.empty())
        u.swap = pending_[u.index].kind != 0 && pending_[u.index].shape_count == 2 && random.next() % 2 == 1;
    }
  }

  // Places units_[u..], each over its alternatives (up to kAlternatives
  // placings of all its blocks) depth first: a unit that finds no place
  // for its blocks sends the search back to the next placing of the units
  // before it, within kConstructionPlacings placings in all.
  bool place_units(std::size_t u) {
    if (u == units_.size()) return true;
    deepest_ = std::max(deepest_, u);
    int alternatives = 0;
    switch (units_[u].kind) {
      case Unit::kEdge:
        return stack_edge(u, 0, alternatives);
      case Unit::kGroup:
        return place_members(u, 0, alternatives);
      case Unit::kBlock:
        return place_block(u, alternatives);
    }
    return false;
  }

  // After unit u has placed all its blocks: the units after it, counting
  // this placing among u's alternatives.
  bool next_unit(std::size_t u, int& alternatives) {
    if (place_units(u + 1)) return true;
    ++alternatives;
    return false;
  }

  bool spent(int alternatives) const { return alternatives >= kAlternatives || placings_left_ < 0 || late_; }

  // A corner block, a region's block or a free one: at its places of most
  // contact in turn (shapes in a drawn order, so that ties go either way;
  // a corner block's in the order order_corner_shapes gave them).
  bool place_block(std::size_t u, int& alternatives) {
    if (units_[u].blocks.empty()) return next_unit(u, alternatives);
    const Pending& p = pending_[units_[u].index];
    // A corner block's two places come in the order of its shapes.
    const std::vector<Spot> spots = free_spots(p, units_[u].swap, p.kind != 0);
    for (std::size_t t = 0; t < spots.size() && !spent(alternatives); ++t) {
      --placings_left_;
      stand(p.k, spots[t].x, spots[t].y, spots[t].w, spots[t].h);
      if (next_unit(u, alternatives)) return true;
      unstand(p.k);
    }
    return false;
  }

  // Every free place p may take (shapes in turn, the other first when
  // `swap`), the most contact first when `by_contact` (stable: among equal
  // contact, in the order place() weighs them); nothing is placed.
  std::vector<Spot> free_spots(const Pending& p, bool swap, bool by_contact) {
    std::vector<Spot> spots;
    spots_ = &spots;
    place(p, swap, false);
    spots_ = nullptr;
    if (placed_[p.k]) unstand(p.k);
    if (by_contact)
      std::stable_sort(spots.begin(), spots.end(), [](const Spot& a, const Spot& b) { return a.contact > b.contact; });
    return spots;
  }

  // The edge of a block of one edge: 0 left, 1 right, 2 bottom, 3 top.
  int edge_of(const Pending& p) const {
    const std::size_t l = p.k + 1;
    return r_.to_left[l] ? 0 : r_.to_right[l] ? 1 : r_.to_bottom[l] ? 2 : 3;
  }

  // A corner block: the shape that leaves its two edges the most room for
  // their blocks (the larger of each edge's share used, counting each edge
  // block's shorter side, the least) first; one time in four the other, for
  // another order of things.
  void order_corner_shapes(Pending& p, Search_Random& random) {
    if (p.shape_count == 2) {
      const std::size_t l = p.k + 1;
      const int across = r_.to_bottom[l] ? 2 : 3;  // its edge along x
      const int up = r_.to_left[l] ? 0 : 1;         // its edge along y
      const auto used = [&](const std::pair<int, int>& s) {
        return std::max(static_cast<double>(edge_load_[across] + s.first) / W_,
                        static_cast<double>(edge_load_[up] + s.second) / H_);
      };
      if (used(p.shapes[1]) < used(p.shapes[0])) std::swap(p.shapes[0], p.shapes[1]);
      if (random.next() % 4 == 0) std::swap(p.shapes[0], p.shapes[1]);
    }
  }

  // Places the blocks of edge unit u from `depth` on in every order and
  // shape, depth first, each as near its edge's drawn end as it goes; each
  // whole stack is one of u's alternatives.
  bool stack_edge(std::size_t u, std::size_t depth, int& alternatives) {
    std::vector<std::size_t>& on_edge = units_[u].blocks;
    if (depth == on_edge.size()) return next_unit(u, alternatives);
    for (std::size_t i = depth; i < on_edge.size(); ++i) {
      std::swap(on_edge[depth], on_edge[i]);
      const Pending& p = pending_[on_edge[depth]];
      for (int s = 0; s < p.shape_count && !spent(alternatives); ++s) {
        --placings_left_;
        if (!place(p, false, true, s)) continue;
        if (stack_edge(u, depth + 1, alternatives)) return true;
        unstand(p.k);
      }
      std::swap(on_edge[depth], on_edge[i]);
      if (spent(alternatives)) return false;
    }
    return false;
  }

  // Places the members of group unit u from `i` on, each at one of its
  // kMemberSpots places of most contact, depth first; each placing of them
  // all is one of u's alternatives. A place that leaves the next member no
  // place beside the group at all is not counted among the member's
  // kMemberSpots: the places of most contact are often one pocket, and
  // the one that leaves room lies further down the list.
  bool place_members(std::size_t u, std::size_t i, int& alternatives) {
    const std::vector<std::size_t>& members = units_[u].blocks;
    if (i == members.size()) return next_unit(u, alternatives);
    const Pending& p = pending_[members[i]];
    const std::vector<Spot> spots = free_spots(p, false, true);
    if (spots.empty()) {
      no_place_ = true;
      return false;
    }
    std::size_t tried = 0;
    for (std::size_t t = 0; t < spots.size() && tried < kMemberSpots && !spent(alternatives); ++t) {
      --placings_left_;
      stand(p.k, spots[t].x, spots[t].y, spots[t].w, spots[t].h);
      no_place_ = false;
      if (place_members(u, i + 1, alternatives)) return true;
      unstand(p.k);
      if (!no_place_ || i + 1 == members.size()) ++tried;
    }
    no_place_ = false;
    return false;
  }

  const std::vector<int>& x() const { return x_; }
  const std::vector<int>& y() const { return y_; }
  const std::vector<int>& w() const { return w_; }
  const std::vector<int>& h() const { return h_; }

 private:
  // Takes back the last block placed, module k.
  void unstand(std::size_t k) {
    placed_[k] = 0;
    standing_.pop_back();
  }

  // The gaps module l (halo hx, hy, group g) keeps from s in x and in y.
  static std::pair<int, int> kept(const Standing& s, int hx, int hy, int g) {
    if (s.group == -2 || (g >= 0 && g == s.group)) return {0, 0};
    return {hx + s.hx, hy + s.hy};
  }

  // Places p at its free place of most contact (a block of one edge: the
  // one nearest its edge's drawn end), over its shapes (in turn when
  // `first_fit`: the first shape with a place is taken; only shape
  // `only` when that is 0 or 1).
  bool place(const Pending& p, bool swap, bool first_fit, int only = -1) {
    if (out_of_time()) return false;
    const std::size_t l = p.k + 1;
    const int hx = r_.halo_x[l], hy = r_.halo_y[l], g = r_.group[l];
    // Members of its group already standing: it must share a side with one.
    members_.clear();
    if (g >= 0)
      for (const int a : r_.groups[static_cast<std::size_t>(g)])
        if (placed_[at(a) - 1]) members_.push_back(at(a) - 1);
    bool found = false;
    long best_contact = -1;
    const int edges = r_.to_left[l] + r_.to_right[l] + r_.to_bottom[l] + r_.to_top[l];
    int bx = 0, by = 0, bw = 0, bh = 0;
    for (int s = 0; s < p.shape_count && !(first_fit && found); ++s) {
      if (only >= 0 && s != only) continue;
      const auto [w, h] = p.shapes[swap ? 1 - s : s];
      const auto [x_lo, y_lo, x_hi, y_hi] = r_.corners(l, w, h, W_, H_);
      if (x_lo > x_hi || y_lo > y_hi) continue;
      // Candidate corners: against the outline's and the region's sides,
      // and against each side of what stands (kept apart by the halos).
      xs_.assign({x_lo, x_hi});
      ys_.assign({y_lo, y_hi});
      for (const Standing& t : standing_) {
        const auto [gx, gy] = kept(t, hx, hy, g);
        xs_.push_back(t.x1 + gx);
        xs_.push_back(t.x0 - gx - w);
        ys_.push_back(t.y1 + gy);
        ys_.push_back(t.y0 - gy - h);
        if (t.group == g && g >= 0) {  // aligned with a member
          xs_.push_back(t.x0);
          xs_.push_back(t.x1 - w);
          ys_.push_back(t.y0);
          ys_.push_back(t.y1 - h);
        }
      }
      const auto keep_within = [](std::vector<int>& v, int lo, int hi) {
        v.erase(std::remove_if(v.begin(), v.end(), [&](int c) { return c < lo || c > hi; }), v.end());
        std::sort(v.begin(), v.end());
        v.erase(std::unique(v.begin(), v.end()), v.end());
      };
      keep_within(xs_, x_lo, x_hi);
      keep_within(ys_, y_lo, y_hi);
      for (const int y : ys_) {
        for (const int x : xs_) {
          const int x1 = x + w, y1 = y + h;
          if (!members_.empty()) {
            bool touches = false;
            for (const std::size_t a : members_) {
              const int ox = std::min(x1, x_[a] + w_[a]) - std::max(x, x_[a]);
              const int oy = std::min(y1, y_[a] + h_[a]) - std::max(y, y_[a]);
              touches = touches || (ox == 0 && oy > 0) || (oy == 0 && ox > 0);
            }
            if (!touches) continue;
          }
          bool clear = true;
          long contact = (x == 0 ? h : 0) + (x1 == W_ ? h : 0) + (y == 0 ? w : 0) + (y1 == H_ ? w : 0);
          for (const Standing& t : standing_) {
            const auto [sx, sy] = kept(t, hx, hy, g);
            const int gx = std::max(x, t.x0) - std::min(x1, t.x1);
            const int gy = std::max(y, t.y0) - std::min(y1, t.y1);
            if (gx < sx && gy < sy) {
              clear = false;
              break;
            }
            if (gx == sx && gy < 0) contact += -gy;
            if (gy == sy && gx < 0) contact += -gx;
          }
          if (!clear) continue;
          if (edges == 1) {
            // Along its edge: as near its drawn end as it goes.
            const int along = r_.to_left[l] || r_.to_right[l] ? y : x;
            const int end = r_.to_left[l] ? 0 : r_.to_right[l] ? 1 : r_.to_bottom[l] ? 2 : 3;
            contact = from_far_[end] ? along : -along;
          }
          if (spots_ != nullptr) spots_->push_back({contact, x, y, w, h});
          if (contact <= best_contact && !(edges == 1 && !found)) continue;
          found = true;
          best_contact = contact;
          bx = x;
          by = y;
          bw = w;
          bh = h;
        }
      }
    }
    if (!found) return false;
    stand(p.k, bx, by, bw, bh);
    return true;
  }

  const Clo_Red_Graph& fp_;
  const Placement_Rules& r_;
  const Modules& modules_;
  const std::size_t n_;
  const int W_, H_;
  const double deadline_;  // on the thread's CPU clock
  bool late_ = false;
  unsigned placings_ = 0;
  std::vector<Standing> standing_;
  std::vector<Pending> pending_;
  std::vector<int> x_, y_, w_, h_;
  std::vector<char> placed_;
  std::vector<std::size_t> members_;
  std::vector<int> xs_, ys_;
  std::vector<Spot>* spots_ = nullptr;  // where place() lists every free place it weighs
  std::vector<char> claimed_;          // by module: a unit places it
  std::vector<Unit> units_;            // in the order they are placed
  std::vector<int> boost_;             // by unit id: the constructions it failed in
  bool no_place_ = false;              // the last member weighed had no place at all
  long placings_left_ = 0;             // of this construction's kConstructionPlacings
  std::size_t deepest_ = 0;            // the furthest unit this construction reached
  bool from_far_[4] = {false, false, false, false};  // by edge: left, right, bottom, top
  long edge_load_[4] = {0, 0, 0, 0};                 // by edge: the length its blocks take at least
};

// Sets fp's placement to the builder's, as orders with their turns;
// false, fp untouched, should two blocks overlap.
bool take(Clo_Red_Graph& fp, const Builder& builder, std::vector<Placed_Rect>* built) {
  const auto n = static_cast<std::size_t>(fp.size());
  const Modules& modules = fp.get_modules();
  std::vector<Placed_Rect> rects(n);
  std::vector<char> turned(n, 0);
  for (std::size_t k = 0; k < n; ++k) {
    rects[k] = {builder.x()[k], builder.y()[k], builder.w()[k], builder.h()[k]};
    const Module& m = modules[k];
    // Turned from its outline as read: its width now is its read height.
    const int read_w = m.rotated ? m.height : m.width;
    turned[k] = fp.may_turn(k) ? (builder.w()[k] != read_w ? 1 : 0) : (m.rotated ? 1 : 0);
  }
  int overlaps = 0;
  const Module_Orders orders = orders_of_placement(rects, overlaps);
  if (overlaps > 0) return false;
  fp.set_placement(orders, turned);
  if (built != nullptr) *built = rects;
  return true;
}

bool soft_design(const Clo_Red_Graph& fp) {
  for (std::size_t k = 0; k < static_cast<std::size_t>(fp.size()); ++k)
    if (fp.soft_shape(k) != nullptr) return true;
  return false;
}

}  // namespace

bool legal_start(Clo_Red_Graph& fp, int width, int height, int tries, double seconds,
                 std::vector<Placed_Rect>* built) {
  if (!fp.rules().active() || width <= 0 || height <= 0 || soft_design(fp)) return false;
  Builder builder(fp, width, height, seconds);
  for (int t = 0; t < tries && !builder.out_of_time(); ++t)
    if (builder.build(fp.random().draws)) return take(fp, builder, built);
  return false;
}

bool repair_placement(Clo_Red_Graph& fp, int width, int height, int rounds, double seconds,
                      std::vector<Placed_Rect>* built) {
  const Placement_Rules& r = fp.rules();
  if (!r.active() || width <= 0 || height <= 0 || soft_design(fp)) return false;
  const auto n = static_cast<std::size_t>(fp.size());
  const Modules_Info& info = fp.get_modules_info();
  if (info.size() < n) return false;
  std::vector<char> out(n, 0);
  for (std::size_t k = 0; k < n; ++k) {
    const Module_Info& m = info[k];
    out[k] = !r.fixed[k + 1] && !r.corners(k + 1, m.width, m.height, width, height).holds(m.x, m.y);
  }
  // A group in pieces: all but its largest piece go out.
  std::vector<int> piece;
  for (const std::vector<int>& g : r.groups) {
    const int pieces = group_pieces(g, info, piece);
    if (pieces <= 1) continue;
    std::vector<int> size(static_cast<std::size_t>(pieces), 0);
    for (const int p : piece) ++size[static_cast<std::size_t>(p)];
    const auto largest = static_cast<int>(std::max_element(size.begin(), size.end()) - size.begin());
    for (std::size_t a = 0; a < g.size(); ++a)
      if (piece[a] != largest && !r.fixed[at(g[a])]) out[at(g[a]) - 1] = 1;
  }
  if (std::none_of(out.begin(), out.end(), [](char c) { return c != 0; })) return false;
  Builder builder(fp, width, height, seconds);
  for (int round = 0; round < rounds && !builder.out_of_time(); ++round) {
    if (round > 0) {
      // Out too: the blocks within reach of where each block out must go
      // (its place pulled inside the outline and onto its edges), the reach
      // growing by half the block's longer side a round.
      std::vector<char> more = out;
      for (std::size_t k = 0; k < n; ++k) {
        if (!out[k]) continue;
        const std::size_t l = k + 1;
        const Module_Info& m = info[k];
        int x = std::clamp(m.x, 0, std::max(0, width - m.width));
        int y = std::clamp(m.y, 0, std::max(0, height - m.height));
        if (r.to_left[l]) x = 0;
        if (r.to_right[l]) x = width - m.width;
        if (r.to_bottom[l]) y = 0;
        if (r.to_top[l]) y = height - m.height;
        const int reach = round * std::max(m.width, m.height) / 2;
        for (std::size_t o = 0; o < n; ++o) {
          const Module_Info& q = info[o];
          if (out[o] || r.fixed[o + 1]) continue;
          if (q.x < x + m.width + reach && x - reach < q.rx && q.y < y + m.height + reach && y - reach < q.ry)
            more[o] = 1;
        }
      }
      out.swap(more);
    }
    std::vector<std::size_t> again;
    for (int attempt = 0; attempt < kRepairAttempts; ++attempt) {
      builder.reset();
      again.clear();
      for (std::size_t k = 0; k < n; ++k) {
        const Module_Info& m = info[k];
        if (out[k])
          again.push_back(k);
        else
          builder.stand(k, m.x, m.y, m.width, m.height);
      }
      if (builder.place_all(again, fp.random().draws)) return take(fp, builder, built);
    }
  }
  return false;
}
