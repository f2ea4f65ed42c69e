// The design fplan floorplans: a module file, or a GSRC Bookshelf design
// converted to one in memory.
#pragma once

#include <set>
#include <stdexcept>
#include <string>
#include <vector>

#include "fplan/clo_red.h"

/// Input that cannot be taken; what() is one line naming the file.
struct Input_Error : std::runtime_error {
  using std::runtime_error::runtime_error;
};

/// Reads `input` into fp: BASE.blocks (with BASE.nets and BASE.pl) when
/// `input` ends in ".blocks" or is no file but BASE.blocks is, else the
/// module file `input`. Soft blocks of a Bookshelf design become soft
/// modules (a module file has none). Notes about renamed or dropped items and reader
/// warnings go to `notes`.
void load_design(const std::string& input, Clo_Red_Graph& fp, std::vector<std::string>& notes);

/// The terminal names of the Bookshelf design `input` names (as load_design
/// finds it); none for a module file.
std::set<std::string> design_pads(const std::string& input);
