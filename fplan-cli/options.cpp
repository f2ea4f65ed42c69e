/*
 * Turns the command line into Fplan_Options and derives the outline's size and the run settings
 * from them. parse_options declares the options to CLI11, has expand_options rewrite the arguments
 * to full option names, and lets CLI11 store most values as text. A second pass then converts and
 * checks that text in a fixed order, since some defaults depend on the mode and on other options.
 * Bad input is thrown as Bad_Option or by CLI11 and becomes a message and an exit status before
 * parse_options returns. outline_size and run_settings work on the options it filled.
 */
#include "fplan-cli/options.h"

#include <unistd.h>

#include <CLI/CLI.hpp>
#include <algorithm>
#include <charconv>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <iostream>
#include <stdexcept>
#include <vector>

#include "api/outline.h"
#include "api/pad_model.h"
#include "errors/exit_status.h"
#include "search/search.h"

namespace {

// Largest accepted values.
constexpr long long kMaxEffort = 1000000;  // as quenlix's times
// Like kMaxEffort, the limits for runs and jobs fit an int, which the casts in parse_options
// depend on.
constexpr long long kMaxRuns = 100000;
constexpr long long kMaxJobs = 4096;
constexpr double kMaxSeconds = 1e7;
constexpr double kMaxAspect = 1000;
constexpr double kMaxWhitespace = 10000;  // percent

// Carries the message for a bad option or value; both try blocks of parse_options catch it, so it
// does not leave this file.
struct Bad_Option : std::runtime_error {
  using std::runtime_error::runtime_error;
};

// A whole integer from lo to hi.
long long whole(const std::string& option, const std::string& text, long long lo, long long hi) {
  long long v = 0;
  const char* end = text.data() + text.size();
  auto [p, ec] = std::from_chars(text.data(), end, v);
  // from_chars stops at the first character it cannot use, so "12x" and "1e3" leave p short of the
  // end and are refused. A number too large for long long is reported through ec.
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
  // NaN compares false with both bounds, so it needs the isfinite test. lo_allowed decides about
  // the lower bound itself: --alpha 0 passes, --time-limit 0 does not. The upper bound is always
  // allowed, and range is only the wording of it all for the message.
  if (ec != std::errc() || p != end || text.empty() || !std::isfinite(v) || v < lo || (v == lo && !lo_allowed) ||
      v > hi)
    throw Bad_Option(option + " needs a number " + range + ", got '" + text + "'");
  return v;
}

// Edit distance with transpositions: "tmie" is one step from "time".
std::size_t distance(const std::string& a, const std::string& b) {
  // d[i][j] is the number of steps from the first i letters of a to the first j letters of b; the
  // first row and column are pure insertions and deletions.
  std::vector<std::vector<std::size_t>> d(a.size() + 1, std::vector<std::size_t>(b.size() + 1));
  for (std::size_t i = 0; i <= a.size(); ++i) d[i][0] = i;
  for (std::size_t j = 0; j <= b.size(); ++j) d[0][j] = j;
  for (std::size_t i = 1; i <= a.size(); ++i)
    for (std::size_t j = 1; j <= b.size(); ++j) {
      // The cheapest of dropping a letter, adding one, and replacing one, which is free when the
      // letters agree.
      d[i][j] = std::min({d[i - 1][j] + 1, d[i][j - 1] + 1, d[i - 1][j - 1] + (a[i - 1] == b[j - 1] ? 0 : 1)});
      // Two swapped neighbours cost one step, counted from before both. For "tmie" and "time",
      // d[3][3] becomes d[1][1] + 1 = 1, where two replacements would make it 2.
      if (i > 1 && j > 1 && a[i - 1] == b[j - 2] && a[i - 2] == b[j - 1]) d[i][j] = std::min(d[i][j], d[i - 2][j - 2] + 1);
    }
  return d[a.size()][b.size()];
}

// One spelling of an option, long or short; an option with both has an entry in each of
// expand_options' lists.
struct Known_Option {
  std::string name;  // without dashes
  bool takes_value = false;
};

// The long option closest to `typed`, as a whole or by its start; empty when
// none is close.
std::string closest(const std::string& typed, const std::vector<Known_Option>& longs) {
  std::string best;
  // One more than the steps allowed, as the test below is strict: a name of 4 letters may be 2
  // steps off, one of 12 letters 4.
  std::size_t best_d = std::max<std::size_t>(2, typed.size() / 3) + 1;
  for (const Known_Option& k : longs) {
    // Comparing with the start of equal length finds misspelt abbreviations, and the extra step
    // makes a match of the whole name count for more. "whits" is 5 steps from "whitespace" but 1
    // from "white", so it scores 2.
    const std::size_t d = std::min(distance(typed, k.name), distance(typed, k.name.substr(0, typed.size())) + 1);
    // On a tie the option declared first stays.
    if (d < best_d) {
      best_d = d;
      best = k.name;
    }
  }
  return best;
}

// GNU getopt's rules before CLI11 sees the arguments: a unique start of a
// long option stands for it; an unknown option is named, with the option
// it most likely meant, rather than left for the parser to report the
// input as unexpected.
std::vector<std::string> expand_options(int argc, char** argv, const CLI::App& app) {
  std::vector<Known_Option> longs, shorts;
  for (const CLI::Option* opt : app.get_options()) {
    // Flags expect no value and have a minimum of 0. INPUT has neither a long nor a short name, so
    // it adds nothing to the lists.
    const bool value = opt->get_expected_min() != 0;
    for (const std::string& n : opt->get_lnames()) longs.push_back({n, value});
    for (const std::string& n : opt->get_snames()) shorts.push_back({n, value});
  }
  std::vector<std::string> args;
  for (int i = 1; i < argc; ++i) {
    std::string a = argv[i];
    if (a == "--") {
      // Copies "--" itself and everything after it unchanged, so that names beginning with a dash
      // are not looked up as options.
      for (; i < argc; ++i) args.emplace_back(argv[i]);
      break;
    }
    bool value = false;
    bool inline_value = false;
    if (a.starts_with("--")) {
      const std::size_t eq = a.find('=');
      const std::string name = a.substr(2, eq == std::string::npos ? std::string::npos : eq - 2);
      inline_value = eq != std::string::npos;
      std::vector<const Known_Option*> hits;
      for (const Known_Option& k : longs) {
        // An exact name drops the longer ones found so far: "--start" is also the beginning of
        // "--start-temp" but means itself.
        if (k.name == name) {
          hits = {&k};
          break;
        }
        // Without the test for an empty name, "--=5" would match every long option.
        if (!name.empty() && k.name.starts_with(name)) hits.push_back(&k);
      }
      if (hits.empty()) {
        const std::string near = closest(name, longs);
        throw Bad_Option("unknown option '--" + name + "'" + (near.empty() ? "" : " (did you mean '--" + near + "'?)"));
      }
      // "--a" ends here, for example, as it begins both "--alpha" and "--aspect".
      if (hits.size() > 1) {
        std::string message = "option '--" + name + "' is ambiguous; possibilities:";
        for (const Known_Option* k : hits) message.append(" '--").append(k->name).append("'");
        throw Bad_Option(message);
      }
      // Puts the full name in place and keeps the value with its '=': "--whit=5" becomes
      // "--whitespace=5".
      a = "--" + hits.front()->name + (inline_value ? a.substr(eq) : "");
      value = hits.front()->takes_value && !inline_value;
      if (inline_value && !hits.front()->takes_value)
        throw Bad_Option("option '--" + hits.front()->name + "' takes no value");
    } else if (a.size() > 1 && a[0] == '-') {
      // Short options, possibly bundled (-qs 1): the first that takes a value ends the bundle.
      for (std::size_t c = 1; c < a.size(); ++c) {
        const std::string name(1, a[c]);
        const auto k = std::find_if(shorts.begin(), shorts.end(), [&](const Known_Option& s) { return s.name == name; });
        if (k == shorts.end()) throw Bad_Option("unknown option '-" + name + "'");
        if (k->takes_value) {
          // In "-qs 1" the s is the last letter, so its value is the next argument. In "-s1" the
          // rest of the word is the value, and the break keeps it from being read as more options.
          value = c + 1 == a.size();
          break;
        }
      }
    }
    // Words without a dash and a lone "-" arrive here unchanged.
    args.push_back(a);
    if (value) {
      if (i + 1 >= argc) throw Bad_Option("option '" + a + "' needs a value");
      // The value is copied along with its option, so the loop never takes it for an option of its
      // own.
      args.emplace_back(argv[++i]);
    }
  }
  return args;
}

}  // namespace

