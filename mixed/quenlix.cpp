/*
 * Runs the area-and-wire search from the command line and logs its result. quenlix_main passes
 * quenlix_run to program_entry; quenlix_run turns the arguments into a Quenlix_Options, reads the
 * modules and checks the size limit and the result files, all before the search is seeded and
 * started. SA_Floorplanning copies the settings into the form run_search takes and brings the
 * final weights back. The finished area and wire are printed, then a rectangle block is appended
 * if both meet their targets, and one result line in any case.
 */
#include "mixed/quenlix.h"

#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <functional>
#include <iostream>
#include <iterator>
#include <limits>
#include <sstream>

#include "io/cli_number.h"
#include "io/cpu_clock.h"
#include "io/program_entry.h"
#include "mixed/save_out.h"


namespace {

// Largest accepted values of the count parameters.
constexpr long kMaxTimes = 1000000;
constexpr long kMaxHillClimbStage = 100000;
// Stays below the largest 32-bit int, 2147483647, since result_record casts avg_ratio to int.
constexpr float kMaxAvgRatio = 1e9f;

}  // namespace

// P, Term_T and k become the starting temperature, the final temperature and times. Because
// tuning's alpha and beta are overwritten at the end, a second call with the same tuning samples
// with the weights the first one ended at.
void SA_Floorplanning(Clo_Red_Graph& fp, Quenlix_Tuning& tuning, float P, float Term_T, float conv_rate, int k,
                      char mode) {
  Search_Options o;
  o.mode = mode;
  o.sample_alpha = tuning.alpha;
  o.sample_beta = tuning.beta;
  o.times = k;
  o.hill_climb_stage = tuning.hill_climb_stage;
  o.avg_ratio = tuning.avg_ratio;
  o.lamda = tuning.lamda;
  o.init_temp = P;
  o.term_temp = Term_T;
  o.conv_rate = conv_rate;
  run_search(fp, o);
  // The weights end at those of the temperature steps.
  tuning.alpha = o.alpha;
  tuning.beta = o.beta;
}

