#include "units/design_units.h"

#include <stdexcept>

namespace {

constexpr std::int64_t kLimit = 1'000'000'000'000'000;  // 1e15: far within int64 after scaling

// The power of ten that per_unit divides, and its number of digits.
int decimals_of(std::int64_t per_unit, std::int64_t& scale) {
  if (per_unit < 1) throw std::invalid_argument("grid units per design unit must be at least 1");
  scale = 1;
  for (int digits = 0; digits <= 18; ++digits) {
    if (scale % per_unit == 0) return digits;
    if (digits < 18) scale *= 10;
  }
  throw std::invalid_argument("grid units per design unit must divide a power of ten");
}

}  // namespace

std::string exact_decimal(std::int64_t v, std::int64_t per_unit) {
  std::int64_t scale = 1;
  const int digits = decimals_of(per_unit, scale);
  if (digits == 0) return std::to_string(v);
  const bool negative = v < 0;
  // |v| in thousandths (say) of a design unit, in unsigned arithmetic: v may
  // be INT64_MIN, and |v| * (scale / per_unit) fits for any v the engine has.
  const unsigned long long magnitude = negative ? 0ULL - static_cast<unsigned long long>(v) : static_cast<unsigned long long>(v);
  const unsigned long long fine = magnitude * static_cast<unsigned long long>(scale / per_unit);
  std::string whole = std::to_string(fine / static_cast<unsigned long long>(scale));
  std::string fraction = std::to_string(fine % static_cast<unsigned long long>(scale));
  fraction.insert(0, static_cast<std::size_t>(digits) - fraction.size(), '0');
  while (!fraction.empty() && fraction.back() == '0') fraction.pop_back();
  std::string s = negative && fine != 0 ? "-" : "";
  s += whole;
  if (!fraction.empty()) s += "." + fraction;
  return s;
}

bool grid_value(std::string_view text, std::int64_t per_unit, std::int64_t& out) {
  std::int64_t scale = 1;
  decimals_of(per_unit, scale);
  bool negative = false;
  if (!text.empty() && (text[0] == '+' || text[0] == '-')) {
    negative = text[0] == '-';
    text.remove_prefix(1);
  }
  const std::size_t point = text.find('.');
  std::string_view whole = text.substr(0, point);
  std::string_view fraction = point == std::string_view::npos ? std::string_view() : text.substr(point + 1);
  if (whole.empty() && fraction.empty()) return false;
  for (const std::string_view part : {whole, fraction})
    for (const char c : part)
      if (c < '0' || c > '9') return false;
  while (!whole.empty() && whole.front() == '0') whole.remove_prefix(1);
  while (!fraction.empty() && fraction.back() == '0') fraction.remove_suffix(1);
  if (whole.size() > 16 || fraction.size() > 18) return false;
  // The number in units of 10^-k (k the fraction's digits), times per_unit,
  // must be a multiple of 10^k.
  __int128 fine = 0, ten = 1;
  for (const char c : whole) fine = fine * 10 + (c - '0');
  for (const char c : fraction) {
    fine = fine * 10 + (c - '0');
    ten *= 10;
  }
  const __int128 product = fine * per_unit;
  if (product % ten != 0 || product / ten > kLimit) return false;
  const auto value = static_cast<std::int64_t>(product / ten);
  out = negative ? -value : value;
  return true;
}
