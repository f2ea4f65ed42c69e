// The kept wire length against a full recomputation written here: planted
// placements where the spans are known, and seeded random walks through
// every kind of move, snapshot and restore, where the chip's extent changes
// and moves the scaled pads.
#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <cstdint>
#include <filesystem>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include "engine_access.h"
#include "cost/wire_model.h"

namespace {

// A pin's place in its module as placed: a turned module's pin (x, y) sits
// at (width - y, x); a mirror then takes x to width - x (y to height - y),
// width and height as placed.
std::pair<std::int64_t, std::int64_t> in_module(const Module& m, const Pin& p) {
  std::int64_t x = m.rotated ? m.width - p.y : p.x;
  std::int64_t y = m.rotated ? p.x : p.y;
  if (m.mirror & kMirrorX) x = m.width - x;
  if (m.mirror & kMirrorY) y = m.height - y;
  return {x, y};
}

// Half-perimeter wire length of the placement, from the module corners, the
// pin offsets (in_module) and the pads scaled from the parent outline to the
// chip.
std::int64_t full_wire(const Modules& modules, const Modules_Info& info, const Nets& network, int chip_w,
                       int chip_h) {
  const std::size_t parent = modules.size() - 1;
  std::int64_t total = 0;
  for (const Net& net : network) {
    if (net.empty()) continue;
    std::vector<std::int64_t> xs, ys;
    for (const Pin_Ref& r : net) {
      const Module& m = modules[static_cast<std::size_t>(r.mod)];
      const Pin& p = m.pins[static_cast<std::size_t>(r.pin)];
      if (static_cast<std::size_t>(r.mod) == parent) {
        xs.push_back(std::int64_t{p.x} * chip_w / m.width);
        ys.push_back(std::int64_t{p.y} * chip_h / m.height);
      } else {
        const Module_Info& mi = info[static_cast<std::size_t>(r.mod)];
        const auto [x, y] = in_module(m, p);
        xs.push_back(mi.x + x);
        ys.push_back(mi.y + y);
      }
    }
    total += *std::max_element(xs.begin(), xs.end()) - *std::min_element(xs.begin(), xs.end()) +
             *std::max_element(ys.begin(), ys.end()) - *std::min_element(ys.begin(), ys.end());
  }
  return total;
}

std::int64_t full_wire(const Clo_Red_Graph& fp) {
  return full_wire(fp.get_modules(), fp.get_modules_info(), fp.get_network(), fp.getWidth(), fp.getHeight());
}

// Two modules with pins, four without, and a parent 10 x 10 (entry 6): net
// 0 joins module 0's pin and a pad at (10, 0) on the outline, net 1 joins
// the two modules.
struct Planted {
  Modules modules;
  Modules_Info info;
  Nets network;
  Planted() : modules(7), info(7) {
    for (int k = 0; k < 7; ++k) {
      modules[k].width = 10;
      modules[k].height = 10;
    }
    modules[0].width = 4;
    modules[0].height = 2;
    modules[0].pins = {Pin(1, 1), Pin(3, 0)};
    modules[1].pins = {Pin(0, 5)};
    modules[6].pins = {Pin(10, 0)};
    network = {{{0, 0}, {6, 0}}, {{0, 1}, {1, 0}}};
    info[1].x = 4;
  }
};

}  // namespace

