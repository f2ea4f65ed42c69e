// Fuzz harness of fplan's input readers, shared by the libFuzzer targets
// and the replay test: each entry takes raw bytes and returns "" when every
// check held, else a one-line description of what broke. A refusal
// (Read_Error) is an accepted outcome.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace fplan_fuzz {

/// The line that parts the three texts of a Bookshelf input.
inline constexpr const char* kBookshelfSeparator = "%%";

/// Reads the bytes as a Bookshelf design: the .blocks, .nets and .pl texts
/// one after another, parted by lines holding only kBookshelfSeparator (a
/// part not given is empty). A design taken must hold what its readers
/// promise, and load as fplan loads it with the blocks' own names.
std::string read_bookshelf_design(const std::uint8_t* data, std::size_t size);

/// Reads the bytes as a start placement of a fixed small design (hard
/// modules a, b, c, soft module s, pads p1 and p2). A placement taken is
/// set as the engine's state and packed: the engine's check holds and the
/// packed modules keep their sizes and do not overlap.
std::string read_start_placement(const std::uint8_t* data, std::size_t size);

/// Reads the bytes as a constraints file (JSON) of a fixed small design
/// (hard blocks b1, b2, b4, b6, soft blocks b3, b5). Constraints taken must
/// hold what the reader promises and what the JSON text says, checked
/// against the text parsed apart; a refusal must be a Read_Error of one
/// line. The feasibility checks and the violations of a placement derived
/// from the constraints (fixed blocks where they are fixed, the others in a
/// row beside them, apart by their halos) must give one-line texts, and the
/// feasibility checks must not refuse constraints that placement meets.
std::string read_constraints_input(const std::uint8_t* data, std::size_t size);

}  // namespace fplan_fuzz