namespace {

// Returns false so that parse_args can print and refuse in one return statement.
bool refuse(const std::string& what) {
  std::cout << what << std::endl;
  return false;
}

// Needs argc of at least 2, as argv[1] is read unchecked; quenlix_run handles the shorter case
// first. Omitted arguments keep the defaults in o. A refusal can leave o partly filled, so the
// caller must not go on with it.
bool parse_args(int argc, char** argv, Quenlix_Options& o) {
  o.filename = argv[1];
  if (argc > 2) {
    // Only the first character counts: "area" passes as 'a', while an empty argument yields the
    // terminating zero and is refused.
    o.mode = argv[2][0];
    if (o.mode != 'a' && o.mode != 'w' && o.mode != 's') return refuse("Please enter 'a', 'w', or 's'");
  }
  // Every numeric parameter in its position, with its range and the line
  // that refuses it (the argument is appended in quotes).
  const auto within = [](double lo, double hi) { return [lo, hi](double x) { return x >= lo && x <= hi; }; };
  const auto above = [](double lo, double hi) { return [lo, hi](double x) { return x > lo && x <= hi; }; };
  const auto between = [](double lo, double hi) { return [lo, hi](double x) { return x > lo && x < hi; }; };
  // As a bound, infinity leaves that side open. A NaN still fails, because each comparison with it
  // is false.
  const double any = std::numeric_limits<double>::infinity();
  // Held as long long so that a huge argument meets the range test before it is narrowed to int.
  long long times = o.times, stage = o.hill_climb_stage;
  struct Param {
    long long* whole;  // an integer parameter, or
    float* real;       // a float one
    std::function<bool(double)> usable;
    std::string refusal;
  };
  // The order here is the order on the command line: params[0] is argv[3], so argv[5] sets
  // params[2], avg_ratio. A new entry in the middle shifts the arguments after it.
  const Param params[] = {
      {&times, nullptr, within(1, kMaxTimes), "times must be an integer from 1 to " + std::to_string(kMaxTimes)},
      {&stage, nullptr, within(0, kMaxHillClimbStage),
       "hill_climb_stage must be an integer from 0 to " + std::to_string(kMaxHillClimbStage)},
      // The log records avg_ratio as an int.
      {nullptr, &o.avg_ratio, above(0, kMaxAvgRatio), "avg_ratio must be a number greater than 0 and at most 1e9"},
      {&o.target_cost_A, nullptr, within(-any, any), "target_cost_A must be an integer"},
      {&o.target_cost_W, nullptr, within(-any, any), "target_cost_W must be an integer"},
      {nullptr, &o.init_temp, between(0, 1), "inital-temp must lie strictly between 0 and 1"},
      {nullptr, &o.term_temp, above(0, any), "terminal-temp must be greater than 0"},
      {nullptr, &o.temp_scale, within(-any, any), "temp-scale must be a number"},
      {nullptr, &o.cvg_r, within(-any, any), "convergence-ratio must be a number"},
  };
  constexpr int kFirstNumber = 3;
  for (int i = kFirstNumber; i < argc && i < kFirstNumber + static_cast<int>(std::size(params)); ++i) {
    const Param& p = params[i - kFirstNumber];
    const bool whole = p.whole != nullptr ? whole_int(argv[i], *p.whole) : whole_float(argv[i], *p.real);
    // Tested as stored, so a starting temperature that rounds to 1 as a float is refused.
    const double value = p.whole != nullptr ? static_cast<double>(*p.whole) : static_cast<double>(*p.real);
    if (!whole || !p.usable(value)) return refuse(p.refusal + ", got \"" + argv[i] + "\"");
  }
  warn_extra_arguments("quenlix", argc, argv, kFirstNumber + static_cast<int>(std::size(params)));
  // Both fit an int: they hold either the defaults or values within the limits tested above.
  o.times = static_cast<int>(times);
  o.hill_climb_stage = static_cast<int>(stage);
  return true;
}

// The time, mixed with what tells apart runs started in the same second:
// the process id and a nanosecond clock.
std::uint64_t run_seed() {
  std::uint64_t x = static_cast<std::uint64_t>(std::time(nullptr));
  // The upper half keeps the process id clear of the low 32 bits of the seconds.
  x ^= static_cast<std::uint64_t>(::getpid()) << 32;
  x ^= static_cast<std::uint64_t>(std::chrono::high_resolution_clock::now().time_since_epoch().count());
  // splitmix64's finaliser: nearby inputs give unrelated seeds, and the low
  // 32 bits that srand takes depend on all of them.
  x += 0x9e3779b97f4a7c15ULL;
  // Multiplying carries a bit's influence only upward; each shift and xor brings the high bits
  // back down.
  x = (x ^ (x >> 30)) * 0xbf58476d1ce4e5b9ULL;
  x = (x ^ (x >> 27)) * 0x94d049bb133111ebULL;
  return x ^ (x >> 31);
}

std::string result_record(double time_s, std::int64_t area, std::int64_t wire, const Quenlix_Options& o) {
  // The size suffices for a run's CPU time: each 64-bit count takes at most 20 characters and the
  // longest finite temp_scale 43. So n is the length really written.
  char buf[256];
  const int n = std::snprintf(buf, sizeof buf, "%.1f %lld %lld %d %d %d %.2f %.2f\n", time_s,
                              static_cast<long long>(area), static_cast<long long>(wire), o.times,
                              o.hill_climb_stage, static_cast<int>(o.avg_ratio), static_cast<double>(o.init_temp),
                              static_cast<double>(o.temp_scale));
  return std::string(buf, static_cast<std::size_t>(n));
}

// A result file the run could not write: one line on standard error.
void report_unwritable(const std::string& what, const std::string& file, int error) {
  std::cerr << "quenlix: " << what << " " << file << ": " << std::strerror(error) << std::endl;
}

// Before the search: each result file the run may write must be open to
// appending (or creatable in its folder), so that no search is spent on a
// result that cannot be kept.
bool result_files_writable(const Quenlix_Options& o) {
  const std::string base = o.filename + "_final";
  bool ok = true;
  // A failure here does not end the check, so one start can report both files.
  if (const int e = can_append(base + ".res"); e != 0) {
    report_unwritable("cannot write the result log", base + ".res", e);
    ok = false;
  }
  // A negative target, such as the default -1, counts as out of reach, so the rectangle file is
  // then not checked.
  const bool block_possible = o.target_cost_A >= 0 && o.target_cost_W >= 0;
  if (const int e = block_possible ? can_append(base + ".out") : 0; e != 0) {
    report_unwritable("cannot write the rectangle file", base + ".out", e);
    ok = false;
  }
  return ok;
}

int quenlix_run(int argc, char** argv) {
  if (argc <= 1) {
    const Quenlix_Tuning defaults;
    std::printf("Usage: quenlix <filename> [times=%d] [hill_climb_stage=%d]\n", 10, defaults.hill_climb_stage);
    std::printf("             [avg_ratio=%d]\n", static_cast<int>(defaults.avg_ratio));
    std::printf("             [inital-temp=%.2f] [terminal-temp=%.2f]\n", 0.9, 0.3);
    std::printf("             [temp-scale=%.2f]  [convergence-ratio=%.2f\n", 0.9, 0.98);
    std::fflush(stdout);
    return EXIT_USAGE;
  }
  Quenlix_Options o;
  if (!parse_args(argc, argv, o)) return EXIT_INPUT;
  Quenlix_Tuning tuning;
  tuning.hill_climb_stage = o.hill_climb_stage;
  tuning.avg_ratio = o.avg_ratio;

  // Started before the input is read, so the logged time covers reading and checks as well as the
  // search.
  double time_s = user_cpu_seconds();
  Clo_Red_Graph fp;
  fp.read(o.filename, std::cerr);
  fp.require_placeable(o.filename);
  // The cast makes the product 64-bit before it is compared. With times 1000000, 1073 modules give
  // 2146000000 and pass; 1074 give 2148000000 and are refused.
  if (static_cast<long long>(o.times) * fp.size() * 2 > INT32_MAX) {
    std::cout << "times " << o.times << " is too large for " << fp.size() << " modules" << std::endl;
    return EXIT_INPUT;
  }
  if (!result_files_writable(o)) return EXIT_OUTPUT;
  const std::uint64_t seed = run_seed();
  fp.random().seed(seed);
  fp.init_square();
  // temp_scale is not passed on; it only appears in the result line.
  SA_Floorplanning(fp, tuning, o.init_temp, o.term_temp, o.cvg_r, o.times, o.mode);
  const std::int64_t area = fp.getArea();
  const std::int64_t wire = fp.getWire();
  std::cout << "Area=" << area << '\n' << "Wire=" << wire << '\n' << std::flush;
  time_s = user_cpu_seconds() - time_s;

  int status = EXIT_COMPLETED;
  std::string filename = o.filename + "_final";
  // A separate copy, because save_rect_line appends ".out" to its argument, while filename still
  // needs ".res".
  std::string filename1 = filename;
  if (area <= o.target_cost_A && wire <= o.target_cost_W) {
    if (const int e = save_rect_line(filename1, fp, time_s); e != 0) {
      report_unwritable("could not append the rectangle block to", filename1, e);
      // The result line is still tried after this, and its success does not reset the status.
      status = EXIT_OUTPUT;
    }
  }
  filename += ".res";
  if (const int e = append_whole(filename, result_record(time_s, area, wire, o)); e != 0) {
    report_unwritable("could not append the result line to", filename, e);
    status = EXIT_OUTPUT;
  }
  return status;
}

}  // namespace

int quenlix_main(int argc, char** argv) { return program_entry("quenlix", quenlix_run, argc, argv); }
