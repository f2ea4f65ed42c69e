// libFuzzer target: reader, first placement and random engine moves.
#include <cstdio>
#include <cstdlib>

#include "fuzz/fuzz_harness.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string problem = fplan_fuzz::run_engine(data, size);
  if (!problem.empty()) {
    std::fprintf(stderr, "engine check failed: %s\n", problem.c_str());
    std::abort();
  }
  return 0;
}
