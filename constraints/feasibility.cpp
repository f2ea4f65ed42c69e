/*
 * Looks for contradictions among the constraints, the outline and the block shapes before anything
 * is placed, and returns them as lines of text. A Checker is built for the call: its constructor
 * works out the rectangles of the fixed blocks whose size is known, and run() then goes through
 * the checks, which read those rectangles and append to one shared list. A fixed soft block
 * without a size has no rectangle, so the checks either judge it by its corner or pass over it.
 * Without an outline of positive width and height, the checks against it are skipped.
 */
#include "constraints/feasibility.h"

#include <algorithm>
#include <cmath>
#include <array>
#include <limits>
#include <optional>
#include <utility>

namespace {

// edge() compares least extents with this value exactly, so it has to equal what least_width and
// least_height give for a block that fits in no way.
constexpr double kNever = std::numeric_limits<double>::max();

// The length of the union of intervals, each clipped to [lo, hi].
double covered_length(std::vector<std::pair<double, double>> pieces, double lo, double hi) {
  // Clipping turns an interval wholly outside [lo, hi] around, which the loop below drops: [12,
  // 15] clipped to [0, 10] becomes [12, 10].
  for (auto& [a, b] : pieces) {
    a = std::max(a, lo);
    b = std::min(b, hi);
  }
  // With the starts in order, `end` is the furthest point covered so far and only what lies past
  // it counts. [0, 4], [2, 6], [3, 5] add 4, then 2, then nothing: 6 in all.
  std::sort(pieces.begin(), pieces.end());
  double length = 0, end = lo;
  for (const auto& [a, b] : pieces) {
    if (b <= a) continue;
    const double from = std::max(a, end);
    if (b > from) {
      length += b - from;
      end = b;
    }
  }
  return length;
}

// The area of the union of rectangles, each clipped to `within`.
double union_area(const std::vector<Rect>& rects, const Rect& within) {
  // The sides of the rectangles cut `within` into vertical strips in which none begins or ends, so
  // the covered height is constant in a strip. For [0, 2] x [0, 2] and [1, 3] x [0, 1] within 4 x
  // 4, the strips add 2, 2, 1 and 0: an area of 5.
  std::vector<double> xs{within.x0, within.x1};
  for (const Rect& r : rects) {
    xs.push_back(std::clamp(r.x0, within.x0, within.x1));
    xs.push_back(std::clamp(r.x1, within.x0, within.x1));
  }
  std::sort(xs.begin(), xs.end());
  // unique drops equal neighbours only, hence the sort before it. A rectangle beside `within` has
  // both sides clamped to the same bound and so adds no strip.
  xs.erase(std::unique(xs.begin(), xs.end()), xs.end());
  double area = 0;
  for (std::size_t k = 0; k + 1 < xs.size(); ++k) {
    // The middle of a strip is strictly inside or strictly outside a rectangle's x range, so no
    // comparison falls on a shared side.
    const double mid = (xs[k] + xs[k + 1]) / 2;
    std::vector<std::pair<double, double>> ys;
    for (const Rect& r : rects)
      if (r.x0 < mid && mid < r.x1) ys.emplace_back(r.y0, r.y1);
    area += (xs[k + 1] - xs[k]) * covered_length(std::move(ys), within.y0, within.y1);
  }
  return area;
}

std::string by_text(const Rect& a, const Rect& b) {
  return length_text(overlap_x(a, b)) + " x " + length_text(overlap_y(a, b));
}

// The values index kEdgeNames, so both must keep the same order.
enum Edge { kLeft, kRight, kBottom, kTop };
constexpr const char* kEdgeNames[4] = {"left", "right", "bottom", "top"};

bool on_edge(Boundary b, Edge e) {
  switch (e) {
    case kLeft:
      return boundary_left(b);
    case kRight:
      return boundary_right(b);
    case kBottom:
      return boundary_bottom(b);
    case kTop:
      return boundary_top(b);
  }
  return false;
}

// Serves one call of run(), which moves the list of problems out. It keeps references to the
// constraints and the blocks, so both must outlive it. Per-block vectors are indexed by block
// number, the same in `blocks` and in the constraints.
class Checker {
 public:
  Checker(const Constraints& c, const std::vector<Block_Shape>& blocks, double width, double height, double grid)
      : c_(c), blocks_(blocks), outline_{0, 0, width, height}, outlined_(width > 0 && height > 0), grid_(grid) {
    // An empty entry means either a free block or a soft block fixed by its corner alone; checks
    // that need to tell them apart ask c_.fixed_at or start from c_.fixed.
    rect_.assign(blocks.size(), std::nullopt);
    for (const Fixed_Block& f : c.fixed) rect_[static_cast<std::size_t>(f.block)] = fixed_rect(f);
  }

