// How far a packing misses the placement rules the packing does not hold
// by itself: the search weighs it, and keeps a placement only when it is 0.
#pragma once

#include <cstdint>

#include "fplan/fplan.h"
#include "rules/placement_rules.h"

/// A sum of lengths: the distance of each edge module from its edge (of
/// the outline when the rules name one, else of the W x H chip), how far
/// a region module's far sides lie beyond the region, and for each group
/// the gaps over a shortest tree joining its members (touching sides join;
/// meeting at a corner alone costs 1). 0 when every rule holds.
std::int64_t rule_misses(const Placement_Rules& r, const Modules_Info& info, int W, int H);

/// rule_misses of the placement of modules 1..count once close_groups has
/// mended it (nothing moves when every group is whole or another rule is
/// missed).
std::int64_t rule_misses_closed(const Placement_Rules& r, int count, const Modules_Info& info, int W, int H);
