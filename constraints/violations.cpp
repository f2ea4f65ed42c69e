/*
 * Compares a placement with the constraints and returns a line of text for each breach found. The
 * passes run one after another over fixed blocks, orientation policies, halos, blockages,
 * boundaries, regions and groups, and that is the order of the lines. They share only the block
 * numbering, which must be the same in `placed` and in the constraints. Blocks not placed are
 * passed over, so a partial placement can be checked too.
 */
#include "constraints/violations.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <numeric>

namespace {

// Takes the width and height as placed, so no orientation is applied here.
Rect rect_of(const Placed_Block& p) { return {p.x, p.y, p.x + p.width, p.y + p.height}; }

std::string by_text(const Rect& a, const Rect& b) {
  return length_text(overlap_x(a, b)) + " x " + length_text(overlap_y(a, b));
}

// Union-find over group members.
int root(std::vector<int>& up, int k) {
  while (up[static_cast<std::size_t>(k)] != k) k = up[static_cast<std::size_t>(k)] = up[static_cast<std::size_t>(up[static_cast<std::size_t>(k)])];
  // The loop has pointed the entries it passed at their grandparents, which shortens later
  // searches. What is left in k is its own parent and stands for its whole set.
  return k;
}

}  // namespace

std::vector<std::string> violations(const Constraints& c, const std::vector<Placed_Block>& placed,
                                    double outline_width, double outline_height) {
  std::vector<std::string> out;
  // `placed` may be shorter than the list of names; indexes from n on count as not placed.
  const std::size_t n = std::min(placed.size(), c.names.size());
  const auto name = [&](std::size_t k) -> const std::string& { return c.names[k]; };

  for (const Fixed_Block& f : c.fixed) {
    const auto b = static_cast<std::size_t>(f.block);
    if (b >= n || !placed[b].placed) continue;
    const Placed_Block& p = placed[b];
    // Position, orientation and size are tested apart, so one block can give up to three lines.
    if (std::abs(p.x - f.x) > kSlack || std::abs(p.y - f.y) > kSlack)
      out.push_back(name(b) + ": fixed at " + point_text(f.x, f.y) + ", placed at " + point_text(p.x, p.y));
    if (p.orientation != f.orientation)
      out.push_back(name(b) + ": fixed in orientation " + f.orientation + ", placed " + p.orientation);
    // A width of 0 means the constraint gave no size, so there is none to compare.
    if (f.width > 0 && (std::abs(p.width - f.width) > kSlack || std::abs(p.height - f.height) > kSlack))
      out.push_back(name(b) + ": fixed as " + length_text(f.width) + " x " + length_text(f.height) + ", placed " +
                    length_text(p.width) + " x " + length_text(p.height));
  }

  for (std::size_t k = 0; k < n; ++k)
    if (placed[k].placed && !policy_allows(c.policy[k], placed[k].orientation))
      out.push_back(name(k) + ": orientation " + placed[k].orientation + ", policy " + policy_name(c.policy[k]));

  // Footprints, by their left sides: a pair is looked at only while the
  // right one starts before the left one's footprint ends.
  std::vector<std::size_t> order;
  // Indexed by block number. Entries of blocks not placed stay empty and are kept out of `order`,
  // which is what the sweep walks.
  std::vector<Rect> foot(n);
  double widest_halo = 0;
  for (std::size_t k = 0; k < n; ++k) {
    if (!placed[k].placed) continue;
    foot[k] = rect_of(placed[k]).grown(c.halo[k].x, c.halo[k].y);
    widest_halo = std::max(widest_halo, c.halo[k].x);
    order.push_back(k);
  }
  // widest_halo covers x only, so halos in y need their own look. With no halo at all the whole
  // pass is skipped.
  if (widest_halo > 0 || std::any_of(c.halo.begin(), c.halo.end(), [](const Halo& h) { return h.y > 0; })) {
    // The inner loop stops at the first footprint that starts too far right, which is right only
    // in this order. With x ranges [0, 5], [3, 8], [6, 9], the first is compared with the second
    // alone, the second with the third.
    std::sort(order.begin(), order.end(), [&](std::size_t a, std::size_t b) { return foot[a].x0 < foot[b].x0; });
    std::vector<std::pair<std::size_t, std::size_t>> pairs;
    for (std::size_t i = 0; i < order.size(); ++i)
      for (std::size_t j = i + 1; j < order.size() && foot[order[j]].x0 < foot[order[i]].x1 - kSlack; ++j) {
        const std::size_t a = order[i], b = order[j];
        if (c.group[a] >= 0 && c.group[a] == c.group[b]) continue;
        const Halo ha = c.halo[a], hb = c.halo[b];
        if (ha.x <= 0 && ha.y <= 0 && hb.x <= 0 && hb.y <= 0) continue;  // a plain overlap is no halo's
        if (overlap(foot[a], foot[b])) pairs.emplace_back(std::min(a, b), std::max(a, b));
      }
    // The sweep finds pairs from left to right; sorting by block number keeps the order of the
    // lines independent of positions.
    std::sort(pairs.begin(), pairs.end());
    for (const auto& [a, b] : pairs) out.push_back(name(a) + ", " + name(b) + ": halos overlap by " + by_text(foot[a], foot[b]));
  }

  for (std::size_t k = 0; k < n; ++k) {
    if (!placed[k].placed) continue;
    // The block itself without its halo: a halo may reach over a blockage.
    const Rect r = rect_of(placed[k]);
    for (std::size_t j = 0; j < c.blockages.size(); ++j)
      if (overlap(r, c.blockages[j]))
        out.push_back(name(k) + ": overlaps blockage " + std::to_string(j + 1) + " " + rect_text(c.blockages[j]) + " by " +
                      by_text(r, c.blockages[j]));
  }

  // The edges: the outline's, or the placed blocks' bounding box.
  Rect frame{0, 0, outline_width, outline_height};
  if (outline_width <= 0) {
    constexpr double kFar = std::numeric_limits<double>::max();
    // An inside-out frame, so the first placed block replaces all four sides. If none is placed it
    // stays so, but then the loop below skips every block as well.
    frame = {kFar, kFar, -kFar, -kFar};
    for (std::size_t k = 0; k < n; ++k) {
      if (!placed[k].placed) continue;
      const Rect r = rect_of(placed[k]);
      frame = {std::min(frame.x0, r.x0), std::min(frame.y0, r.y0), std::max(frame.x1, r.x1), std::max(frame.y1, r.y1)};
    }
  }
  for (std::size_t k = 0; k < n; ++k) {
    if (!placed[k].placed || !c.boundary[k]) continue;
    const Boundary side = *c.boundary[k];
    const Rect r = rect_of(placed[k]);
    struct Gap {
      bool asked;
      const char* edge;
      double distance;
    };
    // Distances are absolute, so a block that runs past an edge is as much off it as one that
    // stops short.
    const Gap gaps[4] = {{boundary_left(side), "left", std::abs(r.x0 - frame.x0)},
                         {boundary_right(side), "right", std::abs(frame.x1 - r.x1)},
                         {boundary_bottom(side), "bottom", std::abs(r.y0 - frame.y0)},
                         {boundary_top(side), "top", std::abs(frame.y1 - r.y1)}};
    bool off = false;
    std::string text;
    for (const Gap& g : gaps) {
      if (!g.asked) continue;
      // One asked edge out of reach is enough, but the text lists all asked ones: a corner block
      // that meets one edge and misses the other by 3 shows both distances.
      off = off || g.distance > kSlack;
      text += (text.empty() ? "" : ", ") + length_text(g.distance) + " from the " + g.edge + " edge";
    }
    if (!off) continue;
    const bool corner = static_cast<int>(side) >= static_cast<int>(Boundary::bottom_left);
    out.push_back(name(k) + ": " + (corner ? std::string("not in the ") + boundary_name(side) + " corner: " : "") + text);
  }

  for (std::size_t k = 0; k < n; ++k) {
    if (!placed[k].placed || !c.region[k]) continue;
    const Rect r = rect_of(placed[k]), &g = *c.region[k];
    // The largest overshoot of the four sides, negative if the block lies well within: x from 8 to
    // 13 in a region ending at 10 gives 3.
    const double outside = std::max({g.x0 - r.x0, r.x1 - g.x1, g.y0 - r.y0, r.y1 - g.y1});
    if (outside > kSlack) out.push_back(name(k) + ": " + length_text(outside) + " outside region " + rect_text(g));
  }

  for (std::size_t g = 0; g < c.groups.size(); ++g) {
    std::vector<int> members;
    for (int m : c.groups[g])
      if (static_cast<std::size_t>(m) < n && placed[static_cast<std::size_t>(m)].placed) members.push_back(m);
    // Holds positions in `members`, not block numbers, as do the arguments of root().
    std::vector<int> up(members.size());
    std::iota(up.begin(), up.end(), 0);
    for (std::size_t i = 0; i < members.size(); ++i)
      for (std::size_t j = i + 1; j < members.size(); ++j)
        if (touch(rect_of(placed[static_cast<std::size_t>(members[i])]), rect_of(placed[static_cast<std::size_t>(members[j])])))
          up[static_cast<std::size_t>(root(up, static_cast<int>(i)))] = root(up, static_cast<int>(j));
    // The parts, each in the group's order, in the order of their first block.
    std::vector<std::vector<int>> parts;
    std::vector<int> part_of(members.size(), -1);
    for (std::size_t i = 0; i < members.size(); ++i) {
      const auto r = static_cast<std::size_t>(root(up, static_cast<int>(i)));
      // The first member met of a set opens its part, which puts the parts in the order of their
      // first block.
      if (part_of[r] < 0) {
        part_of[r] = static_cast<int>(parts.size());
        parts.emplace_back();
      }
      parts[static_cast<std::size_t>(part_of[r])].push_back(members[i]);
    }
    // A group with no placed member or a single part has nothing to report.
    if (parts.size() <= 1) continue;
    std::string s = "group " + std::to_string(g + 1) + " (";
    // The brackets name the whole group, placed or not; the parts after them hold placed blocks
    // only, as in "group 1 (a, b, c): not connected: a b | c".
    for (std::size_t k = 0; k < c.groups[g].size(); ++k) s += (k ? ", " : "") + name(static_cast<std::size_t>(c.groups[g][k]));
    s += "): not connected:";
    for (std::size_t p = 0; p < parts.size(); ++p) {
      if (p) s += " |";
      for (int m : parts[p]) s += " " + name(static_cast<std::size_t>(m));
    }
    out.push_back(s);
  }
  return out;
}
