// The one way the engine and the relation matrix end the process when they
// find their graphs or matrix inconsistent.
#pragma once

#include <functional>
#include <iosfwd>
#include <string_view>

/// Writes `message` and a line end to standard output, then what `report`
/// writes there (a graph dump, the full report), and ends the process with
/// the engine-failure status.
[[noreturn]] void engine_error(std::string_view message, const std::function<void(std::ostream&)>& report = {});
