// The floorplan model and the module-file reader.
//
// The reader takes the file by position, the way YAL module descriptions
// are laid out: a module header and outline in token mode, the IO list in
// line mode, and for the parent module the network in token mode again.
// Input it cannot take throws Read_Error naming the file, the line number
// and the problem.
#include "fplan/fplan.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <istream>
#include <iostream>
#include <iterator>
#include <limits>
#include <tuple>
#include <utility>

#include "errors/errors.h"

namespace {

// Inclusive limit: token() accepts a token of 39 characters and fails on one of 40. shorten() cuts
// at the same length when it quotes text in an error.
constexpr std::size_t kMaxToken = 39;
// Checked after tail() has dropped the last character of the name token, so the token itself may
// be one longer.
constexpr std::size_t kMaxName = 19;
// Measured on an IO-list line after its leading comments and a trailing CR are gone; leading
// blanks still count.
constexpr std::size_t kMaxLine = 99;

// A fixed set instead of std::isspace, so the result depends neither on the locale nor on the sign
// of char.
bool is_space(char c) {
  return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f';
}

// White space that does not end a line. io_line() skips with this so that it cannot run over a
// newline into the next line.
bool is_blank(char c) { return is_space(c) && c != '\n'; }

bool is_digit(char c) { return c >= '0' && c <= '9'; }

// Takes 64 bits because callers pass differences of two ints, which may themselves lie outside the
// int range.
bool in_int_range(std::int64_t v) {
  return v >= std::numeric_limits<int>::min() && v <= std::numeric_limits<int>::max();
}

// Parses an optional sign and decimal digits at s[pos], like "%d" after its
// white space. On success pos is past the digits; `overflow` tells that the
// value left the int range. Returns false (pos unchanged) without a digit.
bool parse_int(const std::string& s, std::size_t& pos, std::int64_t& value, bool& overflow) {
  std::size_t p = pos;
  bool negative = false;
  if (p < s.size() && (s[p] == '+' || s[p] == '-')) {
    negative = s[p] == '-';
    ++p;
  }
  if (p >= s.size() || !is_digit(s[p])) return false;
  std::int64_t v = 0;
  overflow = false;
  for (; p < s.size() && is_digit(s[p]); ++p) {
    // Past 2^31 the value is out of range anyway; stop growing it.
    if (v <= (std::int64_t{1} << 32)) v = v * 10 + (s[p] - '0');
  }
  value = negative ? -v : v;
  // The loop lets v grow only while it is at most 2^32, so it ends below 10 * 2^32 + 10 and cannot
  // overflow 64 bits. The sign is applied first, which lets -2147483648 pass while +2147483648 is
  // reported.
  overflow = !in_int_range(value);
  pos = p;
  return true;
}

std::string shorten(const std::string& s) {
  return s.size() <= kMaxToken ? s : s.substr(0, kMaxToken) + "...";
}

}  // namespace

// ---------------------------------------------------------------------------
// The model

void FloorPlan::show_modules() const {
  for (const Module& m : modules) {
    std::cout << "Module: " << m.name << '\n'
              << "  Width = " << m.width << "  Height= " << m.height << '\n'
              << "  Area  = " << m.area << '\n';
  }
  std::cout.flush();
}

// index is one-based. Only the extents and the flag change: the area stays the same, and the pins
// keep their coordinates, so whoever places pins has to take `rotated` into account.
void FloorPlan::rotate_module(int index, int& new_width, int& new_height) {
  Module& m = modules[index - 1];
  std::swap(m.width, m.height);
  m.rotated = !m.rotated;
  new_width = m.width;
  new_height = m.height;
}

// Gives absolute pad places. scan_pin() stores a pin relative to the lower corner of its module,
// so that corner is added back: with the parent at x = 4, a pad read at 10 is stored as 6 and
// returned as 10. Once fix_pads() has run, the copy it saved is returned instead, as the pins no
// longer hold what was read.
std::vector<std::pair<int, int>> FloorPlan::pads_as_read() const {
  if (pads_fixed_) return pads_read_;
  std::vector<std::pair<int, int>> places;
  if (modules.empty()) return places;
  const Module& root = modules[static_cast<std::size_t>(modules_N)];
  for (const Pin& p : root.pins) places.emplace_back(root.x + p.x, root.y + p.y);
  return places;
}

