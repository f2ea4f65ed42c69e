// The design fplan floorplans: a module file, or a GSRC Bookshelf design
// converted to one in memory.
#pragma once

#include <set>
#include <string>
#include <vector>

#include "fplan/clo_red.h"

/// What reading a design leaves beside the modules.
struct Loaded_Design {
  /// Renamed or dropped items and reader warnings, a line each.
  std::vector<std::string> notes;
  /// The terminal names of a Bookshelf design (a start placement passes
  /// over them); none for a module file.
  std::set<std::string> pads;
};

/// Reads `input` into fp: BASE.blocks (with BASE.nets and BASE.pl) when
/// `input` ends in ".blocks" or is no file but BASE.blocks is, else the
/// module file `input`. Soft blocks of a Bookshelf design become soft
/// modules (a module file has none). Throws Read_Error, one line naming the
/// file, on input it cannot take.
Loaded_Design load_design(const std::string& input, Clo_Red_Graph& fp);
