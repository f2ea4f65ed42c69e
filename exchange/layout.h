// A placed design as other tools read it: named blocks of fixed size placed
// with an orientation, their pins, the pads and the die. Plain data, filled
// by the program that placed the design; def.h and lef.h write it.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

/// One database unit per this many design units' thousandths: a design unit
/// is one micron and DEF counts 1000 units per micron.
constexpr int kDbuPerMicron = 1000;

/// DEF's orientations, which are ours: N as read, W a quarter turn
/// anticlockwise, S a half turn, E three quarters; FN mirrored across the
/// vertical axis (x -> -x), FS across the horizontal one (y -> -y), FW the
/// quarter turn then x -> -x (x and y exchanged), FE the quarter turn then
/// y -> -y.
enum class Orient { N, W, S, E, FN, FS, FW, FE };

/// The name DEF and LEF give the orientation.
const char* orient_name(Orient o);

/// A pin of a block: its name and its place, in design units, from the
/// block's lower-left corner as read (unturned).
struct Layout_Pin {
  std::string name;
  double x = 0;
  double y = 0;
};

struct Layout_Block {
  std::string name;
  double width = 0;  // as read (a soft block: as shaped), unturned; design units
  double height = 0;
  double x = 0;  // lower-left corner of the placed (turned) block
  double y = 0;
  Orient orient = Orient::N;
  bool fixed = false;  // placed by the user: FIXED rather than PLACED
  std::vector<Layout_Pin> pins;
};

/// A pad of the design: a pin of the chip itself on the net `net`.
struct Layout_Pad {
  std::string name;
  std::string net;
  double x = 0;
  double y = 0;
};

struct Layout {
  std::string design;
  double die_x0 = 0, die_y0 = 0, die_x1 = 0, die_y1 = 0;
  std::vector<Layout_Block> blocks;
  std::vector<Layout_Pad> pads;
};

/// `name` as a DEF or LEF name: kept as it is, with the hierarchy divider
/// '/' and the bus brackets '[' ']' it may hold, but a backslash before each
/// character that would end or break the name ('#', ';', '(', ')', '"',
/// '\\', and a leading '-' or '+'); a character that is no printable ASCII
/// (space, control, beyond 0x7e) becomes '_'; an empty name "_".
std::string layout_name(const std::string& name);

/// A length in design units as a DEF coordinate: database units, rounded.
std::int64_t dbu(double design_units);

/// The placement as DEF 5.8: the die (DIEAREA), every block a component of
/// its own macro (PLACED, or FIXED, at the lower-left corner of its placed
/// bounding box, with its orientation) and every pad a fixed pin on its
/// net, in database units (kDbuPerMicron per design unit).
std::string def_document(const Layout& layout);

/// Every block as a LEF 5.8 macro of CLASS BLOCK named after it: its size
/// as read and each pin a small square on layer M1 around the pin's place,
/// kept inside the block; the one routing layer M1 the pins use.
std::string lef_document(const Layout& layout);
