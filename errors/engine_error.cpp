/*
 * Collects the caller's report, if any, as text before throwing it with the message.
 */
#include "errors/engine_error.h"

#include <sstream>
#include <string>

#include "errors/errors.h"

void engine_error(std::string_view message, const std::function<void(std::ostream&)>& report) {
  std::ostringstream text;
  if (report) report(text);
  throw Engine_Error(std::string(message), text.str());
}
