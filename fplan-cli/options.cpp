#include "fplan-cli/options.h"

#include <unistd.h>

#include <CLI/CLI.hpp>
#include <charconv>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <iostream>
#include <stdexcept>

#include "errors/exit_status.h"
#include "search/search.h"

const char* const kFplanVersion = "fplan 1.0";

namespace {

// Largest accepted values.
constexpr long long kMaxEffort = 1000000;  // as quenlix's times
constexpr long long kMaxRuns = 100000;
constexpr long long kMaxJobs = 4096;
constexpr double kMaxSeconds = 1e7;
constexpr double kMaxAspect = 1000;
constexpr double kMaxWhitespace = 10000;  // percent

struct Bad_Option : std::runtime_error {
  using std::runtime_error::runtime_error;
};

// A whole integer from lo to hi.
long long whole(const std::string& option, const std::string& text, long long lo, long long hi) {
  long long v = 0;
  const char* end = text.data() + text.size();
  auto [p, ec] = std::from_chars(text.data(), end, v);
  if (ec != std::errc() || p != end || text.empty() || v < lo || v > hi)
    throw Bad_Option(option + " needs a whole number from " + std::to_string(lo) + " to " + std::to_string(hi) +
                     ", got '" + text + "'");
  return v;
}

// A whole finite number greater than lo (or equal, when lo_allowed) and at most hi.
double number(const std::string& option, const std::string& text, double lo, bool lo_allowed, double hi,
              const std::string& range) {
  double v = 0;
  const char* end = text.data() + text.size();
  auto [p, ec] = std::from_chars(text.data(), end, v);
  if (ec != std::errc() || p != end || text.empty() || !std::isfinite(v) || v < lo || (v == lo && !lo_allowed) ||
      v > hi)
    throw Bad_Option(option + " needs a number " + range + ", got '" + text + "'");
  return v;
}

}  // namespace