void FloorPlan::fix_pads(const std::vector<std::pair<int, int>>& places) {
  if (modules.empty()) return;
  // Saved on the first call only; a second call would otherwise record the places set by the first
  // as the ones read.
  if (!pads_fixed_) pads_read_ = pads_as_read();
  Module& root = modules[static_cast<std::size_t>(modules_N)];
  // Pads and places are paired by position. Surplus places are ignored, and pads without a place
  // keep their coordinates.
  for (std::size_t k = 0; k < root.pins.size() && k < places.size(); ++k) {
    root.pins[k].x = places[k].first;
    root.pins[k].y = places[k].second;
  }
  // The pads are scaled by the parent's extent over itself: one, unless
  // the extent is zero (every pad then sits at zero).
  root.width = std::max(root.width, 1);
  root.height = std::max(root.height, 1);
  pads_fixed_ = true;
}

// k is zero-based and must name a module other than the parent. The flags are stored negated, so
// the zeros that resize() fills in leave the other modules unrestricted.
void FloorPlan::limit_orientations(std::size_t k, bool turn, bool mirror) {
  const auto n = static_cast<std::size_t>(modules_N);
  if (k >= n) throw Engine_Error("limit_orientations: no module " + std::to_string(k));
  no_turn_.resize(n, 0);
  no_mirror_.resize(n, 0);
  no_turn_[k] = turn ? 0 : 1;
  no_mirror_[k] = mirror ? 0 : 1;
}

// Fixes module k in its present or given form. A soft_width of zero or less, or one equal to the
// current width, leaves the shape alone, and a hard module ignores it.
void FloorPlan::freeze(std::size_t k, bool turned, unsigned char mirror, int soft_width) {
  if (k >= static_cast<std::size_t>(modules_N)) throw Engine_Error("freeze: no module " + std::to_string(k));
  Module& m = modules[k];
  if (m.type == MT_Soft && soft_width > 0 && soft_width != m.width) reshape_module(static_cast<int>(k) + 1, soft_width);
  keep_turn(k, turned);  // a soft module never turns
  m.mirror = mirror;
  // Has to follow keep_turn(), which sets the limits again itself and carries over the mirror
  // permission; this call then closes both.
  limit_orientations(k, false, false);
  frozen_.resize(static_cast<std::size_t>(modules_N), 0);
  frozen_[k] = 1;
}

// Brings a hard module to the wanted turn and bars further turning. Comparing with the current
// flag makes a repeated call harmless: the module rotates only when the two differ.
void FloorPlan::keep_turn(std::size_t k, bool turned) {
  if (k >= static_cast<std::size_t>(modules_N)) throw Engine_Error("keep_turn: no module " + std::to_string(k));
  Module& m = modules[k];
  if (m.type != MT_Soft && turned != m.rotated) {
    int w = 0, h = 0;
    rotate_module(static_cast<int>(k) + 1, w, h);
  }
  limit_orientations(k, false, may_mirror(k));
}

// Same as the longer overload, with the largest area taken from soft_area_limit().
bool FloorPlan::make_soft(int index, std::int64_t area, double min_aspect, double max_aspect, std::string& why) {
  return make_soft(index, area, soft_area_limit(static_cast<double>(area), 1), min_aspect, max_aspect, why);
}

