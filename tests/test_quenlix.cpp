// Command-line tests of quenlix: the real binary runs in a fresh temporary
// working directory with the module file copied there, so its result log
// and rectangle file land in that directory. Rectangle blocks are parsed
// back and judged by a checker of our own: module sizes, overlap, chip
// area and half-perimeter wire length are re-derived from the block and
// the module file alone. Runs on all but the smallest files use schedules
// that end after a known number of steps, so the time a test takes does
// not hang on what the search finds. Trace-file tests give the run a /tmp
// of its own where the machine allows it, and otherwise touch the shared
// /tmp/debug only when it is ours.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sched.h>
#include <stdlib.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <limits>
#include <sstream>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "checker.h"
#include "test_files.h"
#include "work_dir.h"
#include "fplan/fplan.h"
#include "mixed/quenlix.h"

namespace {

namespace fs = std::filesystem;
using ::testing::AssertionFailure;
using ::testing::AssertionResult;
using ::testing::AssertionSuccess;

// Any run longer than this counts as hung (generous for sanitizer builds).
constexpr unsigned kRunAlarm = 300;
const std::string kHuge = "2147483647";  // a target every result meets

/// Parameters after the file name for a run whose length is bounded
/// whatever the moves find: with convergence ratio 0 and an initial
/// temperature P of at most 0.8, the step after hill climbing is the last,
/// so a run makes at most stage + 1 steps of at most 2 * times * modules
/// moves. That step uses the high-temperature moves when P > 0.4, else the
/// low-temperature ones. Both targets are met.
std::vector<std::string> bounded(const std::string& mode, const std::string& times, const std::string& stage,
                                 const std::string& P) {
  return {mode, times, stage, "150", kHuge, kHuge, P, "0.1", "0.9", "0"};
}


struct Outcome {
  int status = -1;
  std::string out;
};

struct Run_Options {
  unsigned alarm_s = kRunAlarm;
  // When set, the child sees this directory as /tmp (a mount namespace of
  // its own), so trace-file tests neither touch nor race with the shared
  // /tmp/debug. Module paths must then be relative to cwd.
  fs::path private_tmp;
};

/// In a child: makes `dir` the process's /tmp; false when not permitted.
bool enter_private_tmp(const fs::path& dir) {
  if (unshare(CLONE_NEWNS) != 0) return false;
  // Private first, so the bind mount below never shows outside the child.
  if (mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0) return false;
  return mount(dir.c_str(), "/tmp", nullptr, MS_BIND, nullptr) == 0;
}

/// Whether this machine lets a child take a /tmp of its own.
bool private_tmp_possible() {
  static const bool possible = [] {
    Work_Dir probe;
    const fs::path dir = probe.path();
    return run_in_child([&] { _exit(enter_private_tmp(dir) ? 0 : 1); }).status == 0;
  }();
  return possible;
}

std::vector<char*> argv_of(std::vector<std::string>& args) {
  std::vector<char*> argv;
  for (std::string& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);
  return argv;
}

/// Runs the quenlix binary with `args` in `cwd`, capturing standard output.
Outcome quenlix(const fs::path& cwd, std::vector<std::string> args, const Run_Options& opt = {}) {
  args.insert(args.begin(), QUENLIX_EXE);
  std::vector<char*> argv = argv_of(args);
  const Child_Result r = run_in_child([&] {
    if (chdir(cwd.c_str()) != 0) _exit(126);
    // Opened before /tmp is replaced: the build may itself live under /tmp.
    const int exe = open(argv[0], O_RDONLY | O_CLOEXEC);
    if (exe < 0) _exit(127);
    if (!opt.private_tmp.empty() && !enter_private_tmp(opt.private_tmp)) _exit(125);
    alarm(opt.alarm_s);  // survives exec: a hung run dies with SIGALRM
    fexecve(exe, argv.data(), environ);
    _exit(127);
  });
  EXPECT_FALSE(r.returned);
  EXPECT_NE(r.status, 127) << "could not start " << QUENLIX_EXE;
  EXPECT_NE(r.status, 128 + SIGALRM) << "quenlix ran longer than " << opt.alarm_s << " s";
  return {r.status, r.out};
}

using test_files::benchmark;
using test_files::examples;
using test_files::lines_of;
using test_files::slurp;
using test_files::write_file;

/// Copies `src` into `dir` and returns its file name there.
std::string copy_in(const Work_Dir& dir, const std::string& src) {
  const std::string name = fs::path(src).filename().string();
  fs::copy_file(src, dir / name, fs::copy_options::overwrite_existing);
  return name;
}

bool starts_with(const std::string& s, const std::string& p) { return s.compare(0, p.size(), p) == 0; }

/// Decimal digits only, at least one; with `sign`, a leading '-' may stand.
bool is_integer(std::string_view s, bool sign = false) {
  if (sign && !s.empty() && s[0] == '-') s.remove_prefix(1);
  return !s.empty() && std::all_of(s.begin(), s.end(), [](char c) { return c >= '0' && c <= '9'; });
}

/// A number as "%.<decimals>f" writes it.
bool is_fixed(std::string_view s, std::size_t decimals, bool sign = false) {
  const std::size_t dot = s.find('.');
  return dot != std::string_view::npos && is_integer(s.substr(0, dot), sign) && s.size() - dot - 1 == decimals &&
         is_integer(s.substr(dot + 1));
}

/// A whole floating-point number as a stream writes it, nothing else.
bool is_number(const std::string& s) {
  if (s.empty() || s.find_first_of(" \t") != std::string::npos) return false;
  char* end = nullptr;
  std::strtod(s.c_str(), &end);
  return end == s.c_str() + s.size();
}

/// The fields of `s` between single occurrences of `sep`.
std::vector<std::string> split(const std::string& s, const std::string& sep) {
  std::vector<std::string> r;
  std::size_t from = 0;
  for (std::size_t at; (at = s.find(sep, from)) != std::string::npos; from = at + sep.size())
    r.push_back(s.substr(from, at - from));
  r.push_back(s.substr(from));
  return r;
}

std::string tail_of(const std::string& out) { return out.size() > 2000 ? "..." + out.substr(out.size() - 2000) : out; }

std::vector<std::string> names_in(const fs::path& dir) {
  std::vector<std::string> r;
  for (const auto& e : fs::directory_iterator(dir)) r.push_back(e.path().filename().string());
  std::sort(r.begin(), r.end());
  return r;
}

/// A module file: one placeable module per (width, height), in order, each
/// with one pin at its lower-left corner; for every k in `netted` net n<k>
/// joins module k and the pad of that name. The parent is 100 x 100.
std::string yal_of(const std::vector<std::pair<int, int>>& sizes, const std::vector<int>& netted = {}) {
  std::ostringstream os;
  int k = 0;
  for (const auto& [w, h] : sizes) {
    os << "MODULE m" << ++k << ";\n TYPE GENERAL;\n DIMENSIONS 0 0 0 " << h << ' ' << w << ' ' << h << ' ' << w
       << " 0;\n IOLIST;\n  P_0 B 0 0 1 METAL2;\n ENDIOLIST;\nENDMODULE;\n";
  }
  os << "MODULE top;\n TYPE PARENT;\n DIMENSIONS 0 0 0 100 100 100 100 0;\n IOLIST;\n";
  for (int m : netted) os << "  n" << m << " PI 0 " << 10 * m << " 1 METAL2;\n";
  os << " ENDIOLIST;\n NETWORK;\n";
  for (int m : netted) os << "  C_" << m << " m" << m << " n" << m << ";\n";
  os << " ENDNETWORK;\nENDMODULE;\n";
  return os.str();
}

FloorPlan read_plan(const std::string& path) {
  FloorPlan fp;
  fp.read(path);
  return fp;
}

// ---- standard output of a run ----

struct Final {
  std::int64_t area = -1;
  std::int64_t wire = -1;
};

/// The closing "Area=" and "Wire=" lines, which must end the output.
bool final_of(const std::string& out, Final& f) {
  const std::vector<std::string> L = lines_of(out);
  if (L.size() < 2 || out.back() != '\n') return false;
  const std::string& a = L[L.size() - 2];
  const std::string& w = L.back();
  if (!starts_with(a, "Area=") || !is_integer(a.substr(5)) || !starts_with(w, "Wire=") || !is_integer(w.substr(5)))
    return false;
  f.area = std::stoll(a.substr(5));
  f.wire = std::stoll(w.substr(5));
  return true;
}

struct Step {
  int count = 0;
  std::string T;
};

std::vector<Step> steps_of(const std::string& out) {
  std::vector<Step> r;
  for (const std::string& l : lines_of(out)) {
    if (!starts_with(l, "Iteration ")) continue;
    const std::vector<std::string> f = split(l.substr(10), ", T=");
    if (f.size() == 2 && is_integer(f[0]) && is_number(f[1])) r.push_back({std::stoi(f[0]), f[1]});
  }
  return r;
}

/// Significant digits of a number as a stream prints it ("0.8896" -> 4).
int significant_digits(const std::string& number) {
  std::string mantissa = number.substr(0, number.find_first_of("eE"));
  mantissa.erase(std::remove_if(mantissa.begin(), mantissa.end(), [](char c) { return c == '-' || c == '.'; }),
                 mantissa.end());
  const std::size_t first = mantissa.find_first_not_of('0');
  return first == std::string::npos ? 1 : static_cast<int>(mantissa.size() - first);
}

/// The line "<prefix><number>" of out, as a number; NaN when absent.
double number_after(const std::string& out, const std::string& prefix) {
  for (const std::string& l : lines_of(out))
    if (starts_with(l, prefix)) return std::stod(l.substr(prefix.size()));
  return std::nan("");
}

// ---- result log ----

struct Log_Line {
  double time = 0;
  std::int64_t area = 0, wire = 0;
  std::string times, stage, ratio, init_temp, temp_scale;
};

bool parse_log_line(const std::string& l, Log_Line& r) {
  // "%.1f %d %d %d %d %d %.2f %.2f"
  const std::vector<std::string> f = split(l, " ");
  if (f.size() != 8 || !is_fixed(f[0], 1) || !is_integer(f[1]) || !is_integer(f[2])) return false;
  for (std::size_t i = 3; i < 6; ++i)
    if (!is_integer(f[i], true)) return false;
  if (!is_fixed(f[6], 2, true) || !is_fixed(f[7], 2, true)) return false;
  r = {std::stod(f[0]), std::stoll(f[1]), std::stoll(f[2]), f[3], f[4], f[5], f[6], f[7]};
  return true;
}

/// Every line of a result log; fails on a partial or malformed line.
AssertionResult parse_log(const std::string& text, std::vector<Log_Line>& out) {
  out.clear();
  if (!text.empty() && text.back() != '\n') return AssertionFailure() << "result log does not end with a line end";
  for (const std::string& l : lines_of(text)) {
    Log_Line r;
    if (!parse_log_line(l, r)) return AssertionFailure() << "malformed result line \"" << l << "\"";
    out.push_back(r);
  }
  return AssertionSuccess();
}

TEST(LogCheck, RefusesPartialOrMixedLines) {
  Log_Line r;
  EXPECT_TRUE(parse_log_line("0.1 200 15 1 4 150 0.90 0.90", r));
  EXPECT_TRUE(parse_log_line("12.0 200 15 3 0 -7 0.50 -0.10", r));
  for (const char* bad : {"0.1 200 15 1 4 150 0.90", "0.1 200 15 1 4 150 0.90 0.900", "0.1 200 15 1 4 150 0.90 0.9",
                          "0.1 200 15 1 4 150 0.90 0.90 ", "0.1  200 15 1 4 150 0.90 0.90",
                          "0.1 200 15 1 4 150 0.90 0.1 200 15 1 4 150 0.90 0.90", "0.12 200 15 1 4 150 0.90 0.90",
                          "0.1 200 -15 1 4 150 0.90 0.90", "0.1 200 15 1 4 1e2 0.90 0.90"})
    EXPECT_FALSE(parse_log_line(bad, r)) << bad;
  std::vector<Log_Line> lines;
  EXPECT_FALSE(parse_log("0.1 200 15 1 4 150 0.90 0.90\n0.1 200 15", lines)) << "a cut last line";
}

// ---- rectangle-file blocks, checked by plain methods ----

struct Rect {
  std::int64_t x, y, rx, ry;
};
struct Point {
  std::int64_t x, y;
};
struct Block {
  std::string time;
  std::int64_t area = 0, wire = 0;
  std::vector<Rect> rects;
  std::vector<std::vector<Point>> nets;
};

/// Integers separated by single blanks, each within int, nothing else.
bool parse_ints(const std::string& line, std::vector<std::int64_t>& v) {
  v.clear();
  const char* p = line.data();
  const char* const end = p + line.size();
  while (true) {
    int x = 0;
    const auto [next, ec] = std::from_chars(p, end, x);
    if (ec != std::errc() || next == p) return false;
    v.push_back(x);
    p = next;
    if (p == end) return true;
    if (*p != ' ') return false;
    ++p;
  }
}

AssertionResult parse_blocks(const std::string& text, std::vector<Block>& blocks) {
  blocks.clear();
  if (!text.empty() && text.back() != '\n') return AssertionFailure() << "rectangle file does not end with a line end";
  const std::vector<std::string> L = lines_of(text);
  std::size_t i = 0;
  std::vector<std::int64_t> v;
  const auto one_int = [&](const char* what, std::int64_t& out) -> AssertionResult {
    if (i >= L.size()) return AssertionFailure() << "block " << blocks.size() + 1 << " ends before its " << what;
    if (!parse_ints(L[i], v) || v.size() != 1)
      return AssertionFailure() << "line " << i + 1 << ": expected the " << what << ", got \"" << L[i] << "\"";
    out = v[0];
    ++i;
    return AssertionSuccess();
  };
  while (i < L.size()) {
    Block b;
    if (!is_fixed(L[i], 1))
      return AssertionFailure() << "line " << i + 1 << ": expected a time with one decimal, got \"" << L[i] << "\"";
    b.time = L[i++];
    std::int64_t n = 0, m = 0;
    if (auto ok = one_int("area", b.area); !ok) return ok;
    if (auto ok = one_int("wire length", b.wire); !ok) return ok;
    if (auto ok = one_int("module count", n); !ok) return ok;
    if (n < 0 || static_cast<std::size_t>(n) > L.size() - i) return AssertionFailure() << "module count " << n;
    for (std::int64_t k = 0; k < n; ++k, ++i) {
      if (!parse_ints(L[i], v) || v.size() != 4)
        return AssertionFailure() << "line " << i + 1 << ": expected x y rx ry, got \"" << L[i] << "\"";
      b.rects.push_back({v[0], v[1], v[2], v[3]});
    }
    if (auto ok = one_int("net count", m); !ok) return ok;
    if (m < 0 || static_cast<std::size_t>(m) > L.size() - i) return AssertionFailure() << "net count " << m;
    for (std::int64_t k = 0; k < m; ++k, ++i) {
      if (!parse_ints(L[i], v) || v[0] < 1 || v.size() != 1 + 2 * static_cast<std::size_t>(v[0]))
        return AssertionFailure() << "line " << i + 1 << ": expected a pin count and its pins, got \"" << L[i] << "\"";
      std::vector<Point>& net = b.nets.emplace_back();
      for (std::size_t p = 1; p < v.size(); p += 2) net.push_back({v[p], v[p + 1]});
    }
    blocks.push_back(std::move(b));
  }
  return AssertionSuccess();
}

AssertionResult check_block(const Block& b, const FloorPlan& fp) {
  const Modules& mods = fp.get_modules();
  const std::size_t N = static_cast<std::size_t>(fp.size());
  if (b.rects.size() != N) return AssertionFailure() << b.rects.size() << " rectangles for " << N << " modules";
  for (std::size_t k = 0; k < N; ++k) {
    const Rect& r = b.rects[k];
    const std::int64_t w = r.rx - r.x, h = r.ry - r.y, mw = mods[k].width, mh = mods[k].height;
    if (r.x < 0 || r.y < 0) return AssertionFailure() << "module " << k + 1 << " starts below 0";
    if (!((w == mw && h == mh) || (w == mh && h == mw)))
      return AssertionFailure() << "module " << k + 1 << " is " << mw << " x " << mh << ", placed as " << w << " x "
                                << h;
  }
  for (std::size_t a = 0; a < N; ++a)
    for (std::size_t c = a + 1; c < N; ++c) {
      const Rect &p = b.rects[a], &q = b.rects[c];
      if (p.x < q.rx && q.x < p.rx && p.y < q.ry && q.y < p.ry)
        return AssertionFailure() << "modules " << a + 1 << " and " << c + 1 << " overlap";
    }
  std::int64_t max_x = 0, max_y = 0;
  for (const Rect& r : b.rects) {
    max_x = std::max(max_x, r.rx);
    max_y = std::max(max_y, r.ry);
  }
  if (b.area != max_x * max_y)
    return AssertionFailure() << "Area " << b.area << ", bounding box " << max_x << " x " << max_y;
  const Nets& network = fp.get_network();
  if (b.nets.size() != network.size())
    return AssertionFailure() << b.nets.size() << " nets for " << network.size() << " in the module file";
  std::int64_t wire = 0;
  for (std::size_t n = 0; n < network.size(); ++n) {
    const std::vector<Point>& pins = b.nets[n];
    if (pins.size() != network[n].size())
      return AssertionFailure() << "net " << n + 1 << " has " << pins.size() << " pins, the file " << network[n].size();
    const auto [lx, hx] = std::minmax_element(pins.begin(), pins.end(), [](Point p, Point q) { return p.x < q.x; });
    const auto [ly, hy] = std::minmax_element(pins.begin(), pins.end(), [](Point p, Point q) { return p.y < q.y; });
    wire += hx->x - lx->x + hy->y - ly->y;
  }
  if (b.wire != wire) return AssertionFailure() << "Wire " << b.wire << ", half-perimeter sum of the pins " << wire;
  return AssertionSuccess();
}

/// Every block of a rectangle file, each checked against the module file.
AssertionResult check_rect_file(const fs::path& out_file, const std::string& module_file, std::vector<Block>& blocks) {
  if (auto ok = parse_blocks(slurp(out_file), blocks); !ok) return ok;
  const FloorPlan fp = read_plan(module_file);
  for (std::size_t i = 0; i < blocks.size(); ++i)
    if (auto ok = check_block(blocks[i], fp); !ok)
      return AssertionFailure() << "block " << i + 1 << ": " << ok.message();
  return AssertionSuccess();
}

TEST(BlockCheck, CatchesPlantedFaults) {
  Work_Dir dir;
  const std::string file = copy_in(dir, examples("small.yal"));
  std::vector<std::string> args = bounded("w", "2", "3", "0.7");
  args.insert(args.begin(), file);
  const Outcome r = quenlix(dir.path(), args);
  ASSERT_EQ(r.status, 1) << tail_of(r.out);
  std::vector<Block> blocks;
  ASSERT_TRUE(check_rect_file(dir / (file + "_final.out"), (dir / file).string(), blocks));
  ASSERT_EQ(blocks.size(), 1u);
  const std::string text = slurp(dir / (file + "_final.out"));
  EXPECT_FALSE(parse_blocks(text.substr(0, text.size() - 3), blocks)) << "a cut block must not parse";
  EXPECT_FALSE(parse_blocks(text + text.substr(0, text.size() / 2), blocks)) << "a half block must not parse";
  ASSERT_TRUE(parse_blocks(text, blocks));

  const FloorPlan fp = read_plan((dir / file).string());
  const Block good = blocks[0];
  ASSERT_GE(good.rects.size(), 2u);
  ASSERT_GE(good.nets.size(), 1u);
  const std::pair<const char*, std::function<void(Block&)>> faults[] = {
      {"placed as", [](Block& b) { b.rects[0].rx += 1; }},
      {"overlap",
       [](Block& b) {
         const std::int64_t w = b.rects[0].rx - b.rects[0].x, h = b.rects[0].ry - b.rects[0].y;
         b.rects[0] = {b.rects[1].x, b.rects[1].y, b.rects[1].x + w, b.rects[1].y + h};
       }},
      {"rectangles for", [](Block& b) { b.rects.pop_back(); }},
      {"Area", [](Block& b) { b.area += 1; }},
      {"Wire", [](Block& b) { b.wire -= 1; }},
      {"nets for", [](Block& b) { b.nets.pop_back(); }},
      {"pins, the file", [](Block& b) { b.nets[0].push_back(b.nets[0][0]); }},
  };
  for (const auto& [what, plant] : faults) {
    Block bad = good;
    plant(bad);
    const AssertionResult verdict = check_block(bad, fp);
    EXPECT_FALSE(verdict) << what;
    EXPECT_NE(std::string(verdict.message()).find(what), std::string::npos) << verdict.message();
  }
}

// ---- final placements of real runs ----

struct Placement_Case {
  std::string name;
  std::string path;
  bool is_benchmark;
  std::vector<std::string> params;  // mode and the rest, after the file name
};

void PrintTo(const Placement_Case& c, std::ostream* os) { *os << c.name; }

class QuenlixPlacement : public ::testing::TestWithParam<Placement_Case> {};

TEST_P(QuenlixPlacement, LastBlockIsLegal) {
  const Placement_Case& c = GetParam();
  if (c.is_benchmark && !fs::exists(c.path)) GTEST_SKIP() << c.path << " not present";
  Work_Dir dir;
  const std::string file = copy_in(dir, c.path);
  std::vector<std::string> args{file};
  args.insert(args.end(), c.params.begin(), c.params.end());
  const Outcome r = quenlix(dir.path(), args);
  ASSERT_EQ(r.status, 1) << tail_of(r.out);
  Final f;
  ASSERT_TRUE(final_of(r.out, f)) << tail_of(r.out);

  std::vector<Block> blocks;
  ASSERT_TRUE(check_rect_file(dir / (file + "_final.out"), (dir / file).string(), blocks));
  ASSERT_EQ(blocks.size(), 1u);
  EXPECT_EQ(blocks[0].area, f.area);
  EXPECT_EQ(blocks[0].wire, f.wire);

  // The best-cost lines never rise; in mode s they name area and wire, and
  // the last of them is the final placement.
  const char mode = c.params[0][0];
  double last_cost = std::numeric_limits<double>::infinity();
  Final last_s;
  for (const std::string& l : lines_of(r.out)) {
    double cost = 0;
    if (starts_with(l, "   ==>  Cost= ")) {
      EXPECT_NE(mode, 's') << l;
      cost = std::stod(l.substr(14));
    } else if (starts_with(l, "cost=")) {
      EXPECT_EQ(mode, 's') << l;
      // cost=<cost>, < Area, Wire > = <area>, <wire> >
      const std::vector<std::string> f = split(l.substr(5), ", ");
      ASSERT_TRUE(f.size() == 4 && is_number(f[0]) && f[1] == "< Area" && starts_with(f[2], "Wire > = ") &&
                  is_integer(f[2].substr(9)) && f[3].size() > 2 && f[3].substr(f[3].size() - 2) == " >" &&
                  is_integer(f[3].substr(0, f[3].size() - 2)))
          << l;
      cost = std::stod(f[0]);
      last_s = {std::stoll(f[2].substr(9)), std::stoll(f[3])};
    } else {
      continue;
    }
    EXPECT_LE(cost, last_cost) << l;
    last_cost = cost;
  }
  if (last_s.area >= 0) {
    EXPECT_EQ(last_s.area, f.area);
    EXPECT_EQ(last_s.wire, f.wire);
  }
}

std::vector<Placement_Case> placement_cases() {
  std::vector<Placement_Case> cases;
  const auto add = [&](const std::string& name, const std::string& path, bool is_benchmark, const std::string& times,
                       const std::string& stage) {
    for (const char* mode : {"a", "w", "s"}) {
      // Warm ends on a step of high-temperature moves, cold on one of
      // low-temperature moves.
      cases.push_back({name + "_" + mode + "_warm", path, is_benchmark, bounded(mode, times, stage, "0.7")});
      cases.push_back({name + "_" + mode + "_cold", path, is_benchmark, bounded(mode, times, stage, "0.3")});
    }
  };
  for (const char* b : {"mcnc/apte", "mcnc/xerox", "mcnc/hp", "mcnc/ami33", "gsrc/n10", "gsrc/n30", "gsrc/n50"})
    add(fs::path(b).filename().string(), benchmark(std::string(b) + ".yal"), true, "3", "4");
  add("n100", benchmark("gsrc/n100.yal"), true, "1", "2");
  for (const char* ex : {"tiny", "small", "gen30"}) add(ex, examples(std::string(ex) + ".yal"), false, "3", "4");
  return cases;
}

INSTANTIATE_TEST_SUITE_P(Files, QuenlixPlacement, ::testing::ValuesIn(placement_cases()),
                         [](const ::testing::TestParamInfo<Placement_Case>& i) { return i.param.name; });

// ---- command line ----

TEST(QuenlixCli, NoArgumentPrintsUsage) {
  Work_Dir dir;
  const Outcome r = quenlix(dir.path(), {});
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.out,
            "Usage: quenlix <filename> [times=10] [hill_climb_stage=4]\n"
            "             [avg_ratio=150]\n"
            "             [inital-temp=0.90] [terminal-temp=0.30]\n"
            "             [temp-scale=0.90]  [convergence-ratio=0.98\n");
  EXPECT_TRUE(names_in(dir.path()).empty());
}

