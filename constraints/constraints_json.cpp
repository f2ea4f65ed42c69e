/*
 * Turns the JSON text of a constraints file into a Constraints object, or throws Read_Error at the
 * first problem it meets. The text is parsed once, with a callback that follows the nesting only
 * to catch a key given twice, which the finished JSON value would no longer show. Reader then
 * walks that value section by section, checks it against the design's blocks and fills the
 * per-block vectors. Paths such as fixed[1].x are built along the way so that a message can say
 * where the problem lies.
 */
#include "constraints/constraints_json.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <initializer_list>
#include <nlohmann/json.hpp>
#include <set>
#include <sstream>
#include <unordered_map>

#include "errors/errors.h"

namespace {

// Objects keep the file's order, so the first of several problems in an
// object is the first in the file.
using Json = nlohmann::ordered_json;

// A section needs its name here as well as its line in Reader::read; without it only_keys refuses
// the file.
constexpr const char* kTopKeys[] = {"fixed", "halo", "blockages", "boundary", "regions", "groups", "orientation"};
// In the order of the Boundary enum, since Reader::boundary casts a position in this list to the
// enum: bottom-left at 4 is Boundary::bottom_left.
constexpr const char* kBoundaries[] = {"left",        "right",        "bottom",   "top",
                                       "bottom-left", "bottom-right", "top-left", "top-right"};
// Used for messages and suggestions only; the match itself goes by policy_name, so the two have to
// spell the policies alike.
constexpr const char* kPolicies[] = {"any", "flip", "none"};
// The share a soft block's given shape may miss its area or aspect range by.
constexpr double kShapeShare = 0.005;
// Lengths beyond this are no design's: sums of them stay far within the
// placement engine's whole numbers.
constexpr double kLengthLimit = 1e9;

// The least number of single-character insertions, deletions and replacements that turn a into b,
// kept in one row instead of a table. After round i, row[j] is the distance from the first i
// characters of a to the first j of b. "flp" to "flip" gives 1, one insertion; two swapped
// letters, as in "tpo" for "top", cost 2.
std::size_t edit_distance(const std::string& a, const std::string& b) {
  std::vector<std::size_t> row(b.size() + 1);
  for (std::size_t j = 0; j <= b.size(); ++j) row[j] = j;
  for (std::size_t i = 1; i <= a.size(); ++i) {
    std::size_t diagonal = row[0];
    row[0] = i;
    for (std::size_t j = 1; j <= b.size(); ++j) {
      // Saved before it is overwritten: it is the diagonal neighbour of the next column.
      const std::size_t above = row[j];
      row[j] = std::min({row[j] + 1, row[j - 1] + 1, diagonal + (a[i - 1] == b[j - 1] ? 0 : 1)});
      diagonal = above;
    }
  }
  return row[b.size()];
}

// " (did you mean 'x'?)" for the nearest of `names` when it is near.
template <typename Names>
std::string suggestion(const std::string& word, const Names& names) {
  std::string best;
  std::size_t least = 3;  // farther is no typing slip
  for (const char* n : names) {
    const std::size_t d = edit_distance(word, n);
    // At most 2 edits, and at most half the word: "flp" (3 / 2 = 1) still finds "flip", while a
    // single letter gets no suggestion. The strict comparison lets the earlier name win a tie.
    if (d < least && d <= word.size() / 2) {
      least = d;
      best = n;
    }
  }
  return best.empty() ? "" : " (did you mean '" + best + "'?)";
}

// "a, b, c".
template <typename Names>
std::string listed(const Names& names) {
  std::string s;
  for (const char* name : names) {
    if (!s.empty()) s += ", ";
    s += name;
  }
  return s;
}

// Ends in "null" because the tests above cover the other kinds of value that JSON text can give.
std::string kind(const Json& v) {
  if (v.is_object()) return "an object";
  if (v.is_array()) return "an array";
  if (v.is_string()) return "a string";
  if (v.is_number()) return "a number";
  if (v.is_boolean()) return "a boolean";
  return "null";
}

// The message with every control character that names and keys from the
// file bring in written as JSON writes it ("\n", "\u0000"): one line, cut
// short by no NUL.
std::string one_line(const std::string& message) {
  std::string line;
  for (const char ch : message) {
    // Unsigned first, since char may be signed: the bytes of a UTF-8 name would otherwise be
    // negative, fall below 0x20 and be escaped.
    const auto u = static_cast<unsigned char>(ch);
    if (u >= 0x20 && u != 0x7f) {
      line += ch;
    } else if (ch == '\n') {
      line += "\\n";
    } else if (ch == '\r') {
      line += "\\r";
    } else if (ch == '\t') {
      line += "\\t";
    } else {
      char escape[8];
      std::snprintf(escape, sizeof escape, "\\u%04x", u);
      line += escape;
    }
  }
  return line;
}

std::string index_path(const std::string& path, std::size_t k) { return path + "[" + std::to_string(k) + "]"; }
// An empty path is the top level, so "halo" there stays "halo" and does not become ".halo".
std::string key_path(const std::string& path, const std::string& key) { return path.empty() ? key : path + "." + key; }

// Reads the parsed JSON into a Constraints object, one method for each section. The methods write
// into the object that read made, whose vectors already have one entry per block, and a name
// becomes an index through block_named before it is used. Since fail throws, a half-filled object
// never reaches the caller.
class Reader {
 public:
  Reader(const std::string& file, const std::vector<Block_Shape>& blocks) : file_(file), blocks_(blocks) {
    // emplace keeps the first entry, so a name that occurs twice among the blocks stands for the
    // earlier one.
    for (std::size_t k = 0; k < blocks.size(); ++k) index_.emplace(blocks[k].name, static_cast<int>(k));
  }

