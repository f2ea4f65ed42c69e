// fplan-check's checks of a placement against its design: every block
// placed once at a size it can take, no two overlapping, all within the
// outline, and every constraint.
#pragma once

#include <set>
#include <string>
#include <vector>

#include "constraints/block_shape.h"
#include "constraints/constraints.h"
#include "fplan-check/pl_file.h"

struct Check_Input {
  std::vector<Block_Shape> blocks;  // the design's, in its order
  std::set<std::string> pads;       // names the placement may give too, passed over
  std::string file;                 // the placement's, for messages
  std::vector<Pl_Line> lines;
  double outline_width = 0, outline_height = 0;  // 0: none
  const Constraints* constraints = nullptr;      // none: no constraints checked
};

/// One line per problem found (no line end), none for a placement that
/// passes: "NAME: not placed", "NAME: placed twice (lines 4 and 9)", a size
/// its block cannot take (a soft block: area within 0.5 % or as a shape
/// of whole units, aspect within its range), "A, B: overlap by W x H",
/// "NAME: outside the outline W x H by D", then violations() of the
/// constraints. Throws Read_Error "FILE:LINE: problem" on a placement that
/// cannot be checked: a name neither a block nor a pad of the design, a
/// soft block without its size.
std::vector<std::string> check_placement(const Check_Input& in);
