// Half-perimeter wire length kept up to date between evaluations: each
// net's span is remembered in x and in y apart, and an evaluation
// recomputes only the direction of the nets of modules whose corner or
// turn changed in that direction since the last one (and of every net with
// a pad when the chip's extent changed in it, since pads scale with it).
// Packing shifts many modules in one direction only. The total equals a
// full recomputation exactly.
#pragma once

#include <cstdint>
#include <utility>
#include <vector>

#include "fplan/fplan.h"

/// Position of pin `pin_index` of modules[mod] on the chip, clamped to int:
/// pads (mod == parent) scaled from the parent outline onto width x
/// height (the chip's extent; the parent's own extent keeps them where
/// they are, as fixed pads), other pins at their offset in the placed,
/// possibly turned, module.
void pin_place(const Modules& modules, const Modules_Info& info, int parent, int width, int height, int mod,
               int pin_index, int& ax, int& ay);

class Wire_Model {
 public:
  /// Total half-perimeter wire length of `network` for the placement in
  /// `modules` / `info`, the pads (pins of modules[parent]) scaled onto
  /// width x height as pin_place does. Recomputes only the nets that may have changed since
  /// the last call; the first call, and any after reset() or a change in
  /// the number of modules or nets, recomputes every net. A design read
  /// anew must be announced by reset(): the pin table is kept.
  std::int64_t update(const Modules& modules, const Modules_Info& info, const Nets& network, int parent, int width,
                      int height);
  /// Forgets every kept span: the next update recomputes all nets.
  void reset() { valid_ = false; }
  /// Nets the last update recomputed, in either direction or both.
  std::size_t nets_recomputed() const { return recomputed_; }

 private:
  // Where a module's pins are: its corner, its width and whether it is
  // turned, as of the last update.
  struct Module_Key {
    int x = 0;
    int y = 0;
    int width = 0;
    int height = 0;
    int rotated = 0;  // 1 when turned (an int: the key is read and written whole)
    int mirror = 0;   // kMirrorX | kMirrorY
    bool operator==(const Module_Key&) const = default;
  };
  // A pin's offset in one direction depends on the turn and on the mirror
  // in that direction: four tables per direction.
  static constexpr std::size_t kOrientations = 4;
  static constexpr std::size_t orientation(bool turned, bool mirrored) {
    return (turned ? 2 : 0) + (mirrored ? 1 : 0);
  }
  // Which directions of a net's span must be recomputed.
  static constexpr char kDirtyX = 1;
  static constexpr char kDirtyY = 2;
  void rebuild(const Modules& modules, const Nets& network, int parent);
  /// Reads the offsets of module m's pins again from `modules` (a soft
  /// module's pins follow its shape).
  void load_offsets(const Modules& modules, std::size_t m);
  /// Gives module m's pin places the offsets of its turn and mirror in `key`.
  void orient_pins(std::size_t m, const Module_Key& key);
  /// Places the pins of modules moved[0, count) (not the parent) at their
  /// bases, in x (or y); clamped to int unless every base lies `within_int`.
  void place_pins(const std::vector<int>& moved, std::size_t count, bool in_x, bool within_int);
  /// Sorts out the moving pads of one direction for the parent's extent
  /// `outline` in it, and puts every pad at 0 there.
  void sort_pads(bool in_x, int outline);
  /// Places the pads in x (or y) on a chip `size` wide (or high), scaled
  /// from the parent's extent `outline`.
  void place_pads(bool in_x, int size, int outline);
  void mark(int net, char direction);
  /// Recomputes the spans of one direction: every net when `all`, else the
  /// marked ones; returns the direction's new total.
  std::int64_t refresh(const std::vector<int>& pos, std::vector<std::int64_t>& span, std::int64_t total, bool all,
                       char direction);

  bool valid_ = false;
  int width_ = 0;
  int height_ = 0;
  int root_width_ = 0;  // the parent outline pads are scaled from
  int root_height_ = 0;
  int parent_ = 0;
  std::int64_t total_x_ = 0;
  std::int64_t total_y_ = 0;
  std::vector<Module_Key> keys_;      // by module index
  // By module: where its pins' offsets count from, in x and in y (the
  // corner, or the far side when turned or mirrored so).
  std::vector<std::int64_t> base_x_;
  std::vector<std::int64_t> base_y_;
  std::vector<std::int64_t> span_x_;  // by net index: max x - min x of its pins
  std::vector<std::int64_t> span_y_;
  // Every pin on a net, net after net: net n's pins are
  // [pin_start_[n], pin_start_[n + 1]) of pin_x_ / pin_y_, their places on
  // the chip (clamped to int). A span is then a scan of adjacent ints.
  std::vector<int> pin_start_;
  std::vector<int> net_of_table_;
  std::vector<int> pin_x_;
  std::vector<int> pin_y_;
  // Module m's references into that table: entries [ref_start_[m],
  // ref_start_[m + 1]), each the table index ref_at_[e] and the pin's
  // offsets from the module's base by orientation
  // (ref_dx_[kOrientations * e + orientation(turned, mirrored in x)]). A
  // quarter turn anticlockwise takes (x, y) to (width - y, x); a mirror in x
  // then takes x to width - x, one in y takes y to height - y.
  std::vector<int> ref_start_;
  std::vector<int> ref_at_;
  std::vector<int> ref_dx_;
  std::vector<int> ref_dy_;
  std::vector<int> ref_pin_;  // the pin's index in its module
  // Per reference in x (and in y): the table index and the offset in the
  // module's present turn, read in one stream when the module moves.
  struct Ref_Place {
    int at;
    int offset;
  };
  std::vector<Ref_Place> place_x_;
  std::vector<Ref_Place> place_y_;
  bool has_soft_ = false;     // some module is soft: offsets follow widths
  // Nets are kept in the table by pin count, fewest first: net_of_table_[i]
  // is the network index of table net i, and run_start_ splits the table
  // into runs of nets with the same count, so a full scan loops a known
  // number of times per net.
  std::vector<int> run_start_;
  // A module's pins lie within this distance of its base: when the base
  // lies this far inside int, no pin needs clamping.
  std::vector<std::int64_t> reach_;
  struct Pad {
    int at;  // table index
    int x;   // place on the parent outline
    int y;
  };
  std::vector<Pad> pads_;
  // The pads that move with the chip's extent in one direction (those at 0
  // stay): the ones on the far side sit at the extent itself, the others
  // are scaled, those strictly inside the outline without signs or
  // clamping. Sorted out again when the parent's outline changes.
  struct Inside_Pad {
    int at;        // table index
    int place;     // on the outline
    double share;  // place / outline
  };
  struct Moving_Pads {
    std::vector<int> far;                      // table indices
    std::vector<Inside_Pad> inside;
    std::vector<std::pair<int, int>> outside;  // (table index, place on the outline)
  };
  Moving_Pads pads_x_;
  Moving_Pads pads_y_;
  std::vector<int> moved_x_;               // modules whose pins moved in x in this update (a prefix)
  std::vector<int> moved_y_;
  std::vector<int> turned_;                // modules whose pin offsets changed in this update (a prefix)
  std::vector<int> nets_of_start_;  // nets of module m: nets_of_[nets_of_start_[m] .. nets_of_start_[m + 1])
  std::vector<int> nets_of_;
  std::vector<int> pad_nets_;  // nets with a pin on the parent
  std::vector<char> dirty_;    // by net index: kDirtyX | kDirtyY
  std::vector<int> dirty_list_;
  std::size_t recomputed_ = 0;
};
