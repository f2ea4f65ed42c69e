// A Bookshelf placement as fplan-check reads it: every line as written, a
// block's corner, orientation, /FIXED mark and the size fplan notes after
// a soft block ("# W x H"), nothing taken from the design yet.
#pragma once

#include <istream>
#include <optional>
#include <string>
#include <vector>

struct Pl_Line {
  int line = 0;  // in the file, from 1
  std::string name;
  double x = 0, y = 0;
  std::string orientation = "N";  // as written; N when none is
  bool fixed = false;             // /FIXED or /FIXED_NI
  std::optional<double> width, height;  // "# W x H" after the position
};

/// Reads "NAME X Y [: ORIENTATION] [/FIXED | /FIXED_NI] [# W x H]" lines; a
/// banner ("UCLA pl 1.0") may open the file, "#" starts a comment, blank
/// lines pass. Throws Read_Error "FILE:LINE: problem" on any other line.
std::vector<Pl_Line> read_pl_lines(std::istream& in, const std::string& file);
