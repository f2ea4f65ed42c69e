// Search speed of morvane's and quenlix's searches on the same file:
// perturbations made (the moves the engine counts, take-backs aside) per
// second of user processor time, over a whole default run of each search.
// Standard output of the searches is discarded.
//
//   search_bench [--reps R] [--times K] [--mode a|w|s] FILE...
#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <iostream>
#include <string>
#include <vector>

#include "fplan/morvane.h"
#include "io/cpu_clock.h"
#include "mixed/quenlix.h"

namespace {

struct Figures {
  double rate;
  long long area;
};

Figures run(const std::string& file, bool mixed, int times, char mode, unsigned seed) {
  Clo_Red_Graph fp;
  fp.read(file);
  fp.random().seed(seed);
  const double start = user_cpu_seconds();
  if (mixed) {
    fp.init_square();
    Quenlix_Tuning tuning;
    SA_Floorplanning(fp, tuning, 0.9f, 0.3f, 0.98f, times, mode);
  } else {
    fp.init();
    SA_Floorplanning(fp, 0.9f, 0.95f, 0.5f, 0.999f, times);
  }
  std::cout.flush();
  const double took = user_cpu_seconds() - start;
  return {static_cast<double>(fp.perturbations()) / took, static_cast<long long>(fp.getArea())};
}
}  // namespace

int main(int argc, char** argv) {
  int reps = 3;
  int times = 10;
  char mode = 'a';
  std::vector<std::string> files;
  for (int i = 1; i < argc; ++i) {
    if (!std::strcmp(argv[i], "--reps") && i + 1 < argc)
      reps = std::atoi(argv[++i]);
    else if (!std::strcmp(argv[i], "--times") && i + 1 < argc)
      times = std::atoi(argv[++i]);
    else if (!std::strcmp(argv[i], "--mode") && i + 1 < argc)
      mode = argv[++i][0];
    else
      files.emplace_back(argv[i]);
  }
  // The searches print progress and write trace files: keep both out of the way.
  const int saved = dup(STDOUT_FILENO);
  const int devnull = open("/dev/null", O_WRONLY);
  if (chdir("/tmp") != 0) return 2;
  std::FILE* out = fdopen(saved, "w");
  std::fprintf(out, "%-10s %10s %10s %8s   (median perturbations/s of user time, %d runs, times %d, mode %c)\n", "file",
               "morvane", "quenlix", "ratio", reps, times, mode);
  for (const std::string& file : files) {
    std::vector<double> m, q;
    try {
      for (int r = 0; r < reps; ++r) {
        dup2(devnull, STDOUT_FILENO);
        m.push_back(run(file, false, times, mode, 1u + static_cast<unsigned>(r)).rate);
        q.push_back(run(file, true, times, mode, 1u + static_cast<unsigned>(r)).rate);
      }
    } catch (const Fplan_Error& e) {
      std::fprintf(stderr, "search_bench: %s\n", e.what());
      return exit_status(e);
    }
    std::sort(m.begin(), m.end());
    std::sort(q.begin(), q.end());
    const double mm = m[m.size() / 2], qq = q[q.size() / 2];
    const std::string name = file.substr(file.find_last_of('/') + 1);
    std::fprintf(out, "%-10s %10.0f %10.0f %8.2f\n", name.c_str(), mm, qq, qq / mm);
    std::fflush(out);
  }
}
