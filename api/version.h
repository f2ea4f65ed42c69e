// The version of fplan, its library and its Python module.
#pragma once

inline constexpr const char* kFplanVersion = "fplan 1.0";
