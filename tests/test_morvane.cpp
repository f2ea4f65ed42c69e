// Command-line tests of morvane: the real binary runs in a fresh temporary
// working directory (it writes its trace file "debug" there), and its
// standard output, trace file and exit status are judged from the text
// alone. The final report is parsed back into graphs and checked by plain
// methods (Warshall closure, the definition of a transitive reduction,
// longest paths, rectangle overlap).
#include <gtest/gtest.h>
#include <stdlib.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <limits>
#include <sstream>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

#include "checker.h"
#include "oracles.h"
#include "program_run.h"
#include "report_parser.h"
#include "test_files.h"
#include "work_dir.h"

namespace {

namespace fs = std::filesystem;
using ::testing::AssertionFailure;
using ::testing::AssertionResult;
using ::testing::AssertionSuccess;

// Tests compare against this text to the byte, its closing newline included, and the refusal test
// uses its length to cut it off the front of the output.
const std::string kBanner = "Floorplanning Version:08/21/00_12:41:00\n";
// The line that closing_lines takes as the start of the final report; it must match a whole line,
// so the count of 43 matters.
const std::string kStars(43, '*');


/// Runs the morvane binary with `args` in `cwd`, without a time limit.
Outcome morvane(const fs::path& cwd, std::vector<std::string> args) {
  return run_program(test_files::morvane_exe(), cwd, std::move(args), Run_Options{0, {}});
}

using test_files::benchmark;
using test_files::examples;
using test_files::lines_of;
using test_files::slurp;
using test_files::write_file;

// compare shortens its range to what s holds, so a line shorter than p, even an empty one, comes
// out unequal instead of throwing.
bool starts_with(const std::string& s, const std::string& p) { return s.compare(0, p.size(), p) == 0; }

/// A float as a text stream writes it by default.
std::string g6(float x) {
  char buf[64];
  // %g keeps six significant digits, the same as a stream's default, so 1234567 becomes
  // 1.23457e+06. Expected texts built here can therefore be compared with the program's output as
  // strings.
  std::snprintf(buf, sizeof buf, "%g", static_cast<double>(x));
  return buf;
}
/// A parameter value that survives the trip through text.
std::string g9(double x) {
  char buf[64];
  // Nine significant digits bring any float back unchanged. With fewer, a threshold set 0.1
  // percent beside a measured ratio could drift towards it.
  std::snprintf(buf, sizeof buf, "%.9g", x);
  return buf;
}

// Used in failure messages only, where the last 2000 characters are enough to show how a run
// ended.
std::string tail_of(const std::string& out) { return out.size() > 2000 ? "..." + out.substr(out.size() - 2000) : out; }

// ---- iteration lines ----

struct Iteration {
  // T and reject stay as text so that tests can compare the printed digits themselves; converting
  // them first would hide a change of format.
  int count = 0;
  std::string T;
  std::string reject;
};

// Returns false and leaves `it` untouched when a marker is absent or the two are in the wrong
// order. A count that is not a number makes stoi throw.
bool parse_iteration(const std::string& line, Iteration& it) {
  if (!starts_with(line, "Iteration ")) return false;
  const std::size_t t = line.find(", T=");
  const std::size_t r = line.find(", reject=");
  if (t == std::string::npos || r == std::string::npos || r < t) return false;
  // In "Iteration 3, T=0.895023, reject=0.25" t is 11 and r is 23: the count is the 1 character
  // from 10, T the 8 characters from 15, and reject everything from 32.
  it.count = std::stoi(line.substr(10, t - 10));
  it.T = line.substr(t + 4, r - t - 4);
  it.reject = line.substr(r + 9);
  return true;
}

// Other lines are passed over and the order is kept, so entry i belongs to step i + 1.
std::vector<Iteration> iterations_of(const std::vector<std::string>& L) {
  std::vector<Iteration> r;
  for (const std::string& l : L)
    if (Iteration it; parse_iteration(l, it)) r.push_back(it);
  return r;
}

/// The lines between the last iteration line and the final report.
std::string closing_lines(const std::vector<std::string>& L) {
  // Searching from the end finds the last iteration line without parsing the earlier ones. If
  // there is none, i runs down to 0 and the text is taken from the first line.
  std::size_t i = L.size();
  while (i > 0 && !starts_with(L[i - 1], "Iteration ")) --i;
  std::string r;
  // Stops at the star line or at the end of the output, and puts back the newline after each line
  // so that the result compares with texts such as "Cooling Enough!\n".
  for (; i < L.size() && L[i] != kStars; ++i) r += L[i] + "\n";
  return r;
}

// ---- the report, checked by plain methods ----

using oracle::Adj;

// Turns an oracle's answer into a test result: an empty text means no fault was found, any other
// text becomes the failure message.
AssertionResult verdict(const std::string& fault) {
  return fault.empty() ? AssertionSuccess() : AssertionFailure() << fault;
}

// Builds the adjacency matrix of one dumped graph, in which node 0 is the source, 1 to N are the
// modules and N + 1 is the sink. The later checks index by label, so labels must equal node
// positions.
AssertionResult read_edges(const report::Dump& d, const char* name, int N, Adj& adj) {
  const int n = N + 2;
  if (static_cast<int>(d.labels.size()) != n)
    return AssertionFailure() << name << " has " << d.labels.size() << " nodes, expected " << n;
  for (int k = 0; k < n; ++k)
    if (d.labels[static_cast<std::size_t>(k)] != k)
      return AssertionFailure() << name << ": node " << k << " has label " << d.labels[static_cast<std::size_t>(k)];
  adj = oracle::empty_adj(N);
  for (const report::Dump::Edge& e : d.edges) {
    // For N = 3 the sink is node 4: an edge 4 -> 2 or 2 -> 0 is refused, as is 2 -> 2.
    if (e.s == e.t || e.t == 0 || e.s == n - 1)
      return AssertionFailure() << name << ": edge <" << e.s << ", " << e.t << "> is a loop or runs against source/sink";
    int& cell = adj[static_cast<std::size_t>(e.s)][static_cast<std::size_t>(e.t)];
    // Repeated edges have to be caught here, because the matrix holds one mark per pair and would
    // hide the second one.
    if (cell) return AssertionFailure() << name << ": parallel edges <" << e.s << ", " << e.t << ">";
    cell = 1;
  }
  return AssertionSuccess();
}

// Returns the first fault found. The graphs are judged first, since the matrix, the lengths, the
// area and the placement are then judged against them.
AssertionResult check_report(const report::Report& r) {
  const int N = r.N();
  if (N < 1) return AssertionFailure() << "no placeable module in the listing";
  Adj hc, hr, vc, vr;
  // Ties each dump to its name and to the matrix it fills, so that all four graphs pass the same
  // checks before any two are compared.
  const std::tuple<const report::Dump*, const char*, Adj*> dumps[] = {
      {&r.h_clo, "h_clo", &hc}, {&r.h_red, "h_red", &hr}, {&r.v_clo, "v_clo", &vc}, {&r.v_red, "v_red", &vr}};
  for (const auto& [d, name, adj] : dumps) {
    if (auto ok = read_edges(*d, name, N, *adj); !ok) return ok;
    if (auto ok = verdict(oracle::attachment_fault(*adj, name, N)); !ok) return ok;
  }
  if (auto ok = verdict(oracle::closure_fault(hc, "h_clo", N)); !ok) return ok;
  if (auto ok = verdict(oracle::closure_fault(vc, "v_clo", N)); !ok) return ok;
  // Each reduction is measured against its closure, so the closures have to pass their own check
  // above before this result means anything.
  if (auto ok = verdict(oracle::reduction_fault(hr, "h_red", hc, "h_clo", N)); !ok) return ok;
  if (auto ok = verdict(oracle::reduction_fault(vr, "v_red", vc, "v_clo", N)); !ok) return ok;
  if (auto ok = verdict(oracle::relation_fault(hc, vc, N)); !ok) return ok;

  const auto at = [](const Adj& g, int a, int b) { return oracle::has(g, a, b); };

  // Together with the refusal of repeats below, this count proves that each pair a < b is listed
  // exactly once; N = 4 needs 6 pairs.
  if (static_cast<int>(r.matrix.size()) != N * (N - 1) / 2)
    return AssertionFailure() << "matrix lists " << r.matrix.size() << " pairs, expected " << N * (N - 1) / 2;
  std::vector<std::vector<char>> listed(static_cast<std::size_t>(N + 1), std::vector<char>(static_cast<std::size_t>(N + 1), 0));
  for (const report::Pair_Type& p : r.matrix) {
    // The range tests stand before the lookup in `listed`, so a pair outside 1..N is refused
    // without being used as an index.
    if (p.a < 1 || p.a >= p.b || p.b > N || listed[static_cast<std::size_t>(p.a)][static_cast<std::size_t>(p.b)])
      return AssertionFailure() << "matrix pair <" << p.a << ", " << p.b << "> out of range or repeated";
    listed[static_cast<std::size_t>(p.a)][static_cast<std::size_t>(p.b)] = 1;
    // Types 0 and 1 stand for an edge in the horizontal closure, from a to b or from b to a; 2 and
    // 3 say the same of the vertical one. Type 1 for <2, 5> thus needs the edge 5 -> 2 in h_clo.
    const bool named_edge_exists = (p.type == 0 && at(hc, p.a, p.b)) || (p.type == 1 && at(hc, p.b, p.a)) ||
                                   (p.type == 2 && at(vc, p.a, p.b)) || (p.type == 3 && at(vc, p.b, p.a));
    if (!named_edge_exists)
      return AssertionFailure() << "matrix says type " << p.type << " for <" << p.a << ", " << p.b
                                << ">, the closures disagree";
  }

  // Every edge out of a module carries that module's extent in its
  // direction; the two extents are its sizes, perhaps turned.
  std::vector<std::int64_t> ext_h(static_cast<std::size_t>(N + 1), -1), ext_v(static_cast<std::size_t>(N + 1), -1);
  // The closure and the reduction of one direction share an extent list, so a module's edge
  // lengths must agree across both graphs and not only within one.
  const std::tuple<const report::Dump*, const char*, std::vector<std::int64_t>*> lengths[] = {
      {&r.h_clo, "h_clo", &ext_h}, {&r.h_red, "h_red", &ext_h}, {&r.v_clo, "v_clo", &ext_v}, {&r.v_red, "v_red", &ext_v}};
  for (const auto& [d, name, ext] : lengths)
    for (const report::Dump::Edge& e : d->edges) {
      // The source has no extent of its own, so its edges must have length 0; they are kept out of
      // the module extents.
      if (e.s == 0) {
        if (e.length != 0) return AssertionFailure() << name << ": source edge to " << e.t << " has length " << e.length;
        continue;
      }
      std::int64_t& x = (*ext)[static_cast<std::size_t>(e.s)];
      // A value of -1 means no edge of this module has been seen yet. The first edge sets the
      // extent and later ones must repeat it.
      if (x >= 0 && x != e.length)
        return AssertionFailure() << name << ": module " << e.s << " has edges of lengths " << x << " and " << e.length;
      x = e.length;
    }
  std::int64_t total_area = 0;
  for (int k = 1; k <= N; ++k) {
    const report::Module_Size& m = r.modules[static_cast<std::size_t>(k - 1)];
    const std::int64_t w = ext_h[static_cast<std::size_t>(k)], h = ext_v[static_cast<std::size_t>(k)];
    // Width and height are matched as a pair: a 4 x 2 module may show 4 and 2 or 2 and 4, but not
    // 4 and 4. A module with no outgoing edge in one direction still holds -1 there and fails.
    if (!((w == m.width && h == m.height) || (w == m.height && h == m.width)))
      return AssertionFailure() << "module " << k << " (" << m.name << ") is " << m.width << " x " << m.height
                                << " but its edges say " << w << " x " << h;
    if (m.area != m.width * m.height) return AssertionFailure() << "listing area of " << m.name << " is not w * h";
    total_area += m.area;
  }

  std::string why;
  std::int64_t extent[4] = {};
  // The order matters below: entries 0 and 1 are the two widths, 2 and 3 the two heights.
  const report::Dump* by_dir[4] = {&r.h_clo, &r.h_red, &r.v_clo, &r.v_red};
  for (int i = 0; i < 4; ++i) {
    std::vector<std::int64_t> dist;
    if (!report::longest_paths(*by_dir[i], dist, why)) return AssertionFailure() << why;
    // The sink's distance is the length of the longest chain of modules, which is the chip's
    // extent in that direction.
    extent[i] = dist[static_cast<std::size_t>(N + 1)];
  }
  if (extent[0] != extent[1] || extent[2] != extent[3])
    return AssertionFailure() << "closure and reduction disagree on the chip: width " << extent[0] << "/" << extent[1]
                              << ", height " << extent[2] << "/" << extent[3];
  const std::int64_t W = extent[1], H = extent[3];
  // The area is worked out again from the graphs in 64 bits, so the reported number is not taken
  // on its own word.
  if (W * H != r.best_area)
    return AssertionFailure() << "longest paths give " << W << " x " << H << " = " << W * H << ", report says Best Area="
                              << r.best_area;
  // Modules that do not overlap need at least the sum of their areas, so a smaller chip is
  // impossible whatever the graphs say.
  if (r.best_area < total_area)
    return AssertionFailure() << "Best Area=" << r.best_area << " below the module total " << total_area;

  std::vector<report::Rect> rects;
  if (!report::placement(r, rects, why)) return AssertionFailure() << why;
  std::vector<oracle::Box> boxes;
  // Turns a corner and a size into two opposite corners, the form the box checks take.
  for (const report::Rect& p : rects) boxes.push_back({p.x, p.y, p.x + p.width, p.y + p.height});
  if (auto ok = verdict(oracle::outside_fault(boxes, W, H)); !ok) return ok;
  return verdict(oracle::overlap_fault(boxes));
}

// ---- command line ----

TEST(MorvaneCli, NoArgumentPrintsBannerAndUsage) {
  Work_Dir dir;
  const Outcome r = morvane(dir.path(), {});
  EXPECT_EQ(r.status, 0);
  // The whole output is compared, so the spelling, spacing and blank last line of the usage text
  // all count.
  EXPECT_EQ(r.out, kBanner +
                       "Usage: morvane <filename> [times=10] [inital-temp=0.9]\n"
                       "             [terminal-temp=0.5] [temp-scale=0.95]\n"
                       "             [convergence-ratio=0.999]\n\n");
  // Asking for usage must not leave a trace file behind.
  EXPECT_FALSE(fs::exists(dir / "debug"));
}

// The named file does not exist in the fresh directory, so a message about the parameter shows
// that the parameters were judged before the file was opened.
TEST(MorvaneCli, RefusesParameterBeforeReadingFile) {
  struct Case {
    std::vector<std::string> params;  // after the file name
    const char* named;
  };
  // The bounds themselves, 0 and 1, are listed because they are excluded. "nan" needs its own
  // case, since every ordered comparison with it is false and a test such as x <= 0 would let it
  // through.
  const Case cases[] = {
      {{"0"}, "times"},
      {{"-3"}, "times"},
      {{"abc"}, "times"},
      {{"10", "0"}, "inital-temp"},
      {{"10", "1"}, "inital-temp"},
      {{"10", "1.5"}, "inital-temp"},
      {{"10", "warm"}, "inital-temp"},
      {{"10", "nan"}, "inital-temp"},
      {{"10", "0.9", "0"}, "terminal-temp"},
      {{"10", "0.9", "-0.5"}, "terminal-temp"},
      {{"10", "0.9", "0.5", "0"}, "temp-scale"},
      {{"10", "0.9", "0.5", "1"}, "temp-scale"},
  };
  Work_Dir dir;
  for (const Case& c : cases) {
    std::vector<std::string> args{"absent.yal"};
    args.insert(args.end(), c.params.begin(), c.params.end());
    SCOPED_TRACE(::testing::PrintToString(args));
    const Outcome r = morvane(dir.path(), args);
    EXPECT_EQ(r.status, 2);
    // Fatal, because the next line cuts the banner off by length and would throw on a shorter
    // output.
    ASSERT_TRUE(starts_with(r.out, kBanner)) << r.out;
    const std::string rest = r.out.substr(kBanner.size());
    // One newline in all, and that at the end, means the refusal is a single line.
    EXPECT_EQ(std::count(rest.begin(), rest.end(), '\n'), 1) << rest;
    EXPECT_EQ(rest.back(), '\n');
    EXPECT_NE(rest.find(c.named), std::string::npos) << rest;
    EXPECT_FALSE(fs::exists(dir / "debug"));
  }
}

// ---- the annealing run ----

TEST(MorvaneRun, DefaultScheduleOnExample) {
  Work_Dir dir;
  const Outcome r = morvane(dir.path(), {examples("small.yal")});
  // Status 1 marks a completed run in these tests, against 0 for the usage text and 2 for a
  // refused parameter.
  ASSERT_EQ(r.status, 1) << tail_of(r.out);
  report::Report rep;
  std::string why;
  ASSERT_TRUE(report::parse(r.out, rep, why)) << why;
  const int N = 10 * rep.N();  // moves per step bound: times * modules
  const std::vector<std::string> L = lines_of(r.out);

  // Standard output: the walk's bests, then the steps' moves and bests.
  std::int64_t walk_best = std::numeric_limits<std::int64_t>::max();
  std::int64_t best = std::numeric_limits<std::int64_t>::max();
  double min_cost = std::numeric_limits<double>::infinity();
  std::vector<int> moves_per_step;
  int moves = 0;
  for (std::size_t i = 0; i < L.size(); ++i) {
    const std::string& l = L[i];
    // The two kinds of best differ by a space: the walk prints "==> Cost=", the annealing "==>
    // Cost= ". The offsets 9 and 11 are the lengths of these prefixes.
    if (starts_with(l, "==> Cost=")) {
      const std::int64_t v = std::stoll(l.substr(9));
      EXPECT_LE(v, walk_best) << "walk best rose at line " << i + 1;
      walk_best = v;
      // Carries the walk's best over, so the first best of the annealing must already lie below
      // it.
      best = v;
    } else if (starts_with(l, "cost=")) {
      ++moves;
      min_cost = std::min(min_cost, std::stod(l.substr(5)));
    } else if (starts_with(l, "==>  Cost= ")) {
      const std::int64_t v = std::stoll(l.substr(11));
      EXPECT_LT(v, best) << "annealing best did not fall at line " << i + 1;
      // Moves are printed as floats with six digits and bests as whole numbers, so the best goes
      // through the same rounding before the texts are compared.
      EXPECT_EQ(L[i - 1], "cost=" + g6(static_cast<float>(v))) << "a new best follows its own move";
      best = v;
    } else if (starts_with(l, "Iteration ")) {
      // A step's moves are printed before its iteration line, so the count since the previous such
      // line belongs to this step.
      moves_per_step.push_back(moves);
      moves = 0;
    }
  }
  EXPECT_EQ(moves, 0) << "moves after the last step";
  EXPECT_EQ(rep.best_area, best);
  // Every fall is accepted, so the best is the smallest area seen anywhere.
  EXPECT_EQ(static_cast<double>(rep.best_area), std::min(static_cast<double>(walk_best), min_cost));

  const std::vector<Iteration> its = iterations_of(L);
  // The step count and the temperatures below are pinned results of the default schedule, and a
  // change in its arithmetic shows up here. The last one, 0.495138, lies under the default
  // terminal-temp of 0.5, hence the closing line.
  ASSERT_EQ(its.size(), 39u);
  for (std::size_t i = 0; i < its.size(); ++i) EXPECT_EQ(its[i].count, static_cast<int>(i) + 1);
  const std::pair<int, const char*> temps[] = {{1, "1"},        {2, "1"},        {3, "0.895023"},
                                                {4, "0.889814"}, {5, "0.884363"}, {39, "0.495138"}};
  for (const auto& [step, T] : temps) EXPECT_EQ(its[static_cast<std::size_t>(step - 1)].T, T) << "step " << step;
  EXPECT_EQ(closing_lines(L), "Cooling Enough!\n");

  // The trace file: the same iteration lines, and between them one line
  // per accepted rise or fall of that step.
  std::vector<std::string> trace_steps;
  // Both lists start with one counter for the lines before the first iteration line, which belong
  // to step 1. Each iteration line then opens the next counter, so entry s goes with its[s] and
  // one entry is left over at the end.
  std::vector<int> bads(1, 0), goods(1, 0);
  for (const std::string& l : lines_of(slurp(dir / "debug"))) {
    if (starts_with(l, "Iteration ")) {
      trace_steps.push_back(l);
      bads.push_back(0);
      goods.push_back(0);
    } else if (starts_with(l, " bad=")) {
      const std::size_t colon = l.find(": ");
      ASSERT_NE(colon, std::string::npos) << l;
      const double d = std::stod(l.substr(5, colon - 5));
      // A rise is written as its size, a colon and a space, then a second number, which must lie
      // above 0 and at most at 1.
      const double p = std::stod(l.substr(colon + 2));
      EXPECT_GT(d, 0) << l;
      EXPECT_TRUE(p > 0 && p <= 1) << l;
      ++bads.back();
    } else if (starts_with(l, " good=")) {
      EXPECT_GT(std::stod(l.substr(6)), 0) << l;
      ++goods.back();
    } else {
      ADD_FAILURE() << "unexpected trace line \"" << l << "\"";
    }
  }
  std::vector<std::string> stdout_steps;
  for (const std::string& l : L)
    if (starts_with(l, "Iteration ")) stdout_steps.push_back(l);
  EXPECT_EQ(trace_steps, stdout_steps);
  // The loop below indexes all these lists by step, so differing lengths must end the test here.
  ASSERT_EQ(moves_per_step.size(), its.size());
  ASSERT_EQ(bads.size(), its.size() + 1);

  // A step ends after N accepted rises or 2N moves; its reject ratio counts
  // moves that were neither an accepted rise, fall nor tie.
  for (std::size_t s = 0; s < its.size(); ++s) {
    SCOPED_TRACE("step " + std::to_string(s + 1));
    const int MT = moves_per_step[s];
    const int up = bads[s], down = goods[s];
    EXPECT_LE(up, N);
    // With 10 modules N is 100: a step ends at its 100th accepted rise, or else after exactly 200
    // moves.
    EXPECT_TRUE(up == N || MT == 2 * N) << up << " rises in " << MT << " moves";
    const double rate = std::stod(its[s].reject);
    // Recovers the whole count from the printed ratio: 0.333333 of 60 moves is 19.99998, which
    // rounds to 20. Printing 20 / 60 again must give the same text, which shows the ratio was
    // taken over this step's moves.
    const auto rejected = static_cast<int>(std::lround(rate * MT));
    EXPECT_EQ(g6(static_cast<float>(rejected) / static_cast<float>(MT)), its[s].reject);
    // Only an upper bound, because ties are not rejected and leave no line in the trace to count
    // them by.
    EXPECT_LE(rejected, MT - up - down);
  }
}

// Each run has its own directory, or the second would write its trace over the first. The texts
// are compared inside EXPECT_TRUE so that a failure does not print both in full.
TEST(MorvaneRun, SameInputSameOutput) {
  Work_Dir one, two;
  const std::vector<std::string> args{examples("small.yal"), "5", "0.85", "0.6", "0.9"};
  const Outcome a = morvane(one.path(), args);
  const Outcome b = morvane(two.path(), args);
  EXPECT_EQ(a.status, 1);
  EXPECT_EQ(b.status, 1);
  EXPECT_TRUE(a.out == b.out) << "standard output differs";
  EXPECT_TRUE(slurp(one / "debug") == slurp(two / "debug")) << "trace files differ";
}

// Measures the reject ratio of step 1 in a default run, then places the convergence ratio just
// under and just over it to find the edge of the rule.
TEST(MorvaneRun, StoppingRules) {
  Work_Dir dir;
  const std::string file = examples("small.yal");
  const Outcome base = morvane(dir.path(), {file});
  ASSERT_EQ(base.status, 1);
  const std::vector<Iteration> base_its = iterations_of(lines_of(base.out));
  ASSERT_FALSE(base_its.empty());
  const double r1 = std::stod(base_its[0].reject);
  // With a ratio of 0 both thresholds would be 0 as well, and the first two cases could not be
  // told apart.
  ASSERT_GT(r1, 0) << "the example should reject some moves in step 1";

  struct Case {
    const char* what;
    std::vector<std::string> params;
    bool one_step;
    // Compared only when one_step is set, so it may be null in the other case.
    const char* closing;
  };
  // If r1 were 0.4, the limits would be 0.3996, which step 1 reaches, and 0.4004, which it does
  // not. A terminal-temp of 1.5 is above the temperature 1 of step 1, and a convergence ratio of 0
  // is reached by any step, so the last case prints both messages.
  const Case cases[] = {
      {"step 1 reaches the convergence ratio", {"10", "0.9", "0.5", "0.95", g9(r1 * 0.999)}, true, "Convergent!\n"},
      {"step 1 stays just below it", {"10", "0.9", "0.5", "0.95", g9(r1 * 1.001)}, false, nullptr},
      {"terminal-temp above 1 ends at once", {"10", "0.9", "1.5"}, true, "Cooling Enough!\n"},
      {"both rules at once", {"10", "0.9", "1.5", "0.95", "0"}, true, "Convergent!\nCooling Enough!\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::vector<std::string> args{file};
    args.insert(args.end(), c.params.begin(), c.params.end());
    const Outcome r = morvane(dir.path(), args);
    EXPECT_EQ(r.status, 1);
    const std::vector<std::string> L = lines_of(r.out);
    const std::vector<Iteration> its = iterations_of(L);
    ASSERT_FALSE(its.empty());
    // Step 1 does not depend on the stopping parameters.
    EXPECT_EQ(its[0].reject, base_its[0].reject);
    if (c.one_step) {
      EXPECT_EQ(its.size(), 1u);
      EXPECT_EQ(closing_lines(L), c.closing);
    } else {
      EXPECT_GT(its.size(), 1u);
    }
  }
}

TEST(MorvaneRun, WalkWithoutRiseAssumes200) {
  Work_Dir dir;
  write_file(dir / "one.yal", yal_of({{10, 20}}));  // turning one module never changes the area
  const Outcome r = morvane(dir.path(), {"one.yal"});
  ASSERT_EQ(r.status, 1) << tail_of(r.out);
  const std::vector<std::string> L = lines_of(r.out);
  EXPECT_NE(std::find(L.begin(), L.end(), "Estimate Average Delta Cost = 200"), L.end());
  const std::vector<Iteration> its = iterations_of(L);
  EXPECT_EQ(its.size(), 39u);
  // A move that leaves the area unchanged is a tie and is not rejected. The ratio thus stays under
  // the default 0.999 and the temperature alone ends the run.
  for (const Iteration& it : its) EXPECT_EQ(it.reject, "0");
  EXPECT_EQ(closing_lines(L), "Cooling Enough!\n");
  report::Report rep;
  std::string why;
  ASSERT_TRUE(report::parse(r.out, rep, why)) << why;
  EXPECT_EQ(rep.best_area, 200);
  // Also covers the smallest report: with N = 1 the matrix must list 1 * 0 / 2 = 0 pairs.
  EXPECT_TRUE(check_report(rep));
}

// ---- the final report ----

std::vector<report::Dump::Edge>::iterator first_module_edge(report::Dump& d) {
  // Source edges are skipped so that a planted fault hits an edge carrying a module's size. The
  // callers use the result without comparing it to end(); check_report has by then required an
  // outgoing edge from each module.
  return std::find_if(d.edges.begin(), d.edges.end(), [](const report::Dump::Edge& e) { return e.s != 0; });
}

// Tests the checker itself: a sound report must pass, and the same report with one planted change
// must fail.
TEST(ReportCheck, CatchesPlantedFaults) {
  Work_Dir dir;
  const Outcome r = morvane(dir.path(), {examples("small.yal")});
  ASSERT_EQ(r.status, 1);
  report::Report good;
  std::string why;
  ASSERT_TRUE(report::parse(r.out, good, why)) << why;
  ASSERT_TRUE(check_report(good));
  EXPECT_FALSE(report::parse(r.out.substr(0, r.out.size() - 20), good, why)) << "a cut report must not parse";

  // Each entry makes one kind of damage. Flipping the lowest bit of a type swaps 0 with 1 and 2
  // with 3, so the pair keeps its direction but names the reversed edge.
  const std::pair<const char*, std::function<void(report::Report&)>> faults[] = {
      {"area off by one", [](report::Report& rep) { ++rep.best_area; }},
      {"matrix type turned", [](report::Report& rep) { rep.matrix[0].type ^= 1; }},
      {"matrix pair missing", [](report::Report& rep) { rep.matrix.pop_back(); }},
      {"reduction edge lost", [](report::Report& rep) { rep.h_red.edges.erase(first_module_edge(rep.h_red)); }},
      {"closure edge lost", [](report::Report& rep) { rep.v_clo.edges.erase(first_module_edge(rep.v_clo)); }},
      {"edge length changed", [](report::Report& rep) { first_module_edge(rep.v_red)->length += 1; }},
      {"module listed wider", [](report::Report& rep) {
         rep.modules[0].width += 1;
         // The area follows the new width, so the listing still agrees with itself and only the
         // comparison with the edge lengths can expose the change.
         rep.modules[0].area = rep.modules[0].width * rep.modules[0].height;
       }},
  };
  for (const auto& [what, plant] : faults) {
    // A fresh copy for each fault keeps an earlier one from causing the failure.
    report::Report bad = good;
    plant(bad);
    EXPECT_FALSE(check_report(bad)) << what;
  }
}

struct Report_Case {
  // Becomes part of the test's name, so it must be unique and use only letters, digits and
  // underscores.
  const char* name;
  std::string path;
  bool is_benchmark;  // skipped when the benchmark folder is absent
};

// GoogleTest finds this by argument-dependent lookup and prints the name instead of the raw bytes
// of the struct.
void PrintTo(const Report_Case& c, std::ostream* os) { *os << c.name; }

class MorvaneReport : public ::testing::TestWithParam<Report_Case> {};

TEST_P(MorvaneReport, GraphsMatrixAndAreaAgree) {
  const Report_Case& c = GetParam();
  // Only benchmark files may be absent; an example file that cannot be found makes the test fail.
  if (c.is_benchmark && !fs::exists(c.path)) GTEST_SKIP() << c.path << " not present";
  Work_Dir dir;
  const Outcome r = morvane(dir.path(), {c.path});
  ASSERT_EQ(r.status, 1) << tail_of(r.out);
  report::Report rep;
  std::string why;
  ASSERT_TRUE(report::parse(r.out, rep, why)) << why;
  EXPECT_TRUE(check_report(rep));
}

INSTANTIATE_TEST_SUITE_P(Files, MorvaneReport,
                         ::testing::Values(Report_Case{"small", examples("small.yal"), false},
                                           Report_Case{"gen30", examples("gen30.yal"), false},
                                           Report_Case{"ami33", benchmark("mcnc/ami33.yal"), true}),
                         [](const ::testing::TestParamInfo<Report_Case>& i) { return std::string(i.param.name); });

}  // namespace
