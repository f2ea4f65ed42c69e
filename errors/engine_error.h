// The one way the engine and the relation matrix give up when they find
// their graphs or matrix inconsistent.
#pragma once

#include <functional>
#include <iosfwd>
#include <string_view>

/// Throws Engine_Error with `message` and, as its report, what `report`
/// writes (a graph dump, the full report), written now while the state it
/// shows still stands.
[[noreturn]] void engine_error(std::string_view message, const std::function<void(std::ostream&)>& report = {});
