/*
 * Parses the three texts of a design into one Bookshelf and prints such a design as module-file
 * text. The block text is read first because it fills the name table that the net and placement
 * texts are looked up in. Each of these readers pulls lines through its own Line_Reader, which
 * counts lines so that a failure can name the place, and the first failure ends the reading with a
 * Read_Error. Writing settles the module and net names first, then places pins and pads, and
 * prints last, since the header needs the counts, the notes and the parent outline.
 */
#include "bookshelf/bookshelf.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <limits>
#include <map>
#include <set>
#include <sstream>
#include <unordered_map>

#include "bookshelf/banner.h"

namespace {

// ---------------------------------------------------------------------------
// Reading

class Line_Reader {
 public:
  // The stream is held by reference and has to outlive the reader.
  Line_Reader(std::istream& in, const std::string& file) : file_(file), in_(in) {}

  // Next line that holds more than a comment or blanks, without its comment;
  // a banner line first in the file ("UCLA nets 1.0") is skipped.
  bool next(std::string& line) {
    while (std::getline(in_, line)) {
      // Skipped lines count too, so that messages give the line number an editor shows.
      ++line_no_;
      if (std::size_t hash = line.find('#'); hash != std::string::npos) line.erase(hash);
      // The files are opened in binary mode, so a CRLF ending leaves its '\r' on the line.
      if (!line.empty() && line.back() == '\r') line.pop_back();
      if (line.find_first_not_of(" \t\r\f\v") == std::string::npos) continue;
      if (!banner_seen_) {
        // Set by the first line with content, banner or not. A later line that looks like a banner
        // is therefore returned as data.
        banner_seen_ = true;
        if (is_banner(split(line))) continue;
      }
      return true;
    }
    // getline stops in the same way at the end of the file and on a failed read; only bad() tells
    // a broken read from a normal end.
    if (in_.bad()) throw Read_Error(file_, line_no_, "read error");
    return false;
  }

  const std::string& file() const { return file_; }
  int line() const { return line_no_; }
  [[noreturn]] void fail(const std::string& problem) const { throw Read_Error(file_, line_no_, problem); }
  [[noreturn]] void fail_file(const std::string& problem) const { throw Read_Error(file_, 0, problem); }

  static std::vector<std::string> split(const std::string& s) {
    std::vector<std::string> out;
    std::istringstream is(s);
    for (std::string t; is >> t;) out.push_back(t);
    return out;
  }

