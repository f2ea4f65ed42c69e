// The pieces of SVG text every layer of a drawing writes: numbers in
// pixels and text made safe for XML.
#pragma once

#include <string>

namespace svg_text {

/// A length in pixels with two decimals ("12.50").
std::string num(double v);

/// s with &, <, > and " written as entities; control characters as '?'.
std::string escaped(const std::string& s);

}  // namespace svg_text