  // The order of the checks is the order of the lines in the result.
  std::vector<std::string> run() {
    for (const Fixed_Block& f : c_.fixed) fixed_alone(f);
    fixed_pairs();
    fixed_on_blockages();
    for (int k = 0; k < c_.size(); ++k) free_block(k);
    corners();
    if (outlined_)
      for (Edge e : {kLeft, kRight, kBottom, kTop}) edge(e);
    for (std::size_t g = 0; g < c_.groups.size(); ++g) group(g);
    if (outlined_) areas();
    return std::move(problems_);
  }

 private:
  const std::string& name(int k) const { return c_.names[static_cast<std::size_t>(k)]; }
  const Block_Shape& shape(int k) const { return blocks_[static_cast<std::size_t>(k)]; }
  Orientation_Policy policy(int k) const { return c_.policy[static_cast<std::size_t>(k)]; }
  void add(std::string line) { problems_.push_back(std::move(line)); }

  // A fixed block's rectangle; none for a soft block fixed by its corner alone.
  std::optional<Rect> fixed_rect(const Fixed_Block& f) const {
    const Block_Shape& b = shape(f.block);
    // A width of 0 means that no size was given with the corner.
    if (b.soft && f.width <= 0) return std::nullopt;
    // A soft block takes the size given with its corner, a hard one the size of its own shape in
    // the fixed orientation; f.width is not looked at for a hard block.
    const Size s = b.soft ? Size{f.width, f.height} : placed_size(b, f.orientation);
    return Rect{f.x, f.y, f.x + s.width, f.y + s.height};
  }

  std::string fixed_text(const Fixed_Block& f) const {
    std::string s = name(f.block) + ": fixed at " + point_text(f.x, f.y);
    if (const auto& r = rect_[static_cast<std::size_t>(f.block)]; r)
      s += " as " + length_text(r->width()) + " x " + length_text(r->height());
    return s;
  }

  std::string outline_text() const { return length_text(outline_.x1) + " x " + length_text(outline_.y1); }

  // Whether a soft block fixed by its corner could take some shape from
  // there within `room`.
  bool corner_fits(const Fixed_Block& f, const Rect& room) const {
    // The block extends right and up from its corner, so what counts is the room left on those
    // sides: a corner at (6, 2) in a 10 x 10 room leaves 4 x 8.
    return f.x >= room.x0 - kSlack && f.y >= room.y0 - kSlack &&
           fits_within(shape(f.block), policy(f.block), room.x1 - f.x, room.y1 - f.y);
  }

  void fixed_alone(const Fixed_Block& f) {
    const auto b = static_cast<std::size_t>(f.block);
    const std::optional<Rect>& r = rect_[b];
    // The test for a positive grid must come first, since off_grid divides by it.
    if (grid_ > 0 && (off_grid(f.x) || off_grid(f.y)))
      add(fixed_text(f) + ", off the design's grid of " + length_text(grid_) + ", where blocks are placed");
    if (outlined_ && !(r ? inside(*r, outline_) : corner_fits(f, outline_)))
      add(fixed_text(f) + ", not within the outline " + outline_text());
    if (const auto& region = c_.region[b]; region && !(r ? inside(*r, *region) : corner_fits(f, *region)))
      add(fixed_text(f) + ", not within its region " + rect_text(*region));
    if (const auto& side = c_.boundary[b]; side && outlined_) {
      // A corner-fixed soft block's right and top sides are the search's.
      const bool off = (boundary_left(*side) && std::abs(f.x - outline_.x0) > kSlack) ||
                       (boundary_bottom(*side) && std::abs(f.y - outline_.y0) > kSlack) ||
                       (r && boundary_right(*side) && std::abs(r->x1 - outline_.x1) > kSlack) ||
                       (r && boundary_top(*side) && std::abs(r->y1 - outline_.y1) > kSlack);
      if (off) add(fixed_text(f) + ", not at the " + boundary_name(*side) + " of the outline");
    }
  }