  Constraints read(const Json& top) {
    std::vector<std::string> names;
    for (const Block_Shape& b : blocks_) names.push_back(b.name);
    Constraints c(std::move(names));
    if (!top.is_object()) fail("", "expected an object of constraints, found " + kind(top));
    only_keys(top, "", kTopKeys);
    // The policies first: a fixed orientation is checked against them.
    if (top.contains("orientation")) orientation(top["orientation"], c);
    // Each section is tested with contains first, because operator[] on a const object needs the
    // key to be there. With problems in several sections, the one reported follows this order and
    // not the file's.
    if (top.contains("halo")) halo(top["halo"], c);
    if (top.contains("blockages")) blockages(top["blockages"], c);
    if (top.contains("boundary")) boundary(top["boundary"], c);
    if (top.contains("regions")) regions(top["regions"], c);
    if (top.contains("groups")) groups(top["groups"], c);
    if (top.contains("fixed")) fixed(top["fixed"], c);
    return c;
  }

 private:
  // The path leads the message because no line number is known here: 0 is passed in its place.
  // Being noreturn lets policy end in a call to it without a return value.
  [[noreturn]] void fail(const std::string& path, const std::string& problem) const {
    throw Read_Error(file_, 0, one_line(path.empty() ? problem : path + ": " + problem));
  }

  template <typename Names>
  void only_keys(const Json& object, const std::string& path, const Names& known) const {
    // Goes through the object's own keys and not the known ones, so the unknown key reported is
    // the first in the file.
    for (const auto& item : object.items()) {
      const std::string& key = item.key();
      if (std::find_if(std::begin(known), std::end(known), [&](const char* k) { return key == k; }) != std::end(known))
        continue;
      fail(path, "unknown key '" + key + "'" + suggestion(key, known) + "; known: " + listed(known));
    }
  }

  void object(const Json& v, const std::string& path, const std::string& expected) const {
    if (!v.is_object()) fail(path, "expected " + expected + ", found " + kind(v));
  }

  void array(const Json& v, const std::string& path, const std::string& expected) const {
    if (!v.is_array()) fail(path, "expected " + expected + ", found " + kind(v));
  }

  int block_named(const std::string& name, const std::string& path) const {
    const auto it = index_.find(name);
    if (it == index_.end()) fail(path, "unknown block '" + name + "'");
    return it->second;
  }

