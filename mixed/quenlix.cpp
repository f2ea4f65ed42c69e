#include "mixed/quenlix.h"

#include <sys/resource.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <iostream>
#include <sstream>

#include "fplan/trace_file.h"
#include "mixed/running_spread.h"
#include "mixed/save_out.h"

int hill_climb_stage = 4;
float avg_ratio = 150;
float lamda = 1.3f;
float alpha = 0.6f;
float beta = 0.4f;

namespace {

// Weights of the temperature steps (the sampling phase keeps the initial ones).
constexpr float kStepAlpha = 0.45f;
constexpr float kStepBeta = 0.55f;
// Rise the first temperature is set from while hill climbing.
constexpr float kHillClimbRise = 0.00001f;
// Above this Actual_T the high-temperature moves are used.
constexpr float kHighTemperature = 0.4f;
// Above this Actual_T the reject rate does not end the run.
constexpr float kNoConvergenceAbove = 0.8f;
// Sampling passes without any rise after which the landscape counts as flat;
// the walk then reports a rise of one cost unit.
constexpr int kMaxFlatPasses = 100;
constexpr float kFlatRise = 1.0f;
// Slowest cooling a step may apply. When the spread of the candidate costs
// dwarfs the temperature the adaptive factor comes so close to 1 that the
// run would take thousands of steps (or, once the product rounds back to T,
// never end); with this bound the annealing stage lasts at most
// ln(ln(Term_T) / ln(P)) / -ln(kSlowestCooling) steps (under 500 with the
// defaults).
constexpr double kSlowestCooling = 0.995;
// Largest accepted values of the count parameters.
constexpr long kMaxTimes = 1000000;
constexpr long kMaxHillClimbStage = 100000;
constexpr float kMaxAvgRatio = 1e9f;

double evaluate(Clo_Red_Graph& fp, char mode, std::int64_t& A, std::int64_t& W) {
  fp.packing();
  if (mode == 'w' || mode == 's') fp.Compute_Wire_Length();
  fp.Compute_Cost(mode, static_cast<double>(alpha), static_cast<double>(beta), A, W);
  return fp.get_mixed_cost();
}

// Floats as the search prints them: general notation, 4 significant digits.
class Line {
 public:
  Line() { os_.precision(4); }
  template <class T>
  Line& operator<<(const T& x) {
    os_ << x;
    return *this;
  }
  std::string take() {
    std::string s = os_.str();
    os_.str("");
    return s;
  }

 private:
  std::ostringstream os_;
};

}  // namespace

double mean(const std::vector<double>& chain) {
  double sum = 0;
  for (double c : chain) sum += c;
  return sum / static_cast<double>(chain.size());
}

double std_var(const std::vector<double>& chain) {
  const double m = mean(chain);
  double sum = 0;
  for (double c : chain) sum += (c - m) * (c - m);
  return std::sqrt(sum / static_cast<double>(chain.size() - 1));
}

void Normalize(Clo_Red_Graph& fp, std::int64_t& Area, std::int64_t& Wire) {
  fp.packing();
  fp.Compute_Wire_Length();
  Area = fp.getArea();
  Wire = fp.getWire();
  for (int i = 0; i < 50; ++i) {
    fp.packing();
    fp.Compute_Wire_Length();
    if (fp.getArea() < Area) Area = fp.getArea();
    if (fp.getWire() < Wire) Wire = fp.getWire();
  }
}

float Random_Floorplanning(Clo_Red_Graph& fp, int times, std::int64_t& A, std::int64_t& W, char mode) {
  Solution Best;
  if (mode == 's') Normalize(fp, A, W);
  double pre_cost = evaluate(fp, mode, A, W);
  fp.get_solution(Best);
  double total_cost = 0;
  int t = 0;
  int flat_passes = 0;
  do {
    for (int i = 0; i < times; ++i) {
      fp.permutate1();
      const double cost = evaluate(fp, mode, A, W);
      if (cost > pre_cost) {
        total_cost += cost - pre_cost;
        ++t;
        pre_cost = cost;
      }
      if (cost <= Best.Cost) fp.get_solution(Best);
    }
  } while (total_cost == 0 && ++flat_passes < kMaxFlatPasses);
  fp.recover(Best);
  A = fp.getArea();
  W = fp.getWire();
  if (t == 0) return kFlatRise;
  return static_cast<float>(total_cost / t);
}

