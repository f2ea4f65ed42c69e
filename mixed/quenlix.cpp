#include "mixed/quenlix.h"

#include <sys/resource.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <iostream>
#include <sstream>

#include "mixed/save_out.h"

int hill_climb_stage = 4;
float avg_ratio = 150;
float lamda = 1.3f;
float alpha = 0.6f;
float beta = 0.4f;

namespace {

// Largest accepted values of the count parameters.
constexpr long kMaxTimes = 1000000;
constexpr long kMaxHillClimbStage = 100000;
constexpr float kMaxAvgRatio = 1e9f;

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

void SA_Floorplanning(Clo_Red_Graph& fp, float P, float /*r: not used by this schedule*/, float Term_T,
                      float conv_rate, int k, char mode) {
  Search_Options o;
  o.mode = mode;
  o.sample_alpha = alpha;
  o.sample_beta = beta;
  o.times = k;
  o.hill_climb_stage = hill_climb_stage;
  o.avg_ratio = avg_ratio;
  o.lamda = lamda;
  o.init_temp = P;
  o.term_temp = Term_T;
  o.conv_rate = conv_rate;
  SA_Floorplanning(fp, o);
  // The process-wide weights end at those of the temperature steps.
  alpha = o.alpha;
  beta = o.beta;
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
