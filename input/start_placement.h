// A placement to start the search from: a Bookshelf placement file naming
// every module with its lower-left corner and orientation, read against the
// design, and set as the engine's first state.
#pragma once

#include <cstdint>
#include <istream>
#include <set>
#include <string>
#include <vector>

#include "fplan/clo_red.h"

/// Corners and turns by module index (the order of the design), in the
/// design's grid units.
struct Start_Placement {
  std::vector<std::int64_t> x;
  std::vector<std::int64_t> y;
  std::vector<char> turned;  // E, W, FE, FW: a quarter turn (hard modules)
  std::vector<unsigned char> mirror;  // then mirrored (kMirrorX | kMirrorY): FN, FS, S, FW, FE, E
  std::vector<int> width;    // soft modules given a shape ("# W x H"): W; else 0
};

/// Reads "name x y [: ORIENT] [/FIXED]" lines (an optional banner such as
/// "UCLA pl 1.0" first, "#" starts a comment) naming each module of fp once,
/// none /FIXED but those in `fixed_taken`, the blocks something else holds
/// in place (constraints, or a drawing that moves nothing; without the set
/// every fixed block is refused; pads may be fixed); a soft
/// module's line may end in the comment "# W x H" fplan writes, its shape
/// (an orientation of a soft module is passed over: its shape says it); names in
/// `pads` (the design's terminals) are passed over. Numbers are design units,
/// taken onto fp's grid (FloorPlan::grid()): a corner off the grid is rounded
/// to the nearest grid unit (only the modules' order counts), a shape off it
/// is none of the module's shapes. Throws Read_Error,
/// "FILE:LINE: problem" or "FILE: problem", on a malformed line, a name that
/// is neither, a module named twice or one not named.
Start_Placement read_start(std::istream& in, const std::string& file, const FloorPlan& fp,
                           const std::set<std::string>& pads, const std::set<std::string>* fixed_taken = nullptr);
/// read_start on the file `path` (a folder is refused: "is a directory").
Start_Placement read_start_file(const std::string& path, const FloorPlan& fp, const std::set<std::string>& pads,
                                const std::set<std::string>* fixed_taken = nullptr);

/// Sets fp's placement to the module orders of `start` (each module at the
/// size its turn gives it, mirrored as it says) and returns the number of overlapping module
/// pairs, which packing separates. A module fp keeps from turning
/// (FloorPlan::may_turn) or mirroring (may_mirror) takes neither from the
/// start.
int set_start(Clo_Red_Graph& fp, const Start_Placement& start);
