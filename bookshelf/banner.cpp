#include "bookshelf/banner.h"

#include <charconv>

namespace {

bool is_number(const std::string& t) {
  double v = 0;
  const char* end = t.data() + t.size();
  auto [p, ec] = std::from_chars(t.data(), end, v);
  return ec == std::errc() && p == end;
}

}  // namespace

bool is_banner(const std::vector<std::string>& words) {
  if (words.size() != 3) return false;
  const std::string& who = words.front();
  if (who != "UCLA" && who != "UCSC" && who != "UMICH") return false;
  return !is_number(words[1]) && is_number(words.back());
}
