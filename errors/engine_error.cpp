#include "errors/engine_error.h"

#include <cstdlib>
#include <iostream>

#include "errors/exit_status.h"

void engine_error(std::string_view message, const std::function<void(std::ostream&)>& report) {
  std::cout << message << '\n';
  if (report) report(std::cout);
  std::cout.flush();
  std::exit(EXIT_ENGINE);
}
