// Placements that keep every rule, built block by block: fixed blocks and
// blockages stand first, then the corner blocks, then units in order of
// how bound they are: the blocks of each edge (every order along the edge
// and every shape, depth first, each stacked from one end of its edge),
// region blocks, each group's members (depth first over their places of
// most contact, each sharing a side with a member standing) and the free
// blocks, each at the free place of its own rules that touches most of
// what stands. A unit that finds no place sends the construction back to
// the next placing of the units before it; a unit that stopped a
// construction comes earlier in the next. A dense set of rules on a small
// design leaves the annealing a few narrow basins: a start that meets them
// all is kept as the run's best unless the search finds a better one that
// does too, and a search's placement that misses a few is mended by
// placing those blocks again among the others.
#pragma once

#include <vector>

#include "fplan/clo_red.h"
#include "orders/placement_orders.h"

/// Up to `tries` constructions, each in its own random order within the
/// kinds above (the units that stopped the ones before it earlier), in the
/// outline width x height (engine units), for at most `seconds` of CPU
/// time; the first one that places every block becomes fp's placement (as
/// orders, with its turns), and, when `built` is given, its rectangles
/// (module k + 1 in built[k]). False, fp untouched, when none does or a
/// module is soft.
bool legal_start(Clo_Red_Graph& fp, int width, int height, int tries, double seconds,
                 std::vector<Placed_Rect>* built = nullptr);

/// Mends fp's placement (packed) where it misses its rules in the outline
/// width x height: the blocks that miss (outside the outline, off their
/// edge, out of their region, apart from the largest piece of their group)
/// are taken out and placed again among the others, as legal_start places
/// blocks; each of `rounds` rounds takes out more of the blocks around
/// where they must go, for at most `seconds` of CPU time in all. True, with
/// fp's placement set to the mended one (as orders, with its turns) and
/// its rectangles in `built` when given, when one round places them all.
bool repair_placement(Clo_Red_Graph& fp, int width, int height, int rounds, double seconds,
                      std::vector<Placed_Rect>* built = nullptr);
