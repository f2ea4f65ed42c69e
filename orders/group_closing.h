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

/// Moves members of the groups of `rules` that do not form one connected
/// piece in the placement of modules 1..count (corners by label in x_of
/// and y_of, extents width and height) so that they do, where free space
/// allows; width and height follow. Only a placement that keeps every
/// other rule is mended. Fixed modules never move; nothing moves when
/// every group is connected. True when a module moved.
bool close_groups(const Modules& modules, const Placement_Rules& rules, int count, std::vector<int>& x_of,
                  std::vector<int>& y_of, int& width, int& height);