// Options not given mostly keep the value o came with, so o should be fresh. When the outcome says
// not to run, o may be partly filled and only the status counts: EXIT_DONE after help or version,
// EXIT_INPUT after a bad command line.
Parse_Outcome parse_options(int argc, char** argv, Fplan_Options& o) {
  CLI::App app{"Floorplans the modules of INPUT: a module file (.yal) or a GSRC Bookshelf design\n"
               "(BASE or BASE.blocks, read with BASE.nets and BASE.pl). Runs one or more seeded\n"
               "searches, keeps the best placement and prints a line per run and a summary.\n"
               "Soft blocks (Bookshelf softrectangular AREA MIN MAX, aspect = height/width) are\n"
               "shaped by the search; module files hold hard modules only.",
               "fplan"};
  app.set_version_flag("-V,--version", kFplanVersion);
  app.get_formatter()->column_width(30);
  // As with GNU tools, an option given twice takes its last value.
  app.option_defaults()->multi_option_policy(CLI::MultiOptionPolicy::TakeLast);
  // These are taken as text so that whole() and number() can check them and word the errors; one
  // left empty counts as not given.
  std::string mode, alpha, beta, seed, time_limit, effort, runs, jobs, outline, aspect, whitespace, start_temp;
  app.add_option("INPUT", o.input, "module file, or Bookshelf design BASE / BASE.blocks")->required();
  app.add_option("-m,--mode", mode, "cost: area, wire (weighted area and wire) or scaled (both against their first values); default area")
      ->type_name("MODE");
  app.add_option("--alpha", alpha, "weight of the area in modes wire and scaled (default 0.45; wire in an outline 0.2; scaled 0.5)")->type_name("A");
  app.add_option("--beta", beta, "weight of the wire length in modes wire and scaled (default 0.55; wire in an outline 0.8; scaled 0.5)")->type_name("B");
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
  app.add_option("--pads", o.pads,
                 "in a fixed outline: pads where the design puts them (given) or its pad frame scaled onto the "
                 "outline (outline); default given when every pad lies within the outline, else outline")
      ->type_name("MODEL");
  app.add_option("--start", o.start, "start from the placement in FILE (Bookshelf .pl naming every module)")
      ->type_name("FILE");
  // The default is printed from its constant so that the help follows it; snprintf cuts the text
  // if it ever outgrows the buffer.
  char start_temp_help[160];
  std::snprintf(start_temp_help, sizeof start_temp_help,
                "with --start: acceptance of an average uphill move when annealing begins, above 0.3 and below 1 "
                "(default %g)",
                static_cast<double>(kDefaultStartTemp));
  app.add_option("--start-temp", start_temp, start_temp_help)->type_name("A");
  app.add_option("--constraints", o.constraints,
                 "constraints in FILE (JSON: fixed blocks, halos, blockages, edges, regions, groups, orientations); "
                 "refused when they cannot be met, every run checked against them")
      ->type_name("FILE");
  app.add_option("-o,--out", o.out_base, "write the best placement to BASE.pl and BASE.rect (BASE.pl given: the same)")->type_name("BASE");
  app.add_option("--svg", o.svg, "draw the best placement as SVG into FILE (- for standard output)")->type_name("FILE");
  app.add_option("--def", o.def, "write the best placement as DEF into FILE (blocks, die, pads)")->type_name("FILE");
  app.add_option("--lef", o.lef, "write every block as a LEF macro into FILE")->type_name("FILE");
  app.add_option("--json", o.json, "write the summary as JSON into FILE (- for standard output)")->type_name("FILE");
  bool no_mirror = false;
  app.add_flag("--no-mirror", no_mirror, "modes wire and scaled: never mirror a module (default: mirror where the wire gets shorter)");
  app.add_flag("-q,--quiet", o.quiet, "print nothing but errors");
  try {
    std::vector<std::string> args = expand_options(argc, argv, app);
    std::reverse(args.begin(), args.end());  // CLI11 takes them last first
    app.parse(args);
  } catch (const Bad_Option& e) {
    std::cerr << "fplan: " << e.what() << " (try --help)\n";
    return {false, EXIT_INPUT};
  } catch (const CLI::CallForHelp&) {
    std::cout << app.help() << "Exit status: 0 done, 2 bad input or option, 3 engine failure, 4 outputs not written,\n"
                               "5 no run met the fixed outline or the constraints, 130/143 interrupted. See fplan(1).\n";
    return {false, EXIT_DONE};
  } catch (const CLI::CallForVersion& e) {
    std::cout << e.what() << '\n';
    return {false, EXIT_DONE};
  } catch (const CLI::ExtrasError&) {
    std::cerr << "fplan: one INPUT only, got more (try --help)\n";
    return {false, EXIT_INPUT};
  } catch (const CLI::ParseError& e) {
    // The help, version and extra-argument exceptions derive from ParseError in CLI11, so this
    // general handler has to stay last.
    std::cerr << "fplan: " << e.what() << " (try --help)\n";
    return {false, EXIT_INPUT};
  }

  try {
    if (!mode.empty()) {
      o.mode = mode_of(mode);
      if (o.mode == 0) throw Bad_Option("--mode needs area, wire or scaled, got '" + mode + "'");
      o.mode_name = o.mode == 'a' ? "area" : o.mode == 'w' ? "wire" : "scaled";
    }
    o.mirror = !no_mirror;
    // The weights that go with the mode are set before --alpha and --beta are read, so a given
    // weight replaces only its own default. With --mode wire --outline 100,50 --alpha 0.3, alpha
    // is 0.3 and beta stays kOutlineWireBeta.
    if (o.mode == 's') o.alpha = o.beta = kScaledWeight;
    if (o.mode == 'w' && (!outline.empty() || !aspect.empty() || !whitespace.empty())) {
      o.alpha = kOutlineWireAlpha;
      o.beta = kOutlineWireBeta;
    }
    if (!alpha.empty()) o.alpha = static_cast<float>(number("--alpha", alpha, 0, true, 1e6, "from 0 to 1e6"));
    if (!beta.empty()) o.beta = static_cast<float>(number("--beta", beta, 0, true, 1e6, "from 0 to 1e6"));
    // Tested on the stored floats, so 1e-60, which becomes 0 as a float, counts as 0 too.
    if (o.alpha == 0 && o.beta == 0) throw Bad_Option("--alpha and --beta cannot both be 0");
    if (!seed.empty()) {
      // The upper bound is the largest 32-bit unsigned value, so the cast keeps every seed
      // accepted.
      o.seed = static_cast<std::uint32_t>(whole("--seed", seed, 0, 4294967295LL));
      o.seed_given = true;
    }
    if (!time_limit.empty())
      o.time_limit = number("--time-limit", time_limit, 0, false, kMaxSeconds,
                            "of seconds greater than 0 and at most 10000000");
    if (!time_limit.empty() && !effort.empty())
      throw Bad_Option("--time-limit and --effort cannot be combined: the time limit sets the run length");
    if (!effort.empty()) o.effort = static_cast<int>(whole("--effort", effort, 1, kMaxEffort));
    if (!runs.empty()) o.runs = static_cast<int>(whole("--runs", runs, 1, kMaxRuns));
    const long cores = sysconf(_SC_NPROCESSORS_ONLN);
    // sysconf gives -1 when it cannot tell, and then one run goes at a time. The cap keeps this
    // default within what --jobs itself accepts.
    o.jobs = cores > 0 ? static_cast<int>(std::min<long>(cores, kMaxJobs)) : 1;
    if (!jobs.empty()) o.jobs = static_cast<int>(whole("--jobs", jobs, 1, kMaxJobs));
    if (!outline.empty()) {
      // Only the first comma splits: "100,50,2" leaves "50,2" as the height, which number()
      // refuses.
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
      // The bound comes from Search_Options while the messages and the help spell out 0.3, so a
      // change of term_temp has to reach those texts as well.
      const double v = number("--start-temp", start_temp, end, false, 1, "above 0.3 and below 1");
      // number() accepts its upper bound, so exactly 1 is turned away here.
      if (v == 1) throw Bad_Option("--start-temp needs a number above 0.3 and below 1, got '" + start_temp + "'");
      o.start_temp = static_cast<float>(v);
    }
    // -o out.pl means the base out, not out.pl.pl.
    for (const char* ext : {".pl", ".rect"})
      if (o.out_base.ends_with(ext) && o.out_base.size() > std::strlen(ext)) o.out_base.resize(o.out_base.size() - std::strlen(ext));
    // Both would be written to the same stream, one after the other, and neither could be read
    // alone.
    if (o.svg == "-" && o.json == "-") throw Bad_Option("--svg and --json cannot both go to standard output");
    // These tests ask whether a value was given, not whether it is nonzero, so --whitespace 0
    // conflicts with --outline too.
    if (o.outline_width && (o.aspect || o.whitespace))
      throw Bad_Option("--outline cannot be combined with --aspect or --whitespace");
    if (!pad_model_known(o.pads)) throw Bad_Option("--pads needs given or outline, got '" + o.pads + "'");
    if (!o.pads.empty() && !o.outlined())
      throw Bad_Option("--pads needs a fixed outline (--outline, or --aspect and --whitespace)");
  } catch (const Bad_Option& e) {
    std::cerr << "fplan: " << e.what() << '\n';
    return {false, EXIT_INPUT};
  }
  if (o.seed_given) return {true, EXIT_DONE};
  // Clock and process id, mixed so that commands started together differ.
  const auto now = static_cast<std::uint64_t>(std::chrono::system_clock::now().time_since_epoch().count());
  // The process id goes above bit 31 while the seed keeps only the low 32 bits. Without the two
  // shifts by 33, which bring high bits down, it would have no effect on the seed.
  std::uint64_t h = now ^ (static_cast<std::uint64_t>(getpid()) << 32);
  h ^= h >> 33;
  h *= 0xff51afd7ed558ccdULL;
  h ^= h >> 33;
  o.seed = static_cast<std::uint32_t>(h);
  return {true, EXIT_DONE};
}

