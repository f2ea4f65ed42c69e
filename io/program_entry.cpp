#include "io/program_entry.h"

#include <iostream>

#include "errors/errors.h"
#include "errors/exit_status.h"
#include "io/std_output.h"

int program_entry(const char* program, int (*run)(int, char**), int argc, char** argv) {
  Standard_Output out;
  int status = EXIT_COMPLETED;
  try {
    status = run(argc, argv);
  } catch (const Fplan_Error& e) {
    // After everything the run printed: the reader's or the engine's text.
    std::cout << e.printed();
    std::cout.flush();
    status = exit_status(e);
  }
  // Standard output is the run's only result.
  if (!out.finish(program) && status == EXIT_COMPLETED) return EXIT_OUTPUT;
  return status;
}