TEST(WireModel, PlantedSpansFollowModulesAndPads) {
  Planted d;
  Wire_Model model;
  // Chip 20 x 20: the pad sits at (20, 0); module 1's pin at (4, 5).
  EXPECT_EQ(model.update(d.modules, d.info, d.network, 6, 20, 20), (20 - 1) + 1 + (4 - 3) + 5);
  EXPECT_EQ(model.nets_recomputed(), 2u);
  // Same placement: nothing to recompute.
  EXPECT_EQ(model.update(d.modules, d.info, d.network, 6, 20, 20), 26);
  EXPECT_EQ(model.nets_recomputed(), 0u);
  // Only the chip shrinks to 10 x 10: the pad moves to (10, 0); only the
  // net with the pad is recomputed.
  EXPECT_EQ(model.update(d.modules, d.info, d.network, 6, 10, 10), (10 - 1) + 1 + 6);
  EXPECT_EQ(model.nets_recomputed(), 1u);
  // Module 1 moves up by 3: only its net.
  d.info[1].y = 3;
  EXPECT_EQ(model.update(d.modules, d.info, d.network, 6, 10, 10), 10 + 1 + 8);
  EXPECT_EQ(model.nets_recomputed(), 1u);
  // Module 0 turns (4 x 2 becomes 2 x 4): pin (1, 1) to (1, 1), pin (3, 0) to (2, 3).
  d.modules[0].rotated = true;
  std::swap(d.modules[0].width, d.modules[0].height);
  EXPECT_EQ(model.update(d.modules, d.info, d.network, 6, 10, 10), (9 + 1) + (4 - 2) + (8 - 3));
  EXPECT_EQ(model.nets_recomputed(), 2u);
  EXPECT_EQ(model.update(d.modules, d.info, d.network, 6, 10, 10), full_wire(d.modules, d.info, d.network, 10, 10));
}

TEST(WireModel, ResetAndChangedDesignRecomputeEverything) {
  Planted d;
  Wire_Model model;
  model.update(d.modules, d.info, d.network, 6, 20, 20);
  model.reset();
  EXPECT_EQ(model.update(d.modules, d.info, d.network, 6, 20, 20), 26);
  EXPECT_EQ(model.nets_recomputed(), 2u);
  // A net added, nothing moved: a different design.
  d.network.push_back({{1, 0}, {6, 0}});
  EXPECT_EQ(model.update(d.modules, d.info, d.network, 6, 20, 20), full_wire(d.modules, d.info, d.network, 20, 20));
  EXPECT_EQ(model.nets_recomputed(), 3u);
}