TEST(QuenlixCli, BadModeEndsBeforeReading) {
  Work_Dir dir;
  const std::string file = copy_in(dir, examples("tiny.yal"));
  for (const std::string mode : {"x", "A", "", "-a"}) {
    for (const std::string& f : {file, std::string("absent.yal")}) {
      SCOPED_TRACE("mode \"" + mode + "\" on " + f);
      const Outcome r = quenlix(dir.path(), {f, mode, "1"});
      EXPECT_EQ(r.status, 2);
      EXPECT_EQ(r.out, "Please enter 'a', 'w', or 's'\n");
      EXPECT_EQ(names_in(dir.path()), std::vector<std::string>{file});
    }
  }
}

TEST(QuenlixCli, ModeWordCountsByFirstLetter) {
  // One module whose turn keeps the area but moves its pin: a flat
  // landscape for the area cost (the walk reports a rise of 1), not for a
  // cost that weighs wire length.
  Work_Dir dir;
  write_file(dir / "one.yal", yal_of({{10, 20}}, {1}));
  const auto rise = [&](const std::string& mode) {
    const Outcome r = quenlix(dir.path(), {"one.yal", mode, "1"});
    EXPECT_EQ(r.status, 1) << tail_of(r.out);
    return number_after(r.out, "Random Average Delta Cost = ");
  };
  const double a = rise("a");
  const double w = rise("w");
  EXPECT_EQ(a, 1);
  EXPECT_NE(w, a);
  EXPECT_EQ(rise("wire"), w);
  EXPECT_EQ(rise("area"), a);
}

