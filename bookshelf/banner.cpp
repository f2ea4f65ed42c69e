/*
 * Tells a format banner from an ordinary line by its word count, its first word and whether the
 * later words parse as numbers.
 */
#include "bookshelf/banner.h"

#include <charconv>

namespace {

bool is_number(const std::string& t) {
  double v = 0;
  const char* end = t.data() + t.size();
  auto [p, ec] = std::from_chars(t.data(), end, v);
  // The whole word has to be consumed: "1.0" is a number, "1.0a" is not.
  return ec == std::errc() && p == end;
}

bool is_file_kind(const std::string& t) { return t == "blocks" || t == "nets" || t == "pl"; }

}  // namespace

bool is_banner(const std::vector<std::string>& words) {
  if (words.size() < 2 || words.size() > 3) return false;
  const std::string& who = words.front();
  if (who != "UCLA" && who != "UCSC" && who != "UMICH") return false;
  if (words.size() == 2) return is_file_kind(words[1]);
  return !is_number(words[1]) && is_number(words[2]);
}
