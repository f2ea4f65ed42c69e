// Rectangles as the placement tests check them, by their own plain code:
// overlap, sides shared, and whether a group's rectangles form one piece.
#pragma once

#include <algorithm>
#include <vector>

struct Check_Box {
  int x0, y0, x1, y1;
};

inline bool overlap(const Check_Box& a, const Check_Box& b) {
  return a.x0 < b.x1 && b.x0 < a.x1 && a.y0 < b.y1 && b.y0 < a.y1;
}

/// Whether a and b share a piece of a side (a length above 0).
inline bool share_side(const Check_Box& a, const Check_Box& b) {
  const int ox = std::min(a.x1, b.x1) - std::max(a.x0, b.x0);
  const int oy = std::min(a.y1, b.y1) - std::max(a.y0, b.y0);
  return (ox == 0 && oy > 0) || (oy == 0 && ox > 0);
}

/// Whether the rectangles of `members` (box_of(label)) form one piece,
/// shared sides joining them.
template <class Box_Of>
bool connected(const std::vector<int>& members, Box_Of box_of) {
  std::vector<char> reached(members.size(), 0);
  if (members.empty()) return true;
  reached[0] = 1;
  for (bool grew = true; grew;) {
    grew = false;
    for (std::size_t a = 0; a < members.size(); ++a)
      for (std::size_t b = 0; b < members.size(); ++b)
        if (reached[a] && !reached[b] && share_side(box_of(members[a]), box_of(members[b]))) reached[b] = grew = true;
  }
  return std::all_of(reached.begin(), reached.end(), [](char c) { return c != 0; });
}