  int block(const Json& v, const std::string& path) const {
    if (!v.is_string()) fail(path, "expected a block name, found " + kind(v));
    return block_named(v.get<std::string>(), path);
  }

  // False for a value that is no number, so callers may use it without testing the kind first. The
  // limit itself is allowed, on both sides.
  static bool length(const Json& v) { return v.is_number() && std::abs(v.get<double>()) <= kLengthLimit; }

  double number(const Json& v, const std::string& path) const {
    // Tested apart from the range so that a string and a number too large get different messages.
    if (!v.is_number()) fail(path, "expected a number, found " + kind(v));
    if (!length(v)) fail(path, "expected a number from -1e9 to 1e9");
    return v.get<double>();
  }

  Halo halo_pair(const Json& v, const std::string& path) const {
    // The order matters: size and elements are looked at only once the value is known to be an
    // array, and get<double> only once the element is a number. Zero is allowed and keeps no space
    // free.
    const bool good = v.is_array() && v.size() == 2 && length(v[0]) && length(v[1]) && v[0].get<double>() >= 0 &&
                      v[1].get<double>() >= 0;
    if (!good) fail(path, "expected [hx, hy] of two numbers from 0 to 1e9");
    return {v[0].get<double>(), v[1].get<double>()};
  }

  Rect rect(const Json& v, const std::string& path) const {
    bool good = v.is_array() && v.size() == 4;
    // Stops at the first bad element, and does not start when the value is no array of four.
    for (std::size_t k = 0; good && k < 4; ++k) good = length(v[k]);
    if (!good) fail(path, "expected [x0, y0, x1, y1] of four numbers from -1e9 to 1e9");
    const Rect r{v[0].get<double>(), v[1].get<double>(), v[2].get<double>(), v[3].get<double>()};
    // Equal sides are refused too, so a rectangle has an area above zero: [0, 0, 10, 0] fails on
    // y1.
    if (r.x1 <= r.x0) fail(path, "x1 (" + length_text(r.x1) + ") must exceed x0 (" + length_text(r.x0) + ")");
    if (r.y1 <= r.y0) fail(path, "y1 (" + length_text(r.y1) + ") must exceed y0 (" + length_text(r.y0) + ")");
    return r;
  }

  Orientation_Policy policy(const Json& v, const std::string& path) const {
    if (!v.is_string()) fail(path, "expected an orientation policy (" + listed(kPolicies) + "), found " + kind(v));
    const std::string name = v.get<std::string>();
    // Compared exactly, so "Flip" is no policy; it only earns the suggestion 'flip'.
    for (const auto p : {Orientation_Policy::any, Orientation_Policy::flip, Orientation_Policy::none})
      if (name == policy_name(p)) return p;
    fail(path, "unknown orientation policy '" + name + "'" + suggestion(name, kPolicies) + "; known: " + listed(kPolicies));
  }

  void orientation(const Json& v, Constraints& c) const {
    default_and_blocks(v, "orientation", "an object {\"default\": POLICY, \"blocks\": {BLOCK: POLICY, ...}}", c,
                       c.default_policy, c.policy,
                       [this](const Json& p, const std::string& at) { return policy(p, at); });
  }

  void halo(const Json& v, Constraints& c) const {
    default_and_blocks(v, "halo", "an object {\"default\": [hx, hy], \"blocks\": {BLOCK: [hx, hy], ...}}", c,
                       c.default_halo, c.halo,
                       [this](const Json& h, const std::string& at) { return halo_pair(h, at); });
  }

