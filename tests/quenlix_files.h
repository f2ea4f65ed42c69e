// The two files quenlix appends to, read back and judged by plain methods:
// the result log (one line per run) and the rectangle file (one block per
// qualifying run), whose modules' sizes, overlap, chip area and
// half-perimeter wire length are re-derived from the block and the module
// file alone.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <charconv>
#include <cstdint>
#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include "fplan/fplan.h"
#include "oracles.h"
#include "quenlix_run.h"
#include "test_files.h"

namespace quenlix_test {

// Only time, area and wire become numbers; the other five fields keep the text as printed, so
// their exact digits stay available.
struct Log_Line {
  double time = 0;
  std::int64_t area = 0, wire = 0;
  std::string times, stage, ratio, init_temp, temp_scale;
};

// Writes `r` only after all eight fields have passed, so a false return leaves it unchanged.
inline bool parse_log_line(const std::string& l, Log_Line& r) {
  // "%.1f %d %d %d %d %d %.2f %.2f"
  const std::vector<std::string> f = split(l, " ");
  // Two blanks in a row give an empty field and so a ninth entry, which fails the count. Time,
  // area and wire are checked without a sign, so a negative one is refused.
  if (f.size() != 8 || !is_fixed(f[0], 1) || !is_integer(f[1]) || !is_integer(f[2])) return false;
  for (std::size_t i = 3; i < 6; ++i)
    if (!is_integer(f[i], true)) return false;
  // The number of decimals must match too: "0.90" passes, "0.9" does not.
  if (!is_fixed(f[6], 2, true) || !is_fixed(f[7], 2, true)) return false;
  // The values go in by position, so this list must follow the member order of Log_Line; two
  // swapped strings would still compile.
  r = {std::stod(f[0]), std::stoll(f[1]), std::stoll(f[2]), f[3], f[4], f[5], f[6], f[7]};
  return true;
}

/// Every line of a result log; fails on a partial or malformed line.
inline AssertionResult parse_log(const std::string& text, std::vector<Log_Line>& out) {
  out.clear();
  // A last line without its line end counts as cut off, even when its fields would parse.
  if (!text.empty() && text.back() != '\n') return AssertionFailure() << "result log does not end with a line end";
  for (const std::string& l : lines_of(text)) {
    Log_Line r;
    if (!parse_log_line(l, r)) return AssertionFailure() << "malformed result line \"" << l << "\"";
    out.push_back(r);
  }
  return AssertionSuccess();
}

struct Rect {
  std::int64_t x, y, rx, ry;
};
struct Point {
  std::int64_t x, y;
};
// One run's block in file order. The module and net counts are not kept, since parsing makes them
// equal to the sizes of `rects` and `nets`.
struct Block {
  std::string time;
  std::int64_t area = 0, wire = 0;
  std::vector<Rect> rects;
  std::vector<std::vector<Point>> nets;
};

/// Integers separated by single blanks, each within int, nothing else.
inline bool parse_ints(const std::string& line, std::vector<std::int64_t>& v) {
  v.clear();
  const char* p = line.data();
  const char* const end = p + line.size();
  while (true) {
    // Parsing into int makes from_chars refuse 2147483648, so later differences and the product of
    // two coordinates fit in 64 bits.
    int x = 0;
    // from_chars skips no blanks and fails on an empty range, so an empty line, a doubled blank
    // and a trailing blank are all refused.
    const auto [next, ec] = std::from_chars(p, end, x);
    if (ec != std::errc() || next == p) return false;
    v.push_back(x);
    p = next;
    if (p == end) return true;
    if (*p != ' ') return false;
    ++p;
  }
}

// Blocks follow each other without a separator, so the counts alone tell where the next one
// starts. If a net count is too small, the next net line is read as a time and fails for want of a
// decimal point.
inline AssertionResult parse_blocks(const std::string& text, std::vector<Block>& blocks) {
  blocks.clear();
  if (!text.empty() && text.back() != '\n') return AssertionFailure() << "rectangle file does not end with a line end";
  const std::vector<std::string> L = lines_of(text);
  std::size_t i = 0;
  std::vector<std::int64_t> v;
  // Reads line `i` and moves on only on success, so the line number in a message is that of the
  // offending line. `v` is scratch space shared with the loops below.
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
    // Checked against the lines left before the loop, which therefore indexes L without a test of
    // its own: with 10 lines and i = 4, a count of 6 passes and 7 fails.
    if (n < 0 || static_cast<std::size_t>(n) > L.size() - i) return AssertionFailure() << "module count " << n;
    for (std::int64_t k = 0; k < n; ++k, ++i) {
      if (!parse_ints(L[i], v) || v.size() != 4)
        return AssertionFailure() << "line " << i + 1 << ": expected x y rx ry, got \"" << L[i] << "\"";
      b.rects.push_back({v[0], v[1], v[2], v[3]});
    }
    if (auto ok = one_int("net count", m); !ok) return ok;
    if (m < 0 || static_cast<std::size_t>(m) > L.size() - i) return AssertionFailure() << "net count " << m;
    for (std::int64_t k = 0; k < m; ++k, ++i) {
      // The pin count comes first, then a pair per pin: "2 0 0 10 5" has 1 + 2 * 2 = 5 numbers.
      // Refusing a count below 1 also ensures that check_block never meets a net without pins.
      if (!parse_ints(L[i], v) || v[0] < 1 || v.size() != 1 + 2 * static_cast<std::size_t>(v[0]))
        return AssertionFailure() << "line " << i + 1 << ": expected a pin count and its pins, got \"" << L[i] << "\"";
      std::vector<Point>& net = b.nets.emplace_back();
      for (std::size_t p = 1; p < v.size(); p += 2) net.push_back({v[p], v[p + 1]});
    }
    blocks.push_back(std::move(b));
  }
  return AssertionSuccess();
}