// Turns the module with one-based label `index` into a soft one. Both checks come before the first
// change to the model, so a false return leaves it as it was, with the reason in `why`.
bool FloorPlan::make_soft(int index, std::int64_t area, std::int64_t max_area, double min_aspect, double max_aspect,
                          std::string& why) {
  const auto k = static_cast<std::size_t>(index - 1);
  Module& m = modules[k];
  Soft_Shape shape;
  if (!make_soft_shape(area, max_area, min_aspect, max_aspect, shape, why)) return false;
  // Every chip extent stays within int (as the reader checks) whatever
  // shapes the soft modules take: count each at its largest extent.
  const auto largest = [&](std::size_t i, const Soft_Shape* s) -> std::int64_t {
    if (!s) return std::max(modules[i].width, modules[i].height);
    // The widest shape gives the largest width and the narrowest one the largest height. The two
    // cannot occur together, but the larger of them bounds the module's extent in either
    // direction.
    return std::max<std::int64_t>(s->widest(), soft_height(s->area, s->narrowest()));
  };
  std::int64_t extent_sum = 0;
  // The last entry, the parent, is left out. Module k is counted with the new shape, which is not
  // yet stored in soft_, and the others with their stored shape or, if hard, their longer side.
  for (std::size_t i = 0; i + 1 < modules.size(); ++i) extent_sum += largest(i, i == k ? &shape : soft_shape(i));
  if (extent_sum > std::numeric_limits<int>::max()) {
    why = "modules too large: their widths and heights add up past " + std::to_string(std::numeric_limits<int>::max());
    return false;
  }
  // The extents and pins as read must be saved before reshape_module() below overwrites them,
  // since it scales the pins from these copies.
  shape.read_width = m.width;
  shape.read_height = m.height;
  for (const Pin& p : m.pins) shape.read_pins.emplace_back(p.x, p.y);
  if (soft_.size() < modules.size()) soft_.resize(modules.size());
  soft_[k] = std::move(shape);
  m.type = MT_Soft;
  m.rotated = false;
  // Inserting at the upper bound keeps the labels in ascending order.
  soft_labels_.insert(std::upper_bound(soft_labels_.begin(), soft_labels_.end(), index), index);
  // Adds only the difference, so it must run while m.area still holds the old value: going from
  // 1200 to 1500 raises the total by 300.
  TotalArea += area - m.area;
  m.area = area;
  // Needs soft_[k] in place, as it takes the area and the saved pins from there.
  reshape_module(index, squarest_width(soft_[k]));
  return true;
}

// The module must already be soft, and the width should be one its shape allows, since it is not
// checked here. The height follows from the area and the width. Pins are scaled from the places
// read, never from the current ones, so rounding does not build up over the many reshapes of a
// search.
void FloorPlan::reshape_module(int index, int width) {
  const auto k = static_cast<std::size_t>(index - 1);
  Module& m = modules[k];
  const Soft_Shape& shape = soft_[k];
  m.width = width;
  m.height = soft_height(shape.area, width);
  for (std::size_t p = 0; p < m.pins.size(); ++p)
    std::tie(m.pins[p].x, m.pins[p].y) = scaled_pin(shape, shape.read_pins[p], m.width, m.height);
}


// Drops the last character in place, whatever it is: "abc;" becomes "abc". An empty string stays
// empty.
std::string& tail(std::string& str) {
  if (!str.empty()) str.pop_back();
  return str;
}

// Searches by value, so the cost is linear in the map. If several names share the value, the first
// in name order wins; without a match the result is empty.
std::string query_map(const std::map<std::string, int>& M, int value) {
  for (const auto& [name, id] : M) {
    if (id == value) return name;
  }
  return "";
}

// ---------------------------------------------------------------------------
// The reader

class FloorPlan::Reader {
 public:
  // Takes over the text but keeps references to the plan, the file name and the warning stream,
  // which must outlive the reader.
  Reader(FloorPlan& fp, std::string text, const std::string& file, std::ostream& warnings)
      : fp_(fp), text_(std::move(text)), file_(file), warnings_(warnings) {}

  void run();

 private:
  // Steps of one module description.
  void read_dimension(std::size_t mod);
  void read_IO_list(std::size_t mod, bool parent);
  void read_network();

  // Token mode. skip_space also skips comments; it returns false at the end.
  bool skip_space();
  bool token(std::string& t);
  std::string need_token(std::size_t mod);
  int need_corner(std::size_t mod);

  // Line mode. An IO-list line loses leading comments and a trailing CR.
  bool io_line(std::string& s, int& line_no);
  void skip_line();
  void skip_comment();

  int enter_net(const std::string& name);
  void scan_pin(const std::string& s, int line_no, std::size_t mod, bool parent);

  [[noreturn]] void fail(int line_no, const std::string& problem) const;
  [[noreturn]] void fail_cut_off(std::size_t mod) const;
  std::string module_label(std::size_t mod) const;

  FloorPlan& fp_;
  const std::string text_;
  const std::string& file_;
  std::ostream& warnings_;
  // pos_ and line_ move together: code that passes a newline in text_ must also count it, or later
  // errors name the wrong line.
  std::size_t pos_ = 0;
  int line_ = 1;
  int token_line_ = 1;   // line where the last token began
  bool at_end_ = false;  // a line read has run into the end of the input
  // Set once the current module has its name; until then module_label() has no name to quote.
  bool name_read_ = false;
};

