// Sliding modules within their slack: packing puts every module as far
// left and down as its relations allow, but a module off the critical
// paths may lie anywhere between its neighbours without changing the chip.
// Module by module, in x and then in y, each goes to the place in its free
// interval where its nets are shortest; the others stay. Legality holds
// by construction: a module moving in x meets only modules it overlaps
// in y, and it stays between the nearest of them on either side; the chip
// stays the modules' bounding box, as a module alone at its far side stays.
#include <algorithm>
#include <climits>
#include <cstdint>
#include <vector>

#include "fplan/clo_red.h"
#include "cost/wire_model.h"

namespace {
// Passes over all modules in both directions at most: each kept slide
// shortens the wire, so the passes end anyway; this bounds the time.
constexpr int kMostPasses = 8;
}  // namespace

int Clo_Red_Graph::slide_for_wire(const std::function<bool()>& stop) {
  const auto N = static_cast<std::size_t>(modules_N);
  if (N == 0 || modules_info.size() < N) return 0;
  // Nets of each module, once per module.
  std::vector<std::vector<int>> nets_of(N);
  for (std::size_t n = 0; n < network.size(); ++n)
    for (const Pin_Ref& r : network[n]) {
      if (r.mod < 0 || static_cast<std::size_t>(r.mod) >= N) continue;
      std::vector<int>& list = nets_of[static_cast<std::size_t>(r.mod)];
      if (list.empty() || list.back() != static_cast<int>(n)) list.push_back(static_cast<int>(n));
    }
  const auto place = [this](int mod, int pin, bool in_x) {
    int ax = 0;
    int ay = 0;
    pin_place(modules, modules_info, modules_N, pad_width(), pad_height(), mod, pin, ax, ay);
    return in_x ? ax : ay;
  };
  // Span in one direction of net n with module i at `low` (its x or y).
  const auto span_with = [&](std::size_t i, int n, bool in_x, int low) {
    Module_Info& mi = modules_info[i];
    const int was = in_x ? mi.x : mi.y;
    (in_x ? mi.x : mi.y) = low;
    int lo = INT_MAX;
    int hi = INT_MIN;
    for (const Pin_Ref& r : network[static_cast<std::size_t>(n)]) {
      const int v = place(r.mod, r.pin, in_x);
      lo = std::min(lo, v);
      hi = std::max(hi, v);
    }
    (in_x ? mi.x : mi.y) = was;
    return static_cast<std::int64_t>(hi) - lo;
  };
  // Under rules, modules whose place a rule ties down stay; the others
  // keep their halos and clear of the blockages.
  const bool ruled = rules_.active();
  const auto may_slide = [&](std::size_t i) {
    if (!ruled) return true;
    const std::size_t l = i + 1;
    return !rules_.fixed[l] && !rules_.to_left[l] && !rules_.to_right[l] && !rules_.to_bottom[l] &&
           !rules_.to_top[l] && rules_.x_most[l] < 0 && rules_.y_most[l] < 0 && rules_.group[l] < 0;
  };
  std::vector<int> candidates;
  int moves = 0;
  for (int pass = 0; pass < kMostPasses; ++pass) {
    bool gained = false;
    for (const bool in_x : {true, false}) {
      for (std::size_t i = 0; i < N && !(stop && stop()); ++i) {
        if (!may_slide(i)) continue;
        Module_Info& mi = modules_info[i];
        const int low = in_x ? mi.x : mi.y;
        const int size = in_x ? mi.rx - mi.x : mi.ry - mi.y;
        // The free interval of its lower corner.
        const int extent = in_x ? Width : Height;
        std::int64_t least = 0;
        std::int64_t most = static_cast<std::int64_t>(extent) - size;
        // The chip is the modules' bounding box: a module alone at its far
        // side stays there.
        bool others_reach_extent = false;
        // Another rectangle, kept `gap` away in the sliding direction when
        // it lies within `across` of the module the other way (halos).
        const auto keep_from = [&](const Module_Info& o, std::int64_t gap, std::int64_t across) {
          const bool beside = in_x ? (o.y - across < mi.ry && mi.y < o.ry + across)
                                   : (o.x - across < mi.rx && mi.x < o.rx + across);
          if (!beside) return;
          const std::int64_t o_low = (in_x ? o.x : o.y) - gap;
          const std::int64_t o_high = (in_x ? o.rx : o.ry) + gap;
          if (o_high <= low) {
            least = std::max(least, o_high);
          } else if (o_low >= low + size) {
            most = std::min(most, o_low - size);
          } else {
            least = most + 1;  // touching an overlap: leave it
          }
        };
        const std::size_t l = i + 1;
        for (std::size_t j = 0; j < N && least <= most; ++j) {
          if (j == i) continue;
          const Module_Info& o = modules_info[j];
          others_reach_extent = others_reach_extent || (in_x ? o.rx : o.ry) == extent;
          const std::size_t k = j + 1;
          const std::int64_t gx = ruled ? rules_.halo_x[l] + rules_.halo_x[k] : 0;
          const std::int64_t gy = ruled ? rules_.halo_y[l] + rules_.halo_y[k] : 0;
          keep_from(o, in_x ? gx : gy, in_x ? gy : gx);
        }
        if (ruled)
          for (const Rule_Box& b : rules_.blockages) keep_from({b.x0, b.y0, b.x1, b.y1, 0, 0, 0}, 0, 0);
        if (least > low || most < low || least == most) continue;
        if (low + size == extent && !others_reach_extent) continue;
        // The wire of its nets is convex in the place, with kinks where one
        // of its pins meets the others' extent: those places and the ends.
        candidates.assign({static_cast<int>(least), static_cast<int>(most)});
        for (const int n : nets_of[i]) {
          int lo = INT_MAX;
          int hi = INT_MIN;
          bool others = false;
          for (const Pin_Ref& r : network[static_cast<std::size_t>(n)]) {
            if (static_cast<std::size_t>(r.mod) == i) continue;
            const int v = place(r.mod, r.pin, in_x);
            lo = std::min(lo, v);
            hi = std::max(hi, v);
            others = true;
          }
          if (!others) continue;
          for (const Pin_Ref& r : network[static_cast<std::size_t>(n)]) {
            if (static_cast<std::size_t>(r.mod) != i) continue;
            const std::int64_t offset = static_cast<std::int64_t>(place(r.mod, r.pin, in_x)) - low;
            for (const std::int64_t at : {lo - offset, hi - offset})
              candidates.push_back(static_cast<int>(std::clamp(at, least, most)));
          }
        }
        const auto wire_at = [&](int at) {
          std::int64_t total = 0;
          for (const int n : nets_of[i]) total += span_with(i, n, in_x, at);
          return total;
        };
        std::int64_t best = wire_at(low);
        int best_at = low;
        for (const int at : candidates) {
          if (at == best_at) continue;
          const std::int64_t w = wire_at(at);
          if (w < best) {
            best = w;
            best_at = at;
          }
        }
        if (best_at == low) continue;
        if (in_x) {
          mi.x = best_at;
          mi.rx = best_at + size;
        } else {
          mi.y = best_at;
          mi.ry = best_at + size;
        }
        ++moves;
        gained = true;
      }
    }
    if (!gained || (stop && stop())) break;
  }
  ++changes_;
  Compute_Wire_Length();  // every pin's place, and the total from scratch
  return moves;
}