// Gives the outline in grid units. A given W,H is in design units and is scaled: 50,20 on a grid
// of 100 becomes 5000 by 2000. It does not check that an outline was asked for, so callers test
// outlined() first, as fplan_main does.
void outline_size(const Fplan_Options& o, std::int64_t module_area, int grid, double& width, double& height) {
  if (o.outline_width) {
    width = *o.outline_width * grid;
    height = *o.outline_height * grid;
    return;
  }
  // Whichever of the two is missing gets its default: --whitespace 20 alone means aspect 1,
  // --aspect 2 alone means 10 percent.
  outline_from(module_area, o.aspect.value_or(1.0), o.whitespace.value_or(10.0), width, height);
}

// Copies what shapes a single search; the seed, the number of runs and the jobs stay in o, which
// fplan_main hands to run_all beside these settings. The outline is expected in grid units, as
// outline_size returns it, and is 0 by 0 when there is none. The pads are filled in by the caller
// afterwards.
Run_Settings run_settings(const Fplan_Options& o, double outline_width, double outline_height) {
  Run_Settings s;
  s.mode = o.mode;
  s.alpha = o.alpha;
  s.beta = o.beta;
  s.effort = o.effort;
  s.time_limit = o.time_limit;
  s.mirror = o.mirror;
  s.from_start = !o.start.empty();
  s.start_temp = o.start_temp;
  s.outline_width = outline_width;
  s.outline_height = outline_height;
  return s;
}
