/*
 * Turns the text of a placement into a list of Pl_Line records without looking at any design. Each
 * line is split at its first '#': the words before it are matched from left to right, the text
 * after it is tried as a size note. The first line that does not fit ends the read with a
 * Read_Error, so a caller gets the whole list or nothing.
 */
#include "fplan-check/pl_file.h"

#include <charconv>
#include <cmath>
#include <sstream>

#include "constraints/constraints.h"
#include "errors/errors.h"

namespace {

// The whole word must be used up, so "12abc" fails. from_chars also reads "inf" and "nan", which
// isfinite turns away. v may have changed even when the result is false.
bool number(const std::string& t, double& v) {
  const char* end = t.data() + t.size();
  auto [p, ec] = std::from_chars(t.data(), end, v);
  return ec == std::errc() && p == end && std::isfinite(v);
}

// "UCLA pl 1.0" and the like: a word in capitals, then the file's kind.
bool banner(const std::vector<std::string>& t) {
  return t.size() >= 2 && (t[0] == "UCLA" || t[0] == "UCSC" || t[0] == "UMICH");
}

}  // namespace

std::vector<Pl_Line> read_pl_lines(std::istream& in, const std::string& file) {
  std::vector<Pl_Line> lines;
  std::string text;
  int at = 0;
  bool first = true;
  while (std::getline(in, text)) {
    ++at;
    const auto fail = [&](const std::string& problem) { throw Read_Error(file, at, problem); };
    std::string comment;
    if (const std::size_t hash = text.find('#'); hash != std::string::npos) {
      comment = text.substr(hash + 1);
      text.erase(hash);
    }
    std::istringstream words(text);
    std::vector<std::string> t;
    for (std::string w; words >> w;) t.push_back(w);
    if (t.empty()) continue;
    // Blank and comment lines leave first set, so a banner may follow them. After the first line
    // with words, "UCLA" is a name like another.
    if (first && banner(t)) {
      first = false;
      continue;
    }
    first = false;
    Pl_Line l;
    l.line = at;
    if (t.size() < 3) fail("expected 'NAME X Y [: ORIENTATION] [/FIXED]', found '" + text + "'");
    l.name = t[0];
    if (!number(t[1], l.x) || !number(t[2], l.y)) fail("bad coordinates '" + t[1] + " " + t[2] + "'");
    std::size_t k = 3;
    if (k < t.size() && t[k] == ":") {
      if (k + 1 >= t.size() || !orientation_known(t[k + 1]))
        fail("expected an orientation (N, S, E, W, FN, FS, FE or FW) after ':'");
      l.orientation = t[k + 1];
      k += 2;
    }
    if (k < t.size() && (t[k] == "/FIXED" || t[k] == "/FIXED_NI")) {
      l.fixed = true;
      ++k;
    }
    if (k < t.size()) fail("unexpected '" + t[k] + "' after the position of '" + l.name + "'");
    // fplan's note of a soft block's size; any other comment is passed over.
    std::istringstream size(comment);
    std::string w, times, h;
    double wv = 0, hv = 0;
    if (size >> w >> times >> h && times == "x" && number(w, wv) && number(h, hv)) {
      // Width and height are set together or not at all; check_placement tests the width alone and
      // then reads both.
      l.width = wv;
      l.height = hv;
    }
    lines.push_back(l);
  }
  // getline ends the loop both at the end of the file and on a failed read; only bad() tells them
  // apart.
  if (in.bad()) throw Read_Error(file, 0, "read error");
  return lines;
}
