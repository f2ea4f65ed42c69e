#include "exchange/layout.h"

#include <cmath>

const char* orient_name(Orient o) {
  switch (o) {
    case Orient::N: return "N";
    case Orient::W: return "W";
    case Orient::S: return "S";
    case Orient::E: return "E";
    case Orient::FN: return "FN";
    case Orient::FS: return "FS";
    case Orient::FW: return "FW";
    case Orient::FE: return "FE";
  }
  return "N";
}

std::string layout_name(const std::string& name) {
  if (name.empty()) return "_";
  std::string out;
  for (std::size_t i = 0; i < name.size(); ++i) {
    const char c = name[i];
    const auto u = static_cast<unsigned char>(c);
    if (u <= 0x20 || u > 0x7e) {
      out += '_';
      continue;
    }
    // Readers split names at white space only, but these end a statement,
    // start a comment or a string, or read as an escape or a new item.
    const bool special = c == '#' || c == ';' || c == '(' || c == ')' || c == '"' || c == '\\' ||
                         (i == 0 && (c == '-' || c == '+'));
    if (special) out += '\\';
    out += c;
  }
  return out;
}

std::int64_t dbu(double design_units) { return std::llround(design_units * kDbuPerMicron); }
