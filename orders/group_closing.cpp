#include "orders/group_closing.h"

#include <algorithm>
#include <cstdlib>
#include <limits>
#include <utility>

namespace {

std::size_t at(int label) { return static_cast<std::size_t>(label); }

struct Box {
  int x0, y0, x1, y1;
};

// Whether two boxes share a piece of a side (a length above 0).
bool share_side(const Box& a, const Box& b) {
  const int ox = std::min(a.x1, b.x1) - std::max(a.x0, b.x0);
  const int oy = std::min(a.y1, b.y1) - std::max(a.y0, b.y0);
  return (ox == 0 && oy > 0) || (oy == 0 && ox > 0);
}

// The value in [lo, hi] nearest `want` outside every range [a, b) of
// `banned`, which is sorted and merged here; false when there is none.
bool nearest_free(int lo, int hi, int want, std::vector<std::pair<int, int>>& banned, int& found) {
  if (lo > hi) return false;
  std::sort(banned.begin(), banned.end());
  std::size_t merged = 0;
  for (const auto& b : banned) {
    if (b.first >= b.second) continue;
    if (merged > 0 && b.first <= banned[merged - 1].second)
      banned[merged - 1].second = std::max(banned[merged - 1].second, b.second);
    else
      banned[merged++] = b;
  }
  banned.resize(merged);
  // The free stretches between the banned ranges, within [lo, hi].
  bool any = false;
  long best_distance = std::numeric_limits<long>::max();
  int start = lo;
  const auto consider = [&](int a, int b) {  // the free stretch [a, b]
    a = std::max(a, lo);
    b = std::min(b, hi);
    if (a > b) return;
    const int v = std::clamp(want, a, b);
    const long d = std::labs(static_cast<long>(v) - want);
    if (d < best_distance) {
      best_distance = d;
      found = v;
      any = true;
    }
  };
  for (const auto& b : banned) {
    if (b.first > start) consider(start, b.first - 1);
    start = std::max(start, b.second);
    if (start > hi) break;
  }
  consider(start, hi);
  return any;
}

class Closer {
 public:
  Closer(const Placement_Rules& r, int count, Modules_Info& info, int frame_w, int frame_h)
      : r_(r), count_(count), info_(info), frame_w_(frame_w), frame_h_(frame_h) {}

  /// Module `label` now stands at (x, y).
  void move(int label, int x, int y) {
    Module_Info& m = info_[at(label) - 1];
    m.x = x;
    m.y = y;
    m.rx = x + m.width;
    m.ry = y + m.height;
  }

  Box box(int label) const {
    const Module_Info& m = info_[at(label) - 1];
    return {m.x, m.y, m.rx, m.ry};
  }

  /// The place nearest where module `label` stands that shares a side with
  /// `target` (a member of its group) and keeps every rule; false when none.
  bool place_beside(int label, const Box& target, int& bx, int& by, long& distance) {
    const Module_Info& m = info_[at(label) - 1];
    const int w = m.width;
    const int h = m.height;
    const int x = m.x;
    const int y = m.y;
    // Where the module's corner may lie by its own rules.
    const Corner_Range c = r_.corners(at(label), w, h, frame_w_, frame_h_);
    gather(label, {target.x0 - w, target.y0 - h, target.x1 + w, target.y1 + h});
    bool any = false;
    for (int side = 0; side < 4; ++side) {
      // Sides 0, 1: right or left of the target, sliding in y; 2, 3: above
      // or below it, sliding in x.
      const bool across = side < 2;
      const int fixed_at = side == 0 ? target.x1 : side == 1 ? target.x0 - w : side == 2 ? target.y1 : target.y0 - h;
      if (across ? (fixed_at < c.x_lo || fixed_at > c.x_hi) : (fixed_at < c.y_lo || fixed_at > c.y_hi)) continue;
      const int lo = across ? std::max(c.y_lo, target.y0 - h + 1) : std::max(c.x_lo, target.x0 - w + 1);
      const int hi = across ? std::min(c.y_hi, target.y1 - 1) : std::min(c.x_hi, target.x1 - 1);
      if (lo > hi) continue;
      ban_around(across, fixed_at, w, h);
      int slide = 0;
      if (!nearest_free(lo, hi, across ? y : x, banned_, slide)) continue;
      const int nx = across ? fixed_at : slide;
      const int ny = across ? slide : fixed_at;
      const long d = std::labs(static_cast<long>(nx) - x) + std::labs(static_cast<long>(ny) - y);
      if (!any || d < distance) {
        any = true;
        distance = d;
        bx = nx;
        by = ny;
      }
    }
    return any;
  }

 private:
  // Gathers what module `label` must keep clear of anywhere within the
  // box `around` (grown by the halos that apply): the other modules and
  // the blockages. Each candidate place beside a target lies within it.
  void gather(int label, const Box& around) {
    const std::size_t l = at(label);
    near_.clear();
    const auto keep = [&](const Box& o) {
      if (o.x0 < around.x1 && around.x0 < o.x1 && o.y0 < around.y1 && around.y0 < o.y1) near_.push_back(o);
    };
    for (int k = 1; k <= count_; ++k) {
      if (k == label) continue;
      const Box o = box(k);
      if (!r_.halos || (r_.group[l] >= 0 && r_.group[l] == r_.group[at(k)])) {
        keep(o);
        continue;
      }
      const int hx = r_.halo_x[l] + r_.halo_x[at(k)];
      const int hy = r_.halo_y[l] + r_.halo_y[at(k)];
      keep({o.x0 - hx, o.y0 - hy, o.x1 + hx, o.y1 + hy});
    }
    for (const Rule_Box& b : r_.blockages) keep({b.x0, b.y0, b.x1, b.y1});
  }