  // What is compared depends on what is known of the two: both rectangles, one rectangle and the
  // other's corner, or, with two bare corners, nothing.
  void fixed_pairs() {
    for (std::size_t i = 0; i < c_.fixed.size(); ++i)
      for (std::size_t j = i + 1; j < c_.fixed.size(); ++j) {
        const Fixed_Block &f = c_.fixed[i], &g = c_.fixed[j];
        const auto& a = rect_[static_cast<std::size_t>(f.block)];
        const auto& b = rect_[static_cast<std::size_t>(g.block)];
        const std::string pair = name(f.block) + ", " + name(g.block) + ": fixed blocks ";
        if (a && b) {
          if (overlap(*a, *b)) {
            add(pair + "overlap by " + by_text(*a, *b));
            // Blocks that overlap themselves get this one line; their halos would only repeat it.
            continue;
          }
          const int group = c_.group[static_cast<std::size_t>(f.block)];
          // Halos do not apply within a group. The test for >= 0 is needed because blocks in no
          // group share a negative number and would otherwise pass for one group.
          if (group >= 0 && group == c_.group[static_cast<std::size_t>(g.block)]) continue;
          const Halo ha = c_.halo[static_cast<std::size_t>(f.block)], hb = c_.halo[static_cast<std::size_t>(g.block)];
          // Each block is grown by its own halo, so the gap must be at least the sum of the two:
          // with halos of 2 and 3, blocks 4 apart overlap by 1.
          const Rect fa = a->grown(ha.x, ha.y), fb = b->grown(hb.x, hb.y);
          if (overlap(fa, fb)) add(pair + "with their halos overlap by " + by_text(fa, fb));
        } else if (a || b) {
          // Just one of the two has a rectangle here, so the other is the one known by its corner.
          const Fixed_Block& corner = a ? g : f;
          if (corner_inside(corner, a ? *a : *b)) add(pair + "overlap: " + name(corner.block) + "'s corner lies inside the other");
        }
      }
  }

  // Any shape of positive size that starts strictly inside r and extends right and up shares an
  // area with it. A corner on a side or outside is left unreported, as the block's size is
  // unknown.
  static bool corner_inside(const Fixed_Block& f, const Rect& r) {
    return f.x > r.x0 + kSlack && f.x < r.x1 - kSlack && f.y > r.y0 + kSlack && f.y < r.y1 - kSlack;
  }

  void fixed_on_blockages() {
    for (const Fixed_Block& f : c_.fixed) {
      const auto& r = rect_[static_cast<std::size_t>(f.block)];
      for (std::size_t k = 0; k < c_.blockages.size(); ++k) {
        const Rect& bk = c_.blockages[k];
        const std::string which = "blockage " + std::to_string(k + 1) + " " + rect_text(bk);
        if (r && overlap(*r, bk))
          add(fixed_text(f) + ", overlaps " + which + " by " + by_text(*r, bk));
        else if (!r && corner_inside(f, bk))
          add(fixed_text(f) + ", a corner inside " + which);
      }
    }
  }

  std::string block_text(int k) const {
    std::string s = name(k) + " (" + shape_text(shape(k));
    if (!shape(k).soft) s += std::string(", orientation policy ") + policy_name(policy(k));
    return s + ")";
  }