void FloorPlan::Reader::fail(int line_no, const std::string& problem) const {
  throw Read_Error(file_, line_no, problem);
}

std::string FloorPlan::Reader::module_label(std::size_t mod) const {
  return name_read_ ? "module '" + fp_.modules[mod].name + "'" : "a module header";
}

void FloorPlan::Reader::fail_cut_off(std::size_t mod) const {
  fail(line_, "file ends inside " + module_label(mod) + " before its ENDIOLIST;");
}

void FloorPlan::Reader::skip_comment() {
  const int start = line_;
  std::size_t end = text_.find("*/", pos_ + 2);
  if (end == std::string::npos) fail(start, "comment not closed");
  // Newlines inside the comment are counted here because the jump to its end bypasses the usual
  // counting. The error above names the line where the comment opened.
  line_ += static_cast<int>(std::count(text_.begin() + pos_, text_.begin() + end, '\n'));
  pos_ = end + 2;
}

bool FloorPlan::Reader::skip_space() {
  while (pos_ < text_.size()) {
    const char c = text_[pos_];
    if (is_space(c)) {
      if (c == '\n') ++line_;
      ++pos_;
    } else if (c == '/' && pos_ + 1 < text_.size() && text_[pos_ + 1] == '*') {
      skip_comment();
    } else {
      return true;
    }
  }
  return false;
}

bool FloorPlan::Reader::token(std::string& t) {
  if (!skip_space()) return false;
  token_line_ = line_;
  const std::size_t start = pos_;
  while (pos_ < text_.size() && !is_space(text_[pos_])) ++pos_;
  t.assign(text_, start, pos_ - start);
  if (t.size() > kMaxToken) {
    fail(token_line_, "token longer than " + std::to_string(kMaxToken) + " characters: '" + shorten(t) + "'");
  }
  return true;
}

std::string FloorPlan::Reader::need_token(std::size_t mod) {
  std::string t;
  if (!token(t)) fail_cut_off(mod);
  return t;
}

// Reads digits and not a whole token, so in "40;" the number ends before the semicolon, which
// stays behind as the next token.
int FloorPlan::Reader::need_corner(std::size_t mod) {
  if (!skip_space()) fail_cut_off(mod);
  token_line_ = line_;
  std::int64_t v = 0;
  bool overflow = false;
  const std::size_t start = pos_;
  if (!parse_int(text_, pos_, v, overflow)) {
    std::string found;
    // pos_ has not moved after a failed parse, so the token read here is the offending text
    // itself.
    token(found);
    fail(token_line_, "expected an integer corner of " + module_label(mod) + ", found '" + shorten(found) + "'");
  }
  if (overflow) {
    fail(token_line_, "corner of " + module_label(mod) + " out of the 32-bit range: " +
                          shorten(text_.substr(start, pos_ - start)));
  }
  return static_cast<int>(v);
}

// Returns false only when nothing is left to read. A last line without a newline is still
// returned, with at_end_ set, so the caller can use it before it gives up.
bool FloorPlan::Reader::io_line(std::string& s, int& line_no) {
  if (pos_ >= text_.size()) {
    at_end_ = true;
    return false;
  }
  std::size_t start = pos_;
  for (;;) {
    while (pos_ < text_.size() && is_blank(text_[pos_])) ++pos_;
    // Several comments may stand in front of the text, and each may span lines. `start` moves
    // behind each one, and line_no is taken only afterwards, so it names the line that holds the
    // text.
    if (text_.compare(pos_, 2, "/*") != 0) break;
    skip_comment();
    start = pos_;
  }
  line_no = line_;
  std::size_t end = text_.find('\n', pos_);
  if (end == std::string::npos) {
    end = text_.size();
    pos_ = end;
    at_end_ = true;
  } else {
    pos_ = end + 1;
    ++line_;
  }
  s.assign(text_, start, end - start);
  if (!s.empty() && s.back() == '\r') s.pop_back();
  if (s.size() > kMaxLine) {
    fail(line_no, "IO-list line longer than " + std::to_string(kMaxLine) + " characters");
  }
  return true;
}

// Drops the rest of the current line, or the whole next one if pos_ already stands at its start.
void FloorPlan::Reader::skip_line() {
  std::size_t end = text_.find('\n', pos_);
  if (end == std::string::npos) {
    pos_ = text_.size();
    at_end_ = true;
  } else {
    pos_ = end + 1;
    ++line_;
  }
}