// Rectangles and nets are matched with the module file by position, so each size is compared
// before anything is indexed.
inline AssertionResult check_block(const Block& b, const FloorPlan& fp) {
  const Modules& mods = fp.get_modules();
  const std::size_t N = static_cast<std::size_t>(fp.size());
  if (b.rects.size() != N) return AssertionFailure() << b.rects.size() << " rectangles for " << N << " modules";
  for (std::size_t k = 0; k < N; ++k) {
    const Rect& r = b.rects[k];
    const std::int64_t w = r.rx - r.x, h = r.ry - r.y, mw = mods[k].width, mh = mods[k].height;
    if (r.x < 0 || r.y < 0) return AssertionFailure() << "module " << k + 1 << " starts below 0";
    // A module may be turned by 90 degrees: one of 30 x 20 placed at (5, 0)-(25, 30) measures 20 x
    // 30 and passes by the second alternative.
    if (!((w == mw && h == mh) || (w == mh && h == mw)))
      return AssertionFailure() << "module " << k + 1 << " is " << mw << " x " << mh << ", placed as " << w << " x "
                                << h;
  }
  std::vector<oracle::Box> boxes;
  for (const Rect& r : b.rects) boxes.push_back({r.x, r.y, r.rx, r.ry});
  if (const std::string fault = oracle::overlap_fault(boxes); !fault.empty()) return AssertionFailure() << fault;
  // The chip is measured from the origin, not from the leftmost module: a single 10 x 10 module at
  // (5, 0) gives 15 * 10 = 150.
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
  // Each net adds the width and height of the box around its pins: (0, 0), (10, 5) and (4, 8) add
  // 10 + 8 = 18, and a single pin adds 0.
  std::int64_t wire = 0;
  for (std::size_t n = 0; n < network.size(); ++n) {
    const std::vector<Point>& pins = b.nets[n];
    if (pins.size() != network[n].size())
      return AssertionFailure() << "net " << n + 1 << " has " << pins.size() << " pins, the file " << network[n].size();
    // Dereferencing the results needs at least one pin, which parse_blocks guarantees.
    const auto [lx, hx] = std::minmax_element(pins.begin(), pins.end(), [](Point p, Point q) { return p.x < q.x; });
    const auto [ly, hy] = std::minmax_element(pins.begin(), pins.end(), [](Point p, Point q) { return p.y < q.y; });
    wire += hx->x - lx->x + hy->y - ly->y;
  }
  if (b.wire != wire) return AssertionFailure() << "Wire " << b.wire << ", half-perimeter sum of the pins " << wire;
  return AssertionSuccess();
}

/// Every block of a rectangle file, each checked against the module file.
inline AssertionResult check_rect_file(const fs::path& out_file, const std::string& module_file,
                                       std::vector<Block>& blocks) {
  // The whole file must parse before any block is judged. A file without blocks passes, so a
  // caller that expects some must look at `blocks` itself.
  if (auto ok = parse_blocks(slurp(out_file), blocks); !ok) return ok;
  const FloorPlan fp = read_plan(module_file);
  for (std::size_t i = 0; i < blocks.size(); ++i)
    if (auto ok = check_block(blocks[i], fp); !ok)
      return AssertionFailure() << "block " << i + 1 << ": " << ok.message();
  return AssertionSuccess();
}

}  // namespace quenlix_test