TEST(QuenlixCli, RefusesUnusableParameters) {
  struct Case {
    std::vector<std::string> params;  // after file name and mode
    const char* named;
  };
  const Case cases[] = {
      {{"0"}, "times"},
      {{"-1"}, "times"},
      {{"abc"}, "times"},
      {{"1000001"}, "times"},
      {{"1", "-1"}, "hill_climb_stage"},
      {{"1", "4", "0"}, "avg_ratio"},
      {{"1", "4", "-150"}, "avg_ratio"},
      {{"1", "4", "ratio"}, "avg_ratio"},
      {{"1", "4", "150", "-1", "-1", "0"}, "inital-temp"},
      {{"1", "4", "150", "-1", "-1", "1"}, "inital-temp"},
      {{"1", "4", "150", "-1", "-1", "1.5"}, "inital-temp"},
      {{"1", "4", "150", "-1", "-1", "-0.9"}, "inital-temp"},
      {{"1", "4", "150", "-1", "-1", "nan"}, "inital-temp"},
      {{"1", "4", "150", "-1", "-1", "0.9", "0"}, "terminal-temp"},
      {{"1", "4", "150", "-1", "-1", "0.9", "-0.3"}, "terminal-temp"},
  };
  Work_Dir dir;
  const std::string file = copy_in(dir, examples("tiny.yal"));
  for (const Case& c : cases) {
    std::vector<std::string> args{file, "a"};
    args.insert(args.end(), c.params.begin(), c.params.end());
    SCOPED_TRACE(::testing::PrintToString(args));
    const Outcome r = quenlix(dir.path(), args);
    EXPECT_EQ(r.status, 2);
    EXPECT_EQ(std::count(r.out.begin(), r.out.end(), '\n'), 1) << r.out;
    EXPECT_FALSE(r.out.empty() || r.out.back() != '\n') << r.out;
    EXPECT_NE(r.out.find(c.named), std::string::npos) << r.out;
    EXPECT_EQ(names_in(dir.path()), std::vector<std::string>{file});
  }
}

