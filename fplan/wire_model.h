// Half-perimeter wire length kept up to date between evaluations: each
// net's span is remembered, and an evaluation recomputes only the nets of
// modules whose corner or turn changed since the last one (and every net
// with a pad when the chip's extent changed, since pads scale with it).
// The total equals a full recomputation exactly.
#pragma once

#include <cstdint>
#include <utility>
#include <vector>

#include "fplan/fplan.h"

/// Position of pin `pin_index` of modules[mod] on the chip, clamped to int:
/// pads (mod == parent) scaled from the parent outline to a chip of
/// width x height, other pins at their offset in the placed, possibly
/// turned, module.
void pin_place(const Modules& modules, const Modules_Info& info, int parent, int width, int height, int mod,
               int pin_index, int& ax, int& ay);

class Wire_Model {
 public:
  /// Total half-perimeter wire length of `network` for the placement in
  /// `modules` / `info` on a chip of width x height (pads are pins of
  /// modules[parent]). Recomputes only the nets that may have changed since
  /// the last call; the first call, and any after reset() or a change in
  /// the number of modules or nets, recomputes every net. A design read
  /// anew must be announced by reset(): the pin table is kept.
  std::int64_t update(const Modules& modules, const Modules_Info& info, const Nets& network, int parent, int width,
                      int height);
  /// Forgets every kept span: the next update recomputes all nets.
  void reset() { valid_ = false; }
  /// Nets the last update recomputed.
  std::size_t nets_recomputed() const { return recomputed_; }

 private:
  // Where a module's pins are: its corner, its width and whether it is
  // turned, as of the last update (a soft module's height follows its width).
  struct Module_Key {
    int x = 0;
    int y = 0;
    int width = 0;
    bool rotated = false;
    bool operator==(const Module_Key&) const = default;
  };
  void rebuild(const Modules& modules, const Nets& network, int parent);
  /// Span of net n from the flat pin table, the module keys and the chip.
  std::int64_t net_span(std::size_t n) const;
  void mark(int net);
  /// Reads the offsets of soft module m's pins again from `modules`.
  void refresh_soft_pins(const Modules& modules, std::size_t m);

  bool valid_ = false;
  int width_ = 0;
  int height_ = 0;
  int root_width_ = 0;  // the parent outline pads are scaled from
  int root_height_ = 0;
  int parent_ = 0;
  std::int64_t total_ = 0;
  std::vector<Module_Key> keys_;    // by module index
  std::vector<std::int64_t> span_;  // by net index
  // The pins of every net, net after net, in a flat table that spares the
  // walk through modules and their pin lists: net n's pins are
  // [pin_start_[n], pin_start_[n + 1]). A pin sits at its slot's base plus
  // its offset for the slot's turn (pin_dx_[2k + turn]); slots are the
  // modules, then one per pad, whose base is the scaled pad.
  std::vector<int> pin_start_;
  std::vector<int> pin_slot_;
  std::vector<int> pin_dx_;
  std::vector<int> pin_dy_;
  std::vector<std::int64_t> base_x_;  // by slot
  std::vector<std::int64_t> base_y_;
  std::vector<int> turn_;             // by slot: 1 when turned
  std::vector<std::pair<int, int>> pads_;  // (slot, pin) of every pad reference, pin as read
  // The table entries of soft modules' pins, whose offsets follow the
  // module's shape: (entry, pin) of module m in
  // soft_pins_[soft_pin_start_[m] .. soft_pin_start_[m + 1]); empty when no
  // module is soft.
  std::vector<int> soft_pin_start_;
  std::vector<std::pair<int, int>> soft_pins_;
  std::vector<int> changed_;          // modules moved or turned in this update
  std::vector<int> nets_of_start_;  // nets of module m: nets_of_[nets_of_start_[m] .. nets_of_start_[m + 1])
  std::vector<int> nets_of_;
  std::vector<int> pad_nets_;  // nets with a pin on the parent
  std::vector<char> dirty_;    // by net index
  std::vector<int> dirty_list_;
  std::size_t recomputed_ = 0;
};
