// Fuzz harness shared by the libFuzzer targets and the replay test: each
// entry takes raw bytes as a module file and returns "" when every check
// held, else a one-line description of what broke.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace fplan_fuzz {

/// Limits that keep one engine input fast.
constexpr int kMaxEngineModules = 40;
constexpr int kMaxEnginePins = 2000;
constexpr int kEngineMoves = 300;

/// Reads the bytes as a module file. A reader error (Read_Error) is an
/// accepted outcome; an accepted file must satisfy the invariants the
/// engine relies on, and fplan's keyword walk (input/keyword_check.h) must
/// reach the outline of every module the reader read.
std::string read_module_file(const std::uint8_t* data, std::size_t size);

/// Reads the bytes as a module file and, when the reader takes it and the
/// design is within the limits above and cannot pack to a zero extent,
/// builds a first placement and makes kEngineMoves random moves (of both
/// searches), checking
/// the engine and an independent non-overlap check after each; an engine
/// failure (Engine_Error) is reported like a failed check. Random
/// generators are seeded from the bytes, so one input is one run.
std::string run_engine(const std::uint8_t* data, std::size_t size);

}  // namespace fplan_fuzz