void SA_Floorplanning(Clo_Red_Graph& fp, float P, float /*r: not used by this schedule*/, float Term_T,
                      float conv_rate, int k, char mode) {
  const int N = k * fp.size();
  float Actual_T = 1;
  float max_reject_rate = 1;
  float avg = kHillClimbRise;
  Trace_File fs("/tmp/debug", Trace_File::Open_Mode::exclusive, false);
  std::int64_t A = 0;
  std::int64_t W = 0;

  const double rf = Random_Floorplanning(fp, k, A, W, mode);
  const double estimate_avg = rf / static_cast<double>(avg_ratio);
  std::cout << "Random Average Delta Cost = " << rf << '\n'
            << "Estimate Average Delta Cost = " << estimate_avg << '\n';
  if (hill_climb_stage == 0) avg = static_cast<float>(estimate_avg);
  const double ln_P = std::log(static_cast<double>(P));
  float T = static_cast<float>(static_cast<double>(avg) / ln_P);

  Solution Best;
  Solution E;
  fp.get_solution(Best);
  double pre_cost = Best.Cost;
  E = Best;
  std::cout.precision(4);
  Line line;
  Running_Spread chain;  // costs of the step's candidates
  int count = 0;
  float reject_rate = 0;
  bool frozen = false;
  do {
    if (alpha != kStepAlpha || beta != kStepBeta) {
      // The sampled costs were weighed with the sampling weights; compared
      // with costs under the step weights they could never be beaten.
      alpha = kStepAlpha;
      beta = kStepBeta;
      pre_cost = evaluate(fp, mode, A, W);
      fp.get_solution(E);
      Best = E;
    }
    float total_cost = 0;
    ++count;
    int reject = 0;
    int uphill = 0;
    int MT = 0;
    line << "Iteration " << count << ", T=" << Actual_T;
    const std::string step_line = line.take();
    fs.line(step_line);
    std::cout << step_line << '\n';
    chain.clear();
    while (uphill < N && MT < 2 * N) {
      if (Actual_T == 1)
        fp.permutate1();
      else if (Actual_T > kHighTemperature)
        fp.permutate2();
      else
        fp.permutate3();
      const double cost = evaluate(fp, mode, A, W);
      const double d_cost = cost - pre_cost;
      const auto p = static_cast<float>(std::exp(d_cost / static_cast<double>(T)));
      chain.add(cost);
      if (d_cost <= 0 || rand_01() < p) {
        pre_cost = cost;
        total_cost = static_cast<float>(total_cost + d_cost);
        if (d_cost != 0) {
          line << "    total= " << total_cost;
          fs.line(line.take());
        }
        if (d_cost > 0) {
          ++uphill;
          line << " bad= " << d_cost << ": \t\t" << p;
          fs.line(line.take());
        }
        if (d_cost < 0) {
          line << " good= " << d_cost;
          fs.line(line.take());
        }
        fp.get_solution(E);
        if (cost < Best.Cost) {
          fp.get_solution(Best);
          if (mode == 's')
            std::cout << "cost=" << Best.Cost << ", < Area, Wire > = " << Best.Area << ", " << Best.Wire << " >\n";
          else
            std::cout << "   ==>  Cost= " << Best.Cost << '\n';
        }
      } else {
        ++reject;
        fp.recover(E);
      }
      ++MT;
    }
    // Cooling. A step whose costs did not spread (or had fewer than two)
    // found nothing to move: the factor takes its limit 0 and the search
    // freezes. So does a temperature too small to be lowered any further.
    const double spread = chain.std_var();
    const double factor =
        spread > 0 ? std::min(std::exp(static_cast<double>(lamda * T) / spread), kSlowestCooling) : 0.0;
    const float cooled = static_cast<float>(static_cast<double>(T) * factor);
    frozen = count > hill_climb_stage && cooled == T;
    T = cooled;
    if (count == hill_climb_stage) {
      T = static_cast<float>(estimate_avg / ln_P);
      Actual_T = static_cast<float>(std::exp(estimate_avg / static_cast<double>(T)));
    }
    if (count > hill_climb_stage) {
      Actual_T = static_cast<float>(std::exp(estimate_avg / static_cast<double>(T)));
      max_reject_rate = conv_rate;
    }
    reject_rate = MT > 0 ? static_cast<float>(reject) / static_cast<float>(MT) : 0.0f;
    line << " reject=" << reject_rate;
    fs.line(line.take());
  } while ((reject_rate < max_reject_rate || Actual_T > kNoConvergenceAbove) && Actual_T > Term_T && !frozen);
  fp.recover(Best);
  fp.Compute_Wire_Length();
}

double seconds() {
  struct rusage usage {};
  getrusage(RUSAGE_SELF, &usage);
  return static_cast<double>(usage.ru_utime.tv_sec) + static_cast<double>(usage.ru_utime.tv_usec) * 0.000001;
}