  // A section {"default": VALUE, "blocks": {BLOCK: VALUE, ...}}: every block
  // takes the default unless it is named.
  template <class T, class Parse>
  void default_and_blocks(const Json& v, const std::string& path, const char* shape, const Constraints& c,
                          T& default_value, std::vector<T>& per_block, Parse parse) const {
    object(v, path, shape);
    only_keys(v, path, std::initializer_list<const char*>{"default", "blocks"});
    // Read before the blocks wherever it stands in the file, since the next step copies it to each
    // of them.
    if (v.contains("default")) default_value = parse(v["default"], path + ".default");
    // Fills the vector first and lets the named blocks overwrite their entries after. With default
    // "flip" and blocks {"a": "none"}, a ends at none and the others at flip. Without a default in
    // the file, default_value keeps what the constructor gave it.
    per_block.assign(c.names.size(), default_value);
    if (!v.contains("blocks")) return;
    const std::string blocks_path = path + ".blocks";
    object(v["blocks"], blocks_path, "an object of block names");
    // The name is looked up against the path of the whole section, the value against its own key:
    // halo.blocks for an unknown block, halo.blocks.a for a bad pair.
    for (const auto& [name, value] : v["blocks"].items())
      per_block[static_cast<std::size_t>(block_named(name, blocks_path))] = parse(value, key_path(blocks_path, name));
  }

  void blockages(const Json& v, Constraints& c) const {
    array(v, "blockages", "a list of rectangles [x0, y0, x1, y1]");
    for (std::size_t k = 0; k < v.size(); ++k) c.blockages.push_back(rect(v[k], index_path("blockages", k)));
  }

  void boundary(const Json& v, Constraints& c) const {
    const std::string path = "boundary";
    object(v, path, "an object {BLOCK: EDGE, ...}");
    for (const auto& [name, side] : v.items()) {
      const auto b = static_cast<std::size_t>(block_named(name, path));
      const std::string at = key_path(path, name);
      if (!side.is_string()) fail(at, "expected an edge or corner name, found " + kind(side));
      const std::string word = side.get<std::string>();
      for (int k = 0; k < 8; ++k)
        if (word == kBoundaries[k]) c.boundary[b] = static_cast<Boundary>(k);
      // The entry was none before the loop, as a key occurs once in the object, so none now means
      // that no word matched.
      if (!c.boundary[b])
        fail(at, "unknown edge or corner '" + word + "'" + suggestion(word, kBoundaries) + "; known: " + listed(kBoundaries));
    }
  }

  void regions(const Json& v, Constraints& c) const {
    const std::string path = "regions";
    object(v, path, "an object {BLOCK: [x0, y0, x1, y1], ...}");
    for (const auto& [name, r] : v.items())
      c.region[static_cast<std::size_t>(block_named(name, path))] = rect(r, key_path(path, name));
  }

  void groups(const Json& v, Constraints& c) const {
    array(v, "groups", "a list of groups, each a list of block names");
    for (std::size_t g = 0; g < v.size(); ++g) {
      const std::string path = index_path("groups", g);
      array(v[g], path, "a list of block names");
      // Counts the entries as written; a block named twice to make up the number is caught below.
      if (v[g].size() < 2) fail(path, "a group needs two blocks or more");
      std::vector<int> members;
      for (std::size_t k = 0; k < v[g].size(); ++k) {
        const std::string at = index_path(path, k);
        const int b = block(v[g][k], at);
        // Holds the group the block joined earlier, or -1. The current number g is entered as
        // members are read, so meeting it again means a repeat in this very list, while another
        // number means two groups claim the block.
        const int was = c.group[static_cast<std::size_t>(b)];
        if (was == static_cast<int>(g)) fail(at, "'" + c.names[static_cast<std::size_t>(b)] + "' named twice in the group");
        if (was >= 0)
          fail(at, "'" + c.names[static_cast<std::size_t>(b)] + "' is in " + index_path("groups", static_cast<std::size_t>(was)) +
                       " already");
        c.group[static_cast<std::size_t>(b)] = static_cast<int>(g);
        members.push_back(b);
      }
      // Pushed once for each g, so the numbers written to c.group are positions in c.groups.
      c.groups.push_back(std::move(members));
    }
  }

