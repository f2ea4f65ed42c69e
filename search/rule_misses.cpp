/*
 * Scores a packing by summing the lengths by which it breaks the placement rules, so a search can
 * descend toward zero. One pass over the module labels adds the misses of fixed positions, edges
 * and regions, then each group adds the length of its shortest joining tree. The closed variant
 * scores the packing first and, only when something is missed, scores a copy with its groups
 * closed as well.
 */
#include "search/rule_misses.h"

#include "orders/group_closing.h"

#include <algorithm>
#include <limits>
#include <vector>

namespace {

// The length that keeps two placed modules from sharing a piece of a side.
std::int64_t gap(const Module_Info& a, const Module_Info& b) {
  const std::int64_t gx = std::int64_t{std::max(a.x, b.x)} - std::min(a.rx, b.rx);  // > 0: apart in x
  const std::int64_t gy = std::int64_t{std::max(a.y, b.y)} - std::min(a.ry, b.ry);
  // A negative value means the spans overlap on that axis, so only the other axis can add
  // distance.
  if (gx < 0 || gy < 0) return std::max<std::int64_t>({gx, gy, 0});  // side by side or stacked
  // With gx = 2 and gy = 0 this gives 3; the extra 1 keeps a bare corner contact from counting as
  // joined.
  return gx + gy + 1;  // apart both ways, or meeting at a corner
}

// Prim's shortest tree over a group's members.
std::int64_t group_gap(const std::vector<int>& members, const Modules_Info& info) {
  const std::size_t n = members.size();
  if (n < 2) return 0;
  thread_local std::vector<std::int64_t> best;
  thread_local std::vector<char> in;
  best.assign(n, std::numeric_limits<std::int64_t>::max());
  in.assign(n, 0);
  // Member 0 is picked first, and its pass gives the others finite gaps, so the maximum never
  // enters the total.
  best[0] = 0;
  std::int64_t total = 0;
  for (std::size_t step = 0; step < n; ++step) {
    std::size_t next = n;
    for (std::size_t k = 0; k < n; ++k)
      if (!in[k] && (next == n || best[k] < best[next])) next = k;
    in[next] = 1;
    total += best[next];
    const Module_Info& a = info[static_cast<std::size_t>(members[next]) - 1];
    for (std::size_t k = 0; k < n; ++k)
      if (!in[k]) best[k] = std::min(best[k], gap(a, info[static_cast<std::size_t>(members[k]) - 1]));
  }
  return total;
}

}  // namespace

std::int64_t rule_misses(const Placement_Rules& r, const Modules_Info& info, int W, int H) {
  if (!r.active()) return 0;
  const std::int64_t right = r.outline_width > 0 ? r.outline_width : W;
  const std::int64_t top = r.outline_height > 0 ? r.outline_height : H;
  std::int64_t miss = 0;
  // Labels start at 1, so slot 0 of the rule arrays is skipped.
  const std::size_t n = std::min(info.size() + 1, r.fixed.size());
  for (std::size_t l = 1; l < n; ++l) {
    const Module_Info& m = info[l - 1];
    if (r.fixed[l]) {  // packed where it is fixed, unless packed without the rules
      miss += std::abs(m.x - r.x_least[l]) + std::abs(m.y - r.y_least[l]);
      continue;
    }
    if (r.to_left[l]) miss += m.x;
    if (r.to_bottom[l]) miss += m.y;
    // Overshoot counts too: with right = 100, rx = 97 and rx = 103 both miss by 3.
    if (r.to_right[l]) miss += std::abs(right - m.rx);
    if (r.to_top[l]) miss += std::abs(top - m.ry);
    if (r.x_most[l] >= 0) miss += std::max(0, m.rx - r.x_most[l]);
    if (r.y_most[l] >= 0) miss += std::max(0, m.ry - r.y_most[l]);
  }
  for (const std::vector<int>& g : r.groups) miss += group_gap(g, info);
  return miss;
}

std::int64_t rule_misses_closed(const Placement_Rules& r, int count, const Modules_Info& info, int W, int H) {
  const std::int64_t packed = rule_misses(r, info, W, H);
  if (packed == 0 || r.groups.empty() || static_cast<int>(info.size()) < count) return packed;
  thread_local Modules_Info closed;
  closed = info;
  if (!close_groups(r, count, closed, W, H)) return packed;
  // The smaller score is returned, so closing never makes the result worse.
  return std::min(packed, rule_misses(r, closed, W, H));
}
