// What the quenlix tests share: running the binary (in a working directory
// of the test's own, see program_run.h), bounded schedules, and reading its
// standard output (the closing area and wire length, the step lines).
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <sstream>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "fplan/fplan.h"
#include "program_run.h"
#include "test_files.h"
#include "work_dir.h"

namespace quenlix_test {

namespace fs = std::filesystem;
using ::testing::AssertionFailure;
using ::testing::AssertionResult;
using ::testing::AssertionSuccess;

const std::string kHuge = "2147483647";  // a target every result meets

/// Parameters after the file name for a run whose length is bounded
/// whatever the moves find: with convergence ratio 0 and an initial
/// temperature P of at most 0.8, the step after hill climbing is the last,
/// so a run makes at most stage + 1 steps of at most 2 * times * modules
/// moves. That step uses the high-temperature moves when P > 0.4, else the
/// low-temperature ones. Both targets are met.
inline std::vector<std::string> bounded(const std::string& mode, const std::string& times, const std::string& stage,
                                        const std::string& P) {
  return {mode, times, stage, "150", kHuge, kHuge, P, "0.1", "0.9", "0"};
}

/// Runs the quenlix binary with `args` in `cwd`, capturing standard output.
inline Outcome quenlix(const fs::path& cwd, std::vector<std::string> args, const Run_Options& opt = {}) {
  return run_program(test_files::quenlix_exe(), cwd, std::move(args), opt);
}

using test_files::benchmark;
using test_files::examples;
using test_files::lines_of;
using test_files::slurp;
using test_files::write_file;

/// Copies `src` into `dir` and returns its file name there.
inline std::string copy_in(const Work_Dir& dir, const std::string& src) {
  const std::string name = fs::path(src).filename().string();
  fs::copy_file(src, dir / name, fs::copy_options::overwrite_existing);
  return name;
}

inline bool starts_with(const std::string& s, const std::string& p) { return s.compare(0, p.size(), p) == 0; }

/// Decimal digits only, at least one; with `sign`, a leading '-' may stand.
inline bool is_integer(std::string_view s, bool sign = false) {
  if (sign && !s.empty() && s[0] == '-') s.remove_prefix(1);
  return !s.empty() && std::all_of(s.begin(), s.end(), [](char c) { return c >= '0' && c <= '9'; });
}

/// A number as "%.<decimals>f" writes it.
inline bool is_fixed(std::string_view s, std::size_t decimals, bool sign = false) {
  const std::size_t dot = s.find('.');
  return dot != std::string_view::npos && is_integer(s.substr(0, dot), sign) && s.size() - dot - 1 == decimals &&
         is_integer(s.substr(dot + 1));
}

/// A whole floating-point number as a stream writes it, nothing else.
inline bool is_number(const std::string& s) {
  if (s.empty() || s.find_first_of(" \t") != std::string::npos) return false;
  char* end = nullptr;
  std::strtod(s.c_str(), &end);
  return end == s.c_str() + s.size();
}

/// The fields of `s` between single occurrences of `sep`.
inline std::vector<std::string> split(const std::string& s, const std::string& sep) {
  std::vector<std::string> r;
  std::size_t from = 0;
  for (std::size_t at; (at = s.find(sep, from)) != std::string::npos; from = at + sep.size())
    r.push_back(s.substr(from, at - from));
  r.push_back(s.substr(from));
  return r;
}

inline std::string tail_of(const std::string& out) {
  return out.size() > 2000 ? "..." + out.substr(out.size() - 2000) : out;
}
/// A module file: one placeable module per (width, height), in order, each
/// with one pin at its lower-left corner; for every k in `netted` net n<k>
/// joins module k and the pad of that name. The parent is 100 x 100.
inline std::string yal_of(const std::vector<std::pair<int, int>>& sizes, const std::vector<int>& netted = {}) {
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

inline FloorPlan read_plan(const std::string& path) {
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
inline bool final_of(const std::string& out, Final& f) {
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

inline std::vector<Step> steps_of(const std::string& out) {
  std::vector<Step> r;
  for (const std::string& l : lines_of(out)) {
    if (!starts_with(l, "Iteration ")) continue;
    const std::vector<std::string> f = split(l.substr(10), ", T=");
    if (f.size() == 2 && is_integer(f[0]) && is_number(f[1])) r.push_back({std::stoi(f[0]), f[1]});
  }
  return r;
}

/// Significant digits of a number as a stream prints it ("0.8896" -> 4).
inline int significant_digits(const std::string& number) {
  std::string mantissa = number.substr(0, number.find_first_of("eE"));
  mantissa.erase(std::remove_if(mantissa.begin(), mantissa.end(), [](char c) { return c == '-' || c == '.'; }),
                 mantissa.end());
  const std::size_t first = mantissa.find_first_not_of('0');
  return first == std::string::npos ? 1 : static_cast<int>(mantissa.size() - first);
}

/// The line "<prefix><number>" of out, as a number; NaN when absent.
inline double number_after(const std::string& out, const std::string& prefix) {
  for (const std::string& l : lines_of(out))
    if (starts_with(l, prefix)) return std::stod(l.substr(prefix.size()));
  return std::nan("");
}

}  // namespace quenlix_test