  void fixed(const Json& v, Constraints& c) const {
    array(v, "fixed", "a list of fixed blocks");
    static constexpr const char* kKeys[] = {"block", "x", "y", "orientation", "width", "height"};
    for (std::size_t k = 0; k < v.size(); ++k) {
      const std::string path = index_path("fixed", k);
      const Json& e = v[k];
      object(e, path, "an object {\"block\": NAME, \"x\": X, \"y\": Y, \"orientation\": O}");
      only_keys(e, path, kKeys);
      // Checked before the values are read, because the lookups below need these keys to exist.
      for (const char* needed : {"block", "x", "y"})
        if (!e.contains(needed)) fail(path, std::string("no \"") + needed + "\"");
      Fixed_Block f;
      f.block = block(e["block"], path + ".block");
      const auto b = static_cast<std::size_t>(f.block);
      const std::string& name = c.names[b];
      // Each entry of the list is pushed, so a position in c.fixed is also the entry's position in
      // the file and can be named in the message.
      if (c.fixed_at[b] >= 0)
        fail(path + ".block", "'" + name + "' is fixed already by " + index_path("fixed", static_cast<std::size_t>(c.fixed_at[b])));
      f.x = number(e["x"], path + ".x");
      f.y = number(e["y"], path + ".y");
      // Left out, the orientation stays N, which each of the three policies allows; so the policy
      // is only checked when one is given.
      if (e.contains("orientation")) {
        const std::string at = path + ".orientation";
        if (!e["orientation"].is_string()) fail(at, "expected an orientation (N, S, E, W, FN, FS, FE, FW), found " + kind(e["orientation"]));
        f.orientation = e["orientation"].get<std::string>();
        if (!orientation_known(f.orientation))
          fail(at, "unknown orientation '" + f.orientation + "'; known: N, S, E, W, FN, FS, FE, FW");
        if (!policy_allows(c.policy[b], f.orientation))
          fail(at, "'" + name + "' may not take " + f.orientation + ": its orientation policy is " +
                       policy_name(c.policy[b]) + (c.policy[b] == Orientation_Policy::flip ? " (N, S, FN, FS)" : " (N only)"));
      }
      // Comes after the orientation is settled, since a hard block's expected size depends on it.
      shape(e, path, blocks_[b], f);
      // The size before the push is the index the new entry gets.
      c.fixed_at[b] = static_cast<int>(c.fixed.size());
      c.fixed.push_back(f);
    }
  }

  // The fixed block's size as placed, when given: a hard block's must be
  // its own in that orientation, a soft block's one of its shapes.
  void shape(const Json& e, const std::string& path, const Block_Shape& b, Fixed_Block& f) const {
    const bool w = e.contains("width"), h = e.contains("height");
    // One side alone is refused; neither is fine and leaves both at 0, which stands for a free
    // shape.
    if (w != h) fail(path, w ? "\"width\" without \"height\"" : "\"height\" without \"width\"");
    if (!w) return;
    f.width = number(e["width"], path + ".width");
    f.height = number(e["height"], path + ".height");
    // Checked here so that the message names the side at fault; soft_shape_allowed would refuse
    // such a shape as a whole.
    if (f.width <= 0) fail(path + ".width", "must be above 0");
    if (f.height <= 0) fail(path + ".height", "must be above 0");
    const std::string given = length_text(f.width) + " x " + length_text(f.height);
    if (b.soft) {
      // The share only lets the area run over: a soft block of area 600 may be given up to 603,
      // apart from kSlack. The aspect range gets no such allowance.
      if (!soft_shape_allowed(b, f.width, f.height, kShapeShare))
        fail(path, given + " is no shape of soft block '" + b.name + "' (" + shape_text(b) + ")");
      return;
    }
    // A hard block read as 30 x 20 and placed W must be given as 20 x 30; the sizes are compared
    // as placed, within kSlack.
    const Size s = placed_size(b, f.orientation);
    if (std::abs(s.width - f.width) > kSlack || std::abs(s.height - f.height) > kSlack)
      fail(path, "'" + b.name + "' placed " + f.orientation + " is " + length_text(s.width) + " x " +
                     length_text(s.height) + ", not " + given);
    f.width = f.height = 0;  // a hard block's size follows from its orientation
  }