TEST(QuenlixCli, ReaderErrorsWriteNothing) {
  Work_Dir dir;
  write_file(dir / "unknown.yal",
             "MODULE a;\n TYPE GENERAL;\n DIMENSIONS 0 0 0 10 10 10 10 0;\n IOLIST;\n  P_0 B 0 5 1 METAL2;\n"
             " ENDIOLIST;\nENDMODULE;\nMODULE top;\n TYPE PARENT;\n DIMENSIONS 0 0 0 50 50 50 50 0;\n IOLIST;\n"
             " ENDIOLIST;\n NETWORK;\n  C_0 a n1;\n  C_1 nosuch n1;\n ENDNETWORK;\nENDMODULE;\n");
  const struct {
    const char* file;
    const char* message;
  } cases[] = {
      {"absent.yal", "unable to open file: absent.yal\nabsent.yal: No such file or directory\n"},
      {"unknown.yal", "can't find suitable module name!\nunknown.yal:15: unknown module 'nosuch'\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.file);
    const Outcome r = quenlix(dir.path(), {c.file, "a", "1", "4", "150", kHuge, kHuge});
    EXPECT_EQ(r.status, 2);
    EXPECT_EQ(r.out, c.message);
    EXPECT_EQ(names_in(dir.path()), std::vector<std::string>{"unknown.yal"});
  }
}

// ---- result log and rectangle file ----

TEST(QuenlixLog, OneLinePerRunWithItsParameters) {
  struct Case {
    std::vector<std::string> params;  // after the file name
    const char* fields;               // fields 4 to 8 of the log line
    double ratio;                     // avg_ratio as the search uses it
  };
  const Case cases[] = {
      {{}, "10 4 150 0.90 0.90", 150},
      {{"w", "2", "3", "120.9", "-1", "-1", "0.85", "0.25", "0.777"}, "2 3 120 0.85 0.78", 120.9},
      {{"s", "1", "0", "33", "-1", "-1", "0.5", "0.45", "0.1", "0.95"}, "1 0 33 0.50 0.10", 33},
  };
  Work_Dir dir;
  const std::string file = copy_in(dir, examples("tiny.yal"));
  std::size_t runs = 0;
  for (const Case& c : cases) {
    std::vector<std::string> args{file};
    args.insert(args.end(), c.params.begin(), c.params.end());
    SCOPED_TRACE(::testing::PrintToString(args));
    const Outcome r = quenlix(dir.path(), args);
    ASSERT_EQ(r.status, 1) << tail_of(r.out);
    ++runs;
    Final f;
    ASSERT_TRUE(final_of(r.out, f)) << tail_of(r.out);
    const double rf = number_after(r.out, "Random Average Delta Cost = ");
    const double estimate = number_after(r.out, "Estimate Average Delta Cost = ");
    EXPECT_GT(rf, 0);
    EXPECT_NEAR(estimate, rf / c.ratio, 2e-5 * std::abs(rf / c.ratio));

    std::vector<Log_Line> log;
    ASSERT_TRUE(parse_log(slurp(dir / (file + "_final.res")), log));
    ASSERT_EQ(log.size(), runs);
    const Log_Line& l = log.back();
    EXPECT_EQ(l.area, f.area);
    EXPECT_EQ(l.wire, f.wire);
    EXPECT_GE(l.time, 0);
    EXPECT_EQ(l.times + " " + l.stage + " " + l.ratio + " " + l.init_temp + " " + l.temp_scale, c.fields);
    EXPECT_FALSE(fs::exists(dir / (file + "_final.out"))) << "default targets write no block";
  }
}

TEST(QuenlixLog, BlockOnlyWhenBothTargetsMet) {
  // One 10 x 20 module without nets: every run ends with area 200, wire 0.
  Work_Dir dir;
  write_file(dir / "bare.yal", yal_of({{10, 20}}));
  const struct {
    std::string A, W;
    bool met;
  } cases[] = {
      {"200", "0", true},   {"199", kHuge, false}, {kHuge, "-1", false},
      {"-1", kHuge, false}, {"200", "-1", false},  {kHuge, kHuge, true},
  };
  std::size_t blocks_expected = 0;
  for (const auto& c : cases) {
    SCOPED_TRACE("targets " + c.A + " " + c.W);
    const Outcome r = quenlix(dir.path(), {"bare.yal", "a", "1", "4", "150", c.A, c.W});
    ASSERT_EQ(r.status, 1) << tail_of(r.out);
    blocks_expected += c.met;
    std::vector<Block> blocks;
    ASSERT_TRUE(parse_blocks(slurp(dir / "bare.yal_final.out"), blocks));
    EXPECT_EQ(blocks.size(), blocks_expected);
  }
  EXPECT_EQ(lines_of(slurp(dir / "bare.yal_final.res")).size(), std::size(cases));
}

TEST(QuenlixLog, TwoRunsAppendTwoBlocksOlderFirst) {
  Work_Dir dir;
  const std::string file = copy_in(dir, examples("tiny.yal"));
  const fs::path out_file = dir / (file + "_final.out");
  std::string before;
  for (int run = 1; run <= 2; ++run) {
    SCOPED_TRACE("run " + std::to_string(run));
    const Outcome r = quenlix(dir.path(), {file, "s", "1", "4", "150", kHuge, kHuge});
    ASSERT_EQ(r.status, 1) << tail_of(r.out);
    Final f;
    ASSERT_TRUE(final_of(r.out, f));
    const std::string now = slurp(out_file);
    ASSERT_TRUE(starts_with(now, before)) << "the older block changed";
    std::vector<Block> added;
    ASSERT_TRUE(parse_blocks(now.substr(before.size()), added));
    ASSERT_EQ(added.size(), 1u);
    EXPECT_EQ(added[0].area, f.area);
    EXPECT_EQ(added[0].wire, f.wire);
    before = now;
  }
  std::vector<Block> all;
  EXPECT_TRUE(check_rect_file(out_file, (dir / file).string(), all));
  EXPECT_EQ(all.size(), 2u);
}

TEST(QuenlixLog, ParallelRunsAppendWholeRecords) {
  constexpr int kRuns = 8;
  Work_Dir dir;
  const std::string file = copy_in(dir, examples("gen30.yal"));  // blocks of some 1.6 kB
  std::vector<pid_t> pids;
  for (int i = 0; i < kRuns; ++i) {
    std::vector<std::string> args = bounded(std::string(1, "aws"[i % 3]), "1", "1", "0.7");
    args.insert(args.begin(), {QUENLIX_EXE, file});
    std::vector<char*> argv = argv_of(args);
    std::cout.flush();
    std::fflush(nullptr);
    const pid_t pid = fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
      const int null = open("/dev/null", O_WRONLY);
      if (chdir(dir.path().c_str()) != 0 || null < 0 || dup2(null, STDOUT_FILENO) < 0) _exit(126);
      alarm(kRunAlarm);
      execv(argv[0], argv.data());
      _exit(127);
    }
    pids.push_back(pid);
  }
  for (pid_t pid : pids) {
    int ws = 0;
    ASSERT_EQ(waitpid(pid, &ws, 0), pid);
    EXPECT_TRUE(WIFEXITED(ws) && WEXITSTATUS(ws) == 1) << "wait status " << ws;
  }
  std::vector<Log_Line> log;
  ASSERT_TRUE(parse_log(slurp(dir / (file + "_final.res")), log));
  ASSERT_EQ(log.size(), static_cast<std::size_t>(kRuns));
  std::vector<Block> blocks;
  ASSERT_TRUE(check_rect_file(dir / (file + "_final.out"), (dir / file).string(), blocks));
  ASSERT_EQ(blocks.size(), static_cast<std::size_t>(kRuns));
  std::vector<std::pair<std::int64_t, std::int64_t>> from_log, from_blocks;
  for (const Log_Line& l : log) from_log.emplace_back(l.area, l.wire);
  for (const Block& b : blocks) from_blocks.emplace_back(b.area, b.wire);
  std::sort(from_log.begin(), from_log.end());
  std::sort(from_blocks.begin(), from_blocks.end());
  EXPECT_EQ(from_log, from_blocks);
}

