// The area annealer checks its best-area invariant in every build type.
#undef NDEBUG
#include "fplan/morvane.h"

#include "io/cli_number.h"
#include "io/program_entry.h"
#include "io/trace_file.h"

#include <algorithm>
#include <cassert>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <iostream>

namespace {

// Rise in area assumed for the first two temperature steps, and the estimate
// used when the random walk meets no rise at all.
constexpr float kAssumedRise = 200.0f;
// Largest `times`: keeps moves per step (2 * times * modules) within int.
constexpr long kMaxTimes = 1000000;
// Most temperature steps a run may take. Schedules whose cooling test needs
// more are refused; the loop stops here too, in case single-precision
// rounding keeps the temperature from falling as the schedule says.
constexpr int kMaxTemperatureSteps = 10000;

// Floats in a text stream's default form: six significant digits.
std::string fmt(double x) {
  char buf[64];
  std::snprintf(buf, sizeof buf, "%g", x);
  return buf;
}

// The shortest text that reads back as x.
std::string shortest(float x) {
  char buf[32];
  const auto r = std::to_chars(buf, buf + sizeof buf, x);
  // to_chars writes no terminating zero, so the length has to come from r.ptr.
  return std::string(buf, r.ptr);
}

float narrow_exp(float x) { return static_cast<float>(std::exp(static_cast<double>(x))); }
// Solves exp(rise / T) = P for T. P lies below 1, so T is negative and larger rises are accepted
// less often: rise 200 and P 0.9 give T of about -1898, at which a rise of 400 passes with
// probability 0.81.
float temperature_for(float rise, float P) {
  return static_cast<float>(static_cast<double>(rise) / std::log(static_cast<double>(P)));
}

// Steps after which Actual_T falls below Term_T, convergence aside: steps 1
// and 2 show 1, and after step n >= 3 Actual_T is P^(1 / r^(n - 2)).
double temperature_steps(float P, float r, float Term_T) {
  // Actual_T is still 1 after the first step, already below such a Term_T.
  if (Term_T > 1.0f) return 1;
  // The defaults 0.9, 0.95 and 0.5 give q of about 6.58; ln(q) / -ln(0.95) is about 36.7, so 37
  // cooling steps follow the first two, 39 in all.
  const double q = std::log(static_cast<double>(Term_T)) / std::log(static_cast<double>(P));
  // Term_T = 1 makes q zero, which has no logarithm; step 3 is the first to bring Actual_T below
  // 1.
  if (q <= 0) return 3;
  return 2 + std::max(1.0, std::floor(std::log(q) / -std::log(static_cast<double>(r))) + 1);
}

}  // namespace

// Keeps every move whatever its cost, unlike the annealer, and leaves fp at the cheapest placement
// met, from which the annealing then starts.
float Random_Floorplanning(Clo_Red_Graph& fp, int times) {
  Solution Best;
  fp.packing();
  fp.get_solution(Best);
  double total_cost = 0;
  int t = 0;
  const int N = fp.size() * times;
  double pre_cost = static_cast<double>(fp.get_cost());
  for (int i = 0; i < N; ++i) {
    fp.permutate();
    fp.Test();
    fp.packing();
    const double cost = static_cast<double>(fp.get_cost());
    // pre_cost moves only here, so it holds the highest cost so far: costs 100, 130, 90, 120, 150
    // count rises of 30 and 20, an average of 25.
    if (cost - pre_cost > 0) {
      total_cost += cost - pre_cost;
      ++t;
      pre_cost = cost;
    }
    if (cost <= static_cast<double>(Best.cost)) {
      fp.get_solution(Best);
      std::cout << "==> Cost=" << Best.cost << '\n';
    }
  }
  fp.recover(Best);
  // Also keeps the division below from dividing by zero.
  if (t == 0) return kAssumedRise;
  return static_cast<float>(total_cost / t);
}

