/*
 * Holds a placement's lines against the design's blocks and collects a message for each mismatch.
 * The first loop matches lines to blocks by name and fills placed, which is indexed like in.blocks
 * and which the later steps read. Then come blocks without a line, overlapping pairs, blocks past
 * the outline and violated constraints, in that order. Most mismatches are collected so that one
 * call reports them together, while an unknown name or a soft block without a size throws at once.
 */
#include "fplan-check/placement_check.h"

#include <algorithm>
#include <cmath>
#include <unordered_map>

#include "constraints/violations.h"
#include "errors/errors.h"

namespace {

// How far a soft block's shape may miss its area or aspect range.
constexpr double kShapeShare = 0.005;

std::string size_text(double w, double h) { return length_text(w) + " x " + length_text(h); }

}  // namespace

std::vector<std::string> check_placement(const Check_Input& in) {
  std::vector<std::string> problems;
  std::unordered_map<std::string, std::size_t> index;
  for (std::size_t k = 0; k < in.blocks.size(); ++k) index.emplace(in.blocks[k].name, k);
  std::vector<Placed_Block> placed(in.blocks.size());
  for (Placed_Block& p : placed) p.placed = false;
  // 0 stands for no line yet, which works because read_pl_lines counts lines from 1.
  std::vector<int> line_of(in.blocks.size(), 0);

  for (const Pl_Line& l : in.lines) {
    const auto it = index.find(l.name);
    if (it == index.end()) {
      if (in.pads.count(l.name)) continue;
      throw Read_Error(in.file, l.line, "unknown block '" + l.name + "'");
    }
    const std::size_t k = it->second;
    const Block_Shape& b = in.blocks[k];
    if (line_of[k] != 0) {
      problems.push_back(l.name + ": placed twice (lines " + std::to_string(line_of[k]) + " and " + std::to_string(l.line) + ")");
      continue;
    }
    // Set on the first line only: a repeated name is reported above and then ignored, so the later
    // checks use the first position.
    line_of[k] = l.line;
    Placed_Block& p = placed[k];
    p = {true, l.x, l.y, 0, 0, l.orientation};
    if (b.soft) {
      if (!l.width) throw Read_Error(in.file, l.line, "soft block '" + l.name + "' without its size ('# W x H' after its position)");
      p.width = *l.width;
      p.height = *l.height;
      // A refused shape still stays in placed, so overlaps and the outline are checked with the
      // size as given.
      if (!soft_shape_allowed(b, p.width, p.height, kShapeShare))
        problems.push_back(l.name + ": " + size_text(p.width, p.height) + " is no shape of it (" + shape_text(b) + ")");
      continue;
    }
    const Size s = placed_size(b, l.orientation);
    p.width = s.width;
    p.height = s.height;
    // For a hard block the size note is optional and only compared; the design's size, turned by
    // the orientation, is what counts.
    if (l.width && (std::abs(*l.width - s.width) > kSlack || std::abs(*l.height - s.height) > kSlack))
      problems.push_back(l.name + ": size " + size_text(*l.width, *l.height) + " given, but the block placed " +
                         l.orientation + " is " + size_text(s.width, s.height));
  }
  for (std::size_t k = 0; k < in.blocks.size(); ++k)
    if (!placed[k].placed) problems.push_back(in.blocks[k].name + ": not placed");

  // Overlaps, by left sides: a pair is looked at while the right one starts
  // before the left one ends.
  std::vector<std::size_t> order;
  for (std::size_t k = 0; k < placed.size(); ++k)
    if (placed[k].placed) order.push_back(k);
  const auto rect = [&](std::size_t k) {
    const Placed_Block& p = placed[k];
    return Rect{p.x, p.y, p.x + p.width, p.y + p.height};
  };
  std::sort(order.begin(), order.end(), [&](std::size_t a, std::size_t b) { return placed[a].x < placed[b].x; });
  std::vector<std::pair<std::size_t, std::size_t>> pairs;
  // As order is sorted by left side, the inner loop can stop at the first block starting at or
  // beyond this one's right side: no later one starts further left. With a block from 0 to 10, a
  // neighbour starting at 10 ends the search.
  for (std::size_t i = 0; i < order.size(); ++i)
    for (std::size_t j = i + 1; j < order.size() && placed[order[j]].x < rect(order[i]).x1 - kSlack; ++j)
      if (overlap(rect(order[i]), rect(order[j]))) pairs.emplace_back(std::min(order[i], order[j]), std::max(order[i], order[j]));
  // Brings the messages from the order of the sweep into the design's order of blocks.
  std::sort(pairs.begin(), pairs.end());
  for (const auto& [a, b] : pairs) {
    const Rect ra = rect(a), rb = rect(b);
    problems.push_back(in.blocks[a].name + ", " + in.blocks[b].name + ": overlap by " +
                       size_text(overlap_x(ra, rb), overlap_y(ra, rb)));
  }

  if (in.outline_width > 0)
    for (std::size_t k : order) {
      const Rect r = rect(k);
      // The largest of the four overhangs, negative for a block well inside. In an outline of 100
      // x 50, a block over 95 to 103 and 10 to 20 gives max(-95, -10, 3, -30) = 3.
      const double out = std::max({-r.x0, -r.y0, r.x1 - in.outline_width, r.y1 - in.outline_height});
      if (out > kSlack)
        problems.push_back(in.blocks[k].name + ": outside the outline " + size_text(in.outline_width, in.outline_height) +
                           " by " + length_text(out));
    }

  if (in.constraints != nullptr)
    for (std::string& v : violations(*in.constraints, placed, in.outline_width, in.outline_height)) problems.push_back(std::move(v));
  return problems;
}
