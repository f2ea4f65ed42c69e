// A design and its runs as the constraint checks see them: the blocks'
// sizes, each run's blocks as placed, and what each run misses.
#pragma once

#include <vector>

#include "api/run_result.h"
#include "constraints/block_shape.h"
#include "constraints/constraints.h"
#include "constraints/violations.h"
#include "fplan/clo_red.h"
#include "fplan/fplan.h"

/// The design's blocks in module order, in design units (constraints are):
/// a hard block's size as read, a soft block's area and aspect range.
std::vector<Block_Shape> block_shapes(const FloorPlan& fp);

/// Limits each block's orientations in fp to its policy in c (blocks by
/// module order): flip keeps it from turning, none from turning and
/// mirroring. Set before the runs; the search keeps to it.
void limit_orientations(const Constraints& c, FloorPlan& fp);

/// Makes the search keep to c: each fixed block frozen in its orientation
/// (and shape) and every placement rule (placement_rules.h) set on fp on
/// its grid, rounded so that a placement that holds the rules meets c.
/// The outline W x H (0: none) is on the grid. Nothing is set when c asks
/// nothing beyond orientations (limit_orientations).
void apply_constraints(const Constraints& c, Clo_Red_Graph& fp, double outline_width, double outline_height);

/// The run's blocks as placed: corners, sizes after any turn, the
/// orientations' names as the .pl gives them. Throws Plot_Error when the
/// run's rectangles do not match the design.
std::vector<Placed_Block> placed_blocks(const FloorPlan& fp, const Run_Result& r);

/// Sets r.violations and r.meets_constraints: what the run's placement
/// misses of c in the outline [0, W] x [0, H] (W = 0: none), W and H on
/// the design's grid (FloorPlan::grid()) as the engine has them.
void check_constraints(const Constraints& c, const FloorPlan& fp, double outline_width, double outline_height,
                       Run_Result& r);
