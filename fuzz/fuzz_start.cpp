// libFuzzer target: the start placement reader (fplan --start) and setting
// what it takes as the engine's state.
#include <cstdio>
#include <cstdlib>

#include "fuzz/input_harness.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string problem = fplan_fuzz::read_start_placement(data, size);
  if (!problem.empty()) {
    std::fprintf(stderr, "start placement invariant broken: %s\n", problem.c_str());
    std::abort();
  }
  return 0;
}
