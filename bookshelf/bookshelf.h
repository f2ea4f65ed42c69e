// GSRC Bookshelf hard-block designs (.blocks, .nets, .pl) and their
// conversion into a module file the floorplanners read.
#pragma once

#include <istream>
#include <optional>
#include <string>
#include <vector>

#include "errors/errors.h"

/// Where a .pl line that ends in /FIXED (or /FIXED_NI) puts a block.
struct Bookshelf_Fixed {
  double x = 0, y = 0;             // lower-left corner, as the .pl gives it (fractions kept)
  std::string orientation = "N";   // N, S, E, W, FN, FS, FE or FW
  std::string mark = "/FIXED";     // or "/FIXED_NI"
  int line = 0;                    // of the .pl
};

struct Bookshelf_Block {
  std::string name;
  // Bounding box of the outline's vertices; a soft block's is the square of
  // its area, side rounded up, that its pins are placed on.
  long long x0 = 0, y0 = 0, x1 = 0, y1 = 0;
  int vertices = 0;
  // A soft block ("softrectangular"): its area and the range of its aspect
  // ratio, height / width.
  bool soft = false;
  double area = 0;
  double min_aspect = 0;
  double max_aspect = 0;
  /// Set when the .pl fixes the block (read_bookshelf's `fixed_blocks`).
  std::optional<Bookshelf_Fixed> fixed;
};

struct Bookshelf_Terminal {
  std::string name;
  bool placed = false;  // the .pl file gave a position
  double x = 0, y = 0;  // as the .pl gave them (fractions kept)
};

struct Bookshelf_Pin {
  std::string name;  // a block or a terminal
  bool has_offset = false;
  bool percent = false;  // offset in percent of the block's width and height
  double dx = 0, dy = 0; // from the block's centre
};

struct Bookshelf_Net {
  std::string name;  // as given on its NetDegree line, else empty
  std::vector<Bookshelf_Pin> pins;
};

struct Bookshelf {
  std::vector<Bookshelf_Block> blocks;     // in file order
  std::vector<Bookshelf_Terminal> terminals;  // in file order
  std::vector<Bookshelf_Net> nets;
  /// Input taken with a warning, a line each ("FILE:LINE: warning: ..."):
  /// a count line ("NumPins : K") that disagrees with what the file holds.
  std::vector<std::string> warnings;
};

/// One of the three texts of a design and the name messages give it.
struct Bookshelf_Text {
  std::istream& in;
  std::string file;
};

/// Reads a design from its .blocks, .nets and .pl texts. Names are any
/// run of non-blank characters. A banner line ("UCLA nets 1.0", see
/// banner.h) opens a file or not; "#" starts a comment. Throws Read_Error,
/// "FILE:LINE: problem", on anything it cannot take: soft blocks too unless
/// `soft_blocks`, and a block the .pl marks /FIXED unless `fixed_blocks`
/// (then kept in Bookshelf_Block::fixed; fixed twice is refused). A
/// terminal's /FIXED is what a pad is. Count lines that disagree with the
/// file are warnings.
Bookshelf read_bookshelf(const Bookshelf_Text& blocks, const Bookshelf_Text& nets, const Bookshelf_Text& pl,
                         bool soft_blocks = false, bool fixed_blocks = false);
/// read_bookshelf on the three files.
Bookshelf read_bookshelf(const std::string& blocks_path, const std::string& nets_path, const std::string& pl_path,
                         bool soft_blocks = false, bool fixed_blocks = false);

/// Names of the limits the module-file reader sets.
constexpr std::size_t kMaxModuleName = 19;
constexpr std::size_t kMaxNetName = 38;  // plus the ";" that may follow it

/// How to_module_file names the modules: `kept`, each block's own name
/// when the module-file reader takes it, else B<k> with a note; `numbered`,
/// every block B<k> (block k, from 1) without a note, for a caller that
/// gives the modules their own names back after reading.
enum class Block_Names { kept, numbered };

/// The module file of design `d` (soft blocks at the outline they were
/// read on). `design` names the parent module (made
/// valid and unique if need be); `sources` goes into the header comment.
/// Notes about renamed or dropped items are appended to `notes`. Every
/// coordinate is multiplied by `scale` (1, 2, 4, 5 or 10) before it is
/// rounded: the module file of a finer grid, `scale` units per unit of d.
std::string to_module_file(const Bookshelf& d, const std::string& design, const std::string& sources,
                           std::vector<std::string>& notes, Block_Names names = Block_Names::kept, int scale = 1);