TEST(QuenlixRun, LongPathWorks) {
  Work_Dir dir;
  fs::path deep = dir.path();
  for (char c : std::string("abcde")) deep /= std::string(60, c);
  fs::create_directories(deep);
  const fs::path module = deep / "tiny.yal";
  ASSERT_GT(module.string().size(), 300u);
  fs::copy_file(examples("tiny.yal"), module);
  const Outcome r = quenlix(dir.path(), {module.string(), "w", "1", "4", "150", kHuge, kHuge});
  ASSERT_EQ(r.status, 1) << tail_of(r.out);
  Final f;
  ASSERT_TRUE(final_of(r.out, f));
  std::vector<Log_Line> log;
  ASSERT_TRUE(parse_log(slurp(module.string() + "_final.res"), log));
  ASSERT_EQ(log.size(), 1u);
  EXPECT_EQ(log[0].area, f.area);
  std::vector<Block> blocks;
  EXPECT_TRUE(check_rect_file(module.string() + "_final.out", module.string(), blocks));
  EXPECT_EQ(blocks.size(), 1u);
  EXPECT_EQ(names_in(deep), (std::vector<std::string>{"tiny.yal", "tiny.yal_final.out", "tiny.yal_final.res"}));
}

TEST(QuenlixRun, OneModuleEndsInEveryMode) {
  // Turning the only module never changes the area: the walk finds no rise
  // in mode a, and without nets no cost ever spreads.
  Work_Dir dir;
  write_file(dir / "bare.yal", yal_of({{10, 20}}));
  write_file(dir / "netted.yal", yal_of({{10, 20}}, {1}));
  for (const char* file : {"bare.yal", "netted.yal"})
    for (const char* mode : {"a", "w", "s"}) {
      SCOPED_TRACE(std::string(file) + " mode " + mode);
      Run_Options opt;
      opt.alarm_s = 60;
      const Outcome r = quenlix(dir.path(), {file, mode, "1", "4", "150", kHuge, kHuge}, opt);
      ASSERT_EQ(r.status, 1) << tail_of(r.out);
      Final f;
      ASSERT_TRUE(final_of(r.out, f)) << tail_of(r.out);
      EXPECT_EQ(f.area, 200);
      if (std::string(file) == "bare.yal") {
        EXPECT_EQ(f.wire, 0);
      }
    }
  for (const char* file : {"bare.yal", "netted.yal"}) {
    std::vector<Block> blocks;
    EXPECT_TRUE(check_rect_file(dir / (std::string(file) + "_final.out"), (dir / file).string(), blocks)) << file;
    EXPECT_EQ(blocks.size(), 3u);
  }
}