// Pads on the parent outline (at 0, on the far side, between, and off the
// outline on either side) and pins far out in a module, against the
// reference, over chips of random extents up to the largest int: the
// scaled places and the clamped pins must come out exactly as integer
// division and clamping give them.
TEST(WireModel, PadsAndFarPinsMatchTheReferenceOnAnyChip) {
  // 1/49 rounds down in double: p * size / 49 estimated by the reciprocal
  // falls one short whenever it is a whole number.
  const int outline = 49;
  Modules modules(3);
  modules[0].width = 5;
  modules[0].height = 3;
  modules[0].pins = {Pin(0, 0), Pin(5, 3), Pin(-7, 11)};
  modules[1].width = 2;
  modules[1].height = 9;
  modules[1].pins = {Pin(1, 8)};
  modules[2].width = outline;
  modules[2].height = outline + 2;
  const std::vector<int> places = {0, outline, 1, 24, outline - 1, -1, -outline, 2 * outline, 7, 35};
  Nets network;
  for (std::size_t k = 0; k < places.size(); ++k) {
    modules[2].pins.push_back(Pin(places[k], places[places.size() - 1 - k]));
    const int mod = static_cast<int>(k % 2);
    network.push_back({{2, static_cast<int>(k)}, {mod, static_cast<int>(k % modules[mod].pins.size())}});
  }
  network.push_back({{0, 0}, {0, 1}, {0, 2}, {1, 0}});
  Modules_Info info(2);
  Wire_Model model;
  std::mt19937 pick(5);
  for (int step = 0; step < 400; ++step) {
    SCOPED_TRACE("step " + std::to_string(step));
    // Chips and corners from tiny to the edge of int, where pins clamp.
    const auto any = [&pick](int most) { return static_cast<int>(pick() % (static_cast<unsigned>(most) + 1)); };
    const int magnitude = step % 3 == 0 ? INT_MAX / 4 : step % 3 == 1 ? 100000 : INT_MAX;
    int chip_w = 1 + any(magnitude - 1);
    int chip_h = 1 + any(magnitude - 1);
    if (step % 4 == 0) {
      // Whole multiples of the outline: scaled places fall on integers.
      chip_w = outline * (1 + any(1000));
      chip_h = (outline + 2) * (1 + any(1000));
    }
    const int m = any(1);
    // At the edge of int now and then, where the pins beyond it clamp.
    const int corner = step % 5 == 0 ? INT_MAX - any(12) : any(magnitude);
    if (pick() % 2 == 0) {
      info[static_cast<std::size_t>(m)].x = corner;
    } else {
      info[static_cast<std::size_t>(m)].y = corner;
    }
    if (pick() % 4 == 0) {
      modules[static_cast<std::size_t>(m)].rotated = !modules[static_cast<std::size_t>(m)].rotated;
      std::swap(modules[static_cast<std::size_t>(m)].width, modules[static_cast<std::size_t>(m)].height);
    }
    if (pick() % 4 == 0) modules[static_cast<std::size_t>(m)].mirror = static_cast<unsigned char>(pick() % 4);
    std::int64_t reference = 0;
    for (const Net& net : network) {
      std::int64_t min_x = INT64_MAX, max_x = INT64_MIN, min_y = INT64_MAX, max_y = INT64_MIN;
      for (const Pin_Ref& r : net) {
        const Module& mod = modules[static_cast<std::size_t>(r.mod)];
        const Pin& p = mod.pins[static_cast<std::size_t>(r.pin)];
        std::int64_t x = 0, y = 0;
        if (r.mod == 2) {
          x = std::int64_t{p.x} * chip_w / mod.width;
          y = std::int64_t{p.y} * chip_h / mod.height;
        } else {
          const Module_Info& mi = info[static_cast<std::size_t>(r.mod)];
          const auto [dx, dy] = in_module(mod, p);
          x = std::int64_t{mi.x} + dx;
          y = std::int64_t{mi.y} + dy;
        }
        x = std::clamp<std::int64_t>(x, INT_MIN, INT_MAX);
        y = std::clamp<std::int64_t>(y, INT_MIN, INT_MAX);
        min_x = std::min(min_x, x);
        max_x = std::max(max_x, x);
        min_y = std::min(min_y, y);
        max_y = std::max(max_y, y);
      }
      reference += max_x - min_x + max_y - min_y;
    }
    ASSERT_EQ(model.update(modules, info, network, 2, chip_w, chip_h), reference)
        << "chip " << chip_w << " x " << chip_h;
  }
}