 private:
  std::string file_;
  std::istream& in_;
  int line_no_ = 0;
  bool banner_seen_ = false;
};

std::vector<std::string> split(const std::string& s) { return Line_Reader::split(s); }

// Puts blanks around every character of `chars` so it splits as a token.
std::string spaced(const std::string& s, const std::string& chars) {
  std::string out;
  for (char c : s) {
    if (chars.find(c) != std::string::npos) {
      out += ' ';
      out += c;
      out += ' ';
    } else {
      out += c;
    }
  }
  return out;
}

// The line's first word whole (a name may hold any of `chars`), then the
// rest split with every character of `chars` a token of its own.
std::vector<std::string> name_then_tokens(const std::string& line, const std::string& chars) {
  // The line needs at least one non-blank character, which next() ensures; otherwise `from` would
  // be npos and substr would throw.
  const std::size_t from = line.find_first_not_of(" \t\r\f\v");
  std::size_t to = line.find_first_of(" \t\r\f\v", from);
  if (to == std::string::npos) to = line.size();
  std::vector<std::string> t{line.substr(from, to - from)};
  // Only the text after the name is spaced out: with ":" as chars, "a:b I:%5 %0" gives "a:b", "I",
  // ":", "%5", "%0".
  for (std::string& w : split(spaced(line.substr(to), chars))) t.push_back(std::move(w));
  return t;
}

bool to_double(const std::string& t, double& v) {
  const char* end = t.data() + t.size();
  auto [p, ec] = std::from_chars(t.data(), end, v);
  // from_chars also accepts "inf" and "nan", so isfinite is needed to keep them out of the
  // coordinates. Requiring p == end refuses trailing text such as "12x".
  return ec == std::errc() && p == end && std::isfinite(v);
}

bool to_count(const std::string& t, long long& v) {
  const char* end = t.data() + t.size();
  auto [p, ec] = std::from_chars(t.data(), end, v);
  // A value too large for long long sets ec and is refused, as are "-1" and "12.0".
  return ec == std::errc() && p == end && v >= 0;
}

// "Keyword : value" lines of the headers.
bool keyword_line(const std::vector<std::string>& t, const char* keyword) {
  // The colon has to be a token of its own, so callers split the line with spaced() first;
  // "NumPins:522" then matches as well.
  return t.size() >= 3 && t[0] == keyword && t[1] == ":";
}

// A count line ("NumPins : 522") and where it stands.
struct Declared {
  long long said = -1;  // -1: no such line
  int line = 0;
};

// Call this only after keyword_line has accepted t, as t[2] is read without a size check.
Declared declared(const Line_Reader& r, const std::vector<std::string>& t) {
  long long v = 0;
  if (!to_count(t[2], v)) r.fail("expected a count after '" + t[0] + " :', found '" + t[2] + "'");
  if (t.size() > 3) r.fail("unexpected text after the count of '" + t[0] + "'");
  return {v, r.line()};
}

// Published files do not always hold what their count lines say: what the
// file holds is read, and the difference is a warning.
void check_declared(const Line_Reader& r, const char* what, const Declared& d, long long found,
                    std::vector<std::string>& warnings) {
  // A count line that never appeared leaves `said` at -1 and gives no warning.
  if (d.said >= 0 && d.said != found) {
    warnings.push_back(r.file() + ":" + std::to_string(d.line) + ": warning: " + what + " says " +
                       std::to_string(d.said) + " but the file holds " + std::to_string(found) + "; read what it holds");
  }
}

constexpr double kCoordLimit = 1e9;  // keeps every converted coordinate well within int

double exact_coordinate(const Line_Reader& r, const std::string& t) {
  double v = 0;
  if (!to_double(t, v)) r.fail("expected a coordinate, found '" + t + "'");
  if (std::fabs(v) > kCoordLimit) r.fail("coordinate " + t + " is out of range");
  return v;
}

// Block vertices are rounded to whole units here, while terminal and fixed positions go through
// exact_coordinate and keep their fractions.
long long coordinate(const Line_Reader& r, const std::string& t) { return std::llround(exact_coordinate(r, t)); }

constexpr double kAreaLimit = 1e15;

// "NAME softrectangular AREA MIN_AR MAX_AR": t holds the tokens.
Bookshelf_Block soft_block(const Line_Reader& r, const std::vector<std::string>& t) {
  const std::string& name = t[0];
  if (t.size() != 5) r.fail("expected 'NAME softrectangular AREA MIN_ASPECT MAX_ASPECT' for block '" + name + "'");
  Bookshelf_Block b;
  b.name = name;
  b.soft = true;
  if (!to_double(t[2], b.area) || b.area <= 0 || b.area > kAreaLimit)
    r.fail("soft block '" + name + "': expected an area above 0 and at most 1e15, found '" + t[2] + "'");
  if (!to_double(t[3], b.min_aspect) || !to_double(t[4], b.max_aspect) || b.min_aspect <= 0 ||
      b.max_aspect < b.min_aspect)
    r.fail("soft block '" + name + "': expected aspect ratios 0 < MIN <= MAX, found '" + t[3] + "' and '" + t[4] + "'");
  // The lower-left corner stays at (0, 0). An area of 10 has a root of about 3.16, so the box
  // becomes 4 by 4, slightly larger than the area itself.
  b.x1 = b.y1 = std::max(1LL, static_cast<long long>(std::ceil(std::sqrt(b.area))));
  return b;
}

// Fills d.blocks and d.terminals and records every name in `kind`, which the other two readers
// depend on. An entry is the index the item is about to get, so it has to be computed before the
// push_back.
void read_blocks(const Bookshelf_Text& text, Bookshelf& d, std::unordered_map<std::string, int>& kind,
                 bool soft_blocks) {
  Line_Reader r(text.in, text.file);
  Declared said_hard, said_terminals, said_soft;
  std::size_t soft = 0;
  std::string line;
  while (r.next(line)) {
    {
      // This split is only for recognising count lines. It would tear a block name that holds a
      // colon, so the line is split again below with its first word kept whole.
      const std::vector<std::string> k = split(spaced(line, ":"));
      if (keyword_line(k, "NumHardRectilinearBlocks")) {
        said_hard = declared(r, k);
        continue;
      }
      if (keyword_line(k, "NumTerminals")) {
        said_terminals = declared(r, k);
        continue;
      }
      if (keyword_line(k, "NumSoftRectangularBlocks")) {
        said_soft = declared(r, k);
        // A count of 0 passes even where soft blocks are refused, since such a file can still hold
        // hard blocks alone.
        if (said_soft.said != 0 && !soft_blocks) r.fail("soft blocks are not supported: convert hard blocks only");
        continue;
      }
    }
    const std::vector<std::string> t = name_then_tokens(line, ":(),");
    if (t.size() < 2) r.fail("expected 'NAME hardrectilinear ...' or 'NAME terminal', found '" + line + "'");
    const std::string& name = t[0];
    // Blocks and terminals share one set of names, because a pin or a placement line gives a name
    // without saying which of the two it is.
    if (kind.count(name)) r.fail("name '" + name + "' given twice");
    if (t[1] == "terminal") {
      if (t.size() != 2) r.fail("unexpected text after 'terminal'");
      // Terminals take the negative numbers: the first gets -1, the second -2. Starting at -1
      // keeps 0 free for the first block.
      kind[name] = -1 - static_cast<int>(d.terminals.size());
      d.terminals.push_back({name, false, 0, 0});
      continue;
    }
    if (t[1] == "softrectangular") {
      if (!soft_blocks) r.fail("soft block '" + name + "' is not supported: convert hard blocks only");
      kind[name] = static_cast<int>(d.blocks.size());
      d.blocks.push_back(soft_block(r, t));
      ++soft;
      continue;
    }
    if (t[1] != "hardrectilinear") r.fail("unknown block kind '" + t[1] + "'");
    long long n = 0;
    // t.size() is tested first so that t[2] exists. Fewer than three vertices enclose no area.
    if (t.size() < 3 || !to_count(t[2], n) || n < 3) r.fail("expected the vertex count of block '" + name + "'");
    // Each vertex reads as "( x , y )": five tokens.
    if (t.size() != 3 + 5 * static_cast<std::size_t>(n)) {
      r.fail("block '" + name + "' should list " + std::to_string(n) + " vertices as (x, y)");
    }
    // The token count has matched by now, so the fixed positions used below are all in range: four
    // vertices need exactly 3 + 5 * 4 = 23 tokens.
    Bookshelf_Block b;
    b.name = name;
    b.vertices = static_cast<int>(n);
    // The box starts inside out, so that the first vertex sets all four sides.
    b.x0 = b.y0 = std::numeric_limits<long long>::max();
    b.x1 = b.y1 = std::numeric_limits<long long>::min();
    for (long long i = 0; i < n; ++i) {
      const std::size_t at = 3 + 5 * static_cast<std::size_t>(i);
      if (t[at] != "(" || t[at + 2] != "," || t[at + 4] != ")") {
        r.fail("block '" + name + "': vertex " + std::to_string(i + 1) + " is not written as (x, y)");
      }
      const long long x = coordinate(r, t[at + 1]);
      const long long y = coordinate(r, t[at + 3]);
      b.x0 = std::min(b.x0, x);
      b.x1 = std::max(b.x1, x);
      b.y0 = std::min(b.y0, y);
      b.y1 = std::max(b.y1, y);
    }
    // The test sees rounded coordinates: a block from x = 0.1 to x = 0.4 has both sides at 0 and
    // is refused.
    if (b.x1 == b.x0 || b.y1 == b.y0) r.fail("block '" + name + "' has no area");
    kind[name] = static_cast<int>(d.blocks.size());
    d.blocks.push_back(b);
  }
  // d.blocks holds hard and soft blocks together, so the soft ones are taken off before the hard
  // count is compared.
  check_declared(r, "NumHardRectilinearBlocks", said_hard, static_cast<long long>(d.blocks.size() - soft), d.warnings);
  check_declared(r, "NumSoftRectangularBlocks", said_soft, static_cast<long long>(soft), d.warnings);
  check_declared(r, "NumTerminals", said_terminals, static_cast<long long>(d.terminals.size()), d.warnings);
  if (d.blocks.empty()) r.fail_file("no block found");
}

// One offset value: "%12.5" (percent) or "12.5" (absolute).
double offset(const Line_Reader& r, std::string t, bool& percent) {
  percent = !t.empty() && t[0] == '%';
  // The parameter is a copy, so the sign can be cut off. A lone "%" leaves an empty string, which
  // to_double refuses.
  if (percent) t.erase(0, 1);
  double v = 0;
  if (!to_double(t, v)) r.fail("expected a pin offset, found '" + t + "'");
  if (std::fabs(v) > kCoordLimit) r.fail("pin offset " + t + " is out of range");
  return v;
}

std::string pins_missing(std::size_t n) { return std::to_string(n) + (n == 1 ? " pin" : " pins") + " missing"; }

// `due` decides how a line is read: at 0 it has to be a count line or a NetDegree line, above 0 it
// is a pin of the last net. A net of degree 0 leaves `due` at 0, so the next line may open another
// net at once.
void read_nets(const Bookshelf_Text& text, Bookshelf& d, const std::unordered_map<std::string, int>& kind) {
  Line_Reader r(text.in, text.file);
  Declared said_nets, said_pins;
  long long pins = 0;
  std::size_t due = 0;  // pins still owed to the last net
  std::string line;
  while (r.next(line)) {
    const std::vector<std::string> k = split(spaced(line, ":"));
    if (due == 0) {
      if (keyword_line(k, "NumNets")) {
        said_nets = declared(r, k);
      } else if (keyword_line(k, "NumPins")) {
        said_pins = declared(r, k);
      } else if (keyword_line(k, "NetDegree")) {
        long long n = 0;
        if (!to_count(k[2], n)) r.fail("expected a count after 'NetDegree :', found '" + k[2] + "'");
        if (k.size() > 4) r.fail("unexpected text after the net name");
        if (n > 100000000) r.fail("net degree " + k[2] + " is too large");
        d.nets.push_back({k.size() == 4 ? k[3] : std::string(), {}});
        due = static_cast<std::size_t>(n);
      } else {
        r.fail("expected 'NetDegree : K', found '" + line + "'");
      }
      continue;
    }
    // Without this check a net that is short of pins would report NetDegree as an unknown block,
    // which hides the real problem.
    if (k[0] == "NetDegree") r.fail("net " + std::to_string(d.nets.size()) + " ends early: " + pins_missing(due));
    const std::vector<std::string> t = name_then_tokens(line, ":");
    if (!kind.count(t[0])) r.fail("unknown block or terminal '" + t[0] + "'");
    Bookshelf_Pin p;
    p.name = t[0];
    std::size_t at = 1;
    // The direction word is stepped over without being checked or stored.
    if (at < t.size() && t[at] != ":") ++at;  // the pin direction (I, O or B)
    if (at < t.size()) {
      // Exactly two values follow the colon. For "b1 B : %0 %50" the colon is at index 2 and the
      // size is 5; without the direction these are 1 and 4. A line that stops before the colon
      // leaves has_offset false, and the pin goes to the block's centre.
      if (t[at] != ":" || t.size() != at + 3) r.fail("expected ': X Y' after the pin's direction, found '" + line + "'");
      bool px = false, py = false;
      p.dx = offset(r, t[at + 1], px);
      p.dy = offset(r, t[at + 2], py);
      // A pin has a single `percent` flag for both axes, so the two values have to agree.
      if (px != py) r.fail("pin offsets mix percent and absolute values");
      p.has_offset = true;
      p.percent = px;
    }
    d.nets.back().pins.push_back(p);
    ++pins;
    --due;
  }
  // The loop ends quietly at the end of the file, so pins still owed can only be noticed here.
  if (due != 0) r.fail_file("file ends inside the last net: " + pins_missing(due));
  check_declared(r, "NumNets", said_nets, static_cast<long long>(d.nets.size()), d.warnings);
  check_declared(r, "NumPins", said_pins, pins, d.warnings);
}

bool orientation(const std::string& t) {
  static const std::set<std::string> kNames = {"N", "S", "E", "W", "FN", "FS", "FE", "FW"};
  return kNames.count(t) != 0;
}

// "NAME X Y", then ": ORIENTATION" and "/FIXED" (or "/FIXED_NI"), each or not.
void read_pl(const Bookshelf_Text& text, Bookshelf& d, const std::unordered_map<std::string, int>& kind,
             bool fixed_blocks) {
  Line_Reader r(text.in, text.file);
  std::string line;
  while (r.next(line)) {
    const std::vector<std::string> t = name_then_tokens(line, ":");
    if (t.size() < 3) r.fail("expected 'NAME X Y', found '" + line + "'");
    auto it = kind.find(t[0]);
    if (it == kind.end()) r.fail("unknown block or terminal '" + t[0] + "'");
    // Position and orientation are checked on every line, even for a block whose position is then
    // ignored.
    const double x = exact_coordinate(r, t[1]);
    const double y = exact_coordinate(r, t[2]);
    std::size_t at = 3;
    std::string orient = "N";
    if (at < t.size() && t[at] == ":") {
      if (at + 1 >= t.size() || !orientation(t[at + 1]))
        r.fail("expected an orientation (N, S, E, W, FN, FS, FE or FW) after ':', found '" +
               (at + 1 < t.size() ? t[at + 1] : std::string()) + "'");
      orient = t[at + 1];
      at += 2;
    }
    std::string fixed;
    // `at` moves on only when the mark is there, so whatever it points to afterwards is surplus
    // text.
    if (at < t.size() && (t[at] == "/FIXED" || t[at] == "/FIXED_NI")) fixed = t[at++];
    if (at < t.size()) r.fail("unexpected text '" + t[at] + "' after the position of '" + t[0] + "'");
    // The sign tells blocks from terminals, as set up in read_blocks.
    if (it->second >= 0) {
      // Block positions are the floorplanner's to find, but where a fixed
      // one goes is the user's: kept for a caller that holds it there.
      if (fixed.empty()) continue;
      if (!fixed_blocks) r.fail("block '" + t[0] + "' is " + fixed + "; fixed blocks are not supported yet");
      Bookshelf_Block& b = d.blocks[static_cast<std::size_t>(it->second)];
      // Only marked lines are kept and compared, so an unmarked line for the same block is no
      // conflict.
      if (b.fixed) r.fail("block '" + t[0] + "' fixed twice (lines " + std::to_string(b.fixed->line) + " and " +
                          std::to_string(r.line()) + ")");
      b.fixed = Bookshelf_Fixed{x, y, orient, fixed, r.line()};
      continue;
    }
    // Undoes the encoding: -1 gives index 0, -2 gives index 1. The orientation and the mark of a
    // terminal are dropped here.
    Bookshelf_Terminal& term = d.terminals[static_cast<std::size_t>(-1 - it->second)];
    if (term.placed) r.fail("terminal '" + t[0] + "' placed twice");
    term.placed = true;
    term.x = x;
    term.y = y;
  }
}

// Opens a file of the design; a folder is no file to read.
std::ifstream open_text(const std::string& path) {
  std::error_code ec;
  // On some platforms a folder opens like a file and fails only when it is read, so it is refused
  // first. The error_code form does not throw; if the query fails, the open below reports the
  // problem.
  if (std::filesystem::is_directory(path, ec)) throw Read_Error(path, 0, "is a directory");
  std::ifstream in(path, std::ios::binary);
  if (!in) throw Read_Error(path, 0, "cannot open for reading");
  return in;
}

// ---------------------------------------------------------------------------
// Writing

// A name the reader takes as one token and never as the start of a comment.
bool plain_name(const std::string& s, std::size_t limit) {
  if (s.empty() || s.size() > limit) return false;
  // The range '!' to '~' shuts out blanks, control characters and every byte outside ASCII,
  // whether char is signed or not.
  for (char c : s)
    if (c < '!' || c > '~' || c == ';') return false;
  return s.find("/*") == std::string::npos && s.find("*/") == std::string::npos;
}

// Leaves at most `limit` characters the reader takes in a name.
std::string cleaned(const std::string& s, std::size_t limit) {
  // The result is empty when no character qualifies, so the caller needs a name to fall back on.
  std::string out;
  for (char c : s) {
    if (out.size() == limit) break;
    if ((c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '_' || c == '-' || c == '.')
      out += c;
  }
  return out;
}

// `base`, or base_2, base_3, ... : the first not in `taken`, within limit.
std::string unique_name(std::string base, std::set<std::string>& taken, std::size_t limit) {
  if (base.size() > limit) base.resize(limit);
  std::string name = base;
  for (int k = 2; taken.count(name); ++k) {
    std::string suffix(1, '_');
    suffix += std::to_string(k);
    // The base is shortened to make room for the suffix: a 19-character name under a limit of 19
    // becomes its first 17 characters and "_2". The limit has to exceed the suffix length, or the
    // subtraction would wrap around.
    name = base.substr(0, std::min(base.size(), limit - suffix.size())) + suffix;
  }
  taken.insert(name);
  return name;
}

std::string comment_safe(std::string s) {
  for (std::size_t at; (at = s.find("*/")) != std::string::npos;) s.replace(at, 2, "* /");
  return s;
}

}  // namespace

Bookshelf read_bookshelf(const Bookshelf_Text& blocks, const Bookshelf_Text& nets, const Bookshelf_Text& pl,
                         bool soft_blocks, bool fixed_blocks) {
  Bookshelf d;
  // >= 0: index of a block; < 0: -1 - index of a terminal.
  std::unordered_map<std::string, int> kind;
  // The order matters: `kind` has to be complete before nets and placements look names up in it.
  read_blocks(blocks, d, kind, soft_blocks);
  read_nets(nets, d, kind);
  read_pl(pl, d, kind, fixed_blocks);
  // A missing position is an error only for a terminal that some net uses. The others are accepted
  // here and left out when the module file is written.
  std::set<std::string> in_nets;
  for (const Bookshelf_Net& n : d.nets)
    for (const Bookshelf_Pin& p : n.pins) in_nets.insert(p.name);
  for (const Bookshelf_Terminal& t : d.terminals) {
    if (!t.placed && in_nets.count(t.name)) throw Read_Error(pl.file, 0, "terminal '" + t.name + "' has no position");
  }
  return d;
}

Bookshelf read_bookshelf(const std::string& blocks_path, const std::string& nets_path, const std::string& pl_path,
                         bool soft_blocks, bool fixed_blocks) {
  // The three streams are opened before any is parsed, so an unreadable file is reported first.
  // Bookshelf_Text only refers to them, and as locals they last until the call below returns.
  std::ifstream blocks = open_text(blocks_path);
  std::ifstream nets = open_text(nets_path);
  std::ifstream pl = open_text(pl_path);
  return read_bookshelf({blocks, blocks_path}, {nets, nets_path}, {pl, pl_path}, soft_blocks, fixed_blocks);
}

std::string to_module_file(const Bookshelf& d, const std::string& design, const std::string& sources,
                           std::vector<std::string>& notes, Block_Names names, int scale) {
  std::unordered_map<std::string, int> block_of;
  // The pointers lead into d.terminals, which stays unchanged for the whole call.
  std::unordered_map<std::string, const Bookshelf_Terminal*> terminal_of;
  for (std::size_t i = 0; i < d.blocks.size(); ++i) block_of[d.blocks[i].name] = static_cast<int>(i);
  for (const Bookshelf_Terminal& t : d.terminals) terminal_of[t.name] = &t;

  // Module names: kept when the reader takes them, else B<k>.
  std::set<std::string> module_names;
  std::vector<std::string> module_name(d.blocks.size());
  // Own names are handed out before any B<k>, so a made-up name cannot take one from a real block.
  // If block 1 needs a new name and block 2 is called B1, block 2 keeps B1 and block 1 becomes
  // B1_2.
  if (names == Block_Names::kept) {
    for (std::size_t i = 0; i < d.blocks.size(); ++i)
      if (plain_name(d.blocks[i].name, kMaxModuleName))
        module_name[i] = unique_name(d.blocks[i].name, module_names, kMaxModuleName);
  }
  for (std::size_t i = 0; i < d.blocks.size(); ++i) {
    if (!module_name[i].empty()) continue;
    module_name[i] = unique_name("B" + std::to_string(i + 1), module_names, kMaxModuleName);
    if (names == Block_Names::kept)
      notes.push_back("block '" + comment_safe(d.blocks[i].name) + "' renamed " + module_name[i]);
  }
  std::string parent = cleaned(design, kMaxModuleName);
  if (parent.empty()) parent = "chip";
  // The parent comes last and gives way to the blocks: with a block called chip, a design called
  // chip becomes chip_2.
  parent = unique_name(parent, module_names, kMaxModuleName);

  // Net names: a net holding a terminal is named after its first terminal
  // not already naming a net; then the name the .nets file gave it; else N<k>.
  std::set<std::string> net_names;
  std::vector<std::string> net_name(d.nets.size());
  // The names are given in three passes over all nets, so a weaker source never takes a name that
  // a stronger one could use in a later net. A terminal on two nets names the first; the second
  // tries its next terminal.
  for (std::size_t k = 0; k < d.nets.size(); ++k) {
    for (const Bookshelf_Pin& p : d.nets[k].pins) {
      if (terminal_of.count(p.name) && plain_name(p.name, kMaxNetName) && !net_names.count(p.name)) {
        net_name[k] = p.name;
        net_names.insert(p.name);
        break;
      }
    }
  }
  for (std::size_t k = 0; k < d.nets.size(); ++k) {
    // A net without pins claims no name, which leaves its given name free for another net.
    if (net_name[k].empty() && d.nets[k].pins.empty()) continue;
    const std::string& given = d.nets[k].name;
    if (net_name[k].empty() && plain_name(given, kMaxNetName) && !net_names.count(given)) {
      net_name[k] = given;
      net_names.insert(given);
    }
  }
  for (std::size_t k = 0; k < d.nets.size(); ++k) {
    if (!net_name[k].empty()) continue;
    if (d.nets[k].pins.empty()) {
      notes.push_back("net " + std::to_string(k + 1) + " has no pins and is left out");
      continue;
    }
    // A given name that is already taken or not plain also ends up here.
    net_name[k] = unique_name("N" + std::to_string(k + 1), net_names, kMaxNetName);
  }

  // Pins of each block and pads of the parent, one per net entry, in net order.
  struct Spot {
    // Already multiplied by `scale` and rounded, ready to print.
    long long x, y;
    std::string net;
  };
  std::vector<std::vector<Spot>> pins(d.blocks.size());
  std::vector<Spot> pads;
  std::set<std::string> terminals_used;
  for (std::size_t k = 0; k < d.nets.size(); ++k) {
    for (const Bookshelf_Pin& p : d.nets[k].pins) {
      if (auto t = terminal_of.find(p.name); t != terminal_of.end()) {
        // A terminal on several nets gives one pad for each, all at the same point.
        pads.push_back({std::llround(t->second->x * scale), std::llround(t->second->y * scale), net_name[k]});
        terminals_used.insert(p.name);
        continue;
      }
      // at() throws on a name that is neither block nor terminal; read_nets has already refused
      // such names.
      const std::size_t i = static_cast<std::size_t>(block_of.at(p.name));
      const Bookshelf_Block& b = d.blocks[i];
      const double w = static_cast<double>(b.x1 - b.x0), h = static_cast<double>(b.y1 - b.y0);
      // The centre is kept as a double, because an odd width puts it on a half unit: a width of 5
      // gives 2.5, which prints as 3 at scale 1 and exactly as 5 at scale 2.
      double x = static_cast<double>(b.x0) + w / 2, y = static_cast<double>(b.y0) + h / 2;
      if (p.has_offset) {
        // In a 100 by 40 block at the origin, "%50 %-25" moves the pin from (50, 20) to (100, 10).
        x += p.percent ? p.dx * w / 100 : p.dx;
        y += p.percent ? p.dy * h / 100 : p.dy;
      }
      // Limits on coordinates and offsets already hold an absolute offset within this bound, but a
      // large percentage of a wide block can pass it. The check comes before llround so that the
      // scaled value still fits a long long.
      if (std::fabs(x) > kCoordLimit * 2 || std::fabs(y) > kCoordLimit * 2)
        throw Read_Error("a pin of block '" + b.name + "' lies too far out: its offset is out of range");
      pins[i].push_back({std::llround(x * scale), std::llround(y * scale), net_name[k]});
    }
  }
  const std::size_t unused = d.terminals.size() - terminals_used.size();
  if (unused > 0)
    notes.push_back("terminals on no net, left out: " + std::to_string(unused));

  // Parent outline: the smallest rectangle that holds every pad and the
  // square from (0, 0) of side ceil(sqrt(total block area)).
  double total = 0;
  for (const Bookshelf_Block& b : d.blocks) total += static_cast<double>(b.x1 - b.x0) * static_cast<double>(b.y1 - b.y0);
  // The side is rounded up in design units and scaled afterwards: a total area of 50 gives 8, then
  // 16 at scale 2, where scaling first would give 15. The outline thus stays a whole number of
  // design units.
  const auto side = static_cast<long long>(std::ceil(std::sqrt(total))) * scale;
  // Starts from the square and only grows. With a side of 10 and pads at (-3, 4) and (12, 20) the
  // outline runs from (-3, 0) to (12, 20).
  long long px0 = 0, py0 = 0, px1 = side, py1 = side;
  for (const Spot& s : pads) {
    px0 = std::min(px0, s.x);
    py0 = std::min(py0, s.y);
    px1 = std::max(px1, s.x);
    py1 = std::max(py1, s.y);
  }

  std::ostringstream os;
  os << "/* " << comment_safe(sources) << "\n"
     << " * converted by bookshelf2yal: " << d.blocks.size() << " blocks, " << pads.size() << " pads, "
     << d.nets.size() << " nets.\n"
     << " * Pins sit at the block centre or at the pin's offset from it; pads at the terminals' positions.\n"
     << " * Parent outline: the smallest rectangle holding every pad and the square (0, 0)-(" << side << ", "
     << side << "),\n * whose side is the square root of the total block area, rounded up.\n";
  // Everything in `notes` is printed, including what the caller had put there before the call.
  for (const std::string& n : notes) os << " * " << n << ".\n";
  os << " */\n";
  // Writes the corners clockwise from the lower left and opens the IOLIST, which each caller has
  // to close with ENDIOLIST.
  auto outline = [&](long long x0, long long y0, long long x1, long long y1) {
    os << " DIMENSIONS " << x0 << ' ' << y0 << ' ' << x0 << ' ' << y1 << ' ' << x1 << ' ' << y1 << ' ' << x1 << ' '
       << y0 << ";\n IOLIST;\n";
  };
  for (std::size_t i = 0; i < d.blocks.size(); ++i) {
    const Bookshelf_Block& b = d.blocks[i];
    os << "MODULE " << module_name[i] << ";\n TYPE GENERAL;\n";
    outline(b.x0 * scale, b.y0 * scale, b.x1 * scale, b.y1 * scale);
    // Pin numbers start again at 0 in each block and follow the order of pins[i]. The network rows
    // below list their nets in that same order, so both loops have to change together.
    for (std::size_t k = 0; k < pins[i].size(); ++k)
      os << "  P_" << k << " B " << pins[i][k].x << ' ' << pins[i][k].y << " 1 METAL2;\n";
    os << " ENDIOLIST;\nENDMODULE;\n";
  }
  os << "MODULE " << parent << ";\n TYPE PARENT;\n";
  outline(px0, py0, px1, py1);
  // A pad carries the name of its net, which is what ties it to the network, so a net with two
  // terminals prints two pads of the same name.
  for (const Spot& s : pads) os << "  " << s.net << " B " << s.x << ' ' << s.y << " 1 METAL2;\n";
  os << " ENDIOLIST;\n NETWORK;\n";
  for (std::size_t i = 0; i < d.blocks.size(); ++i) {
    if (pins[i].empty()) continue;  // nothing to connect, and "NAME;" would not name the module
    os << "  C_" << i << ' ' << module_name[i];
    // The semicolon is attached to the last net name without a blank and ends the row.
    for (std::size_t k = 0; k < pins[i].size(); ++k) os << ' ' << pins[i][k].net << (k + 1 == pins[i].size() ? ";" : "");
    os << '\n';
  }
  os << " ENDNETWORK;\nENDMODULE;\n";
  return os.str();
}
