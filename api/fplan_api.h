// fplan as a library: read a design (a module file, a GSRC Bookshelf
// design, or blocks and nets built in memory), place it by one or many
// seeded searches run in threads, and take the result as plain values.
// The fplan program places designs the same way: the same seed and options
// give the same placement and the same .pl file.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

namespace fplan {

/// A failure: the message fplan's command line prints after "fplan: ", and
/// the exit status it ends with (2 bad input or option, 3 engine failure,
/// 4 output not written).
class Error : public std::runtime_error {
 public:
  Error(const std::string& message, int status) : std::runtime_error(message), status_(status) {}
  int status() const { return status_; }

 private:
  int status_;
};

/// A block of a design built in memory: hard (width x height), or soft
/// (an area, and the range of height / width it may take).
struct Block {
  std::string name;
  std::int64_t width = 0, height = 0;
  bool soft = false;
  double area = 0;
  double min_aspect = 1, max_aspect = 1;
};

/// A pad (terminal) of a design built in memory, at a fixed point.
struct Pad {
  std::string name;
  double x = 0, y = 0;
};

/// A net: the names of the blocks (pins at their centres) and pads it joins.
struct Net {
  std::vector<std::string> pins;
};

class Design {
 public:
  /// Reads a module file, or a Bookshelf design BASE (or BASE.blocks, with
  /// BASE.nets and BASE.pl). Throws Error.
  static Design read(const std::string& path);
  /// A design of blocks, nets and pads. Throws Error on a bad design
  /// (a block without area, a net naming an unknown block or pad, ...).
  static Design build(const std::vector<Block>& blocks, const std::vector<Net>& nets,
                      const std::vector<Pad>& pads = {}, const std::string& name = "design");

  int block_count() const;
  std::vector<std::string> block_names() const;
  double block_area() const;  // the sum of the blocks' areas (soft blocks' as placed: see Run)
  /// The path the design was read from ("" when built in memory).
  const std::string& source() const;
  /// The reader's warnings, a line each.
  const std::vector<std::string>& notes() const;

  struct Loaded;  // the engine's form of the design
  const Loaded& loaded() const { return *loaded_; }

 private:
  explicit Design(std::shared_ptr<const Loaded> loaded) : loaded_(std::move(loaded)) {}
  std::shared_ptr<const Loaded> loaded_;
};

/// The options of a placement job, with the meanings of fplan's options.
struct Options {
  std::string mode = "area";         // area, wire or scaled
  std::optional<double> alpha, beta; // weights (default 0.45 / 0.55; wire in an outline 0.2 / 0.8; scaled 0.5 / 0.5)
  std::uint32_t seed = 1;            // of the first run; run i has seed + i
  std::optional<int> effort;         // moves per module and step (default 10)
  std::optional<double> time_limit;  // CPU seconds per run, instead of the effort
  std::optional<std::pair<double, double>> outline;  // fixed outline (W, H)
  std::optional<double> aspect;      // or an outline of height / width R ...
  std::optional<double> whitespace;  // ... and P percent more area than the blocks
  // Pads in a fixed outline: "given" (where the design puts them), "outline"
  // (its pad frame scaled onto the outline), or "": given when every pad
  // lies within the outline, else outline.
  std::string pads;
  int runs = 1;
  int jobs = 1;                      // runs at once, each in a thread
  bool mirror = true;                // modes wire and scaled: mirror where the wire gets shorter
};

/// A placed block: lower-left corner, size as placed, orientation (N, W, S,
/// E, FN, FS, FW, FE as in a .pl file). Lengths, areas and wires are in the
/// design's units: whole numbers, except where soft blocks needed a finer
/// grid to keep their areas (then exact multiples of 1/2, 1/4, 1/5 or 1/10).
struct Rect {
  std::string name;
  double x = 0, y = 0, width = 0, height = 0;
  std::string orientation;
  bool soft = false;
};

struct Run {
  int run = 1;  // 1-based
  std::uint32_t seed = 0;
  double area = 0, width = 0, height = 0, wire = 0;
  double dead_space = 0;  // percent of the area
  double cost = 0;        // by which runs are compared (see docs/api.md)
  double cpu_seconds = 0;
  bool fits_outline = true;
  std::vector<Rect> rects;  // in the design's block order
};

class Result {
 public:
  std::vector<Run> runs;  // in run order
  int best = 0;           // index of the best run: fits first, then least cost
  double outline_width = 0, outline_height = 0;  // 0: no outline

  const Run& best_run() const { return runs.at(static_cast<std::size_t>(best)); }
  /// The best placement as fplan -o writes BASE.pl.
  const std::string& pl_text() const { return pl_; }
  /// Writes pl_text() to `path`, whole or not at all. Throws Error.
  void write_pl(const std::string& path) const;

 private:
  friend Result place(const Design& design, const Options& options);
  std::string pl_;
};

/// Places the design: options.runs seeded searches, options.jobs at once in
/// threads; keeps every run and names the best. Throws Error.
Result place(const Design& design, const Options& options);

/// The version line, as fplan --version prints it.
const char* version();

}  // namespace fplan
