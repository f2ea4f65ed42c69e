// The DEF text of a placed design.
#include <cstdio>

#include "exchange/layout.h"

namespace {

std::string coord(std::int64_t x, std::int64_t y) {
  return "( " + std::to_string(x) + " " + std::to_string(y) + " )";
}

}  // namespace

std::string def_document(const Layout& layout) {
  std::string s;
  s += "VERSION 5.8 ;\n";
  s += "DIVIDERCHAR \"/\" ;\n";
  s += "BUSBITCHARS \"[]\" ;\n";
  s += "DESIGN " + layout_name(layout.design) + " ;\n";
  s += "UNITS DISTANCE MICRONS " + std::to_string(kDbuPerMicron) + " ;\n\n";
  s += "DIEAREA " + coord(dbu(layout.die_x0), dbu(layout.die_y0)) + " " +
       coord(dbu(layout.die_x1), dbu(layout.die_y1)) + " ;\n\n";

  s += "COMPONENTS " + std::to_string(layout.blocks.size()) + " ;\n";
  for (const Layout_Block& b : layout.blocks) {
    const std::string name = layout_name(b.name);
    // The corner given is that of the placed box whatever the orientation.
    s += "- ";
    s += name;
    s += ' ';
    s += name;
    s += b.fixed ? " + FIXED " : " + PLACED ";
    s += coord(dbu(b.x), dbu(b.y));
    s += ' ';
    s += orient_name(b.orient);
    s += " ;\n";
  }
  s += "END COMPONENTS\n\n";

  if (!layout.pads.empty()) {
    // A pad is a square of a tenth of a design unit on M1 around its place.
    const std::int64_t half = kDbuPerMicron / 20;
    s += "PINS " + std::to_string(layout.pads.size()) + " ;\n";
    for (const Layout_Pad& p : layout.pads) {
      s += "- " + layout_name(p.name) + " + NET " + layout_name(p.net) + " + DIRECTION INOUT + USE SIGNAL\n";
      s += "  + LAYER M1 " + coord(-half, -half) + " " + coord(half, half) + "\n";
      s += "  + FIXED " + coord(dbu(p.x), dbu(p.y)) + " N ;\n";
    }
    s += "END PINS\n\n";
  }
  s += "END DESIGN\n";
  return s;
}
