/*
 * Turns arbitrary bytes into a module design and holds the reader and the engine to rules checked
 * here. Both entries read through read_quietly(), take a Read_Error as a valid end and pass an
 * accepted design to check_design(). The engine run then makes random moves, each followed by
 * Test(), packing() and check_placement(), which compares sizes with a copy of the modules taken
 * after reading. The first broken rule comes back as text; an empty string means that none was
 * found or that the input was not fit for the run.
 */
#include "fuzz/fuzz_harness.h"

#include <algorithm>
#include <cstdlib>
#include <ostream>
#include <limits>
#include <sstream>
#include <streambuf>
#include <utility>
#include <vector>

#include "fplan/clo_red.h"
#include "input/keyword_check.h"
#include "search/move_policy.h"
#include "search/placement_cost.h"
#include "tests/oracles.h"

namespace fplan_fuzz {
namespace {

// The reader's warnings are noise under fuzzing.
struct Null_Buf : std::streambuf {
  // Reports success while dropping the character, so the stream over it does not go bad.
  int overflow(int c) override { return traits_type::not_eof(c); }
};

// FNV-1a: a stable seed from the input bytes.
std::uint64_t seed_of(const std::uint8_t* data, std::size_t size) {
  std::uint64_t h = 14695981039346656037ull;
  // Unsigned arithmetic wraps modulo 2^64, so the value is the same on each run; empty input
  // yields the starting constant.
  for (std::size_t i = 0; i < size; ++i) h = (h ^ data[i]) * 1099511628211ull;
  return h;
}

// True when the reader took the bytes; `fp` then holds the design.
bool read_quietly(FloorPlan& fp, const std::uint8_t* data, std::size_t size) {
  std::istringstream in(std::string(reinterpret_cast<const char*>(data), size));
  Null_Buf null;
  std::ostream warnings(&null);
  try {
    fp.read(in, "fuzz.yal", warnings);
  } catch (const Read_Error&) {
    return false;
  }
  return true;
}

// Returns the first broken rule. The order matters: module and pin indices are proved in range
// before they are used to look anything up.
std::string check_design(const FloorPlan& fp) {
  const Modules& modules = fp.get_modules();
  if (modules.empty()) return "accepted a file without any module record";
  const int N = fp.size();
  if (static_cast<int>(fp.get_modules_info().size()) != N) return "modules_info does not hold one record per module";
  const auto& table = fp.get_net_table();
  const auto nets = static_cast<int>(table.size());
  std::vector<char> id_seen(table.size() + 1, 0);
  for (const auto& [name, id] : table) {
    // Range and no repeats together prove the ids are exactly 1..nets: with three nets, 1, 2, 2
    // fails on the repeat and 1, 2, 4 on the range.
    if (id < 1 || id > nets || id_seen[static_cast<std::size_t>(id)]) return "net ids are not 1..number of nets";
    id_seen[static_cast<std::size_t>(id)] = 1;
  }
  std::int64_t total = 0;
  std::int64_t extents = 0;
  std::size_t pins_on_nets = 0;
  for (std::size_t m = 0; m < modules.size(); ++m) {
    const Module& mod = modules[m];
    if (mod.width < 0 || mod.height < 0) return "module '" + mod.name + "' has a negative extent";
    if (mod.area != std::int64_t{mod.width} * mod.height) return "module '" + mod.name + "' area is not width*height";
    if (mod.name.size() > 19) return "module name longer than 19 characters was accepted";
    for (const Pin& p : mod.pins) {
      if (p.net < 0 || p.net > nets) return "pin of module '" + mod.name + "' names an unknown net id";
      // Net id 0 marks a pin that lies on no net.
      if (p.net != 0) ++pins_on_nets;
    }
    if (static_cast<int>(m) < N) {
      total += mod.area;
      // The longer side bounds a module's extent whichever way it is turned, so this sum bounds
      // the length of any row or column of modules.
      extents += std::max(mod.width, mod.height);
    }
  }
  if (total != fp.getTotalArea()) return "TotalArea is not the sum of the placeable modules' areas";
  if (extents > std::numeric_limits<int>::max()) return "module extents add up past the int range";
  const Nets& network = fp.get_network();
  if (static_cast<int>(network.size()) != nets) return "network does not hold one net per net id";
  std::size_t refs = 0;
  for (std::size_t n = 0; n < network.size(); ++n) {
    for (const Pin_Ref& r : network[n]) {
      if (r.mod < 0 || r.mod >= static_cast<int>(modules.size())) return "network names a module out of range";
      const Pins& pins = modules[static_cast<std::size_t>(r.mod)].pins;
      if (r.pin < 0 || r.pin >= static_cast<int>(pins.size())) return "network names a pin out of range";
      // Ids count from 1 and the network from 0: a pin with net 3 must be listed in network[2].
      if (pins[static_cast<std::size_t>(r.pin)].net != static_cast<int>(n) + 1) return "network and pin nets disagree";
      ++refs;
    }
  }
  // The loop proves each listed reference right but not that the list is complete; a dropped pin
  // shows up as a lower count.
  if (refs != pins_on_nets) return "network does not list every pin that lies on a net";
  return "";
}

// Every module pair is related by exactly one closure edge, the packed
// rectangles keep their modules' sizes, stay on the chip and do not overlap.
std::string check_placement(const Clo_Red_Graph& fp, const Modules& as_read) {
  const int N = fp.size();
  const auto n = static_cast<std::size_t>(N);
  oracle::Adj h_clo = oracle::empty_adj(N);
  oracle::Adj v_clo = oracle::empty_adj(N);
  // Entries are counted, not just set, so an edge present twice shows as 2 in its matrix.
  for (const auto& [G, adj] : {std::pair{&fp.h_clo(), &h_clo}, std::pair{&fp.v_clo(), &v_clo}}) {
    for (edge e : G->all_edges()) {
      const int s = G->label(G->source(e));
      const int t = G->label(G->target(e));
      // Checked before the labels serve as indices.
      if (s < 0 || s > N + 1 || t < 0 || t > N + 1) return "edge with a label outside 0..N + 1";
      ++(*adj)[static_cast<std::size_t>(s)][static_cast<std::size_t>(t)];
    }
  }
  if (std::string problem = oracle::relation_fault(h_clo, v_clo, N); !problem.empty()) return problem;

  const std::int64_t W = fp.getWidth();
  const std::int64_t H = fp.getHeight();
  if (W <= 0 || H <= 0 || fp.getArea() != W * H) return "chip extents and area disagree";
  if (fp.getArea() < fp.getTotalArea()) return "chip area below the total module area";
  const Modules_Info& info = fp.get_modules_info();
  const Modules& modules = fp.get_modules();
  std::vector<oracle::Box> boxes;
  for (std::size_t k = 0; k < n; ++k) {
    const Module_Info& r = info[k];
    const Module& m = modules[k];
    const Module& orig = as_read[k];
    const bool same = m.width == orig.width && m.height == orig.height;
    const bool turned = m.width == orig.height && m.height == orig.width;
    // A 40 x 20 module may appear as 40 x 20 or 20 x 40, but not as 30 x 30.
    if (!same && !turned) return "module " + std::to_string(k + 1) + " changed size";
    if (std::int64_t{r.rx} - r.x != m.width || std::int64_t{r.ry} - r.y != m.height)
      return "rectangle " + std::to_string(k + 1) + " is not its module's size";
    boxes.push_back({r.x, r.y, r.rx, r.ry});
  }
  if (std::string problem = oracle::outside_fault(boxes, W, H); !problem.empty()) return problem;
  return oracle::overlap_fault(boxes);
}

}  // namespace

// The keyword walk runs before the reader, so its own consistency is checked even on bytes the
// reader refuses. The outline count is compared only for accepted files.
std::string read_module_file(const std::uint8_t* data, std::size_t size) {
  // fplan's keyword walk goes by the reader's positions: on a file the
  // reader takes it reaches every module's outline.
  const Keyword_Report keywords = check_keywords(std::string(reinterpret_cast<const char*>(data), size));
  if (!std::is_sorted(keywords.outline_lines.begin(), keywords.outline_lines.end()))
    return "the keyword walk found the outlines out of order";
  if ((keywords.line == 0) != keywords.problem().empty()) return "the keyword walk's report disagrees with itself";
  FloorPlan fp;
  if (!read_quietly(fp, data, size)) return "";
  if (keywords.outline_lines.size() != fp.get_modules().size())
    return "the keyword walk reached " + std::to_string(keywords.outline_lines.size()) + " outlines of " +
           std::to_string(fp.get_modules().size()) + " modules";
  return check_design(fp);
}

namespace {

std::string run_engine_moves(const std::uint8_t* data, std::size_t size) {
  Clo_Red_Graph fp;
  if (!read_quietly(fp, data, size)) return "";
  if (std::string problem = check_design(fp); !problem.empty()) return problem;

  // A copy, because moves can swap the width and height held in fp.
  const Modules as_read = fp.get_modules();
  const int N = fp.size();
  std::size_t pins = 0;
  for (const Module& m : as_read) pins += m.pins.size();
  // A design whose every module can turn to zero width packs to a zero
  // extent, which the engine reports as its failure.
  const bool has_area = std::any_of(as_read.begin(), as_read.end() - 1,
                                    [](const Module& m) { return m.width > 0 && m.height > 0; });
  // has_area leaves out the last module, the parent, which is not placed. Taking end() - 1 is
  // valid because check_design() has already turned down an empty list.
  if (N < 1 || N > kMaxEngineModules || pins > static_cast<std::size_t>(kMaxEnginePins) || !has_area) return "";

  const std::uint64_t seed = seed_of(data, size);
  // Set before the first placement and the moves, so every draw below follows from the input
  // bytes.
  fp.random().seed(seed);
  Placement_Cost cost;
  Move_Policy policy(fp, cost);
  // The lowest seed bit chooses the first placement, so inputs cover both ways to start.
  if (seed & 1)
    fp.init_square();
  else
    fp.init();
  fp.Test();
  fp.packing();
  if (std::string problem = check_placement(fp, as_read); !problem.empty()) return "first placement: " + problem;

  // Holds the last state not undone, which is where a rejected move returns to.
  Solution kept;
  fp.get_solution(kept);
  for (int move = 1; move <= kEngineMoves; ++move) {
    // The area search's move, or one of the three of the mixed search.
    switch (fp.random().draws.next() % 4) {
      // The draw comes from the engine's own seeded generator, so the sequence of moves repeats
      // with the input.
      case 0:
        fp.permutate();
        break;
      case 1:
        policy.sampling_move();
        break;
      case 2:
        policy.warm_move();
        break;
      default:
        policy.cold_move();
        break;
    }
    fp.Test();
    fp.packing();
    if (std::string problem = check_placement(fp, as_read); !problem.empty())
      return "move " + std::to_string(move) + ": " + problem;
    // Undo about a third of the moves, as the annealers do on rejection.
    if (fp.random().draws.next() % 3 == 0) {
      // kept is not renewed here, so the next move starts from the same state again. The restored
      // state goes through the same checks as a new one.
      fp.recover(kept);
      fp.Test();
      fp.packing();
      if (std::string problem = check_placement(fp, as_read); !problem.empty())
        return "recover after move " + std::to_string(move) + ": " + problem;
    } else {
      fp.get_solution(kept);
    }
    // Wire length is computed at moves 50, 100 and so on up to 300, six times in a full run.
    if (move % 50 == 0) {
      fp.Compute_Wire_Length();
      if (fp.getWire() < 0) return "negative wire length";
    }
  }
  return "";
}

}  // namespace

std::string run_engine(const std::uint8_t* data, std::size_t size) {
  try {
    return run_engine_moves(data, size);
  } catch (const Engine_Error& e) {
    std::string message = e.what();
    // Keeps the report on one line, as callers print it that way.
    std::replace(message.begin(), message.end(), '\n', ' ');
    return "the engine found its state inconsistent: " + message;
  }
}

}  // namespace fplan_fuzz
