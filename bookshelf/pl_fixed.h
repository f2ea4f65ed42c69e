// The blocks a Bookshelf design's .pl fixes (NAME X Y : O /FIXED), as
// constraints: each held at that lower-left corner in that orientation,
// as a "fixed" entry of a constraints file holds it.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "bookshelf/bookshelf.h"
#include "constraints/block_shape.h"
#include "constraints/constraints.h"

/// Adds every block of `d` that its .pl, `pl_file`, fixes (read with
/// read_bookshelf's `fixed_blocks`) to `c` as a Fixed_Block: its corner
/// and orientation; a soft block's shape stays the search's. `blocks` are
/// the design's in the constraints' order; `c` is made for them, with no
/// other constraint, when it is none and the .pl fixes a block. A block
/// that `c` fixes already (read from `constraints_file`) keeps that entry
/// when the two agree, corner (within kSlack) and orientation. Throws
/// Read_Error, "PL:LINE: problem" naming `constraints_file` too, when they
/// differ, or when the block's orientation policy there forbids the .pl's
/// orientation. Returns whether the .pl fixes any block.
bool add_pl_fixed(const Bookshelf& d, const std::string& pl_file, const std::vector<Block_Shape>& blocks,
                  const std::string& constraints_file, std::optional<Constraints>& c);