Parse_Outcome parse_options(int argc, char** argv, Fplan_Options& o) {
  CLI::App app{"Floorplans the modules of INPUT: a module file (.yal) or a GSRC Bookshelf design\n"
               "(BASE or BASE.blocks, read with BASE.nets and BASE.pl). Runs one or more seeded\n"
               "searches, keeps the best placement and prints a line per run and a summary.\n"
               "Soft blocks (Bookshelf softrectangular AREA MIN MAX, aspect = height/width) are\n"
               "shaped by the search; module files hold hard modules only.",
               "fplan"};
  app.set_version_flag("-V,--version", kFplanVersion);
  app.get_formatter()->column_width(30);
  std::string mode, alpha, beta, seed, time_limit, effort, runs, jobs, outline, aspect, whitespace, start_temp;
  app.add_option("INPUT", o.input, "module file, or Bookshelf design BASE / BASE.blocks")->required();
  app.add_option("-m,--mode", mode, "cost: area, wire (weighted area and wire) or scaled (both against their first values); default area")
      ->type_name("MODE");
  app.add_option("--alpha", alpha, "weight of the area in modes wire and scaled (default 0.45; scaled 0.5)")->type_name("A");
  app.add_option("--beta", beta, "weight of the wire length in modes wire and scaled (default 0.55; scaled 0.5)")->type_name("B");
  app.add_option("-s,--seed", seed, "seed of the first run (default: from the time and process id)")->type_name("N");
  app.add_option("-t,--time-limit", time_limit, "CPU seconds of each run; the cooling is planned for it")
      ->type_name("SECONDS");
  app.add_option("--effort", effort, "run length without a time limit: moves per module and step (default 10)")
      ->type_name("K");
  app.add_option("-n,--runs", runs, "independent runs, seeds N, N+1, ...; the best is kept (default 1)")
      ->type_name("R");
  app.add_option("-j,--jobs", jobs, "runs at once (default: the number of processors)")->type_name("J");
  app.add_option("--outline", outline, "fixed outline [0,W] x [0,H]")->type_name("W,H");
  app.add_option("--aspect", aspect, "fixed outline of height/width R (default 1 when --whitespace is given)")
      ->type_name("R");
  app.add_option("--whitespace", whitespace,
                 "fixed outline with P percent more area than the modules (default 10 when --aspect is given)")
      ->type_name("P");
  app.add_option("--start", o.start, "start from the placement in FILE (Bookshelf .pl naming every module)")
      ->type_name("FILE");
  char start_temp_help[160];
  std::snprintf(start_temp_help, sizeof start_temp_help,
                "with --start: acceptance of an average uphill move when annealing begins, above 0.3 and below 1 "
                "(default %g)",
                static_cast<double>(kDefaultStartTemp));
  app.add_option("--start-temp", start_temp, start_temp_help)->type_name("A");
  app.add_option("-o,--out", o.out_base, "write the best placement to BASE.pl and BASE.rect")->type_name("BASE");
  app.add_option("--svg", o.svg, "draw the best placement as SVG into FILE")->type_name("FILE");
  app.add_option("--def", o.def, "write the best placement as DEF into FILE (blocks, die, pads)")->type_name("FILE");
  app.add_option("--lef", o.lef, "write every block as a LEF macro into FILE")->type_name("FILE");
  app.add_option("--json", o.json, "write the summary as JSON into FILE (- for standard output)")->type_name("FILE");
  bool no_mirror = false;
  app.add_flag("--no-mirror", no_mirror, "modes wire and scaled: never mirror a module (default: mirror where the wire gets shorter)");
  app.add_flag("-q,--quiet", o.quiet, "print nothing but errors");
  try {
    app.parse(argc, argv);
  } catch (const CLI::CallForHelp&) {
    std::cout << app.help() << "Exit status: 0 done, 2 bad input or option, 3 engine failure, 4 outputs not written,\n"
                               "5 no run met the fixed outline, 130/143 interrupted. See fplan(1).\n";
    return {false, EXIT_DONE};
  } catch (const CLI::CallForVersion& e) {
    std::cout << e.what() << '\n';
    return {false, EXIT_DONE};
  } catch (const CLI::ParseError& e) {
    std::cerr << "fplan: " << e.what() << " (try --help)\n";
    return {false, EXIT_INPUT};
  }

  try {
    if (!mode.empty()) {
      if (mode == "area" || mode == "a")
        o.mode = 'a';
      else if (mode == "wire" || mode == "w")
        o.mode = 'w';
      else if (mode == "scaled" || mode == "s")
        o.mode = 's';
      else
        throw Bad_Option("--mode needs area, wire or scaled, got '" + mode + "'");
      o.mode_name = o.mode == 'a' ? "area" : o.mode == 'w' ? "wire" : "scaled";
    }
    o.mirror = !no_mirror;
    if (o.mode == 's') o.alpha = o.beta = kScaledWeight;
    if (!alpha.empty()) o.alpha = static_cast<float>(number("--alpha", alpha, 0, true, 1e6, "from 0 to 1e6"));
    if (!beta.empty()) o.beta = static_cast<float>(number("--beta", beta, 0, true, 1e6, "from 0 to 1e6"));
    if (o.alpha == 0 && o.beta == 0) throw Bad_Option("--alpha and --beta cannot both be 0");
    if (!seed.empty()) {
      o.seed = static_cast<std::uint32_t>(whole("--seed", seed, 0, 4294967295LL));
      o.seed_given = true;
    }
    if (!time_limit.empty())
      o.time_limit = number("--time-limit", time_limit, 0, false, kMaxSeconds, "of seconds greater than 0");
    if (!effort.empty()) o.effort = static_cast<int>(whole("--effort", effort, 1, kMaxEffort));
    if (!runs.empty()) o.runs = static_cast<int>(whole("--runs", runs, 1, kMaxRuns));
    const long cores = sysconf(_SC_NPROCESSORS_ONLN);
    o.jobs = cores > 0 ? static_cast<int>(std::min<long>(cores, kMaxJobs)) : 1;
    if (!jobs.empty()) o.jobs = static_cast<int>(whole("--jobs", jobs, 1, kMaxJobs));
    if (!outline.empty()) {
      const std::size_t comma = outline.find(',');
      if (comma == std::string::npos) throw Bad_Option("--outline needs W,H, got '" + outline + "'");
      o.outline_width = number("--outline", outline.substr(0, comma), 0, false, 1e12, "W,H with W and H greater than 0");
      o.outline_height = number("--outline", outline.substr(comma + 1), 0, false, 1e12, "W,H with W and H greater than 0");
    }
    if (!aspect.empty()) o.aspect = number("--aspect", aspect, 0, false, kMaxAspect, "greater than 0 and at most 1000");
    if (!whitespace.empty())
      o.whitespace = number("--whitespace", whitespace, 0, true, kMaxWhitespace, "of percent from 0 to 10000");
    if (!start_temp.empty()) {
      if (o.start.empty()) throw Bad_Option("--start-temp needs --start");
      // Below the temperature where every search ends there is nothing to anneal.
      const double end = static_cast<double>(Search_Options{}.term_temp);
      const double v = number("--start-temp", start_temp, end, false, 1, "above 0.3 and below 1");
      if (v == 1) throw Bad_Option("--start-temp needs a number above 0.3 and below 1, got '" + start_temp + "'");
      o.start_temp = static_cast<float>(v);
    }
    if (o.outline_width && (o.aspect || o.whitespace))
      throw Bad_Option("--outline cannot be combined with --aspect or --whitespace");
  } catch (const Bad_Option& e) {
    std::cerr << "fplan: " << e.what() << '\n';
    return {false, EXIT_INPUT};
  }
  if (o.seed_given) return {true, EXIT_DONE};
  // Clock and process id, mixed so that commands started together differ.
  const auto now = static_cast<std::uint64_t>(std::chrono::system_clock::now().time_since_epoch().count());
  std::uint64_t h = now ^ (static_cast<std::uint64_t>(getpid()) << 32);
  h ^= h >> 33;
  h *= 0xff51afd7ed558ccdULL;
  h ^= h >> 33;
  o.seed = static_cast<std::uint32_t>(h);
  return {true, EXIT_DONE};
}

void outline_size(const Fplan_Options& o, std::int64_t module_area, double& width, double& height) {
  if (o.outline_width) {
    width = *o.outline_width;
    height = *o.outline_height;
    return;
  }
  const double r = o.aspect.value_or(1.0);
  const double p = o.whitespace.value_or(10.0);
  width = std::sqrt((1 + p / 100) * static_cast<double>(module_area) / r);
  height = r * width;
}
