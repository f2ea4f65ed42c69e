/*
 * Feeds raw bytes to the Bookshelf, start placement and constraints readers and checks what they
 * accept against rules worked out here. Each entry takes its reader's Read_Error as a valid
 * refusal and otherwise returns the first broken rule, or an empty string. A Bookshelf design is
 * also loaded into the engine and compared with what was parsed; a start placement is set on a
 * fixed design and packed; constraints are compared with a separate JSON parse, then tried on a
 * placement derived from them. List sizes and indices are checked before later steps rely on them.
 */
#include "fuzz/input_harness.h"

#include <algorithm>
#include <cmath>
#include <nlohmann/json.hpp>
#include <optional>
#include <ostream>
#include <set>
#include <sstream>
#include <stdexcept>
#include <streambuf>
#include <unordered_set>
#include <vector>

#include "bookshelf/bookshelf.h"
#include "constraints/constraints_json.h"
#include "constraints/feasibility.h"
#include "constraints/violations.h"
#include "errors/errors.h"
#include "fplan/clo_red.h"
#include "input/input.h"
#include "input/start_placement.h"
#include "tests/oracles.h"

namespace fplan_fuzz {
namespace {

constexpr double kCoordinateLimit = 1e9;  // what the readers promise

// The texts parted by separator lines (the last part takes any further
// ones as text); missing parts are empty.
std::vector<std::string> parts(const std::uint8_t* data, std::size_t size, std::size_t count) {
  std::istringstream in(std::string(reinterpret_cast<const char*>(data), size));
  // Begins with one part, so text before the first separator belongs to part 0.
  std::vector<std::string> out(1);
  for (std::string line; std::getline(in, line);) {
    // With count 3, the lines A, sep, B, sep, C, sep, D give "A", "B" and a third part holding C,
    // the separator and D.
    if (line == kBookshelfSeparator && out.size() < count) {
      out.emplace_back();
      continue;
    }
    out.back() += line;
    // getline() removes the line end, so it is put back; a last line without one gains it.
    out.back() += '\n';
  }
  // The loop makes no more than count parts, so this only adds empty ones.
  out.resize(count);
  return out;
}

bool blank_free(const std::string& name) {
  return !name.empty() && std::none_of(name.begin(), name.end(), [](char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f' || c == '#';
  });
}

// Blocks and terminals share one set of names, since a net's pin names either kind and must find
// just one.
std::string check_bookshelf(const Bookshelf& d) {
  if (d.blocks.empty()) return "a design without blocks was taken";
  std::set<std::string> names;
  for (const Bookshelf_Block& b : d.blocks) {
    if (!blank_free(b.name)) return "block name '" + b.name + "' is empty or holds a blank or '#'";
    if (!names.insert(b.name).second) return "name '" + b.name + "' taken twice";
    if (b.soft) {
      // Written as negated comparisons so that NaN fails too: !(area > 0) is true for NaN, where
      // area <= 0 would be false.
      if (!(b.area > 0) || !(b.min_aspect > 0) || !(b.max_aspect >= b.min_aspect))
        return "soft block '" + b.name + "' taken with an area or aspect range out of bounds";
    } else {
      // Equal coordinates already fail: a block from x 10 to x 10 has no width.
      if (b.x1 <= b.x0 || b.y1 <= b.y0) return "hard block '" + b.name + "' taken without area";
      for (long long v : {b.x0, b.y0, b.x1, b.y1})
        if (std::llabs(v) > static_cast<long long>(kCoordinateLimit)) return "block '" + b.name + "' out of range";
    }
  }
  std::set<std::string> placed;
  for (const Bookshelf_Terminal& t : d.terminals) {
    if (!blank_free(t.name)) return "terminal name '" + t.name + "' is empty or holds a blank or '#'";
    if (!names.insert(t.name).second) return "name '" + t.name + "' taken twice";
    if (t.placed) {
      if (!std::isfinite(t.x) || !std::isfinite(t.y) || std::fabs(t.x) > kCoordinateLimit ||
          std::fabs(t.y) > kCoordinateLimit)
        return "terminal '" + t.name + "' placed out of range";
      placed.insert(t.name);
    }
  }
  for (const Bookshelf_Net& n : d.nets) {
    for (const Bookshelf_Pin& p : n.pins) {
      // Checked first, so that a name which is no terminal is known to be a block in the test
      // below. A terminal without a position is accepted as long as no net uses it.
      if (!names.count(p.name)) return "a net names '" + p.name + "', neither a block nor a terminal";
      const bool terminal = std::any_of(d.terminals.begin(), d.terminals.end(),
                                        [&](const Bookshelf_Terminal& t) { return t.name == p.name; });
      if (terminal && !placed.count(p.name)) return "terminal '" + p.name + "' is on a net but has no position";
    }
  }
  // The form matters because each warning has to stand alone as one line naming its place.
  for (const std::string& w : d.warnings)
    if (w.find(": warning: ") == std::string::npos || w.find('\n') != std::string::npos)
      return "a warning is not one 'FILE:LINE: warning: ...' line";
  return "";
}

// The design as fplan holds it: every block a module of its own name and
// size, every pin of a net a pin, each pad on the parent.
std::string check_loaded(const Bookshelf& d, const Clo_Red_Graph& fp, const Loaded_Design& loaded) {
  // Proves that there is a module for every block before modules[k] is read. Block k and module k
  // are expected to match by index, not only by name.
  if (fp.size() != static_cast<int>(d.blocks.size())) return "not one module per block";
  const Modules& modules = fp.get_modules();
  std::size_t pins = 0;
  for (std::size_t k = 0; k < d.blocks.size(); ++k) {
    const Bookshelf_Block& b = d.blocks[k];
    const Module& m = modules[k];
    if (m.name != b.name) return "module " + std::to_string(k + 1) + " is not named '" + b.name + "'";
    // Sizes are held in grid units: a finer grid for soft blocks scales the hard ones too.
    const long long g = fp.grid();
    // With a grid of 4, a 30 x 20 block must be held as 120 x 80. Soft blocks are left out, as the
    // file gives them no fixed size to compare.
    if (!b.soft && (m.width != g * (b.x1 - b.x0) || m.height != g * (b.y1 - b.y0)))
      return "module '" + b.name + "' is not its block's size";
    // soft_shape() returns null for a hard module, so both sides must agree on which blocks are
    // soft.
    if (b.soft != (fp.soft_shape(k) != nullptr)) return "module '" + b.name + "' is soft unlike its block";
    pins += m.pins.size();
  }
  // The parent comes after the block modules, so the loop has not counted its pins, the pads.
  pins += modules.back().pins.size();
  std::size_t net_pins = 0;
  for (const Bookshelf_Net& n : d.nets) net_pins += n.pins.size();
  // The totals are compared rather than single pins: a pin lost in loading makes the first number
  // smaller, one added makes it larger.
  if (pins != net_pins) return "the modules hold " + std::to_string(pins) + " pins, the nets " + std::to_string(net_pins);
  // Settles both lengths before the names are compared by index.
  if (loaded.terminals.size() != d.terminals.size() || loaded.pads.size() != d.terminals.size())
    return "not one pad per terminal";
  for (std::size_t k = 0; k < d.terminals.size(); ++k)
    if (loaded.terminals[k].name != d.terminals[k].name) return "the pads are not in file order";
  return "";
}

// The reader's warnings are noise under fuzzing.
struct Null_Buf : std::streambuf {
  int overflow(int c) override { return traits_type::not_eof(c); }
};

// Modules a (40 x 20), b (30 x 30), c (10 x 50) and s (soft, area 600), pads
// p1 and p2.
const char* const kStartDesign =
    "MODULE a; TYPE GENERAL; DIMENSIONS 0 0 0 20 40 20 40 0; IOLIST;\n P B 0 10 1 METAL2;\n ENDIOLIST;\nENDMODULE;\n"
    "MODULE b; TYPE GENERAL; DIMENSIONS 0 0 0 30 30 30 30 0; IOLIST;\n P B 30 10 1 METAL2;\n ENDIOLIST;\nENDMODULE;\n"
    "MODULE c; TYPE GENERAL; DIMENSIONS 0 0 0 50 10 50 10 0; IOLIST;\n P B 5 50 1 METAL2;\n ENDIOLIST;\nENDMODULE;\n"
    "MODULE s; TYPE GENERAL; DIMENSIONS 0 0 0 25 24 25 24 0; IOLIST;\n P B 12 0 1 METAL2;\n ENDIOLIST;\nENDMODULE;\n"
    "MODULE top; TYPE PARENT; DIMENSIONS 0 0 0 100 100 100 100 0; IOLIST;\n"
    " p1 B 0 50 1 METAL2;\n p2 B 100 50 1 METAL2;\n ENDIOLIST;\n NETWORK;\n"
    " i1 a p1;\n i2 b p1;\n i3 c p2;\n i4 s p2;\n ENDNETWORK;\nENDMODULE;\n";

// Only the placement text comes from the input; the design is the same on each run, so any fault
// is due to the text or to how it is set.
std::string start_placement(const std::uint8_t* data, std::size_t size) {
  Clo_Red_Graph fp;
  {
    std::istringstream in(kStartDesign);
    Null_Buf null;
    std::ostream warnings(&null);
    fp.read(in, "start-design.yal", warnings);
    std::string why;
    // Modules count from 1 here, so 4 is s. A failure is returned as a fault, because the input
    // has had no part in it yet.
    if (!fp.make_soft(4, 600, 0.5, 2.0, why)) return "the fixed design's soft module: " + why;
  }
  const std::set<std::string> pads = {"p1", "p2"};
  Start_Placement s;
  try {
    std::istringstream in(std::string(reinterpret_cast<const char*>(data), size));
    s = read_start(in, "fuzz.pl", fp, pads);
  } catch (const Read_Error&) {
    return "";
  }
  const auto n = static_cast<std::size_t>(fp.size());
  // All five lists are indexed by module below, so their lengths are settled first.
  if (s.x.size() != n || s.y.size() != n || s.turned.size() != n || s.mirror.size() != n || s.width.size() != n)
    return "the start does not hold one entry per module";
  for (std::size_t k = 0; k < n; ++k) {
    // The bound allows one unit beyond kCoordinateLimit: 1000000001 passes and 1000000002 does
    // not.
    if (std::llabs(s.x[k]) > static_cast<long long>(kCoordinateLimit) + 1 ||
        std::llabs(s.y[k]) > static_cast<long long>(kCoordinateLimit) + 1)
      return "corner of module " + std::to_string(k + 1) + " out of range";
    if (s.mirror[k] > 3) return "mirror out of range";
    const Soft_Shape* shape = fp.soft_shape(k);
    // Width 0 means that the start gives no shape, the only value a hard module may have.
    if (shape == nullptr && s.width[k] != 0) return "a hard module was given a shape";
    // A soft module changes shape through its width, so its turn must stay 0.
    if (shape != nullptr && s.turned[k] != 0) return "a soft module was turned";
    if (shape != nullptr && s.width[k] != 0 && !shape->legal_width(s.width[k]))
      return "soft module given a width that is none of its shapes";
  }
  // Copied before set_start(), which may turn modules, so that the sizes can be compared
  // afterwards.
  const Modules as_read = fp.get_modules();
  // Overlaps in the start itself are allowed and only counted. The packing below must still end
  // without any.
  const int overlaps = set_start(fp, s);
  if (overlaps < 0) return "negative overlap count";
  fp.packing();
  fp.Test();
  std::vector<oracle::Box> boxes;
  for (std::size_t k = 0; k < n; ++k) {
    const Module_Info& r = fp.get_modules_info()[k];
    const Module& m = fp.get_modules()[k];
    if (std::int64_t{r.rx} - r.x != m.width || std::int64_t{r.ry} - r.y != m.height)
      return "rectangle " + std::to_string(k + 1) + " is not its module's size";
    if (fp.soft_shape(k) == nullptr) {
      const bool upright = m.width == as_read[k].width && m.height == as_read[k].height;
      const bool turned = m.width == as_read[k].height && m.height == as_read[k].width;
      if (!upright && !turned) return "module " + std::to_string(k + 1) + " changed size";
      // For a square module both size tests hold at once, so its size cannot tell whether it was
      // turned: a 10 x 10 block counts as turned even if the start says upright. Only unequal
      // sides are compared with the start.
      if (turned != (s.turned[k] != 0) && as_read[k].width != as_read[k].height)
        return "module " + std::to_string(k + 1) + " is not turned as the start says";
    }
    boxes.push_back({r.x, r.y, r.rx, r.ry});
  }
  if (std::string problem = oracle::outside_fault(boxes, fp.getWidth(), fp.getHeight()); !problem.empty())
    return problem;
  return oracle::overlap_fault(boxes);
}

// ---- the constraints file ----

constexpr const char* kConstraintsFile = "fuzz.json";

// Hard blocks b1, b2 (square), b4 and b6; soft blocks b3 and b5.
std::vector<Block_Shape> constraints_design() {
  // Each entry gives name, soft, width, height, area and the least and greatest aspect. Hard
  // blocks leave the last three at 0, soft ones the width and height. The square b2 looks alike in
  // every orientation, while b1, b4 and b6 do not.
  return {{"b1", false, 30, 20, 0, 0, 0}, {"b2", false, 10, 10, 0, 0, 0}, {"b3", true, 0, 0, 600, 0.5, 2},
          {"b4", false, 40, 10, 0, 0, 0}, {"b5", true, 0, 0, 150, 0.25, 4}, {"b6", false, 20, 50, 0, 0, 0}};
}

// The file's words, by the model's enumerations, as the format gives them.
constexpr const char* kPolicyWords[] = {"any", "flip", "none"};
// check_against_text() indexes both word lists by the enumerations' values, so their order must
// match them. A reordered enumeration would make right constraints look wrong.
constexpr const char* kBoundaryWords[] = {"left",        "right",        "bottom",   "top",
                                          "bottom-left", "bottom-right", "top-left", "top-right"};

// These four exchange the block's width and height; derived_placement() relies on this for hard
// blocks.
bool quarter_turn(const std::string& o) { return o == "W" || o == "E" || o == "FW" || o == "FE"; }
bool known_orientation(const std::string& o) { return quarter_turn(o) || o == "N" || o == "S" || o == "FN" || o == "FS"; }

// Under flip, N, S, FN and FS pass, which all keep the block's width and height; under none, only
// N does. A value outside the enumeration leaves the switch and is refused.
bool allows(Orientation_Policy p, const std::string& o) {
  switch (p) {
    case Orientation_Policy::any:
      return known_orientation(o);
    case Orientation_Policy::flip:
      return known_orientation(o) && !quarter_turn(o);
    case Orientation_Policy::none:
      return o == "N";
  }
  return false;
}

// Non-empty, without line ends or other control characters.
bool one_line(const std::string& s) {
  return !s.empty() && std::none_of(s.begin(), s.end(), [](char ch) {
    // char may be signed, which would make bytes from 0x80 up negative and so less than 0x20. As
    // unsigned values, the bytes of UTF-8 letters pass.
    const auto u = static_cast<unsigned char>(ch);
    return u < 0x20 || u == 0x7f;
  });
}

// The text with its control characters shown as '?', for a problem line.
std::string visible(std::string s) {
  for (char& ch : s)
    if (static_cast<unsigned char>(ch) < 0x20 || static_cast<unsigned char>(ch) == 0x7f) ch = '?';
  return s;
}

bool in_range(double v) { return std::isfinite(v) && std::fabs(v) <= kCoordinateLimit; }

// The comparisons are strict, so a rectangle of zero width or height is refused, as is one with
// its corners exchanged.
bool proper(const Rect& r) {
  return in_range(r.x0) && in_range(r.y0) && in_range(r.x1) && in_range(r.y1) && r.x0 < r.x1 && r.y0 < r.y1;
}

// Whether width x height holds the soft block's area (at most 0.5 % more)
// at an aspect within its range, give or take rounding.
bool soft_shape_holds(const Block_Shape& b, double width, double height) {
  // For area 600 and aspects 0.5 to 2, 30 x 20 holds with area 600 and aspect 0.67, while 30 x
  // 20.2 fails with 606, above 603. The width must be positive, since the aspect divides by it;
  // check_model() tests that first.
  constexpr double kLoose = 1e-6;
  const double area = width * height, aspect = height / width;
  return area >= b.area * (1 - kLoose) - 1e-5 && area <= b.area * 1.005 * (1 + kLoose) + 1e-5 &&
         aspect >= b.min_aspect * (1 - kLoose) && aspect <= b.max_aspect * (1 + kLoose);
}

// What the reader promises of any constraints it takes.
std::string check_model(const Constraints& c, const std::vector<Block_Shape>& blocks) {
  const std::size_t n = blocks.size();
  if (c.names.size() != n) return "not one name per block";
  for (std::size_t k = 0; k < n; ++k)
    if (c.names[k] != blocks[k].name) return "block " + std::to_string(k + 1) + " is not named '" + blocks[k].name + "'";
  // Every list is read at index k below, so each length is settled here.
  if (c.halo.size() != n || c.policy.size() != n || c.boundary.size() != n || c.region.size() != n ||
      c.fixed_at.size() != n || c.group.size() != n)
    return "a per-block list is not sized as the names";
  const auto bad_halo = [](const Halo& h) { return !in_range(h.x) || !in_range(h.y) || h.x < 0 || h.y < 0; };
  // The cast finds values that are none of the named ones, which would later index past the end of
  // kPolicyWords.
  const auto bad_policy = [](Orientation_Policy p) { return static_cast<int>(p) < 0 || static_cast<int>(p) > 2; };
  if (bad_halo(c.default_halo)) return "the default halo is out of range";
  if (bad_policy(c.default_policy)) return "the default policy is none of the three";
  const auto fixed_count = static_cast<int>(c.fixed.size());
  const auto group_count = static_cast<int>(c.groups.size());
  for (std::size_t k = 0; k < n; ++k) {
    const std::string& name = c.names[k];
    if (bad_halo(c.halo[k])) return name + ": halo out of range";
    if (bad_policy(c.policy[k])) return name + ": policy none of the three";
    if (c.boundary[k] && (static_cast<int>(*c.boundary[k]) < 0 || static_cast<int>(*c.boundary[k]) > 7))
      return name + ": boundary none of the eight";
    if (c.region[k] && !proper(*c.region[k])) return name + ": region empty or out of range";
    const int at = c.fixed_at[k];
    // -1 says that the block is not fixed. Any other value must lead to an entry that names this
    // same block.
    if (at < -1 || at >= fixed_count) return name + ": fixed_at out of range";
    if (at >= 0 && c.fixed[static_cast<std::size_t>(at)].block != static_cast<int>(k))
      return name + ": fixed_at names another block's entry";
    const int g = c.group[k];
    if (g < -1 || g >= group_count) return name + ": group out of range";
    if (g >= 0) {
      const std::vector<int>& members = c.groups[static_cast<std::size_t>(g)];
      // This shows that the named group holds the block. The loop over groups at the end shows the
      // reverse, so both views of membership agree.
      if (std::find(members.begin(), members.end(), static_cast<int>(k)) == members.end())
        return name + ": group " + std::to_string(g + 1) + " does not hold it";
    }
  }
  for (std::size_t i = 0; i < c.fixed.size(); ++i) {
    const Fixed_Block& f = c.fixed[i];
    const std::string at = "fixed entry " + std::to_string(i + 1);
    if (f.block < 0 || f.block >= static_cast<int>(n)) return at + ": block out of range";
    const auto b = static_cast<std::size_t>(f.block);
    // Since fixed_at holds a single index, this also rules out two entries for one block: the
    // second would not find itself there.
    if (c.fixed_at[b] != static_cast<int>(i)) return at + ": its block's fixed_at is not it";
    if (!in_range(f.x) || !in_range(f.y)) return at + ": corner out of range";
    if (!known_orientation(f.orientation)) return at + ": unknown orientation taken";
    if (!allows(c.policy[b], f.orientation)) return at + ": orientation " + f.orientation + " against the block's policy";
    // 0 x 0 stands for no shape given, and a hard block's size is known without one.
    if (!blocks[b].soft && (f.width != 0 || f.height != 0)) return at + ": a hard block keeps a shape";
    // A soft block fixed by its corner alone keeps 0 x 0 and passes. Once either side is set, both
    // must be positive, so 30 x 0 is refused before the aspect is worked out.
    if (blocks[b].soft && (f.width != 0 || f.height != 0) &&
        !(f.width > 0 && f.height > 0 && in_range(f.width) && in_range(f.height) &&
          soft_shape_holds(blocks[b], f.width, f.height)))
      return at + ": a soft block's shape out of its range";
  }
  for (std::size_t k = 0; k < c.blockages.size(); ++k)
    if (!proper(c.blockages[k])) return "blockage " + std::to_string(k + 1) + " empty or out of range";
  std::vector<bool> grouped(n, false);
  for (std::size_t g = 0; g < c.groups.size(); ++g) {
    const std::string at = "group " + std::to_string(g + 1);
    if (c.groups[g].size() < 2) return at + ": fewer than two blocks";
    for (int m : c.groups[g]) {
      if (m < 0 || m >= static_cast<int>(n)) return at + ": member out of range";
      const auto b = static_cast<std::size_t>(m);
      // Catches a block in two groups as well as one listed twice in the same group.
      if (grouped[b]) return at + ": " + c.names[b] + " is in a group already";
      grouped[b] = true;
      if (c.group[b] != static_cast<int>(g)) return at + ": " + c.names[b] + " does not say it is of it";
    }
  }
  return "";
}

using Dom = nlohmann::json;

Rect rect_of_text(const Dom& v) {
  // A wrong count throws, as does at() or get() on a value of another kind. constraints_input()
  // catches these and reports that the reader took a text the format does not allow.
  if (v.size() != 4) throw std::invalid_argument("a rectangle of " + std::to_string(v.size()) + " numbers");
  return {v.at(0).get<double>(), v.at(1).get<double>(), v.at(2).get<double>(), v.at(3).get<double>()};
}

// Exact comparison is meant: both sides come from the same digits in the text, so any difference
// is a fault and not rounding.
bool same(const Rect& a, const Rect& b) { return a.x0 == b.x0 && a.y0 == b.y0 && a.x1 == b.x1 && a.y1 == b.y1; }

// The constraints against the JSON text, parsed apart: each section holds
// what the text gives, every block not named keeps the default.
std::string check_against_text(const Constraints& c, const std::vector<Block_Shape>& blocks, const Dom& dom) {
  if (!dom.is_object()) return "constraints taken from a JSON value that is no object";
  static const std::set<std::string> kKeys = {"fixed", "halo", "blockages", "boundary", "regions", "groups", "orientation"};
  for (const auto& item : dom.items())
    if (!kKeys.count(item.key())) return "the unknown key '" + visible(item.key()) + "' was taken";
  // A missing section is returned as an empty container, so the comparisons below treat it like
  // one that is present but empty.
  const auto section = [&](const char* key, const Dom& empty) -> Dom { return dom.contains(key) ? dom.at(key) : empty; };
  // Turns a block name into its index. An unknown name throws, which reports the text as wrongly
  // accepted.
  const auto index = [&](const std::string& name) {
    const auto it = std::find(c.names.begin(), c.names.end(), name);
    if (it == c.names.end()) throw std::invalid_argument("the unknown block '" + visible(name) + "'");
    return static_cast<std::size_t>(it - c.names.begin());
  };

  const Dom fixed = section("fixed", Dom::array());
  if (fixed.size() != c.fixed.size())
    return "the text fixes " + std::to_string(fixed.size()) + " blocks, the constraints " + std::to_string(c.fixed.size());
  for (std::size_t k = 0; k < fixed.size(); ++k) {
    const Dom& e = fixed.at(k);
    const Fixed_Block& f = c.fixed[k];
    const std::string at = "fixed[" + std::to_string(k) + "]";
    const std::size_t b = index(e.at("block").get<std::string>());
    if (static_cast<int>(b) != f.block) return at + ": another block taken";
    if (e.at("x").get<double>() != f.x || e.at("y").get<double>() != f.y) return at + ": another corner taken";
    // An entry without an orientation must have been read as N.
    if (e.value("orientation", std::string("N")) != f.orientation) return at + ": another orientation taken";
    // A width calls for a height too, since at() throws when it is missing. Without a width, or
    // for a hard block, the reader must have left the shape at 0 x 0.
    if (blocks[b].soft && e.contains("width")) {
      if (e.at("width").get<double>() != f.width || e.at("height").get<double>() != f.height)
        return at + ": another shape taken";
    } else if (f.width != 0 || f.height != 0) {
      return at + ": a shape taken that the text does not give";
    }
  }

  const Dom blockages = section("blockages", Dom::array());
  if (blockages.size() != c.blockages.size()) return "the text gives another number of blockages";
  for (std::size_t k = 0; k < blockages.size(); ++k)
    if (!same(rect_of_text(blockages.at(k)), c.blockages[k])) return "blockage " + std::to_string(k + 1) + " taken otherwise";

  const Dom regions = section("regions", Dom::object()), edges = section("boundary", Dom::object());
  for (std::size_t b = 0; b < c.names.size(); ++b) {
    const std::string& name = c.names[b];
    // Compares presence both ways, so a region that was lost and one that was invented are both
    // found. It also ensures that the optional read on the next line holds a value.
    if (regions.contains(name) != c.region[b].has_value()) return name + ": region taken where none is given, or lost";
    if (regions.contains(name) && !same(rect_of_text(regions.at(name)), *c.region[b])) return name + ": region taken otherwise";
    if (edges.contains(name) != c.boundary[b].has_value()) return name + ": boundary taken where none is given, or lost";
    if (edges.contains(name) && edges.at(name).get<std::string>() != kBoundaryWords[static_cast<int>(*c.boundary[b])])
      return name + ": boundary taken otherwise";
  }
  // The loop over blocks cannot see a key that names no block. index() is called only for its
  // throw on such a key.
  for (const auto& item : regions.items()) index(item.key());
  for (const auto& item : edges.items()) index(item.key());

  const Dom groups = section("groups", Dom::array());
  if (groups.size() != c.groups.size()) return "the text gives another number of groups";
  for (std::size_t g = 0; g < groups.size(); ++g) {
    const Dom& members = groups.at(g);
    if (members.size() != c.groups[g].size()) return "group " + std::to_string(g + 1) + " taken with other blocks";
    // Members are compared in order, so the reader must keep them as the text lists them.
    for (std::size_t k = 0; k < members.size(); ++k)
      if (static_cast<int>(index(members.at(k).get<std::string>())) != c.groups[g][k])
        return "group " + std::to_string(g + 1) + " taken with other blocks";
  }

  const Dom halo = section("halo", Dom::object());
  const Dom halo_blocks = halo.contains("blocks") ? halo.at("blocks") : Dom::object();
  // Keeps its initial values when the text gives no default halo.
  Halo fallback;
  if (halo.contains("default")) fallback = {halo.at("default").at(0).get<double>(), halo.at("default").at(1).get<double>()};
  if (c.default_halo.x != fallback.x || c.default_halo.y != fallback.y) return "the default halo taken otherwise";
  const Dom orientation = section("orientation", Dom::object());
  const Dom policy_blocks = orientation.contains("blocks") ? orientation.at("blocks") : Dom::object();
  // Without a default in the text, the policy must be any.
  const std::string policy_default = orientation.value("default", std::string("any"));
  if (policy_default != kPolicyWords[static_cast<int>(c.default_policy)]) return "the default policy taken otherwise";
  for (std::size_t b = 0; b < c.names.size(); ++b) {
    const std::string& name = c.names[b];
    Halo h = fallback;
    // A block's own halo replaces the default in both directions. With default [2, 3] and b1 at
    // [5, 0], b1 has 5 and 0 while the others have 2 and 3.
    if (halo_blocks.contains(name)) h = {halo_blocks.at(name).at(0).get<double>(), halo_blocks.at(name).at(1).get<double>()};
    if (c.halo[b].x != h.x || c.halo[b].y != h.y) return name + ": halo taken otherwise";
    const std::string p = policy_blocks.contains(name) ? policy_blocks.at(name).get<std::string>() : policy_default;
    if (p != kPolicyWords[static_cast<int>(c.policy[b])]) return name + ": policy taken otherwise";
  }
  // As for regions, keys that name no block can only be found from the side of the text.
  for (const auto& item : halo_blocks.items()) index(item.key());
  for (const auto& item : policy_blocks.items()) index(item.key());
  return "";
}

// A soft block's shape nearest a square.
Size squarest(const Block_Shape& b) {
  // Aspect is height over width, so the largest aspect gives the least width. Area 200 with
  // aspects 2 to 4 allows widths 7.07 to 10; the square root, 14.1, is clamped to 10, which gives
  // 10 x 20.
  const double lo = std::sqrt(b.area / b.max_aspect), hi = std::sqrt(b.area / b.min_aspect);
  const double w = std::clamp(std::sqrt(b.area), lo, hi);
  return {w, b.area / w};
}

// Where a block goes in the row: those at a left edge or corner first,
// those at a right one last, the others between.
int row_rank(const std::optional<Boundary>& side) {
  // Blocks without a boundary go in the middle, as do those at the top or bottom edge, which reach
  // the default case.
  if (!side) return 1;
  switch (*side) {
    case Boundary::left:
    case Boundary::bottom_left:
    case Boundary::top_left:
      return 0;
    case Boundary::right:
    case Boundary::bottom_right:
    case Boundary::top_right:
      return 2;
    default:
      return 1;
  }
}

// The fixed blocks where and as the constraints fix them (a soft block
// fixed by its corner alone in its squarest shape); the others upright, in
// a row along y = 0 right of every fixed block's footprint, their
// footprints side by side, the members of a group next to each other and
// touching, with the largest halo of them before.
std::vector<Placed_Block> derived_placement(const Constraints& c, const std::vector<Block_Shape>& blocks) {
  std::vector<Placed_Block> placed(blocks.size());
  double right = 0;  // where the footprints so far end
  // Fixed blocks come first, because the row may begin only where the last of their footprints
  // ends.
  for (const Fixed_Block& f : c.fixed) {
    const auto b = static_cast<std::size_t>(f.block);
    const Block_Shape& shape = blocks[b];
    Placed_Block& p = placed[b];
    p.x = f.x;
    p.y = f.y;
    p.orientation = f.orientation;
    // The shape is chosen in three steps. A hard block takes its own size, swapped by a quarter
    // turn, so b1 at W is 20 x 30; a soft one takes the size given with it; a soft one without a
    // size takes its squarest shape.
    const Size s = !shape.soft ? (quarter_turn(f.orientation) ? Size{shape.height, shape.width} : Size{shape.width, shape.height})
                   : f.width > 0 ? Size{f.width, f.height}
                                 : squarest(shape);
    p.width = s.width;
    p.height = s.height;
    // Only the horizontal halo counts, since the row lies wholly to the right of this edge.
    right = std::max(right, p.x + p.width + c.halo[b].x);
  }
  std::vector<std::size_t> row;
  for (std::size_t b = 0; b < blocks.size(); ++b)
    if (c.fixed_at[b] < 0) row.push_back(b);
  // Sorts by rank first and by group second, so ungrouped blocks, with -1, come before the groups
  // of their rank. The stable sort leaves equal blocks in file order. Members of one group with
  // different ranks can end up apart.
  std::stable_sort(row.begin(), row.end(), [&](std::size_t a, std::size_t b) {
    return std::pair{row_rank(c.boundary[a]), c.group[a]} < std::pair{row_rank(c.boundary[b]), c.group[b]};
  });
  for (std::size_t k = 0; k < row.size(); ++k) {
    const std::size_t b = row[k];
    const int group = c.group[b];
    // The test for group >= 0 matters: two ungrouped neighbours both hold -1 but are no group.
    const bool joins = k > 0 && group >= 0 && c.group[row[k - 1]] == group;
    // With right at 30 and a halo of 5, a block 10 wide stands at 35 and moves right to 50.
    double x = right + c.halo[b].x;
    if (joins) {
      // Touches the block before it, with no room for either halo, as members of a group should.
      x = placed[row[k - 1]].x + placed[row[k - 1]].width;
    } else if (group >= 0) {
      // A later member's halo may reach back past the first one. With halos of 1 and 8 the group
      // starts at right + 8, not right + 1.
      for (std::size_t j = k; j < row.size() && c.group[row[j]] == group; ++j) x = std::max(x, right + c.halo[row[j]].x);
    }
    const Size s = blocks[b].soft ? squarest(blocks[b]) : Size{blocks[b].width, blocks[b].height};
    Placed_Block& p = placed[b];
    p.x = x;
    p.y = 0;
    p.width = s.width;
    p.height = s.height;
    // The maximum is needed within a group. A member 10 wide at x 10 with halo 8 ends its
    // footprint at 28; a next one at 20, 2 wide with halo 1, ends at 23, and the edge must stay at
    // 28.
    right = std::max(right, p.x + p.width + c.halo[b].x);
  }
  return placed;
}

// Shared edges count as apart, so the touching members of a group do not overlap.
bool apart(const Placed_Block& a, const Placed_Block& b) {
  return a.x + a.width <= b.x || b.x + b.width <= a.x || a.y + a.height <= b.y || b.y + b.height <= a.y;
}

std::string lines_fault(const std::vector<std::string>& lines, const std::string& what) {
  for (const std::string& line : lines)
    if (!one_line(line)) return what + " gave a line that is empty or not one line: '" + visible(line) + "'";
  return "";
}

// "WHAT WHERE: LINE".
std::string fault_at(std::string what, const std::string& where, const std::string& line) {
  what += where;
  what += ": ";
  what += line;
  return what;
}

// The feasibility checks and the violations of the derived placement,
// without an outline and in the placement's bounding box from (0, 0).
std::string check_placement(const Constraints& c, const std::vector<Block_Shape>& blocks) {
  const std::vector<Placed_Block> placed = derived_placement(c, blocks);
  bool overlapping = false;
  // least starts at 0 and can only fall, so it is negative exactly when some block reaches left of
  // or below the origin. An outline from (0, 0) cannot hold such a placement.
  double width = 0, height = 0, least = 0;
  for (std::size_t i = 0; i < placed.size(); ++i) {
    // Compares the blocks themselves; halos are left to violations().
    for (std::size_t j = i + 1; j < placed.size(); ++j) overlapping = overlapping || !apart(placed[i], placed[j]);
    width = std::max(width, placed[i].x + placed[i].width);
    height = std::max(height, placed[i].y + placed[i].height);
    least = std::min({least, placed[i].x, placed[i].y});
  }
  struct Outline {
    double width, height;
    bool holds;  // whether the placement lies within it
  };
  // The first pass has no outline to break, so it counts as held. The second uses the smallest
  // outline from (0, 0) that reaches every block's far edges.
  for (const Outline o : {Outline{0, 0, true}, Outline{width, height, least >= 0}}) {
    const std::string where = o.width > 0 ? " in the outline " + length_text(o.width) + " x " + length_text(o.height) : "";
    const std::vector<std::string> problems = feasibility_problems(c, blocks, o.width, o.height);
    if (std::string fault = lines_fault(problems, "the feasibility checks" + where); !fault.empty()) return fault;
    // These lines are set against the problems above. If none is missed, no blocks overlap and the
    // outline holds them, the placement is itself proof that the constraints can be met, and any
    // problem is a false refusal. If some are missed nothing follows, as another placement might
    // do better.
    const std::vector<std::string> missed = violations(c, placed, o.width, o.height);
    if (std::string fault = lines_fault(missed, "the violations" + where); !fault.empty()) return fault;
    // Corner, orientation and given shape were copied from the constraints, and unfixed blocks
    // stand upright, which each policy allows. Lines with these phrases would therefore contradict
    // the way the placement was made.
    for (const std::string& line : missed)
      for (const char* never : {": fixed at ", ": fixed in orientation ", ": fixed as ", ", policy "})
        if (line.find(never) != std::string::npos)
          return fault_at("a block placed as its constraints say is faulted", where, line);
    // The checks are sound: constraints a placement meets are never refused.
    if (!overlapping && o.holds && missed.empty() && !problems.empty())
      return fault_at("constraints that a placement meets were refused", where, problems.front());
  }
  // On a grid of quarter units fixed corners off it are refused too (a
  // placement off the grid is no answer there, so soundness is not asked).
  if (std::string fault = lines_fault(feasibility_problems(c, blocks, width, height, 0.25), "the checks on a grid");
      !fault.empty())
    return fault;
  return "";
}

std::string constraints_input(const std::uint8_t* data, std::size_t size) {
  const std::string text(reinterpret_cast<const char*>(data), size);
  const std::vector<Block_Shape> blocks = constraints_design();
  // With the last argument false, bad text gives a discarded value instead of an exception, so the
  // result can be compared with the reader's verdict below.
  const Dom dom = Dom::parse(text, nullptr, false);
  Constraints c;
  try {
    c = read_constraints(text, kConstraintsFile, blocks);
  } catch (const Read_Error& e) {
    const std::string what = e.what(), lead = std::string(kConstraintsFile) + ": ";
    if (!one_line(what)) return "a refusal is not one line: '" + visible(what) + "'";
    // The message must begin with the file name and have something after it; the name alone would
    // tell the user nothing.
    if (what.rfind(lead, 0) != 0 || what.size() == lead.size()) return "a refusal does not name the file and a problem: " + what;
    // "not JSON (byte ...)" or "not JSON as read here: ...": a key may be
    // named "not JSON..." too, and a path to it then leads a message.
    const std::string problem = what.substr(lead.size());
    const bool not_json = problem.rfind("not JSON (", 0) == 0 || problem.rfind("not JSON as read here", 0) == 0;
    // The reader and the separate parse must agree on whether the text is JSON. This line finds
    // good JSON refused as bad, the next one bad text refused for some other reason.
    if (not_json && !dom.is_discarded()) return "JSON text refused as not JSON: " + what;
    if (!not_json && dom.is_discarded()) return "text that is not JSON refused for another reason: " + what;
    return "";
  }
  if (dom.is_discarded()) return "text that is not JSON was taken";
  // Has to come first: the later checks index blocks, groups and word lists with values that are
  // proved in range here.
  if (std::string problem = check_model(c, blocks); !problem.empty()) return problem;
  try {
    if (std::string problem = check_against_text(c, blocks, dom); !problem.empty()) return problem;
  } catch (const std::exception& e) {
    // An exception here means that the text lacks something the comparison needs or names an
    // unknown block, although the reader accepted it.
    return std::string("constraints taken from a text the format does not allow: ") + visible(e.what());
  }
  return check_placement(c, blocks);
}

}  // namespace

std::string read_bookshelf_design(const std::uint8_t* data, std::size_t size) {
  // The parts stand for the blocks, nets and placement files in that order. Input with too few
  // separators leaves the later files empty.
  const std::vector<std::string> texts = parts(data, size, 3);
  std::istringstream blocks(texts[0]), nets(texts[1]), pl(texts[2]);
  Bookshelf d;
  try {
    d = read_bookshelf({blocks, "fuzz.blocks"}, {nets, "fuzz.nets"}, {pl, "fuzz.pl"}, true);
  } catch (const Read_Error&) {
    return "";
  }
  // Runs before loading, so that a fault of the reader is not mistaken for one of the loading
  // step.
  if (std::string problem = check_bookshelf(d); !problem.empty()) return problem;
  Clo_Red_Graph fp;
  Loaded_Design loaded;
  try {
    loaded = load_bookshelf(d, "fuzz.blocks", fp);
  } catch (const Read_Error& e) {
    // What a design the Bookshelf reader took may still meet: a pin offset
    // too far out, blocks too large together, a pin placed beyond what the
    // engine's coordinates hold, a soft block of no whole shape.
    const std::string what = e.what();
    // Allowed refusals are recognised by their wording. If one of these messages is reworded where
    // it is thrown, valid refusals will be reported as faults here until the list follows.
    for (const char* why : {"lies too far out", "modules too large", "out of the int range", "soft block '"})
      if (what.find(why) != std::string::npos) return "";
    return "a design the Bookshelf reader took was refused: " + what;
  }
  return check_loaded(d, fp, loaded);
}

std::string read_start_placement(const std::uint8_t* data, std::size_t size) {
  try {
    // Refused text already returns an empty string inside, so what is caught here is an engine
    // failure on a start that the reader accepted.
    return start_placement(data, size);
  } catch (const Engine_Error& e) {
    std::string message = e.what();
    std::replace(message.begin(), message.end(), '\n', ' ');
    return "the engine found its state inconsistent: " + message;
  }
}

std::string read_constraints_input(const std::uint8_t* data, std::size_t size) {
  try {
    // constraints_input() handles Read_Error from the reader itself, so an exception that gets
    // this far is reported as a fault.
    return constraints_input(data, size);
  } catch (const std::exception& e) {
    // The reader throws Read_Error alone, the checks nothing.
    return std::string("an exception other than a refusal: ") + visible(e.what());
  }
}

}  // namespace fplan_fuzz