  // A free block: within the outline and its region, in some allowed way.
  void free_block(int k) {
    const auto b = static_cast<std::size_t>(k);
    // Fixed blocks have been judged by fixed_alone, where they lie.
    if (c_.fixed_at[b] >= 0) return;
    if (outlined_ && !fits_within(shape(k), policy(k), outline_.x1, outline_.y1))
      add(block_text(k) + ": fits the outline " + outline_text() + " in no orientation or shape it may take");
    if (!c_.region[b]) return;
    Rect room = *c_.region[b];
    if (outlined_) {
      // Only the part of the region inside the outline is of use: a region [-5, 20] x [0, 10] in a
      // 15 x 8 outline leaves 15 x 8.
      room = {std::max(room.x0, 0.0), std::max(room.y0, 0.0), std::min(room.x1, outline_.x1),
              std::min(room.y1, outline_.y1)};
      // A region beside the outline gives a width or height of zero or less. Returning here keeps
      // the two checks below from reporting the same fault again.
      if (room.width() <= kSlack || room.height() <= kSlack) {
        add(name(k) + ": its region " + rect_text(*c_.region[b]) + " lies outside the outline " + outline_text());
        return;
      }
    }
    if (!fits_within(shape(k), policy(k), room.width(), room.height()))
      add(block_text(k) + ": its region " + rect_text(*c_.region[b]) + " (" + length_text(room.width()) + " x " +
          length_text(room.height()) + (outlined_ ? " within the outline" : "") +
          ") is too small for it in any orientation or shape it may take");
    if (const auto& side = c_.boundary[b]; side && outlined_) {
      // The region as given is compared, not the clipped one: it may run past the edge, so long as
      // it does not stop short of it.
      const Rect& r = *c_.region[b];
      const bool reaches = (!boundary_left(*side) || r.x0 <= kSlack) && (!boundary_bottom(*side) || r.y0 <= kSlack) &&
                           (!boundary_right(*side) || r.x1 >= outline_.x1 - kSlack) &&
                           (!boundary_top(*side) || r.y1 >= outline_.y1 - kSlack);
      if (!reaches)
        add(name(k) + ": its region " + rect_text(r) + " does not reach the " + boundary_name(*side) +
            " of the outline, where its boundary puts it");
    }
  }

  // Two blocks in one corner overlap.
  void corners() {
    // Indexed by the Boundary value itself. This relies on the corners following the edges in that
    // enum, from bottom_left on, and on all values staying below 8.
    std::array<int, 8> first;
    first.fill(-1);
    for (int k = 0; k < c_.size(); ++k) {
      const auto& side = c_.boundary[static_cast<std::size_t>(k)];
      if (!side || static_cast<int>(*side) < static_cast<int>(Boundary::bottom_left)) continue;
      // The first block found keeps the corner, so a third one is reported against the first, not
      // the second.
      int& taken = first[static_cast<std::size_t>(*side)];
      if (taken >= 0)
        add(name(taken) + ", " + name(k) + ": both in the " + boundary_name(*side) + " corner");
      else
        taken = k;
    }
  }

  // The blocks of one edge lie side by side along it, clear of blockages
  // and fixed blocks that reach it (halos left aside).
  void edge(Edge e) {
    const bool vertical = e == kLeft || e == kRight;
    const double length = vertical ? outline_.y1 : outline_.x1;
    std::vector<std::pair<double, double>> taken;
    // A rectangle takes up length only if it reaches the edge and also extends into the outline;
    // one that merely touches the edge from outside takes none.
    const auto reaches = [&](const Rect& r) {
      switch (e) {
        case kLeft:
          return r.x0 <= kSlack && r.x1 > kSlack;
        case kRight:
          return r.x1 >= outline_.x1 - kSlack && r.x0 < outline_.x1 - kSlack;
        case kBottom:
          return r.y0 <= kSlack && r.y1 > kSlack;
        case kTop:
          return r.y1 >= outline_.y1 - kSlack && r.y0 < outline_.y1 - kSlack;
      }
      return false;
    };
    const auto take = [&](const Rect& r) {
      if (reaches(r)) taken.push_back(vertical ? std::pair{r.y0, r.y1} : std::pair{r.x0, r.x1});
    };
    for (const Rect& r : c_.blockages) take(r);
    // All fixed rectangles count here, whether or not their block has a boundary. That is why the
    // loop below skips fixed blocks: their length would be counted twice.
    for (const auto& r : rect_)
      if (r) take(*r);
    // The union is subtracted, not the sum, so overlapping blockages count once: [0, 30] and [20,
    // 50] on an edge of 100 leave 50.
    const double free = length - covered_length(taken, 0, length);
    double needed = 0;
    std::vector<int> on;
    for (int k = 0; k < c_.size(); ++k) {
      const auto b = static_cast<std::size_t>(k);
      if (!c_.boundary[b] || !on_edge(*c_.boundary[b], e) || c_.fixed_at[b] >= 0) continue;
      // The smallest extent along the edge that the block can have while its other side still fits
      // the outline; larger ones would make the check refuse constraints that can be met.
      const double extent = vertical ? least_height(shape(k), policy(k), outline_.x1)
                                     : least_width(shape(k), policy(k), outline_.y1);
      if (extent == kNever) continue;  // fits the outline in no way: said above
      needed += extent;
      on.push_back(k);
    }
    if (on.empty() || needed <= free + kSlack) return;
    std::string names;
    for (std::size_t k = 0; k < on.size(); ++k) {
      // Nine names are written out in full; ten become eight "and 2 more", so the text never ends
      // in "1 more".
      if (k == 8 && on.size() > 9) {
        names += ", and " + std::to_string(on.size() - k) + " more";
        break;
      }
      names += (k ? ", " : "") + name(on[k]);
    }
    add(std::string(kEdgeNames[e]) + " edge: its blocks need " + length_text(needed) + " of its length, " +
        length_text(free) + " of " + length_text(length) + " free of blockages and fixed blocks (" + names + ")");
  }

