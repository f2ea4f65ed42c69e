// The constraints file: JSON as docs/constraints.md and
// docs/constraints.schema.json give it, read against the design's blocks.
#pragma once

#include <string>
#include <vector>

#include "constraints/block_shape.h"
#include "constraints/constraints.h"

/// Reads the constraints in `text` for the design's `blocks` (their names
/// in design order). Throws Read_Error, "FILE: PATH: problem" with the JSON
/// path of the value at fault ("cons.json: fixed[3].block: unknown block
/// 'bk99'"), on text that is not JSON, a key it does not know, a value of
/// the wrong kind or out of range, an unknown block, orientation, edge or
/// policy, a block fixed twice or in two groups, a fixed orientation or
/// size the block cannot take. Whether the constraints can be met together
/// is feasibility_problems' to say.
Constraints read_constraints(const std::string& text, const std::string& file, const std::vector<Block_Shape>& blocks);

/// read_constraints on the file at `path` (named in messages as given).
Constraints read_constraints_file(const std::string& path, const std::vector<Block_Shape>& blocks);
