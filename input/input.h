// The design fplan floorplans: a module file, or a GSRC Bookshelf design
// converted to one in memory.
#pragma once

#include <set>
#include <string>
#include <vector>

#include "bookshelf/bookshelf.h"
#include "fplan/clo_red.h"

/// A terminal of a Bookshelf design as its files give it.
struct Loaded_Pad {
  std::string name;
  bool placed = false;  // the .pl gave a position
  double x = 0, y = 0;  // as the .pl gave them, fractions kept
  std::string net;      // the first net it is on (its name, else the pad's); "" on none
};

/// What reading a design leaves beside the modules.
struct Loaded_Design {
  /// Dropped items and reader warnings, a line each.
  std::vector<std::string> notes;
  /// The terminal names of a Bookshelf design (a start placement passes
  /// over them); none for a module file.
  std::set<std::string> pads;
  /// The terminals of a Bookshelf design in the order of its .blocks file;
  /// none for a module file.
  std::vector<Loaded_Pad> terminals;
};

/// Reads `input` into fp: BASE.blocks (with BASE.nets and BASE.pl) when
/// `input` ends in ".blocks" or is no file but BASE.blocks is, else the
/// module file `input`. A Bookshelf design's modules carry its blocks' own
/// names, of any length; its soft blocks become soft modules (a module file
/// has none). Throws Read_Error, one line naming the file (and the line),
/// on input it cannot take: also a folder, a placement or net file given
/// as the design, and a module of zero width or height.
Loaded_Design load_design(const std::string& input, Clo_Red_Graph& fp);

/// Makes fp the Bookshelf design `design`, read from `blocks_file` (named
/// in messages), as load_design does: through a module file of numbered
/// modules that then get their blocks' names back, soft blocks made soft.
Loaded_Design load_bookshelf(const Bookshelf& design, const std::string& blocks_file, Clo_Red_Graph& fp);