  std::string group_text(std::size_t g) const {
    std::string s = "group " + std::to_string(g + 1) + " (";
    for (std::size_t k = 0; k < c_.groups[g].size(); ++k) s += (k ? ", " : "") + name(c_.groups[g][k]);
    return s + ")";
  }

  // Whether nothing could lie along any side of r over a piece of positive
  // length: each side at the outline's edge or covered by `others`.
  bool enclosed(const Rect& r, const std::vector<Rect>& others) const {
    // One side with an open stretch is enough to answer no. Without an outline, each side has to
    // be covered by `others`.
    for (Edge e : {kLeft, kRight, kBottom, kTop}) {
      if (outlined_) {
        const bool at_edge = (e == kLeft && r.x0 <= kSlack) || (e == kRight && r.x1 >= outline_.x1 - kSlack) ||
                             (e == kBottom && r.y0 <= kSlack) || (e == kTop && r.y1 >= outline_.y1 - kSlack);
        if (at_edge) continue;
      }
      std::vector<std::pair<double, double>> covering;
      for (const Rect& o : others) {
        // `o` counts for a side if it extends beyond it and comes up to it within kSlack. One
        // lying diagonally also passes, but its interval is then clipped to nothing by
        // covered_length.
        const bool next = (e == kLeft && o.x0 < r.x0 - kSlack && o.x1 >= r.x0 - kSlack) ||
                          (e == kRight && o.x1 > r.x1 + kSlack && o.x0 <= r.x1 + kSlack) ||
                          (e == kBottom && o.y0 < r.y0 - kSlack && o.y1 >= r.y0 - kSlack) ||
                          (e == kTop && o.y1 > r.y1 + kSlack && o.y0 <= r.y1 + kSlack);
        if (next) covering.push_back(e == kLeft || e == kRight ? std::pair{o.y0, o.y1} : std::pair{o.x0, o.x1});
      }
      const bool vertical = e == kLeft || e == kRight;
      const double lo = vertical ? r.y0 : r.x0, hi = vertical ? r.y1 : r.x1;
      // On a side from 0 to 10, pieces [0, 6] and [6, 10] close it, while [0, 6] and [7, 10] leave
      // a stretch of 1 where a block could touch.
      if (covered_length(covering, lo, hi) < hi - lo - kSlack) return false;
    }
    return true;
  }