  // The ranges of the sliding coordinate the w x h module may not take
  // with its other coordinate at `fixed_at`, from what gather kept.
  void ban_around(bool across, int fixed_at, int w, int h) {
    banned_.clear();
    for (const Box& o : near_) {
      if (across) {
        if (fixed_at < o.x1 && fixed_at + w > o.x0) banned_.emplace_back(o.y0 - h + 1, o.y1);
      } else {
        if (fixed_at < o.y1 && fixed_at + h > o.y0) banned_.emplace_back(o.x0 - w + 1, o.x1);
      }
    }
  }

  const Placement_Rules& r_;
  const int count_;
  Modules_Info& info_;
  const int frame_w_;
  const int frame_h_;
  std::vector<std::pair<int, int>> banned_;
  std::vector<Box> near_;  // what gather kept
};

}  // namespace

int group_pieces(const std::vector<int>& members, const Modules_Info& info, std::vector<int>& piece_of) {
  const auto box = [&](int label) {
    const Module_Info& m = info[at(label) - 1];
    return Box{m.x, m.y, m.rx, m.ry};
  };
  const std::size_t n = members.size();
  piece_of.assign(n, -1);
  int count = 0;
  for (std::size_t s = 0; s < n; ++s) {
    if (piece_of[s] >= 0) continue;
    piece_of[s] = count;
    // Members of one piece, reached one touch at a time.
    for (bool grew = true; grew;) {
      grew = false;
      for (std::size_t a = 0; a < n; ++a) {
        if (piece_of[a] != count) continue;
        for (std::size_t b = 0; b < n; ++b)
          if (piece_of[b] < 0 && share_side(box(members[a]), box(members[b]))) {
            piece_of[b] = count;
            grew = true;
          }
      }
    }
    ++count;
  }
  return count;
}

bool close_groups(const Placement_Rules& rules, int count, Modules_Info& info, int& width, int& height) {
  if (!rules.active() || rules.groups.empty()) return false;
  // Edges and the outline are those of the fixed outline, or of the chip.
  const int frame_w = rules.outline_width > 0 ? rules.outline_width : width;
  const int frame_h = rules.outline_height > 0 ? rules.outline_height : height;
  std::vector<int> piece_of;
  std::vector<char> to_close(rules.groups.size(), 0);
  bool any = false;
  for (std::size_t g = 0; g < rules.groups.size(); ++g) {
    to_close[g] = group_pieces(rules.groups[g], info, piece_of) > 1;
    any = any || to_close[g];
  }
  if (!any) return false;
  // Only a placement that keeps every other rule is closed.
  for (std::size_t l = 1; l <= static_cast<std::size_t>(count); ++l) {
    const Module_Info& m = info[l - 1];
    if (!rules.fixed[l] && !rules.corners(l, m.width, m.height, frame_w, frame_h).holds(m.x, m.y)) return false;
  }
  Closer closer(rules, count, info, frame_w, frame_h);
  bool moved = false;
  std::vector<int> size;
  for (std::size_t g = 0; g < rules.groups.size(); ++g) {
    if (!to_close[g]) continue;
    const std::vector<int>& members = rules.groups[g];
    // Each round moves one member onto another piece: a member of the
    // smallest piece that can move, the one with the shortest way.
    for (std::size_t round = 0; round < 2 * members.size(); ++round) {
      const int parts = group_pieces(members, info, piece_of);
      if (parts <= 1) break;
      size.assign(static_cast<std::size_t>(parts), 0);
      for (const int p : piece_of) ++size[static_cast<std::size_t>(p)];
      int best_label = 0;
      int best_size = 0;
      int best_x = 0;
      int best_y = 0;
      long best_distance = 0;
      for (std::size_t a = 0; a < members.size(); ++a) {
        if (rules.fixed[at(members[a])]) continue;
        const int own = size[static_cast<std::size_t>(piece_of[a])];
        if (best_label != 0 && own > best_size) continue;
        for (std::size_t b = 0; b < members.size(); ++b) {
          if (piece_of[b] == piece_of[a]) continue;
          int x = 0;
          int y = 0;
          long d = 0;
          if (closer.place_beside(members[a], closer.box(members[b]), x, y, d) &&
              (best_label == 0 || own < best_size || d < best_distance)) {
            best_label = members[a];
            best_size = own;
            best_x = x;
            best_y = y;
            best_distance = d;
          }
        }
      }
      if (best_label == 0) break;
      closer.move(best_label, best_x, best_y);
      moved = true;
    }
  }
  if (!moved) return false;
  width = 0;
  height = 0;
  for (std::size_t k = 0; k < static_cast<std::size_t>(count); ++k) {
    width = std::max(width, info[k].rx);
    height = std::max(height, info[k].ry);
  }
  return true;
}
