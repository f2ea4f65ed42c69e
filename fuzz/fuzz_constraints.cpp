// libFuzzer target: the constraints file reader, and the feasibility checks
// and violations of what it takes.
#include <cstdio>
#include <cstdlib>

#include "fuzz/input_harness.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string problem = fplan_fuzz::read_constraints_input(data, size);
  if (!problem.empty()) {
    std::fprintf(stderr, "constraints reader invariant broken: %s\n", problem.c_str());
    std::abort();
  }
  return 0;
}
