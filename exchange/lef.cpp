// The LEF text of a placed design's blocks.
#include <algorithm>
#include <cstdio>

#include "exchange/layout.h"

namespace {

// Microns to the database unit, without trailing zeros.
std::string microns(double v) {
  char buf[48];
  std::snprintf(buf, sizeof buf, "%.3f", static_cast<double>(dbu(v)) / kDbuPerMicron);
  std::string s = buf;
  while (s.back() == '0') s.pop_back();
  if (s.back() == '.') s.pop_back();
  if (s == "-0") s = "0";
  return s;
}

// [from, to] of a pin square of side 2 * half around `at` along an extent,
// moved inside [0, extent] so that the macro's pins never widen its box.
void span(double at, double extent, double half, double& from, double& to) {
  const double side = std::min(2 * half, extent);
  from = std::clamp(at - half, 0.0, extent - side);
  to = from + side;
}

}  // namespace

std::string lef_document(const Layout& layout) {
  std::string s;
  s += "VERSION 5.8 ;\n";
  s += "BUSBITCHARS \"[]\" ;\n";
  s += "DIVIDERCHAR \"/\" ;\n\n";
  s += "UNITS\n  DATABASE MICRONS " + std::to_string(kDbuPerMicron) + " ;\nEND UNITS\n\n";
  s += "LAYER M1\n  TYPE ROUTING ;\n  DIRECTION HORIZONTAL ;\n  WIDTH 0.1 ;\nEND M1\n\n";
  const double half = 0.05;
  for (const Layout_Block& b : layout.blocks) {
    const std::string name = layout_name(b.name);
    const double w = b.width, h = b.height;
    s += "MACRO " + name + "\n";
    s += "  CLASS BLOCK ;\n";
    s += "  ORIGIN 0 0 ;\n";
    s += "  SIZE " + microns(w) + " BY " + microns(h) + " ;\n";
    s += "  SYMMETRY X Y R90 ;\n";  // the floorplanner turns and mirrors blocks
    for (const Layout_Pin& p : b.pins) {
      double x0 = 0, x1 = 0, y0 = 0, y1 = 0;
      span(p.x, w, half, x0, x1);
      span(p.y, h, half, y0, y1);
      const std::string pin = layout_name(p.name);
      s += "  PIN " + pin + "\n    DIRECTION INOUT ;\n    USE SIGNAL ;\n    PORT\n      LAYER M1 ;\n";
      s += "        RECT " + microns(x0) + " " + microns(y0) + " " + microns(x1) + " " + microns(y1) + " ;\n";
      s += "    END\n  END " + pin + "\n";
    }
    s += "END " + name + "\n\n";
  }
  s += "END LIBRARY\n";
  return s;
}