// ---- the trace file /tmp/debug ----

/// Where a test plants /tmp/debug: in a /tmp of the run's own when the
/// machine allows it, else in the shared /tmp, and there only when the name
/// is free or ours; what stood there is put back afterwards.
class Debug_Slot {
 public:
  explicit Debug_Slot(const Work_Dir& dir) {
    if (private_tmp_possible()) {
      isolated_ = true;
      folder_ = dir / "tmp";
      fs::create_directory(folder_);
      victim_ = folder_ / "victim.txt";
      return;
    }
    folder_ = "/tmp";
    victim_ = dir / "victim.txt";
    struct stat st {};
    if (lstat(debug().c_str(), &st) != 0) return;
    std::error_code ec;
    if (st.st_uid == geteuid()) fs::rename(debug(), dir / "debug.saved", ec);
    if (st.st_uid != geteuid() || ec) {
      usable_ = false;
      return;
    }
    saved_ = dir / "debug.saved";
  }
  ~Debug_Slot() {
    if (isolated_ || !usable_) return;  // a private folder goes with its Work_Dir
    std::error_code ec;
    fs::remove(debug(), ec);
    if (!saved_.empty()) fs::rename(saved_, debug(), ec);
  }
  Debug_Slot(const Debug_Slot&) = delete;
  Debug_Slot& operator=(const Debug_Slot&) = delete;

