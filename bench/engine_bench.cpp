// Moves per second of the annealing loop's unit of work: permutate, Test,
// packing, then get_solution (odd moves, as if accepted) or recover (even
// moves, as if rejected). Prints the median of several repetitions.
//
//   engine_bench [--moves M] [--reps R] FILE...
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "fplan/clo_red.h"

namespace {
double run_once(const std::string& file, int moves, bool check) {
  Clo_Red_Graph fp;
  fp.read(file);
  fp.init();
  fp.packing();
  Solution E;
  fp.get_solution(E);
  const auto start = std::chrono::steady_clock::now();
  for (int i = 0; i < moves; ++i) {
    fp.permutate();
    if (check) fp.Test();
    fp.packing();
    if (i % 2 == 1)
      fp.get_solution(E);
    else
      fp.recover(E);
  }
  const std::chrono::duration<double> took = std::chrono::steady_clock::now() - start;
  return moves / took.count();
}
}  // namespace

int main(int argc, char** argv) {
  int moves = 20000;
  int reps = 5;
  bool check = true;
  std::vector<std::string> files;
  for (int i = 1; i < argc; ++i) {
    if (!std::strcmp(argv[i], "--moves") && i + 1 < argc)
      moves = std::atoi(argv[++i]);
    else if (!std::strcmp(argv[i], "--reps") && i + 1 < argc)
      reps = std::atoi(argv[++i]);
    else if (!std::strcmp(argv[i], "--no-test"))
      check = false;
    else
      files.emplace_back(argv[i]);
  }
  std::printf("%-12s %8s %14s %14s %12s\n", "file", "modules", "median moves/s", "best moves/s", "us/move");
  for (const std::string& file : files) {
    std::vector<double> rates;
    int n = 0;
    try {
      Clo_Red_Graph probe;
      probe.read(file);
      n = probe.size();
      for (int r = 0; r < reps; ++r) rates.push_back(run_once(file, moves, check));
    } catch (const Fplan_Error& e) {
      std::fprintf(stderr, "engine_bench: %s\n", e.what());
      return exit_status(e);
    }
    std::sort(rates.begin(), rates.end());
    const double median = rates[rates.size() / 2];
    std::string name = file.substr(file.find_last_of('/') + 1);
    std::printf("%-12s %8d %14.0f %14.0f %12.1f\n", name.c_str(), n, median, rates.back(), 1e6 / median);
  }
}
