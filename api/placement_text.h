// A run's placement as the files other tools read: GSRC Bookshelf .pl.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

#include "api/run_result.h"
#include "constraints/constraints.h"
#include "fplan/fplan.h"
#include "input/input.h"
#include "plot/placement.h"

/// What the .pl names beside the placement.
struct Pl_Source {
  const FloorPlan& fp;     // the design as read
  std::string input;       // the design's path, for the header comment
  std::size_t runs = 1;    // of which `best` is the best
  const Run_Result& best;
  double outline_width = 0;  // grid units; 0: no outline
  double outline_height = 0;
  const std::vector<Loaded_Pad>* terminals = nullptr;  // listed after the blocks
  // The constraints the run was checked against, and their file: the
  // header says whether they are met, fixed blocks' lines end in /FIXED.
  const Constraints* constraints = nullptr;
  std::string constraints_file;
};

/// The run's placement as plot's Placement (rectangles in module order).
/// Throws Plot_Error when the run's rectangles do not match the design.
Placement run_placement(const FloorPlan& fp, const Run_Result& r);

/// The best placement as a GSRC Bookshelf placement, in design units (exact
/// decimals on a design of a finer grid): "UCLA pl 1.0", then
/// "name x y : N" per module with its lower-left corner, orientation N as
/// read or W, turned a quarter turn anticlockwise (then FN, FS, S, FW, FE, E
/// when mirrored), and "/FIXED" on a block the constraints fix.
std::string placement_pl_text(const Pl_Source& out);