// Net numbers start at 1 in order of first appearance, which leaves 0 for a pin without a net. A
// known name keeps its number, as try_emplace() does not overwrite.
int FloorPlan::Reader::enter_net(const std::string& name) {
  auto [it, added] = fp_.net_table.try_emplace(name, static_cast<int>(fp_.net_table.size()) + 1);
  return it->second;
}

// Reads modules until one has the type PARENT, then the network, and last derives the tables that
// need all modules. The parent thus always ends up as the last entry of `modules`.
void FloorPlan::Reader::run() {
  for (;;) {
    std::string t;
    if (!token(t)) {
      if (fp_.modules.empty()) fail(line_, "empty file: no module found");
      fail(line_, "no PARENT module: the last module of the file must have TYPE PARENT;");
    }
    // Kept as an index because emplace_back() may move the modules and leave a reference dangling.
    const std::size_t mod = fp_.modules.size();
    fp_.modules.emplace_back();
    fp_.modules[mod].id = static_cast<int>(mod);
    name_read_ = false;

    // The token before the name was the one that opened the loop; its text is not checked. The
    // name loses its last character, normally the semicolon.
    std::string name = need_token(mod);
    tail(name);
    if (name.size() > kMaxName) {
      fail(token_line_, "module name longer than " + std::to_string(kMaxName) + " characters: '" + name + "'");
    }
    fp_.modules[mod].name = name;
    name_read_ = true;

    need_token(mod);
    // The match includes the semicolon, so "PARENT" on its own is taken for another type and the
    // reading goes on to the next module.
    const bool parent = need_token(mod) == "PARENT;";
    read_dimension(mod);
    read_IO_list(mod, parent);
    if (parent) {
      read_network();
      break;
    }
  }

  // Does not count the parent, which makes modules_N also the parent's index.
  fp_.modules_N = static_cast<int>(fp_.modules.size()) - 1;
  fp_.modules_info.assign(fp_.modules_N, Module_Info{});
  // Any chip extent is a sum of module extents along one path; bounding the
  // sum of the larger extents keeps every coordinate within int (and so the
  // total area within 64 bits).
  std::int64_t extent_sum = 0;
  for (int i = 0; i < fp_.modules_N; ++i)
    extent_sum += std::max(fp_.modules[i].width, fp_.modules[i].height);
  if (extent_sum > std::numeric_limits<int>::max())
    fail(token_line_, "modules too large: their widths and heights add up past " +
                          std::to_string(std::numeric_limits<int>::max()));

  fp_.TotalArea = 0;
  for (int i = 0; i < fp_.modules_N; ++i) {
    const Module& m = fp_.modules[i];
    fp_.TotalArea += m.area;
    // Counts connected pins only. It can be done only after read_network(), which gives the pins
    // of the modules their nets.
    fp_.modules_info[i].degree =
        static_cast<int>(std::count_if(m.pins.begin(), m.pins.end(), [](const Pin& p) { return p.net != 0; }));
  }
  // A copy, taken after the parent's pins have their nets; later changes to the entry in `modules`
  // do not reach it.
  fp_.root_module = fp_.modules.back();

  // Inverts the pin-to-net links: net number n is entry n - 1 and lists its pins as pairs of
  // module index and pin index. The parent's pins are included, so pads belong to their nets.
  fp_.network.assign(fp_.net_table.size(), Net{});
  for (std::size_t m = 0; m < fp_.modules.size(); ++m) {
    const Pins& pins = fp_.modules[m].pins;
    for (std::size_t p = 0; p < pins.size(); ++p) {
      if (pins[p].net != 0) fp_.network[pins[p].net - 1].push_back({static_cast<int>(m), static_cast<int>(p)});
    }
  }
}

