/*
 * Formats the figures of runs as lines of text for people to read; it returns strings and prints
 * nothing. One run, the start placement and the best run share the same core from figures, so
 * their columns read alike. The summary collects dead space, wire and processor time over all
 * runs, gives their spread, and ends with the best run through run_line. Lengths and areas come in
 * grid units and leave in design units.
 */
#include "fplan-cli/summary.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <limits>

#include "units/design_units.h"

namespace {

// "area A  W x H  dead D%  wire L" in design units.
std::string figures(const Run_Result& r, int grid) {
  char dead[64];
  std::snprintf(dead, sizeof dead, "  dead %.2f%%  wire ", r.dead_space);
  return "area " + exact_decimal(r.area, std::int64_t{grid} * grid) + "  " + exact_decimal(r.width, grid) + " x " +
         exact_decimal(r.height, grid) + dead + exact_decimal(r.wire, grid);
}

// The median of grid lengths in design units: exact on a finer grid, whole
// (as always printed) on a grid of one.
std::string median_text(std::vector<std::int64_t> v, int grid) {
  // Sorts its own copy, so the caller's vector keeps its order. The vector must not be empty,
  // which summary_lines ensures by returning early.
  std::sort(v.begin(), v.end());
  const std::size_t m = v.size() / 2;
  if (grid == 1) {
    char text[64];
    // For an even count the mean of the middle two is rounded to a whole number: 3 and 4 give 3.5,
    // printed as 4.
    std::snprintf(text, sizeof text, "%.0f",
                  v.size() % 2 ? static_cast<double>(v[m]) : (static_cast<double>(v[m - 1]) + static_cast<double>(v[m])) / 2);
    return text;
  }
  // Dividing the sum by twice the grid keeps the half exact: on a grid of 100, 150 and 175 give
  // 325 / 200 = 1.625.
  return v.size() % 2 ? exact_decimal(v[m], grid) : exact_decimal(v[m - 1] + v[m], 2 * std::int64_t{grid});
}

}  // namespace

std::string run_line(const Run_Result& r, bool outlined, int grid, bool constrained) {
  char line[256];
  std::snprintf(line, sizeof line, "run %d  seed %u  ", r.run + 1, r.seed);
  std::string s = line + figures(r, grid);
  std::snprintf(line, sizeof line, "  cpu %.2f s", r.cpu_seconds);
  s += line;
  // A negative cost marks a run without one, and the field is left out.
  if (r.cost >= 0) {
    std::snprintf(line, sizeof line, "  cost %.6g", r.cost);
    s += line;
  }
  if (outlined) s += r.fits ? "  fits yes" : "  fits no";
  if (constrained)
    s += r.meets_constraints ? std::string("  constraints met")
                             : "  constraints unmet (" + std::to_string(r.violations.size()) + ")";
  if (r.stopped) s += "  (interrupted)";
  return s;
}

std::string start_line(const Run_Result& start, bool outlined, int grid) {
  std::string s = "start  " + figures(start, grid);
  if (outlined) s += start.fits ? "  fits yes" : "  fits no";
  return s;
}

// Returns 0 for no values. For 4, 1, 3, 2 the middle two after sorting are 2 and 3, giving 2.5.
double median(std::vector<double> v) {
  if (v.empty()) return 0;
  std::sort(v.begin(), v.end());
  const std::size_t m = v.size() / 2;
  return v.size() % 2 ? v[m] : (v[m - 1] + v[m]) / 2;
}

// When by_default is set, the condition that led to the model is added in brackets.
std::string pads_line(Pad_Model pads, bool by_default) {
  if (pads == Pad_Model::given)
    return std::string("pads given: fixed where the design puts them") +
           (by_default ? " (every pad lies within the outline)" : "");
  return std::string("pads outline: fixed, the design's pad frame scaled onto the outline") +
         (by_default ? " (some pad lies outside the outline)" : "");
}

// When there are runs, best must be a valid index into them, as it is used unchecked for the last
// line.
std::string summary_lines(const std::vector<Run_Result>& runs, int best, bool outlined, int grid, bool constrained) {
  if (runs.empty()) return "no run finished\n";
  std::vector<double> dead, cpu;
  std::vector<std::int64_t> wire;
  int fit = 0;
  for (const Run_Result& r : runs) {
    dead.push_back(r.dead_space);
    wire.push_back(r.wire);
    cpu.push_back(r.cpu_seconds);
    fit += r.fits ? 1 : 0;
  }
  // These are iterators into the three vectors. They stay on the extremes because the medians
  // below sort copies, not the vectors themselves.
  const auto [dmin, dmax] = std::minmax_element(dead.begin(), dead.end());
  const auto [wmin, wmax] = std::minmax_element(wire.begin(), wire.end());
  const auto [cmin, cmax] = std::minmax_element(cpu.begin(), cpu.end());
  char text[512];
  int n = std::snprintf(text, sizeof text, "min / median / max over %zu run%s: dead %.2f%% / %.2f%% / %.2f%%  wire ",
                        runs.size(), runs.size() == 1 ? "" : "s", *dmin, median(dead), *dmax);
  // The string takes the length snprintf returns, which is that of the full line, so the buffer
  // has to be large enough for all of it.
  std::string s(text, static_cast<std::size_t>(n));
  s += exact_decimal(*wmin, grid) + " / " + median_text(wire, grid) + " / " + exact_decimal(*wmax, grid);
  n = std::snprintf(text, sizeof text, "  cpu %.2f / %.2f / %.2f s\n", *cmin, median(cpu), *cmax);
  s.append(text, static_cast<std::size_t>(n));
  if (outlined) {
    // The early return above rules out a division by zero; 3 of 4 runs gives 75%.
    n = std::snprintf(text, sizeof text, "fits the outline: %d of %zu run%s (%.0f%%)\n", fit, runs.size(), runs.size() == 1 ? "" : "s",
                      100.0 * fit / static_cast<double>(runs.size()));
    s.append(text, static_cast<std::size_t>(n));
  }
  if (constrained) {
    const auto met = std::count_if(runs.begin(), runs.end(), [](const Run_Result& r) { return r.meets_constraints; });
    n = std::snprintf(text, sizeof text, "meets the constraints: %ld of %zu run%s (%.0f%%)\n", static_cast<long>(met),
                      runs.size(), runs.size() == 1 ? "" : "s", 100.0 * static_cast<double>(met) / static_cast<double>(runs.size()));
    s.append(text, static_cast<std::size_t>(n));
  }
  s += "best: " + run_line(runs[static_cast<std::size_t>(best)], outlined, grid, constrained) + '\n';
  return s;
}
