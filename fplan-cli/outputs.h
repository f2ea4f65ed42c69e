// fplan's result files: the placement (.pl, .rect), its picture (SVG) and
// the summary (JSON), each written whole or not at all.
#pragma once

#include <string>
#include <utility>
#include <vector>

#include "fplan-cli/options.h"
#include "api/run_result.h"
#include "constraints/constraints.h"
#include "fplan/fplan.h"
#include "input/input.h"

/// Everything the result files describe. The runs' figures are in the
/// design's grid units; every file gives design units.
struct Outcome {
  const FloorPlan& fp;  // the design as read
  const Fplan_Options& o;
  double outline_width = 0;  // in the design's grid units (fp.grid() per design unit); 0: no outline
  double outline_height = 0;
  const std::vector<Run_Result>& runs;
  int best = -1;  // index into runs
  int signal = 0;
  const Run_Result* start = nullptr;  // the start placement as packed, when given
  const std::vector<Loaded_Pad>* terminals = nullptr;  // a Bookshelf design's
  const Constraints* constraints = nullptr;  // when given (o.constraints)
};

/// The best placement as a GSRC Bookshelf placement: "UCLA pl 1.0", then
/// "name x y : N" per module with its lower-left corner, orientation N as
/// read or W, turned a quarter turn anticlockwise.
std::string pl_text(const Outcome& out);

/// The best placement as a rectangle-file block (read by fplan-plot --rect).
std::string rect_text(const Outcome& out);

/// The best placement drawn by the plot library.
std::string svg_text(const Outcome& out);

/// The best placement as DEF: die (the outline, else the chip), every block
/// a component placed with its orientation, the pads (a Bookshelf design's
/// terminals at their .pl places; a module file's pads where the wire
/// length counted them) as fixed pins. See exchange/layout.h.
std::string def_text(const Outcome& out);

/// Every block as a LEF macro: its size as read, its pins at their places.
std::string lef_text(const Outcome& out);

/// The summary: input, mode, options, every run and which is best.
std::string json_text(const Outcome& out);