// A random design driven straight through the model: each step moves one,
// a few or all modules (in x, in y or both), turns some, only resizes the
// chip, or changes nothing, so both the marked and the whole recomputation
// are taken, in either direction alone; every total must equal the
// reference, and a step that changed nothing recomputes nothing.
TEST(WireModel, RandomStepsOfEverySizeMatchTheReference) {
  for (const unsigned seed : {1u, 2u, 3u}) {
    SCOPED_TRACE("seed " + std::to_string(seed));
    std::mt19937 pick(seed);
    const auto any = [&pick](int n) { return static_cast<int>(pick() % static_cast<unsigned>(n)); };
    const int M = 60;  // modules; modules[M] is the parent
    Modules modules(M + 1);
    for (int m = 0; m < M; ++m) {
      modules[m].width = 1 + any(40);
      modules[m].height = 1 + any(40);
      for (int k = 0, pins = 1 + any(4); k < pins; ++k)
        modules[m].pins.push_back(Pin(any(modules[m].width + 1), any(modules[m].height + 1)));
    }
    modules[M].width = 300;
    modules[M].height = 200;
    for (int k = 0; k < 40; ++k) modules[M].pins.push_back(Pin(any(301), any(201)));
    Nets network;
    for (int n = 0; n < 400; ++n) {
      Net net;
      for (int k = 0, pins = 1 + any(5); k < pins; ++k) {
        // About one pin in 40 is a pad: few enough nets with pads that a
        // change of the chip alone is marked, not scanned whole.
        const int mod = any(40) == 0 ? M : any(M);
        net.push_back({mod, any(static_cast<int>(modules[mod].pins.size()))});
      }
      network.push_back(net);
    }
    Modules_Info info(M);
    for (Module_Info& mi : info) {
      mi.x = any(1000);
      mi.y = any(1000);
    }
    int chip_w = 500, chip_h = 400;
    Wire_Model model;
    int marked = 0, whole = 0;
    for (int step = 0; step < 600; ++step) {
      const int kind = any(6);
      const int count = kind == 0 ? 1 : kind == 1 ? 1 + any(4) : kind == 2 ? M : 0;
      const int direction = any(3);  // x, y, both
      for (int i = 0; i < count; ++i) {
        Module_Info& mi = info[static_cast<std::size_t>(count == M ? i : any(M))];
        if (direction != 1) mi.x = any(1000);
        if (direction != 0) mi.y = any(1000);
      }
      if (kind == 3) {
        Module& m = modules[static_cast<std::size_t>(any(M))];
        if (any(2) == 0) {
          m.rotated = !m.rotated;
          std::swap(m.width, m.height);
        } else {
          m.mirror = static_cast<unsigned char>(any(4));
        }
      }
      if (kind == 4 || any(4) == 0) {
        if (direction != 1) chip_w = 1 + any(2000);
        if (direction != 0) chip_h = 1 + any(2000);
      }
      const std::int64_t total = model.update(modules, info, network, M, chip_w, chip_h);
      ASSERT_EQ(total, full_wire(modules, info, network, chip_w, chip_h)) << "step " << step << " kind " << kind;
      if (model.nets_recomputed() < network.size()) ++marked;
      if (model.nets_recomputed() == network.size()) ++whole;
      ASSERT_EQ(model.update(modules, info, network, M, chip_w, chip_h), total) << "step " << step;
      ASSERT_EQ(model.nets_recomputed(), 0u) << "step " << step;
    }
    // Both ways of recomputing were taken many times.
    EXPECT_GT(marked, 100);
    EXPECT_GT(whole, 100);
  }
}

namespace {

struct Wire_Walk {
  const char* name;
  std::string path;
  bool optional;
  int moves;
  int soft_every = 0;  // > 0: every such module made soft (area kept, aspect in [1/3, 3])
};

void PrintTo(const Wire_Walk& w, std::ostream* os) { *os << w.name; }

class WireWalk : public ::testing::TestWithParam<Wire_Walk> {};

}  // namespace

// Every step makes one move of a random kind (turn, interchange, sequence
// swap, edge rebuild, a search move with its filtered tries and take-backs),
// or restores a snapshot, and now and then mirrors a module; after each, the kept wire must equal the full
// recomputation here and the engine's own.
TEST_P(WireWalk, KeptWireEqualsFullRecomputation) {
  const Wire_Walk& w = GetParam();
  if (w.optional && !std::filesystem::exists(w.path)) GTEST_SKIP() << w.path << " not present";
  for (const unsigned seed : {3u, 71u}) {
    SCOPED_TRACE(std::string(w.name) + " seed " + std::to_string(seed));
    seed_all(seed);
    std::mt19937 pick(seed);
    Clo_Red_Graph fp;
    fp.read(w.path);
    for (int k = w.soft_every; w.soft_every > 0 && k <= fp.size(); k += w.soft_every) {
      const Module& m = fp.get_modules()[static_cast<std::size_t>(k - 1)];
      std::string why;
      ASSERT_TRUE(fp.make_soft(k, m.area, 1.0 / 3, 3, why)) << why;
    }
    fp.init_square();
    const int N = fp.size();
    std::int64_t A_norm = 0, W = 0;
    int chip_changes = 0;
    int last_w = -1, last_h = -1;
    const auto evaluate_and_check = [&](int step) {
      fp.packing();
      fp.Update_Wire_Length();
      const std::int64_t kept = fp.getWire();
      fp.Compute_Cost('w', 0.5, 0.5, A_norm, W);
      ASSERT_EQ(kept, full_wire(fp)) << "step " << step;
      fp.Compute_Wire_Length();
      ASSERT_EQ(kept, fp.getWire()) << "engine's full recomputation, step " << step;
      if (fp.getWidth() != last_w || fp.getHeight() != last_h) ++chip_changes;
      last_w = fp.getWidth();
      last_h = fp.getHeight();
    };
    evaluate_and_check(-1);
    Solution snap;
    fp.get_solution(snap);
    for (int i = 0; i < w.moves; ++i) {
      const int a = 1 + static_cast<int>(pick() % static_cast<unsigned>(N));
      int b = 1 + static_cast<int>(pick() % static_cast<unsigned>(N));
      if (b == a) b = a % N + 1;
      switch (pick() % 8) {
        case 0: A::turn(fp, a); break;  // a reshape for a soft module
        case 1: A::interchange(fp, a, b); break;
        case 2: A::sequence_swap(fp, a, b, pick() % 2 == 0); break;
        case 3: A::rebuild_edge(fp, 1 + static_cast<int>(pick() % 4)); break;
        case 4: fp.permutate1(); break;
        case 5: fp.permutate2(); break;
        case 6: fp.permutate3(); break;
        default:
          if (pick() % 2 == 0)
            fp.get_solution(snap);
          else
            fp.recover(snap);
          break;
      }
      if (pick() % 4 == 0) fp.set_mirror(a, static_cast<unsigned char>(pick() % 4));
      evaluate_and_check(i);
      if (HasFatalFailure()) return;
    }
    // The walk did move the pads.
    EXPECT_GT(chip_changes, w.moves / 20);
  }
}