  bool usable() const { return usable_; }
  bool isolated() const { return isolated_; }
  /// The run's /tmp/debug as this process reaches it.
  fs::path debug() const { return folder_ / "debug"; }
  /// A file for the planted name to point at, as this process and as the
  /// run reach it.
  const fs::path& victim() const { return victim_; }
  fs::path victim_seen() const { return isolated_ ? fs::path("/tmp") / victim_.filename() : victim_; }
  Run_Options options() const {
    Run_Options o;
    if (isolated_) o.private_tmp = folder_;
    return o;
  }

 private:
  fs::path folder_;
  fs::path victim_;
  fs::path saved_;
  bool isolated_ = false;
  bool usable_ = true;
};

const std::string kPrecious = "precious text\n";

struct Trace_Plant {
  const char* name;
  bool needs_isolation;  // too intrusive for a shared /tmp
  // Puts something at slot.debug() that a run must not write through.
  std::function<bool(const Debug_Slot& slot)> plant;
};

void PrintTo(const Trace_Plant& c, std::ostream* os) { *os << c.name; }

class QuenlixTraceRefused : public ::testing::TestWithParam<Trace_Plant> {};

TEST_P(QuenlixTraceRefused, RunGoesOnAndLeavesItAlone) {
  const Trace_Plant& c = GetParam();
  Work_Dir dir;
  const std::string file = copy_in(dir, examples("tiny.yal"));
  Debug_Slot slot(dir);
  if (!slot.usable()) GTEST_SKIP() << "/tmp/debug belongs to someone else";
  if (c.needs_isolation && !slot.isolated()) GTEST_SKIP() << "no /tmp of the run's own on this machine";
  write_file(slot.victim(), kPrecious);
  if (!c.plant(slot)) GTEST_SKIP() << "could not plant " << slot.debug();
  struct stat before {};
  ASSERT_EQ(lstat(slot.debug().c_str(), &before), 0);

  const Outcome r = quenlix(dir.path(), {file, "a", "1"}, slot.options());
  EXPECT_EQ(r.status, 1) << tail_of(r.out);
  EXPECT_FALSE(steps_of(r.out).empty()) << tail_of(r.out);
  EXPECT_EQ(slurp(slot.victim()), kPrecious);
  struct stat after {};
  ASSERT_EQ(lstat(slot.debug().c_str(), &after), 0) << "the planted name is gone";
  EXPECT_EQ(after.st_ino, before.st_ino) << "the planted name was replaced";
  EXPECT_EQ(after.st_mode, before.st_mode);
  if (S_ISREG(after.st_mode)) {
    EXPECT_EQ(slurp(slot.debug()), kPrecious);
  }
}

INSTANTIATE_TEST_SUITE_P(
    Plants, QuenlixTraceRefused,
    ::testing::Values(
        Trace_Plant{"symlink", false,
                    [](const Debug_Slot& s) { return symlink(s.victim_seen().c_str(), s.debug().c_str()) == 0; }},
        Trace_Plant{"hard_link", true,
                    [](const Debug_Slot& s) { return link(s.victim().c_str(), s.debug().c_str()) == 0; }},
        Trace_Plant{"other_owner", true,
                    [](const Debug_Slot& s) {
                      write_file(s.debug(), kPrecious);
                      return chown(s.debug().c_str(), 65534, 65534) == 0;
                    }},
        Trace_Plant{"fifo", true, [](const Debug_Slot& s) { return mkfifo(s.debug().c_str(), 0600) == 0; }}),
    [](const ::testing::TestParamInfo<Trace_Plant>& i) { return std::string(i.param.name); });