// E is the placement the search stands on and Best the cheapest seen. Each move changes fp in
// place; an accepted one is copied into E, a rejected one is undone by recovering E.
void SA_Floorplanning(Clo_Red_Graph& fp, float P, float r, float Term_T, float conv_rate, int k) {
  const int N = k * fp.size();
  float Actual_T = 1;
  const float avg = kAssumedRise;
  Trace_File fs("debug", Trace_File::Open_Mode::exclusive, true);
  float T = temperature_for(avg, P);

  const float estimate_avg = Random_Floorplanning(fp, k);
  std::cout << "Estimate Average Delta Cost = " << estimate_avg << '\n';

  Solution E;
  Solution Best;
  fp.packing();
  fp.get_solution(E);
  Best = E;

  int count = 0;
  float reject_rate = 0;
  do {
    ++count;
    int MT = 0;
    int uphill = 0;
    int reject = 0;
    // A step ends after N accepted rises or 2 * N moves, whichever comes first: 10 modules with k
    // = 10 allow 100 rises or 200 moves.
    while (uphill < N && MT < 2 * N) {
      fp.permutate();
      fp.Test();
      fp.packing();
      const float cost = static_cast<float>(fp.get_cost());
      std::cout << "cost=" << cost << '\n';
      const float d_cost = cost - static_cast<float>(E.cost);
      const float p = narrow_exp(d_cost / T);
      // A move that does not raise the cost draws no random number, so changing this order of
      // tests changes the whole run for a given seed.
      const bool accepted = d_cost <= 0 || rand_01(fp.random().draws) < p;
      if (accepted) {
        if (d_cost > 0) {
          ++uphill;
          fs.line(" bad=" + fmt(d_cost) + ": " + fmt(p));
        } else if (d_cost < 0) {
          fs.line(" good=" + fmt(-d_cost));
        }
        fp.get_solution(E);
        if (E.cost < Best.cost) {
          Best = E;
          std::cout << "==>  Cost= " << Best.cost << '\n';
          // Modules do not overlap, so the chip can never be smaller than their total area.
          assert(Best.cost >= fp.getTotalArea());
        }
      } else {
        ++reject;
        fp.recover(E);
      }
      ++MT;
    }
    // T is negative and r below 1, so this moves it towards zero and makes rises less likely to
    // pass.
    T = r * T;
    // Step 2 replaces the assumed rise with the measured one; cooling counts from here. With P 0.9
    // and r 0.95, step 3 then shows Actual_T of about 0.895.
    if (count == 2) T = temperature_for(estimate_avg, P);
    if (count > 2) Actual_T = narrow_exp(estimate_avg / T);
    // A step without moves rejects nothing.
    reject_rate = MT > 0 ? static_cast<float>(reject) / static_cast<float>(MT) : 0.0f;
    const std::string line =
        "Iteration " + std::to_string(count) + ", T=" + fmt(Actual_T) + ", reject=" + fmt(reject_rate);
    fs.line(line);
    std::cout << line << '\n';
  } while (reject_rate < conv_rate && Actual_T >= Term_T && count < kMaxTemperatureSteps);
  // Both conditions still holding means that only the step cap ended the loop.
  if (reject_rate < conv_rate && Actual_T >= Term_T)
    std::cerr << "morvane: stopped after " << count << " temperature steps, the most a run may take" << std::endl;

  if (reject_rate >= conv_rate) std::cout << "Convergent!\n";
  if (Actual_T < Term_T) std::cout << "Cooling Enough!\n";
  // The search may stand on a worse placement than the best when it stops.
  fp.recover(Best);
}

bool parse_morvane_args(int argc, char** argv, Morvane_Options& opt) {
  const auto refuse = [](const std::string& line) {
    std::cout << line << std::endl;
    return false;
  };
  // Arguments left out keep the defaults of Morvane_Options.
  if (argc > 1) opt.filename = argv[1];
  if (argc > 2) {
    long long t = 0;
    if (!whole_int(argv[2], t) || t < 1 || t > kMaxTimes)
      return refuse("times must be an integer from 1 to " + std::to_string(kMaxTimes) + ", got \"" + argv[2] + "\"");
    opt.times = static_cast<int>(t);
  }
  // Each float with the line that refuses it; `%` stands for the argument.
  bool (*const open_unit)(float) = [](float x) { return x > 0.0f && x < 1.0f; };
  const struct {
    float* value;
    bool (*usable)(float);
    const char* refusal;
  } floats[] = {
      {&opt.init_temp, open_unit, "inital-temp must lie strictly between 0 and 1, got %"},
      {&opt.term_temp, [](float x) { return x > 0.0f; }, "terminal-temp must be greater than 0, got %"},
      {&opt.temp_scale, open_unit, "temp-scale must lie strictly between 0 and 1, got %"},
      {&opt.cvg_r, [](float) { return true; }, "convergence-ratio must be a number, got %"},
  };
  // argv[3] to argv[6] match the table rows in order, so a new row also needs the bound 7 raised,
  // here and in warn_extra_arguments.
  for (int i = 3; i < argc && i < 7; ++i) {
    const auto& f = floats[i - 3];
    if (!whole_float(argv[i], *f.value) || !f.usable(*f.value)) {
      std::string line = f.refusal;
      // Each refusal must hold a `%`, since replace throws when find returns npos.
      line.replace(line.find('%'), 1, argv[i]);
      return refuse(line);
    }
  }
  // Comes after the range checks, as its logarithms need both ratios strictly between 0 and 1.
  // With the other defaults, a temp-scale of 0.9999 would take over 18000 steps and is refused.
  const double steps = temperature_steps(opt.init_temp, opt.temp_scale, opt.term_temp);
  if (steps > kMaxTemperatureSteps) {
    return refuse("inital-temp " + shortest(opt.init_temp) + ", terminal-temp " + shortest(opt.term_temp) +
                  " and temp-scale " + shortest(opt.temp_scale) + " cool in " + fmt(steps) +
                  " temperature steps, more than the " + std::to_string(kMaxTemperatureSteps) + " allowed");
  }
  warn_extra_arguments("morvane", argc, argv, 7);
  return true;
}

namespace {

int morvane_run(int argc, char** argv) {
  std::cout << "Floorplanning Version:" << "08/21/00_12:41:00" << '\n';
  if (argc <= 1) {
    std::cout << "Usage: morvane <filename> [times=10] [inital-temp=0.9]\n"
              << "             [terminal-temp=0.5] [temp-scale=0.95]\n"
              << "             [convergence-ratio=0.999]\n\n"
              << std::flush;
    return EXIT_USAGE;
  }
  Morvane_Options opt;
  if (!parse_morvane_args(argc, argv, opt)) return EXIT_INPUT;
  Clo_Red_Graph fp;
  fp.read(opt.filename, std::cerr);
  // Stops a design with nothing to place before init and the annealing work on it.
  fp.require_placeable(opt.filename);
  fp.show_modules();
  fp.init();
  std::cout << "after initialization" << '\n';
  fp.Test();
  SA_Floorplanning(fp, opt.init_temp, opt.temp_scale, opt.term_temp, opt.cvg_r, opt.times);
  fp.list_information();
  std::cout.flush();
  return EXIT_COMPLETED;
}

}  // namespace

int morvane_main(int argc, char** argv) { return program_entry("morvane", morvane_run, argc, argv); }