INSTANTIATE_TEST_SUITE_P(Inputs, WireWalk,
                         ::testing::Values(Wire_Walk{"small", examples("small.yal"), false, 1500},
                                           Wire_Walk{"gen30", examples("gen30.yal"), false, 2000},
                                           Wire_Walk{"gen30_soft", examples("gen30.yal"), false, 2000, 3},
                                           Wire_Walk{"ami33", test_files::benchmark("mcnc/ami33.yal"),
                                                     true, 1500}),
                         [](const ::testing::TestParamInfo<Wire_Walk>& param_info) {
                           return std::string(param_info.param.name);
                         });

// A try weighed with a screen: from one placement, many single moves of the
// annealing mix, each weighed against the start's cost as bound and then
// taken back. A try comes back either with its exact cost and wire
// (recomputed here), or screened: the start's wire kept, the cost with that
// wire, above the bound by more than the share of the wire's term. A huge
// share weighs every try in full.
TEST(WireModel, ScreenedTryIsExactOrOverTheBoundByTheShare) {
  struct Case {
    char mode;
    double share;
  };
  for (const Case c : {Case{'w', 0.0}, Case{'w', 0.05}, Case{'s', 0.05}, Case{'s', 1e30}}) {
    SCOPED_TRACE(std::string("mode ") + c.mode + " share " + std::to_string(c.share));
    seed_all(5);
    Clo_Red_Graph fp;
    fp.read(examples("gen30.yal"));
    fp.init_square();
    const double alpha = 0.5, beta = 0.5;
    fp.packing();
    fp.Compute_Wire_Length();
    const std::int64_t A_ref = fp.getArea(), W_ref = fp.getWire();
    for (int i = 0; i < 40; ++i) Engine_Access::random_move(fp, kMoveTuning.cold.weights);
    fp.packing();
    fp.Update_Wire_Length();
    std::int64_t A_norm = A_ref, W = W_ref;
    fp.Compute_Cost(c.mode, alpha, beta, A_norm, W);
    const double before = fp.get_mixed_cost();
    const std::int64_t start_wire = fp.getWire();
    const auto cost_of = [&](std::int64_t area, std::int64_t wire) {
      const auto a = static_cast<double>(area), w = static_cast<double>(wire);
      return c.mode == 'w' ? alpha * a + beta * w
                           : alpha * a / static_cast<double>(A_ref) + beta * w / static_cast<double>(W_ref);
    };
    const double wire_term = cost_of(0, start_wire);
    int screened = 0;
    for (int t = 0; t < 400; ++t) {
      const Undo_Step step = Engine_Access::random_move(fp, kMoveTuning.cold.weights);
      const double got = fp.weigh_as_last_within(before, start_wire, c.share);
      const std::int64_t wire = full_wire(fp);
      const double exact = cost_of(fp.getArea(), wire);
      if (fp.getWire() != wire || got != exact) {
        ++screened;
        ASSERT_EQ(fp.getWire(), start_wire) << "try " << t;
        ASSERT_DOUBLE_EQ(got, cost_of(fp.getArea(), start_wire)) << "try " << t;
        ASSERT_GT(got, before + c.share * wire_term) << "try " << t;
      }
      Engine_Access::take_back(fp, step);
    }
    if (c.share > 1e20)
      EXPECT_EQ(screened, 0);
    else
      EXPECT_GT(screened, 40);
    // The kept wire is still right after the screened tries.
    fp.packing();
    fp.Update_Wire_Length();
    EXPECT_EQ(fp.getWire(), full_wire(fp));
    EXPECT_EQ(fp.getWire(), start_wire);
  }
}

