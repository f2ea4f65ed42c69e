// A placement to draw: module rectangles, pin and pad positions, taken
// from a quenlix rectangle file or from the final report morvane prints.
#pragma once

#include <cstdint>
#include <iosfwd>
#include <optional>
#include <string>
#include <vector>

#include "fplan/fplan.h"

/// A placement file that cannot be read, or that does not fit the design;
/// what() is one line.
struct Plot_Error : Read_Error {
  using Read_Error::Read_Error;
};

struct Point {
  std::int64_t x = 0;
  std::int64_t y = 0;
};

struct Placed_Module {
  std::int64_t x = 0, y = 0, w = 0, h = 0;  // lower-left corner and size
  bool rotated = false;                     // turned a quarter turn from its outline as read
};

struct Placed_Net {
  std::string name;
  std::vector<Point> pins;
  std::vector<bool> pad;  // pad[k]: pins[k] is a pad of the parent module
};

struct Placement {
  std::int64_t width = 0, height = 0;  // the chip, from (0, 0)
  std::int64_t area = 0;               // as the file states it
  std::optional<std::int64_t> wire;
  std::optional<double> time;
  std::vector<Placed_Module> modules;  // in module-file order
  std::vector<Placed_Net> nets;        // in net-id order
};

// ---- rectangle files ----

struct Rect_Block {
  double time = 0;
  std::int64_t area = 0, wire = 0;
  struct Rect {
    std::int64_t x, y, rx, ry;
  };
  std::vector<Rect> rects;
  std::vector<std::vector<Point>> nets;
};

/// Every block of a rectangle file. Its numbers are design units, taken onto
/// a grid of `grid` units per design unit (FloorPlan::grid()): decimals on
/// that grid are read exactly (areas on a grid of grid^2), others refused.
std::vector<Rect_Block> read_rect_blocks(std::istream& in, const std::string& file, int grid = 1);

/// The block as a rectangle file holds it, numbers in design units (exact
/// decimals of its grid units divided by `grid`): what read_rect_blocks
/// reads back, and with grid 1 the text the engine's placement gives.
std::string rect_block_text(const Rect_Block& block, int grid);

/// The placement of `block`, checked against the design `fp` it was made for.
Placement placement_from_rect(const FloorPlan& fp, const Rect_Block& block);

// ---- Bookshelf placements ----

/// Lower-left corners and orientations by module (design order), as a
/// Bookshelf .pl gives them: a quarter turn anticlockwise, then a mirror
/// (kMirrorX | kMirrorY) of the placed module; a soft module's width (0: the
/// shape it was read at).
struct Corner_Placement {
  std::vector<std::int64_t> x, y;
  std::vector<char> turned;
  std::vector<unsigned char> mirror;
  std::vector<int> width;
  // Pads scaled from the parent module's outline to the chip, as the
  // engine counts them (a module file's); else where the design puts them
  // (a Bookshelf design's terminals).
  bool pads_on_chip = false;
};

/// The modules of fp at their corners, pins turned and mirrored with them,
/// pads as c says; the chip from (0, 0) to the farthest
/// module corner. Throws Plot_Error when a corner lies below or left of 0.
Placement placement_from_corners(const FloorPlan& fp, const Corner_Placement& c);

// ---- morvane's final report ----

/// One graph dump: node labels by position, edges as 0-based positions.
struct Graph_Dump {
  std::vector<std::int64_t> node_label;
  struct Edge {
    int source, target;
    std::int64_t length;
  };
  std::vector<Edge> edges;
};

struct Final_Report {
  Graph_Dump h_clo, h_red, v_clo, v_red;
  std::int64_t best_area = 0;
};

/// The last complete final report in a run's standard output.
Final_Report read_final_report(std::istream& in, const std::string& file);

/// Positions by longest paths in the two reduction graphs, sizes from the
/// lengths of the modules' out-edges; pins placed as the engine places them.
Placement placement_from_report(const FloorPlan& fp, const Final_Report& report);
