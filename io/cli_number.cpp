/*
 * Reads command-line numbers with from_chars, which skips no white space and ignores the locale,
 * and warns of surplus arguments. Both parsers write `out` only on success, so a refused text
 * leaves the caller's value alone.
 */
#include "io/cli_number.h"

#include <charconv>
#include <cstring>
#include <iostream>
#include <string>
#include <system_error>

namespace {

// from_chars takes a minus sign but no plus sign; a plus is as usual on a
// command line, so it is taken here once.
const char* after_plus(const char* text) { return text[0] == '+' && text[1] != '-' ? text + 1 : text; }

}  // namespace

bool whole_int(const char* text, long long& out) {
  const char* first = after_plus(text);
  const char* last = text + std::strlen(text);
  long long v = 0;
  const auto [end, ec] = std::from_chars(first, last, v, 10);
  // For "1e1" parsing stops at the "e", so end is not last; a value out of range shows in ec.
  if (ec != std::errc() || end != last || first == last) return false;
  out = v;
  return true;
}

bool whole_float(const char* text, float& out) {
  const char* first = after_plus(text);
  const char* last = text + std::strlen(text);
  float v = 0;
  const auto [end, ec] = std::from_chars(first, last, v, std::chars_format::general);
  if (ec != std::errc() || end != last || first == last) return false;
  out = v;
  return true;
}

void warn_extra_arguments(const char* program, int argc, char** argv, int used) {
  if (argc <= used) return;
  std::string extra;
  // With used 3 and argc 5, argv[3] and argv[4] are listed.
  for (int i = used; i < argc; ++i) extra += std::string(i > used ? " '" : "'") + argv[i] + "'";
  const int n = argc - used;
  std::cerr << program << ": warning: " << n << (n == 1 ? " argument" : " arguments")
            << " after the last parameter ignored: " << extra << std::endl;
}
