// What one run sends back to the process that started it: its figures and
// the placement, as text through a pipe.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "fplan/clo_red.h"

struct Run_Result {
  int run = 0;  // 0-based
  std::uint32_t seed = 0;
  std::int64_t area = 0;
  std::int64_t width = 0;
  std::int64_t height = 0;
  std::int64_t wire = 0;
  double dead_space = 0;  // percent of the area
  double cpu_seconds = 0;
  std::int64_t perturbations = 0;  // moves the search made and weighed, tries taken back included
  double cost = -1;      // by which runs are compared (Run_Costs); set by the comparing process, < 0: unset
  bool fits = true;      // within the outline (true without one)
  // What the placement misses of the constraints (none without them), a
  // line each; set by the comparing process, as the cost is.
  bool meets_constraints = true;
  std::vector<std::string> violations;
  bool stopped = false;  // ended early by a signal
  std::vector<char> rotated;  // per module: turned a quarter turn anticlockwise
  std::vector<unsigned char> mirror;  // per module: kMirrorX | kMirrorY, as placed
  std::string rect;           // the placement as a rectangle-file block
};

/// The message of a finished run on fp's current placement.
std::string encode_result(const Run_Result& r);

/// Reads a message of encode_result back; false when it is cut short or
/// malformed (`why` then says where).
bool decode_result(const std::string& text, Run_Result& r, std::string& why);

/// Fills the figures and placement of r from fp's current placement.
void take_placement(const Clo_Red_Graph& fp, Run_Result& r);
