// Quality of quenlix's search over seeded runs, without the program's
// command line and files: for each seed, read FILE, build the first
// placement, run the search with the default schedule and print area, dead
// space, wire length, user seconds and perturbations per user second; then
// the medians. Seeds are 1..R (or from --seed), so a change
// of the moves can be compared on the very same runs.
//
//   quality_probe [--runs R] [--times K] [--mode a|w|s] [--seed S] FILE
#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <iostream>
#include <string>
#include <vector>

#include "io/cpu_clock.h"
#include "mixed/quenlix.h"

namespace {

template <class T>
T median(std::vector<T> v) {
  std::sort(v.begin(), v.end());
  return v[v.size() / 2];
}
}  // namespace

int main(int argc, char** argv) {
  int runs = 10;
  int times = 10;
  char mode = 'a';
  unsigned seed = 1;
  std::string file;
  for (int i = 1; i < argc; ++i) {
    if (!std::strcmp(argv[i], "--runs") && i + 1 < argc)
      runs = std::atoi(argv[++i]);
    else if (!std::strcmp(argv[i], "--times") && i + 1 < argc)
      times = std::atoi(argv[++i]);
    else if (!std::strcmp(argv[i], "--mode") && i + 1 < argc)
      mode = argv[++i][0];
    else if (!std::strcmp(argv[i], "--seed") && i + 1 < argc)
      seed = static_cast<unsigned>(std::atoi(argv[++i]));
    else
      file = argv[i];
  }
  if (file.empty() || runs < 1) {
    std::fprintf(stderr, "usage: quality_probe [--runs R] [--times K] [--mode a|w|s] [--seed S] FILE\n");
    return 2;
  }
  // The search prints progress and writes a trace file: keep both out of the way.
  const int saved = dup(STDOUT_FILENO);
  const int devnull = open("/dev/null", O_WRONLY);
  std::FILE* out = fdopen(saved, "w");
  std::vector<double> dead, secs, rates;
  std::vector<long long> areas, wires;
  for (int r = 0; r < runs; ++r, ++seed) {
    Clo_Red_Graph fp;
    try {
      fp.read(file);
    } catch (const Fplan_Error& e) {
      std::fprintf(stderr, "quality_probe: %s\n", e.what());
      return exit_status(e);
    }
    dup2(devnull, STDOUT_FILENO);
    fp.random().seed(seed);
    const double start = user_cpu_seconds();
    fp.init_square();
    Quenlix_Tuning tuning;
    SA_Floorplanning(fp, tuning, 0.9f, 0.3f, 0.98f, times, mode);
    std::cout.flush();
    const double took = user_cpu_seconds() - start;
    const long long area = fp.getArea();
    const double d = 100.0 * static_cast<double>(area - fp.getTotalArea()) / static_cast<double>(area);
    const double rate = took > 0 ? static_cast<double>(fp.perturbations()) / took : 0;
    std::fprintf(out, "seed %u area %lld dead %.2f%% wire %lld user %.2f s moves/s %.0f\n", seed, area, d,
                 static_cast<long long>(fp.getWire()), took, rate);
    std::fflush(out);
    areas.push_back(area);
    dead.push_back(d);
    wires.push_back(fp.getWire());
    secs.push_back(took);
    rates.push_back(rate);
  }
  std::fprintf(out, "median area %lld best %lld dead %.2f%% (best %.2f%%) wire %lld user %.2f s moves/s %.0f\n",
               median(areas), *std::min_element(areas.begin(), areas.end()), median(dead),
               *std::min_element(dead.begin(), dead.end()), median(wires), median(secs), median(rates));
}
