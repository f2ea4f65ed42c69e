// Decides exactly whether rectangles fit a fixed outline: a branch and bound
// over the relation of every pair (left, right, below, above) with the
// longest-path positions as bounds. Exponential; meant for designs of a dozen
// blocks, where it settles what a search cannot (that no placement fits).
#pragma once

#include <cstdint>
#include <vector>

struct Exact_Block {
  std::int64_t width = 0;
  std::int64_t height = 0;
};

struct Exact_Place {
  std::int64_t x = 0;  // lower-left corner
  std::int64_t y = 0;
  bool turned = false;  // width and height swapped
};

enum class Exact_Verdict { fits, no_fit, undecided };

struct Exact_Outline_Result {
  Exact_Verdict verdict = Exact_Verdict::undecided;
  std::vector<Exact_Place> places;  // by block, when the verdict is fits
  std::int64_t nodes = 0;           // pair relations tried
};

/// Whether the blocks, each unturned or turned a quarter, can be placed
/// without overlap inside [0, width] x [0, height]; gives up (undecided)
/// after `node_limit` tries.
Exact_Outline_Result exact_outline(const std::vector<Exact_Block>& blocks, std::int64_t width, std::int64_t height,
                                   std::int64_t node_limit);
