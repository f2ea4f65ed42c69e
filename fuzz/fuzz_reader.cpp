// libFuzzer target: the module-file reader.
#include <cstdio>
#include <cstdlib>

#include "fuzz/fuzz_harness.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string problem = fplan_fuzz::read_module_file(data, size);
  if (!problem.empty()) {
    std::fprintf(stderr, "reader invariant broken: %s\n", problem.c_str());
    // abort() makes libFuzzer record the input as a crash; a normal return would count it as
    // handled.
    std::abort();
  }
  return 0;
}
