// Where a first placement puts the modules the rules tie to the outline's
// edges or to a region, before the others are packed around them: along
// their edges and inside their regions, clear of the obstacles and of each
// other. A start whose edge modules already touch their edges reads as
// orders in which nothing lies between them and their edges, so the search
// starts with them met instead of moving them out of a dense packing.
#pragma once

#include <vector>

#include "rules/placement_rules.h"
#include "skyline/skyline_packing.h"

/// For each module k (label k + 1) the rules tie to an edge or a region,
/// but not fixed: its place, in the shape of items[k] that runs shortest
/// along its edge, at the lowest (leftmost, along a bottom or top edge)
/// place of its edge or region that covers none of `obstacles` nor a module
/// placed before it (with halos), corners first, then edges, then regions,
/// each in label order; the outline is width x height. Each module placed
/// is added to `obstacles`, grown by its halo; `placed[k]` says which were.
/// A module with no such place is left to the caller.
std::vector<Skyline_Place> place_ruled_modules(const Placement_Rules& rules, const std::vector<Skyline_Item>& items,
                                               std::int64_t width, std::int64_t height,
                                               std::vector<Skyline_Obstacle>& obstacles, std::vector<char>& placed);

/// A group of modules the first placement packs as one item: side by side
/// in their lowest shapes (a row) or stacked in their narrowest (a
/// column), so that the group starts as one cluster.
struct Group_Item {
  std::vector<int> members;        // module indices (label - 1)
  std::vector<int> row, column;    // each member's shape in the row, the column
  Skyline_Item item;               // the row's and the column's extents, by width
  bool row_first = true;           // item.shapes[0] is the row
};

/// The groups of `rules` none of whose members is fixed or `placed`.
std::vector<Group_Item> group_items(const Placement_Rules& rules, const std::vector<Skyline_Item>& items,
                                    const std::vector<char>& placed);

/// The members' places, given where the group's item went.
void place_group(const Group_Item& group, const Skyline_Place& at, const std::vector<Skyline_Item>& items,
                 std::vector<Skyline_Place>& places);
