// The first line of a Bookshelf file names the format and its version:
// "UCLA blocks 1.0", "UCSC blocks 1.0", "UMICH pl 1.0", "UCLA pl   1.0".
#pragma once

#include <string>
#include <vector>

/// Whether the words of a line are such a banner: UCLA, UCSC or UMICH, a
/// word that is no number (the file kind), and a version number; or, with
/// the version left out, UCLA, UCSC or UMICH and blocks, nets or pl. A line
/// of a block named UCLA ("UCLA 10 20", "UCLA softrectangular 9 1 2",
/// "UCLA terminal") is none.
bool is_banner(const std::vector<std::string>& words);