// Takes the bounding box of four corners, which may come in any order: (0,0), (0,40), (30,40),
// (30,0) give 30 x 40 and an area of 1200.
void FloorPlan::Reader::read_dimension(std::size_t mod) {
  need_token(mod);
  std::int64_t min_x = std::numeric_limits<int>::max(), min_y = min_x;
  std::int64_t max_x = std::numeric_limits<int>::min(), max_y = max_x;
  for (int corner = 0; corner < 4; ++corner) {
    const std::int64_t tx = need_corner(mod);
    const std::int64_t ty = need_corner(mod);
    min_x = std::min(min_x, tx);
    max_x = std::max(max_x, tx);
    min_y = std::min(min_y, ty);
    max_y = std::max(max_y, ty);
  }
  // Worked out in 64 bits, since corners at opposite ends of the int range lie almost 2^32 apart.
  // With both extents checked, the product fits 64 bits as well.
  const std::int64_t width = max_x - min_x;
  const std::int64_t height = max_y - min_y;
  if (!in_int_range(width) || !in_int_range(height)) {
    fail(token_line_, "outline of " + module_label(mod) + " is wider or taller than the int range");
  }
  Module& m = fp_.modules[mod];
  m.x = static_cast<int>(min_x);
  m.y = static_cast<int>(min_y);
  m.width = static_cast<int>(width);
  m.height = static_cast<int>(height);
  m.area = width * height;
  // Two tokens are passed by position, without looking at their text, before the reader changes to
  // line mode.
  need_token(mod);
  need_token(mod);
}

// A line of blanks only is skipped like an empty one: it cannot be a pin.
void FloorPlan::Reader::read_IO_list(std::size_t mod, bool parent) {
  at_end_ = false;
  for (;;) {
    // Tested before the next read, so a final line without a newline has been handled by now; if
    // it was ENDIOLIST; the loop has already ended.
    if (at_end_) fail_cut_off(mod);
    std::string s;
    int line_no = line_;
    if (!io_line(s, line_no)) continue;
    if (std::all_of(s.begin(), s.end(), is_space)) continue;
    std::size_t p = 0;
    while (is_space(s[p])) ++p;
    std::size_t q = p;
    while (q < s.size() && !is_space(s[q])) ++q;
    // Only the first word is compared, and text behind it on the line is ignored.
    if (s.compare(p, q - p, "ENDIOLIST;") == 0) break;
    scan_pin(s, line_no, mod, parent);
  }
  // io_line() has already consumed the ENDIOLIST; line, so this passes the line after it unread.
  if (!at_end_) skip_line();
}

// Scans a pin line like "%s %*s %d %d": a field the scan does not reach
// keeps its starting value -1.
void FloorPlan::Reader::scan_pin(const std::string& s, int line_no, std::size_t mod, bool parent) {
  std::size_t p = 0;
  auto skip_ws = [&] {
    while (p < s.size() && is_space(s[p])) ++p;
  };
  auto word = [&] {
    skip_ws();
    const std::size_t start = p;
    while (p < s.size() && !is_space(s[p])) ++p;
    return s.substr(start, p - start);
  };
  std::int64_t coord[2] = {-1, -1};
  const std::string name = word();
  // The second word is required but its text is not used. Without it both coordinates stay at -1.
  if (!word().empty()) {
    for (std::int64_t& c : coord) {
      skip_ws();
      bool overflow = false;
      // parse_int() writes c only on success, so a missing number leaves -1 in this place and,
      // through the break, in the next.
      if (!parse_int(s, p, c, overflow)) break;
      if (overflow) fail(line_no, "pin coordinate of " + module_label(mod) + " out of the 32-bit range");
    }
  }
  Module& m = fp_.modules[mod];
  // Pins are stored relative to the module's lower corner, which read_dimension() must have set
  // before. With the corner at (4,5), a pin at (10,20) becomes (6,15).
  const std::int64_t x = coord[0] - m.x;
  const std::int64_t y = coord[1] - m.y;
  if (!in_int_range(x) || !in_int_range(y)) {
    fail(line_no, "pin position of " + module_label(mod) + " out of the int range");
  }
  Pin pin(static_cast<int>(x), static_cast<int>(y));
  pin.mod = static_cast<int>(mod);
  // A pin of the parent is its own net, named after the pin. Pins of other modules get theirs in
  // read_network().
  if (parent) pin.net = enter_net(name);
  m.pins.push_back(pin);
}