  void group(std::size_t g) {
    const std::vector<int>& members = c_.groups[g];
    std::vector<int> fixed;
    for (int m : members)
      if (rect_[static_cast<std::size_t>(m)]) fixed.push_back(m);
    // With no member's rectangle known, nothing can be said about the group.
    if (fixed.empty()) return;
    const auto rect = [&](int m) -> const Rect& { return *rect_[static_cast<std::size_t>(m)]; };
    if (fixed.size() == members.size()) {
      // Every block in place: connected or not, as they lie.
      std::vector<int> reached{fixed[0]};
      std::vector<bool> seen(fixed.size(), false);
      seen[0] = true;
      // Searches outward from the first block. `reached` grows while it is walked, so the loop
      // goes by index and reads the size anew each time.
      for (std::size_t at = 0; at < reached.size(); ++at)
        for (std::size_t k = 0; k < fixed.size(); ++k)
          if (!seen[k] && touch(rect(reached[at]), rect(fixed[k]))) {
            seen[k] = true;
            reached.push_back(fixed[k]);
          }
      if (reached.size() < fixed.size()) add(group_text(g) + ": its blocks are all fixed and not connected");
      return;
    }
    // Some members can still move, so a fixed one is at fault only if it touches no fixed member
    // now and has no open side for another.
    for (int f : fixed) {
      bool touched = false;
      for (int o : fixed) touched = touched || (o != f && touch(rect(f), rect(o)));
      if (touched) continue;
      std::vector<Rect> others = c_.blockages;
      for (std::size_t k = 0; k < rect_.size(); ++k)
        if (rect_[k] && static_cast<int>(k) != f) others.push_back(*rect_[k]);
      if (enclosed(rect(f), others))
        add(group_text(g) + ": no other block of it can touch " + name(f) +
            ", fixed with every side at the outline's edge or covered by blockages and fixed blocks");
    }
  }

  void areas() {
    double blocks = 0, footprints = 0, hx = 0, hy = 0;
    for (int k = 0; k < c_.size(); ++k) {
      const auto b = static_cast<std::size_t>(k);
      const Block_Shape& s = shape(k);
      // Bare areas, to be set against the outline; the footprints summed below include halos and
      // are set against the grown outline.
      blocks += s.soft ? s.area : s.width * s.height;
      // Halos do not apply within a group: there a block counts alone.
      const Halo h = c_.group[b] >= 0 ? Halo{} : c_.halo[b];
      footprints += least_footprint(s, policy(k), h);
      hx = std::max(hx, h.x);
      hy = std::max(hy, h.y);
    }
    const double room = outline_.area();
    // Overlapping blockages, and parts of them outside the outline, must not be counted as lost
    // area twice or at all.
    const double blocked = union_area(c_.blockages, outline_);
    // The relative margin grows with the outline, as rounding in the sums does; kSlack covers
    // small areas.
    if (blocks + blocked > room * (1 + 1e-12) + kSlack)
      add("the blocks (area " + length_text(blocks) + ") and blockages (area " + length_text(blocked) +
          " within the outline) need more than the outline " + outline_text() + " (area " + length_text(room) + ")");
    // Footprints never overlap and reach at most the largest halo past the
    // outline.
    const Rect grown = outline_.grown(hx, hy);
    // An outline of 100 x 100 with a largest halo of 5 each way gives 110 x 110, or 12100, for the
    // footprints. Without halos there is nothing to add to the check above.
    if ((hx > 0 || hy > 0) && footprints > grown.area() * (1 + 1e-12) + kSlack)
      add("the blocks with their halos need an area of " + length_text(footprints) +
          " at least, more than the outline grown by the largest halo on each side (" + length_text(grown.width()) +
          " x " + length_text(grown.height()) + ", area " + length_text(grown.area()) + ")");
  }

  const Constraints& c_;
  const std::vector<Block_Shape>& blocks_;
  Rect outline_;
  bool outlined_;
  std::vector<std::optional<Rect>> rect_;  // the fixed blocks' rectangles, by block
  std::vector<std::string> problems_;
  double grid_;  // placements put corners on multiples of it; 0: anywhere

  // The distance to the nearest multiple, in design units: with a grid of 0.5, 1.3 is 2.6 steps,
  // 0.4 from the nearest, and so 0.2 off.
  bool off_grid(double v) const { return std::abs(v / grid_ - std::round(v / grid_)) * grid_ > kSlack; }
};

}  // namespace

std::vector<std::string> feasibility_problems(const Constraints& c, const std::vector<Block_Shape>& blocks,
                                              double outline_width, double outline_height, double grid) {
  return Checker(c, blocks, outline_width, outline_height, grid).run();
}