namespace {

class MirrorPass : public ::testing::TestWithParam<Wire_Walk> {};

}  // namespace

// From random mirrors, the pass keeps the area and lowers the wire length to
// one no single module's other mirror state improves, each weighed by the
// full recomputation here.
TEST_P(MirrorPass, LeavesNoModuleWhoseMirrorLowersTheWire) {
  const Wire_Walk& w = GetParam();
  if (w.optional && !std::filesystem::exists(w.path)) GTEST_SKIP() << w.path << " not present";
  seed_all(11);
  std::mt19937 pick(11);
  Clo_Red_Graph fp;
  fp.read(w.path);
  fp.init_square();
  const int N = fp.size();
  for (int k = 2; k <= N; k += 2) A::turn(fp, k);
  for (int k = 1; k <= N; ++k) fp.set_mirror(k, static_cast<unsigned char>(pick() % 4));
  fp.packing();
  fp.Compute_Wire_Length();
  const std::int64_t area = fp.getArea(), before = fp.getWire();
  ASSERT_EQ(before, full_wire(fp));
  const int changes = fp.mirror_for_wire();
  const std::int64_t after = fp.getWire();
  EXPECT_EQ(fp.getArea(), area);
  EXPECT_EQ(after, full_wire(fp));
  EXPECT_LE(after, before);
  EXPECT_EQ(changes > 0, after < before);
  Modules modules = fp.get_modules();
  for (std::size_t k = 0; k + 1 < modules.size(); ++k) {
    const unsigned char kept = modules[k].mirror;
    for (unsigned char bits = 0; bits < 4; ++bits) {
      modules[k].mirror = bits;
      EXPECT_GE(full_wire(modules, fp.get_modules_info(), fp.get_network(), fp.getWidth(), fp.getHeight()), after)
          << "module " << k << " mirror " << int(bits);
    }
    modules[k].mirror = kept;
  }
}

INSTANTIATE_TEST_SUITE_P(Inputs, MirrorPass,
                         ::testing::Values(Wire_Walk{"gen30", examples("gen30.yal"), false, 0},
                                           Wire_Walk{"ami33", test_files::benchmark("mcnc/ami33.yal"),
                                                     true, 0}),
                         [](const ::testing::TestParamInfo<Wire_Walk>& param_info) {
                           return std::string(param_info.param.name);
                         });

namespace {

class SlidePass : public ::testing::TestWithParam<Wire_Walk> {};

bool overlap(const Module_Info& a, const Module_Info& b) {
  return a.x < b.rx && b.x < a.rx && a.y < b.ry && b.y < a.ry;
}

}  // namespace