// An instance line cut off by the end of the input keeps the nets it gave
// before the end; the reading then stops as after ENDNETWORK;.
// Nets beyond a module's last pin have nowhere to go: they are left out of
// net_table altogether, and one warning per instance line says so.
void FloorPlan::Reader::read_network() {
  for (;;) {
    std::string instance, module_name;
    if (!token(instance) || instance == "ENDNETWORK;") return;
    const int instance_line = token_line_;
    if (!token(module_name)) return;
    // The parent is already in `modules`, so its name is found too. With equal names the first
    // module wins.
    auto found = std::find_if(fp_.modules.begin(), fp_.modules.end(),
                              [&](const Module& m) { return m.name == module_name; });
    if (found == fp_.modules.end()) {
      throw Read_Error(file_, token_line_, "unknown module '" + module_name + "'", "can't find suitable module name!");
    }
    Pins& pins = found->pins;
    std::size_t n = 0;
    std::string t;
    while (token(t)) {
      const bool line_ends = t.back() == ';';
      if (line_ends) t.pop_back();
      if (n < pins.size()) pins[n].net = enter_net(t);
      // Goes on counting past the last pin so that the warning can give the full number: five nets
      // for three pins connect three and report five.
      ++n;
      if (line_ends) break;
    }
    if (n > pins.size()) {
      warnings_ << file_ << ':' << instance_line << ": warning: instance " << instance << " of module "
                << module_name << " lists " << n << " nets for " << pins.size()
                << (pins.size() == 1 ? " pin" : " pins") << "; the extra nets are ignored" << std::endl;
    }
  }
}

// Reads the whole file, or throws Read_Error with the reason.
void FloorPlan::read(const std::string& file, std::ostream& warnings) {
  const int fd = ::open(file.c_str(), O_RDONLY | O_CLOEXEC);
  struct stat st {};
  int reason = fd < 0 ? errno : 0;
  if (reason == 0 && ::fstat(fd, &st) != 0) reason = errno;
  // Opening a directory for reading succeeds, so it is turned away here with the matching error.
  if (reason == 0 && S_ISDIR(st.st_mode)) reason = EISDIR;
  if (reason != 0) {
    if (fd >= 0) ::close(fd);
    throw Read_Error(file, 0, std::strerror(reason), "unable to open file: " + file);
  }
  std::string text;
  char buf[1 << 16];
  for (;;) {
    const ssize_t n = ::read(fd, buf, sizeof buf);
    if (n > 0) {
      // A read may return less than the buffer holds; only 0 means the end. An interrupted call is
      // repeated, and any other error is kept before close() can change errno.
      text.append(buf, static_cast<std::size_t>(n));
    } else if (n == 0 || errno != EINTR) {
      reason = n < 0 ? errno : 0;
      break;
    }
  }
  ::close(fd);
  if (reason != 0) throw Read_Error(file, 0, std::strerror(reason), "unable to read file: " + file);
  read_text(std::move(text), file, warnings);
}

void FloorPlan::read(std::istream& in, const std::string& file, std::ostream& warnings) {
  std::string text;
  try {
    // The iterators read the stream's buffer directly; a failure thrown on the way is passed on as
    // Read_Error, like the other read problems.
    text.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  } catch (const std::ios_base::failure&) {
    throw Read_Error(file, 0, "", "unable to read file: " + file);
  }
  if (in.bad()) throw Read_Error(file, 0, "", "unable to read file: " + file);
  read_text(std::move(text), file, warnings);
}

void FloorPlan::read_text(std::string text, const std::string& file, std::ostream& warnings) {
  // The reader appends to these tables and numbers modules and nets by their size, so they must be
  // empty at the start. If it throws, they hold what was read up to then.
  net_table.clear();
  modules.clear();
  modules_info.clear();
  network.clear();
  soft_.clear();
  soft_labels_.clear();
  Reader(*this, std::move(text), file, warnings).run();
}

// Call it after a successful read: the parent must be there for modules.back(). One module with a
// nonzero area is enough to pass; flat ones beside it are accepted.
void FloorPlan::require_placeable(const std::string& file) const {
  if (modules_N == 0) {
    throw Read_Error(file, 0, "nothing to place: the file holds only the parent module '" + modules.back().name + "'");
  }
  const auto flat = [](const Module& m) { return m.width == 0 || m.height == 0; };
  if (!std::all_of(modules.begin(), modules.begin() + modules_N, flat)) return;
  const Module& m = modules.front();
  const std::string size = " (" + std::to_string(m.width) + " x " + std::to_string(m.height) + ")";
  if (modules_N == 1)
    throw Read_Error(file, 0, "nothing to place: module '" + m.name + "' has a zero width or height" + size);
  throw Read_Error(file, 0, "nothing to place: all " + std::to_string(modules_N) +
                                " modules have a zero width or height, the first '" + m.name + "'" + size);
}