namespace {

bool refuse(const std::string& what) {
  std::cout << what << std::endl;
  return false;
}

bool parse_args(int argc, char** argv, Quenlix_Options& o) {
  o.filename = argv[1];
  if (argc > 2) {
    o.mode = argv[2][0];
    if (o.mode != 'a' && o.mode != 'w' && o.mode != 's') return refuse("Please enter 'a', 'w', or 's'");
  }
  const auto int_arg = [&](int i, long long& out) {
    if (argc > i) out = std::strtoll(argv[i], nullptr, 10);
  };
  const auto float_arg = [&](int i, float& out) {
    if (argc > i) out = static_cast<float>(std::strtod(argv[i], nullptr));
  };
  long long times = o.times, stage = o.hill_climb_stage;
  int_arg(3, times);
  int_arg(4, stage);
  float_arg(5, o.avg_ratio);
  int_arg(6, o.target_cost_A);
  int_arg(7, o.target_cost_W);
  float_arg(8, o.init_temp);
  float_arg(9, o.term_temp);
  float_arg(10, o.temp_scale);
  float_arg(11, o.cvg_r);
  if (times < 1 || times > kMaxTimes)
    return refuse("times must be an integer from 1 to " + std::to_string(kMaxTimes) + ", got \"" + argv[3] + "\"");
  if (stage < 0 || stage > kMaxHillClimbStage)
    return refuse("hill_climb_stage must be an integer from 0 to " + std::to_string(kMaxHillClimbStage) + ", got \"" +
                  argv[4] + "\"");
  // The log records avg_ratio as an int.
  if (!(o.avg_ratio > 0 && o.avg_ratio <= kMaxAvgRatio))
    return refuse(std::string("avg_ratio must be a number greater than 0 and at most 1e9, got \"") + argv[5] + "\"");
  if (!(o.init_temp > 0 && o.init_temp < 1))
    return refuse(std::string("inital-temp must lie strictly between 0 and 1, got \"") + argv[8] + "\"");
  if (!(o.term_temp > 0))
    return refuse(std::string("terminal-temp must be greater than 0, got \"") + argv[9] + "\"");
  o.times = static_cast<int>(times);
  o.hill_climb_stage = static_cast<int>(stage);
  return true;
}

std::string result_record(double time_s, std::int64_t area, std::int64_t wire, const Quenlix_Options& o) {
  char buf[256];
  const int n = std::snprintf(buf, sizeof buf, "%.1f %lld %lld %d %d %d %.2f %.2f\n", time_s,
                              static_cast<long long>(area), static_cast<long long>(wire), o.times,
                              o.hill_climb_stage, static_cast<int>(o.avg_ratio), static_cast<double>(o.init_temp),
                              static_cast<double>(o.temp_scale));
  return std::string(buf, static_cast<std::size_t>(n));
}

}  // namespace

int quenlix_main(int argc, char** argv) {
  std::ios::sync_with_stdio(false);
  if (argc <= 1) {
    std::printf("Usage: quenlix <filename> [times=%d] [hill_climb_stage=%d]\n", 10, hill_climb_stage);
    std::printf("             [avg_ratio=%d]\n", static_cast<int>(avg_ratio));
    std::printf("             [inital-temp=%.2f] [terminal-temp=%.2f]\n", 0.9, 0.3);
    std::printf("             [temp-scale=%.2f]  [convergence-ratio=%.2f\n", 0.9, 0.98);
    std::fflush(stdout);
    return EXIT_USAGE;
  }
  Quenlix_Options o;
  if (!parse_args(argc, argv, o)) return EXIT_INPUT;
  hill_climb_stage = o.hill_climb_stage;
  avg_ratio = o.avg_ratio;

  double time_s = seconds();
  Clo_Red_Graph fp;
  try {
    fp.read(o.filename);
  } catch (int) {
    std::cout.flush();
    return EXIT_INPUT;
  }
  if (static_cast<long long>(o.times) * fp.size() * 2 > INT32_MAX) {
    std::cout << "times " << o.times << " is too large for " << fp.size() << " modules" << std::endl;
    return EXIT_INPUT;
  }
  const auto now = static_cast<unsigned>(std::time(nullptr));
  std::srand(now);
  graph::Graph::seed_random(now);
  fp.init_square();
  SA_Floorplanning(fp, o.init_temp, o.temp_scale, o.term_temp, o.cvg_r, o.times, o.mode);
  const std::int64_t area = fp.getArea();
  const std::int64_t wire = fp.getWire();
  std::cout << "Area=" << area << '\n' << "Wire=" << wire << '\n' << std::flush;
  time_s = seconds() - time_s;

  std::string filename = o.filename + "_final";
  std::string filename1 = filename;
  if (area <= o.target_cost_A && wire <= o.target_cost_W) save_rect_line(filename1, fp, time_s);
  filename += ".res";
  if (!append_whole(filename, result_record(time_s, area, wire, o)))
    std::cerr << "quenlix: could not append the result line to " << filename << std::endl;
  return EXIT_COMPLETED;
}
