// libFuzzer target: the Bookshelf reader and fplan's loading of what it takes.
#include <cstdio>
#include <cstdlib>

#include "fuzz/input_harness.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string problem = fplan_fuzz::read_bookshelf_design(data, size);
  if (!problem.empty()) {
    std::fprintf(stderr, "Bookshelf reader invariant broken: %s\n", problem.c_str());
    std::abort();
  }
  return 0;
}