  // Both are references, so the file name and the blocks must outlive the Reader; read_constraints
  // uses it within one expression.
  const std::string& file_;
  const std::vector<Block_Shape>& blocks_;
  std::unordered_map<std::string, int> index_;
};

// Where the parser is, for the path of a key given twice in one object
// (the parser itself keeps the last).
struct Frame {
  bool object = false;
  std::string key;        // the current key of an object
  std::size_t index = 0;  // the current element of an array
  // The keys met so far in this object; stays empty for an array.
  std::set<std::string> keys;
};

// Joins the frames from the outermost in: an object at "fixed", an array at 1 and an object at "x"
// give fixed[1].x.
std::string path_of(const std::vector<Frame>& frames) {
  std::string path;
  for (const Frame& f : frames) path = f.object ? key_path(path, f.key) : index_path(path, f.index);
  return path;
}

// "line L, column C" of byte `at` (1-based) of text.
std::string place_of(const std::string& text, std::size_t at) {
  std::size_t line = 1, column = 1;
  for (std::size_t k = 0; k + 1 < at && k < text.size(); ++k) {
    if (text[k] == '\n') {
      ++line;
      column = 1;
    } else {
      ++column;
    }
  }
  return "line " + std::to_string(line) + ", column " + std::to_string(column);
}

}  // namespace

Constraints read_constraints(const std::string& text, const std::string& file, const std::vector<Block_Shape>& blocks) {
  std::vector<Frame> frames;
  std::string twice;
  // Moves an enclosing array on to its next element once a value is complete. An object needs no
  // step, since its next key event sets the place, and at the top level there is no frame at all.
  const auto element_done = [&] {
    if (!frames.empty() && !frames.back().object) ++frames.back().index;
  };
  const Json::parser_callback_t track = [&](int, Json::parse_event_t event, Json& parsed) {
    switch (event) {
      case Json::parse_event_t::object_start:
        frames.push_back({true, {}, 0, {}});
        break;
      case Json::parse_event_t::array_start:
        frames.push_back({false, {}, 0, {}});
        break;
      case Json::parse_event_t::key:
        frames.back().key = parsed.get<std::string>();
        // insert reports false when the key was there already. Only the first repeat is noted, and
        // the path is taken now, while the frames still describe this spot.
        if (!frames.back().keys.insert(frames.back().key).second && twice.empty()) twice = path_of(frames);
        break;
      case Json::parse_event_t::object_end:
      case Json::parse_event_t::array_end:
        // The frame goes first, so that element_done counts the finished object or array in the
        // one around it.
        frames.pop_back();
        element_done();
        break;
      case Json::parse_event_t::value:
        element_done();
        break;
    }
    // Keeps the value; false would make the parser drop it from the result.
    return true;
  };
  Json top;
  try {
    top = Json::parse(text, track);
  } catch (const Json::parse_error& e) {
    // The parser's own words name its internals; the place is what helps.
    throw Read_Error(file, 0, "not JSON (byte " + std::to_string(e.byte) + ", " + place_of(text, e.byte) + ")");
  } catch (const Json::exception&) {
    // A number beyond what a double holds: the one other way text fails.
    throw Read_Error(file, 0, "not JSON as read here: a number beyond 1e308");
  }
  // Reported only after the whole text has parsed, so a syntax error further on comes first.
  if (!twice.empty()) throw Read_Error(file, 0, one_line(twice + ": given twice"));
  return Reader(file, blocks).read(top);
}

Constraints read_constraints_file(const std::string& path, const std::vector<Block_Shape>& blocks) {
  std::error_code ec;
  // The overload with an error code does not throw; a path that does not exist gives false here
  // and fails at the opening below.
  if (std::filesystem::is_directory(path, ec)) throw Read_Error(path, 0, "is a directory");
  std::ifstream in(path, std::ios::binary);
  if (!in) throw Read_Error(path, 0, "cannot open for reading");
  std::ostringstream text;
  text << in.rdbuf();
  if (in.bad()) throw Read_Error(path, 0, "read error");
  // An empty file arrives as empty text and is refused there as not JSON.
  return read_constraints(text.str(), path, blocks);
}
