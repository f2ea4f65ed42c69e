// Bookshelf orientation names of a placed module: a quarter turn
// anticlockwise or none, then a mirror across the placed width (x) and/or
// height (y). N: as read; W: turned; FN: mirrored in x; FS: mirrored in y;
// S: both (a half turn); FW: turned, mirrored in x; FE: turned, mirrored in
// y; E: turned, both (three quarter turns).
#pragma once

#include <string>

/// The name of the orientation (turned, mirror = kMirrorX | kMirrorY).
const char* orientation_name(bool turned, unsigned char mirror);

/// Reads a name orientation_name gives; false for any other text.
bool parse_orientation(const std::string& name, bool& turned, unsigned char& mirror);
