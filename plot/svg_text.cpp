/*
 * Turns pixel lengths and free text into strings ready to go into SVG markup.
 */
#include "plot/svg_text.h"

#include <cstdio>

namespace svg_text {

std::string num(double v) {
  char buf[32];
  std::snprintf(buf, sizeof buf, "%.2f", v);
  return buf;
}

std::string escaped(const std::string& s) {
  std::string out;
  for (char c : s) {
    switch (c) {
      case '&': out += "&amp;"; break;
      case '<': out += "&lt;"; break;
      case '>': out += "&gt;"; break;
      case '"': out += "&quot;"; break;
      // Through the unsigned cast, UTF-8 bytes from 0x80 up pass unchanged where a signed char
      // would compare as negative.
      default:
        // Control characters are not allowed in XML text.
        out += (static_cast<unsigned char>(c) < 0x20) ? '?' : c;
    }
  }
  return out;
}

}  // namespace svg_text
