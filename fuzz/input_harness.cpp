#include "fuzz/input_harness.h"

#include <algorithm>
#include <cmath>
#include <ostream>
#include <set>
#include <sstream>
#include <streambuf>
#include <unordered_set>
#include <vector>

#include "bookshelf/bookshelf.h"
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
  std::vector<std::string> out(1);
  for (std::string line; std::getline(in, line);) {
    if (line == kBookshelfSeparator && out.size() < count) {
      out.emplace_back();
      continue;
    }
    out.back() += line;
    out.back() += '\n';
  }
  out.resize(count);
  return out;
}

bool blank_free(const std::string& name) {
  return !name.empty() && std::none_of(name.begin(), name.end(), [](char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f' || c == '#';
  });
}

std::string check_bookshelf(const Bookshelf& d) {
  if (d.blocks.empty()) return "a design without blocks was taken";
  std::set<std::string> names;
  for (const Bookshelf_Block& b : d.blocks) {
    if (!blank_free(b.name)) return "block name '" + b.name + "' is empty or holds a blank or '#'";
    if (!names.insert(b.name).second) return "name '" + b.name + "' taken twice";
    if (b.soft) {
      if (!(b.area > 0) || !(b.min_aspect > 0) || !(b.max_aspect >= b.min_aspect))
        return "soft block '" + b.name + "' taken with an area or aspect range out of bounds";
    } else {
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
      if (!names.count(p.name)) return "a net names '" + p.name + "', neither a block nor a terminal";
      const bool terminal = std::any_of(d.terminals.begin(), d.terminals.end(),
                                        [&](const Bookshelf_Terminal& t) { return t.name == p.name; });
      if (terminal && !placed.count(p.name)) return "terminal '" + p.name + "' is on a net but has no position";
    }
  }
  for (const std::string& w : d.warnings)
    if (w.find(": warning: ") == std::string::npos || w.find('\n') != std::string::npos)
      return "a warning is not one 'FILE:LINE: warning: ...' line";
  return "";
}

// The design as fplan holds it: every block a module of its own name and
// size, every pin of a net a pin, each pad on the parent.
std::string check_loaded(const Bookshelf& d, const Clo_Red_Graph& fp, const Loaded_Design& loaded) {
  if (fp.size() != static_cast<int>(d.blocks.size())) return "not one module per block";
  const Modules& modules = fp.get_modules();
  std::size_t pins = 0;
  for (std::size_t k = 0; k < d.blocks.size(); ++k) {
    const Bookshelf_Block& b = d.blocks[k];
    const Module& m = modules[k];
    if (m.name != b.name) return "module " + std::to_string(k + 1) + " is not named '" + b.name + "'";
    // Sizes are held in grid units: a finer grid for soft blocks scales the hard ones too.
    const long long g = fp.grid();
    if (!b.soft && (m.width != g * (b.x1 - b.x0) || m.height != g * (b.y1 - b.y0)))
      return "module '" + b.name + "' is not its block's size";
    if (b.soft != (fp.soft_shape(k) != nullptr)) return "module '" + b.name + "' is soft unlike its block";
    pins += m.pins.size();
  }
  pins += modules.back().pins.size();
  std::size_t net_pins = 0;
  for (const Bookshelf_Net& n : d.nets) net_pins += n.pins.size();
  if (pins != net_pins) return "the modules hold " + std::to_string(pins) + " pins, the nets " + std::to_string(net_pins);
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

std::string start_placement(const std::uint8_t* data, std::size_t size) {
  Clo_Red_Graph fp;
  {
    std::istringstream in(kStartDesign);
    Null_Buf null;
    std::ostream warnings(&null);
    fp.read(in, "start-design.yal", warnings);
    std::string why;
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
  if (s.x.size() != n || s.y.size() != n || s.turned.size() != n || s.mirror.size() != n || s.width.size() != n)
    return "the start does not hold one entry per module";
  for (std::size_t k = 0; k < n; ++k) {
    if (std::llabs(s.x[k]) > static_cast<long long>(kCoordinateLimit) + 1 ||
        std::llabs(s.y[k]) > static_cast<long long>(kCoordinateLimit) + 1)
      return "corner of module " + std::to_string(k + 1) + " out of range";
    if (s.mirror[k] > 3) return "mirror out of range";
    const Soft_Shape* shape = fp.soft_shape(k);
    if (shape == nullptr && s.width[k] != 0) return "a hard module was given a shape";
    if (shape != nullptr && s.turned[k] != 0) return "a soft module was turned";
    if (shape != nullptr && s.width[k] != 0 && !shape->legal_width(s.width[k]))
      return "soft module given a width that is none of its shapes";
  }
  const Modules as_read = fp.get_modules();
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
      if (turned != (s.turned[k] != 0) && as_read[k].width != as_read[k].height)
        return "module " + std::to_string(k + 1) + " is not turned as the start says";
    }
    boxes.push_back({r.x, r.y, r.rx, r.ry});
  }
  if (std::string problem = oracle::outside_fault(boxes, fp.getWidth(), fp.getHeight()); !problem.empty())
    return problem;
  return oracle::overlap_fault(boxes);
}

}  // namespace

std::string read_bookshelf_design(const std::uint8_t* data, std::size_t size) {
  const std::vector<std::string> texts = parts(data, size, 3);
  std::istringstream blocks(texts[0]), nets(texts[1]), pl(texts[2]);
  Bookshelf d;
  try {
    d = read_bookshelf({blocks, "fuzz.blocks"}, {nets, "fuzz.nets"}, {pl, "fuzz.pl"}, true);
  } catch (const Read_Error&) {
    return "";
  }
  if (std::string problem = check_bookshelf(d); !problem.empty()) return problem;
  Clo_Red_Graph fp;
  Loaded_Design loaded;
  try {
    loaded = load_bookshelf(d, "fuzz.blocks", fp);
  } catch (const Read_Error& e) {
    // What a design the Bookshelf reader took may still meet: a pin offset
    // too far out, blocks too large together, a soft block of no whole shape.
    const std::string what = e.what();
    for (const char* why : {"lies too far out", "modules too large", "soft block '"})
      if (what.find(why) != std::string::npos) return "";
    return "a design the Bookshelf reader took was refused: " + what;
  }
  return check_loaded(d, fp, loaded);
}

std::string read_start_placement(const std::uint8_t* data, std::size_t size) {
  try {
    return start_placement(data, size);
  } catch (const Engine_Error& e) {
    std::string message = e.what();
    std::replace(message.begin(), message.end(), '\n', ' ');
    return "the engine found its state inconsistent: " + message;
  }
}

}  // namespace fplan_fuzz
