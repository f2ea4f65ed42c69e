// Closing groups after a packing: a packing to the lower left moves each
// module down and left on its own, so members of a group that touched in
// the placement the orders came from can end a few units apart. Members of
// a group left in pieces are moved beside another piece, into free space
// that keeps every rule the module has (outline, edges, region, halos,
// blockages), when such a place exists. This mends a finished placement,
// not the search's packings: weighed after every move, it cost n100 a
// third of its moves and lost it runs that met everything.
#pragma once

#include <vector>

#include "fplan/fplan.h"
#include "rules/placement_rules.h"

/// The pieces the members of a group form in the placement `info`
/// (module label - 1), sides shared over a length above 0 joining them:
/// piece_of[k] for the k-th member. Returns their count.
int group_pieces(const std::vector<int>& members, const Modules_Info& info, std::vector<int>& piece_of);

/// Moves members of the groups of `rules` that do not form one connected
/// piece in the placement of modules 1..count (`info`, extents width and
/// height) so that they do, where free space allows; width and height
/// follow. Only a placement that keeps every other rule is mended. Fixed
/// modules never move; nothing moves when every group is connected. True
/// when a module moved.
bool close_groups(const Placement_Rules& rules, int count, Modules_Info& info, int& width, int& height);