TEST(QuenlixTrace, OwnTraceIsRewritten) {
  Work_Dir dir;
  const std::string file = copy_in(dir, examples("small.yal"));
  Debug_Slot slot(dir);
  if (!slot.usable()) GTEST_SKIP() << "/tmp/debug belongs to someone else";
  write_file(slot.debug(), "stale line\n");
  std::vector<std::string> args = bounded("a", "2", "2", "0.7");
  args.insert(args.begin(), file);
  const Outcome r = quenlix(dir.path(), args, slot.options());
  ASSERT_EQ(r.status, 1) << tail_of(r.out);
  const std::string trace = slurp(slot.debug());
  EXPECT_TRUE(starts_with(trace, "Iteration 1, T=1\n")) << trace.substr(0, 200);
  EXPECT_EQ(trace.find("stale line"), std::string::npos);
  if (!slot.isolated()) return;  // a shared trace may hold another run by now

  // The trace repeats the step lines and closes every step with its reject
  // rate; between them only accepted rises and falls are listed.
  std::vector<std::string> trace_steps, out_steps;
  std::size_t rejects = 0;
  const auto is_move_line = [](const std::string& l) {
    if (starts_with(l, "    total= ")) return is_number(l.substr(11));
    if (starts_with(l, " good= -")) return is_number(l.substr(7));
    if (!starts_with(l, " bad= ")) return false;
    const std::vector<std::string> f = split(l.substr(6), ": \t\t");
    return f.size() == 2 && is_number(f[0]) && is_number(f[1]);
  };
  for (const std::string& l : lines_of(trace)) {
    if (starts_with(l, "Iteration "))
      trace_steps.push_back(l);
    else if (starts_with(l, " reject="))
      ++rejects;
    else
      EXPECT_TRUE(is_move_line(l)) << "\"" << l << "\"";
  }
  for (const std::string& l : lines_of(r.out))
    if (starts_with(l, "Iteration ")) out_steps.push_back(l);
  EXPECT_EQ(trace_steps, out_steps);
  EXPECT_EQ(rejects, out_steps.size());
}

// ---- the schedule as printed ----

TEST(QuenlixSearch, MeanAndSampleStandardDeviation) {
  EXPECT_DOUBLE_EQ(mean({2, 4, 4, 4, 5, 5, 7, 9}), 5);
  EXPECT_DOUBLE_EQ(std_var({2, 4, 4, 4, 5, 5, 7, 9}), std::sqrt(32.0 / 7));
  EXPECT_DOUBLE_EQ(mean({-1.5}), -1.5);
  EXPECT_DOUBLE_EQ(std_var({1, 3}), std::sqrt(2.0));
  EXPECT_DOUBLE_EQ(std_var({7, 7, 7}), 0);
}

TEST(QuenlixSearch, StepTemperaturesAsPrinted) {
  struct Case {
    const char* what;
    std::vector<std::string> params;  // after the file name
    int stage;                        // hill-climbing steps
    double P;                         // init_temp
    bool one_step;
  };
  const Case cases[] = {
      {"defaults", {}, 4, 0.9, false},
      {"init 0.85, stage 2", {"w", "10", "2", "150", "-1", "-1", "0.85"}, 2, 0.85, false},
      // Convergence ratio 0 ends the run when the first annealing step is
      // done: here that is step 1.
      {"stage 0", {"s", "10", "0", "150", "-1", "-1", "0.7", "0.3", "0.9", "0"}, 0, 0, true},
      {"terminal-temp of 1 or more", {"a", "10", "4", "150", "-1", "-1", "0.9", "1"}, 4, 0, true},
  };
  Work_Dir dir;
  const std::string file = copy_in(dir, examples("tiny.yal"));
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::vector<std::string> args{file};
    args.insert(args.end(), c.params.begin(), c.params.end());
    const Outcome r = quenlix(dir.path(), args);
    ASSERT_EQ(r.status, 1) << tail_of(r.out);
    const std::vector<Step> steps = steps_of(r.out);
    ASSERT_FALSE(steps.empty());
    for (std::size_t i = 0; i < steps.size(); ++i) EXPECT_EQ(steps[i].count, static_cast<int>(i) + 1);
    if (c.one_step) {
      EXPECT_EQ(steps.size(), 1u);
      EXPECT_EQ(steps[0].T, "1");
      continue;
    }
    const auto stage = static_cast<std::size_t>(c.stage);
    ASSERT_GT(steps.size(), stage) << "an initial temperature above 0.8 goes on past hill climbing";
    for (std::size_t i = 0; i < stage; ++i) EXPECT_EQ(steps[i].T, "1") << "step " << i + 1;
    for (std::size_t i = stage; i < steps.size(); ++i) {
      const double T = std::stod(steps[i].T);
      EXPECT_TRUE(T > 0 && T < 1) << steps[i].T;
      EXPECT_LE(significant_digits(steps[i].T), 4) << steps[i].T;
    }
    EXPECT_NEAR(std::stod(steps[stage].T), c.P, 1.5e-4) << steps[stage].T;
  }
}


TEST(QuenlixSearch, SlowCoolingStillEnds) {
  // Costs that spread far more than the temperature make the adaptive factor
  // almost 1; these runs once took thousands of steps or never ended. Each
  // step must now lower the temperature by at least half a percent, so the
  // annealing stage is bounded by the initial and terminal temperatures.
  struct Case {
    const char* file;
    std::vector<std::string> params;  // after the file name
    int stage;
    double P, Term_T;
  };
  const Case cases[] = {
      {"gen30.yal", {"w", "1", "4", "100000"}, 4, 0.9, 0.3},
      {"small.yal", {"w", "1"}, 4, 0.9, 0.3},
      // Never converges by reject rate: only the temperature ends it.
      {"small.yal", {"w", "1", "0", "1000000", kHuge, kHuge, "0.99", "0.01", "0.9", "1.5"}, 0, 0.99, 0.01},
  };
  Work_Dir dir;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.file);
    std::vector<std::string> args{copy_in(dir, examples(c.file))};
    args.insert(args.end(), c.params.begin(), c.params.end());
    const Outcome r = quenlix(dir.path(), args);
    ASSERT_EQ(r.status, 1) << tail_of(r.out);
    const std::vector<Step> steps = steps_of(r.out);
    const double annealing_bound = std::ceil(std::log(std::log(c.Term_T) / std::log(c.P)) / -std::log(0.995));
    EXPECT_LE(static_cast<double>(steps.size()), c.stage + annealing_bound + 1);
    for (std::size_t i = static_cast<std::size_t>(c.stage) + 1; i < steps.size(); ++i)
      EXPECT_LE(std::stod(steps[i].T), std::stod(steps[i - 1].T)) << "step " << i + 1;
  }
}

}  // namespace