// From a packing after random moves, sliding keeps the chip, the sizes and
// a legal placement (checked pair by pair here), and leaves no module that
// a slide to any legal place it can reach without passing another module
// (scanned unit by unit from where it is) would give a shorter wire by the
// full recomputation here (the chip staying the modules' bounding box).
TEST_P(SlidePass, LeavesALegalPlacementNoSingleSlideShortens) {
  const Wire_Walk& w = GetParam();
  if (w.optional && !std::filesystem::exists(w.path)) GTEST_SKIP() << w.path << " not present";
  for (const unsigned seed : {4u, 17u}) {
    SCOPED_TRACE("seed " + std::to_string(seed));
    seed_all(seed);
    std::mt19937 pick(seed);
    Clo_Red_Graph fp;
    fp.read(w.path);
    fp.init_square();
    const int N = fp.size();
    for (int i = 0; i < 3 * N; ++i) {
      const int a = 1 + static_cast<int>(pick() % static_cast<unsigned>(N));
      const int b = a % N + 1;
      if (pick() % 3 == 0)
        A::turn(fp, a);
      else
        A::sequence_swap(fp, a, b, pick() % 2 == 0);
      fp.set_mirror(a, static_cast<unsigned char>(pick() % 4));
    }
    fp.packing();
    fp.Compute_Wire_Length();
    const std::int64_t area = fp.getArea(), before = fp.getWire();
    const int width = fp.getWidth(), height = fp.getHeight();
    const Modules_Info packed = fp.get_modules_info();
    const int moves = fp.slide_for_wire();
    const std::int64_t after = fp.getWire();
    EXPECT_EQ(fp.getArea(), area);
    EXPECT_EQ(fp.getWidth(), width);
    EXPECT_EQ(fp.getHeight(), height);
    EXPECT_EQ(after, full_wire(fp));
    EXPECT_LE(after, before);
    EXPECT_EQ(moves > 0, after < before);
    Modules_Info info = fp.get_modules_info();
    int reach_x = 0, reach_y = 0;
    for (const Module_Info& m : info) {
      reach_x = std::max(reach_x, m.rx);
      reach_y = std::max(reach_y, m.ry);
    }
    EXPECT_EQ(reach_x, width) << "the chip is no longer the modules' bounding box";
    EXPECT_EQ(reach_y, height) << "the chip is no longer the modules' bounding box";
    for (std::size_t i = 0; i < info.size(); ++i) {
      const Module_Info& m = info[i];
      EXPECT_EQ(m.rx - m.x, packed[i].rx - packed[i].x) << "module " << i;
      EXPECT_EQ(m.ry - m.y, packed[i].ry - packed[i].y) << "module " << i;
      EXPECT_TRUE(m.x >= 0 && m.y >= 0 && m.rx <= width && m.ry <= height) << "module " << i << " off the chip";
      for (std::size_t j = i + 1; j < info.size(); ++j) EXPECT_FALSE(overlap(m, info[j])) << i << " and " << j;
    }
    if (HasFailure()) return;
    // Every unit step away from its place, both ways, in x and in y, until
    // the module would overlap another or leave the chip.
    for (std::size_t i = 0; i < info.size(); ++i) {
      const Module_Info kept = info[i];
      for (const bool in_x : {true, false})
        for (const int step : {-1, 1}) {
          for (int d = step;; d += step) {
            Module_Info& m = info[i];
            m = kept;
            (in_x ? m.x : m.y) += d;
            (in_x ? m.rx : m.ry) += d;
            bool legal = m.x >= 0 && m.y >= 0 && m.rx <= width && m.ry <= height;
            for (std::size_t j = 0; legal && j < info.size(); ++j) legal = j == i || !overlap(m, info[j]);
            if (!legal) break;
            // The chip stays the bounding box.
            int far = 0;
            for (const Module_Info& o : info) far = std::max(far, in_x ? o.rx : o.ry);
            if (far != (in_x ? width : height)) break;
            EXPECT_GE(full_wire(fp.get_modules(), info, fp.get_network(), width, height), after)
                << "module " << i << (in_x ? " x " : " y ") << d;
          }
        }
      info[i] = kept;
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Inputs, SlidePass,
                         ::testing::Values(Wire_Walk{"small", examples("small.yal"), false, 0},
                                           Wire_Walk{"gen30", examples("gen30.yal"), false, 0},
                                           Wire_Walk{"ami33", test_files::benchmark("mcnc/ami33.yal"),
                                                     true, 0}),
                         [](const ::testing::TestParamInfo<Wire_Walk>& param_info) {
                           return std::string(param_info.param.name);
                         });
