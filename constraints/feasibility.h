// Constraints that no placement could meet, found before any search: each
// check is sound (it never refuses constraints some placement meets), and
// cheap rather than complete.
#pragma once

#include <string>
#include <vector>

#include "constraints/block_shape.h"
#include "constraints/constraints.h"

/// One line per problem (no line end), none when nothing was found:
/// - fixed blocks that overlap each other (or whose halos do, outside one
///   group), or a blockage; a fixed block outside the outline, outside its
///   region or off its edge of the outline;
/// - a block that fits the outline, or its region, in no orientation its
///   policy allows (a soft block: in no shape of its range);
/// - two blocks at one corner; the blocks of an edge longer together than
///   the edge's length that blockages and fixed blocks leave; a region that
///   does not reach its block's edge;
/// - a group whose blocks are all fixed and not connected, or with a fixed
///   block that no other block of the group can touch (each side at the
///   outline's edge or covered by blockages and other fixed blocks);
/// - blocks and blockages of more area than the outline; blocks with their
///   halos (each its least footprint; in a group, where halos do not apply,
///   its area) of more area than the outline grown by the largest halo.
/// - with a `grid` (the unit placements put corners on), a fixed block
///   whose corner is off it.
/// `blocks` are the design's, in the order of c.names. An outline of width
/// 0 is none: the checks that need one are left out.
std::vector<std::string> feasibility_problems(const Constraints& c, const std::vector<Block_Shape>& blocks,
                                              double outline_width, double outline_height, double grid = 0);
