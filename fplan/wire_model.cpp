/*
 * Places pins on the chip and sums the half perimeters of the nets' bounding boxes, keeping the
 * spans of nets that did not change. update() drives the rest: it calls rebuild() when the flat
 * pin table no longer fits, copies changed placements and scaled pads into the bases of their
 * slots, marks the nets concerned and has net_span() measure them again. total_ stays the sum of
 * span_ because each new span replaces its old one in it. pin_place() works out a single position
 * directly from the modules, by the same geometry.
 */
#include "fplan/wire_model.h"

#include <algorithm>
#include <climits>
#include <cstdint>

namespace {
// Beyond one module in this many moved, every net is recomputed.
constexpr std::size_t kAllShare = 4;
}  // namespace

void pin_place(const Modules& modules, const Modules_Info& info, int parent, int width, int height, int mod,
               int pin_index, int& ax, int& ay) {
  const Module& m = modules[static_cast<std::size_t>(mod)];
  const Pin& p = m.pins[static_cast<std::size_t>(pin_index)];
  std::int64_t x = 0;
  std::int64_t y = 0;
  if (mod == parent) {
    // Pads keep their place on the outline, scaled to the current chip.
    x = m.width > 0 ? static_cast<std::int64_t>(p.x) * width / m.width : 0;
    // The product is taken in 64 bits because two ints can overflow. A pad at y 50 on an outline
    // 100 high lands at 60 on a chip 120 high; an outline without height puts it at 0 instead of
    // dividing by zero.
    y = m.height > 0 ? static_cast<std::int64_t>(p.y) * height / m.height : 0;
  } else {
    const Module_Info& mi = info[static_cast<std::size_t>(mod)];
    // m.width is the width after the turn, which is the old height: a 40 x 20 module has width 20
    // once turned, and its pin (30, 5) lands at corner + (15, 30).
    if (m.rotated) {
      // A quarter turn anticlockwise: (x, y) -> (old height - y, x).
      x = std::int64_t{mi.x} + m.width - p.y;
      y = std::int64_t{mi.y} + p.x;
    } else {
      x = std::int64_t{mi.x} + p.x;
      y = std::int64_t{mi.y} + p.y;
    }
  }
  // Pins may lie outside their module; keep far-off ones within int.
  ax = static_cast<int>(std::clamp<std::int64_t>(x, INT_MIN, INT_MAX));
  ay = static_cast<int>(std::clamp<std::int64_t>(y, INT_MIN, INT_MAX));
}

std::int64_t Wire_Model::net_span(std::size_t n) const {
  const auto begin = static_cast<std::size_t>(pin_start_[n]);
  const auto end = static_cast<std::size_t>(pin_start_[n + 1]);
  // Without this, the untouched limits would clamp to INT_MIN - INT_MAX on each axis and give an
  // empty net a negative span.
  if (begin == end) return 0;
  std::int64_t min_x = INT64_MAX, max_x = INT64_MIN, min_y = INT64_MAX, max_y = INT64_MIN;
  for (std::size_t k = begin; k < end; ++k) {
    const auto slot = static_cast<std::size_t>(pin_slot_[k]);
    // Entry k has its upright offset at 2k and its turned one at 2k + 1, so entry 7 of a turned
    // module reads index 15.
    const std::size_t at = 2 * k + static_cast<std::size_t>(turn_[slot]);
    const std::int64_t x = base_x_[slot] + pin_dx_[at];
    const std::int64_t y = base_y_[slot] + pin_dy_[at];
    min_x = std::min(min_x, x);
    max_x = std::max(max_x, x);
    min_y = std::min(min_y, y);
    max_y = std::max(max_y, y);
  }
  // Each pin is kept within int; clamping commutes with min and max.
  const auto clamp = [](std::int64_t v) { return std::clamp<std::int64_t>(v, INT_MIN, INT_MAX); };
  // Pins at (0, 0), (30, 10) and (10, 40) give 30 + 40 = 70.
  return clamp(max_x) - clamp(min_x) + (clamp(max_y) - clamp(min_y));
}

// Lays out the tables that depend on the design alone. Bases, keys and spans are only sized and
// zeroed here; update() must fill them in the same call, before any span is read.
void Wire_Model::rebuild(const Modules& modules, const Nets& network, int parent) {
  const std::size_t M = modules.size();
  parent_ = parent;
  nets_of_start_.assign(M + 1, 0);
  pad_nets_.clear();
  pads_.clear();
  pin_start_.assign(1, 0);
  pin_slot_.clear();
  pin_dx_.clear();
  pin_dy_.clear();
  // Counting pass, then fill: a net is listed once per module it reaches.
  std::vector<int> last_net(M, -1);
  // Slots below M are the modules. Each pad reference takes a new slot from M on, so a pad on two
  // nets has two slots.
  int slot = static_cast<int>(M);
  for (std::size_t n = 0; n < network.size(); ++n) {
    bool has_pad = false;
    for (const Pin_Ref& r : network[n]) {
      const auto m = static_cast<std::size_t>(r.mod);
      const Pin& p = modules[m].pins[static_cast<std::size_t>(r.pin)];
      if (r.mod == parent) {
        has_pad = true;
        pads_.emplace_back(slot, r.pin);
        pin_slot_.push_back(slot++);
        // A pad's whole position is in its slot's base, so both offsets are zero.
        pin_dx_.insert(pin_dx_.end(), {0, 0});
        pin_dy_.insert(pin_dy_.end(), {0, 0});
      } else {
        // Turned a quarter anticlockwise, (x, y) goes to (width - y, x);
        // the width is in the slot's base.
        pin_slot_.push_back(r.mod);
        pin_dx_.insert(pin_dx_.end(), {p.x, -p.y});
        pin_dy_.insert(pin_dy_.end(), {p.y, p.x});
      }
      // A module with three pins on this net counts once. The fill pass below skips in the same
      // way, or the ranges would not fit.
      if (last_net[m] == static_cast<int>(n)) continue;
      last_net[m] = static_cast<int>(n);
      ++nets_of_start_[m + 1];
    }
    if (has_pad) pad_nets_.push_back(static_cast<int>(n));
    pin_start_.push_back(static_cast<int>(pin_slot_.size()));
  }
  // Running sums turn counts into starts: counts 2, 0, 3 become 0, 2, 2, 5.
  for (std::size_t m = 0; m < M; ++m) nets_of_start_[m + 1] += nets_of_start_[m];
  nets_of_.assign(static_cast<std::size_t>(nets_of_start_[M]), 0);
  // The next free place of each module; a copy, since nets_of_start_ must keep the starts.
  std::vector<int> fill(nets_of_start_.begin(), nets_of_start_.end() - 1);
  std::fill(last_net.begin(), last_net.end(), -1);
  for (std::size_t n = 0; n < network.size(); ++n) {
    for (const Pin_Ref& r : network[n]) {
      const auto m = static_cast<std::size_t>(r.mod);
      if (last_net[m] == static_cast<int>(n)) continue;
      last_net[m] = static_cast<int>(n);
      nets_of_[static_cast<std::size_t>(fill[m]++)] = static_cast<int>(n);
    }
  }
  soft_pin_start_.clear();
  soft_pins_.clear();
  if (std::any_of(modules.begin(), modules.end(), [](const Module& m) { return m.type == MT_Soft; })) {
    soft_pin_start_.assign(M + 1, 0);
    for (const int slot_of_pin : pin_slot_) {
      const auto m = static_cast<std::size_t>(slot_of_pin);
      // Pad slots lie at M and above and have no module to look up.
      if (m < M && modules[m].type == MT_Soft) ++soft_pin_start_[m + 1];
    }
    for (std::size_t m = 0; m < M; ++m) soft_pin_start_[m + 1] += soft_pin_start_[m];
    soft_pins_.resize(static_cast<std::size_t>(soft_pin_start_[M]));
    std::vector<int> at(soft_pin_start_.begin(), soft_pin_start_.end() - 1);
    // Counts every reference, pads and hard pins included, so that k stays the index the same pin
    // has in pin_slot_.
    std::size_t k = 0;
    for (const Net& net : network) {
      for (const Pin_Ref& r : net) {
        const auto m = static_cast<std::size_t>(r.mod);
        if (r.mod != parent && modules[m].type == MT_Soft)
          soft_pins_[static_cast<std::size_t>(at[m]++)] = {static_cast<int>(k), r.pin};
        ++k;
      }
    }
  }
  keys_.assign(M, Module_Key{});
  base_x_.assign(static_cast<std::size_t>(slot), 0);
  base_y_.assign(static_cast<std::size_t>(slot), 0);
  turn_.assign(static_cast<std::size_t>(slot), 0);
  span_.assign(network.size(), 0);
  dirty_.assign(network.size(), 0);
  dirty_list_.clear();
  dirty_list_.reserve(network.size());
  changed_.clear();
  changed_.reserve(M);
}

// Needs the soft tables to be built. For a hard module the range is empty and nothing changes.
void Wire_Model::refresh_soft_pins(const Modules& modules, std::size_t m) {
  for (int s = soft_pin_start_[m]; s < soft_pin_start_[m + 1]; ++s) {
    const auto [entry, pin] = soft_pins_[static_cast<std::size_t>(s)];
    const Pin& p = modules[m].pins[static_cast<std::size_t>(pin)];
    const auto at = 2 * static_cast<std::size_t>(entry);
    pin_dx_[at] = p.x;
    pin_dx_[at + 1] = -p.y;
    pin_dy_[at] = p.y;
    pin_dy_[at + 1] = p.x;
  }
}

// The flag keeps a net shared by two moved modules from being listed, and counted in recomputed_,
// twice.
void Wire_Model::mark(int net) {
  char& d = dirty_[static_cast<std::size_t>(net)];
  if (d) return;
  d = 1;
  dirty_list_.push_back(net);
}

std::int64_t Wire_Model::update(const Modules& modules, const Modules_Info& info, const Nets& network, int parent,
                                int width, int height) {
  // At this point `all` asks for new tables as well; further down it can also become true for a
  // mere full summation, which keeps them.
  bool all = !valid_ || keys_.size() != modules.size() || span_.size() != network.size() || parent_ != parent;
  if (all) rebuild(modules, network, parent);
  changed_.clear();
  for (std::size_t m = 0; m < modules.size(); ++m) {
    // The parent has no corner of its own; its pins are handled as pads below.
    if (static_cast<int>(m) == parent || m >= info.size()) continue;
    const Module_Key key{info[m].x, info[m].y, modules[m].width, modules[m].rotated};
    // After a rebuild the keys are blank, so a match proves nothing and every placed module is
    // taken as changed.
    if (key == keys_[m] && !all) continue;
    // Has to come before keys_[m] is overwritten, since the old width tells whether the shape
    // changed.
    if (!soft_pin_start_.empty() && key.width != keys_[m].width) refresh_soft_pins(modules, m);
    keys_[m] = key;
    // Turned offsets hold -p.y, so the width belongs in the base: corner 100, width 20 and p.y 5
    // give 100 + 20 - 5 = 115.
    base_x_[m] = static_cast<std::int64_t>(key.x) + (key.rotated ? key.width : 0);
    base_y_[m] = key.y;
    turn_[m] = key.rotated ? 1 : 0;
    changed_.push_back(static_cast<int>(m));
  }
  const Module& root = modules[static_cast<std::size_t>(parent)];
  const bool chip_changed =
      all || width != width_ || height != height_ || root.width != root_width_ || root.height != root_height_;
  if (chip_changed) {
    width_ = width;
    height_ = height;
    root_width_ = root.width;
    root_height_ = root.height;
    for (const auto& [slot, pin] : pads_) {
      // Pads keep their place on the outline, scaled to the current chip.
      const Pin& p = root.pins[static_cast<std::size_t>(pin)];
      base_x_[static_cast<std::size_t>(slot)] = root.width > 0 ? static_cast<std::int64_t>(p.x) * width / root.width : 0;
      base_y_[static_cast<std::size_t>(slot)] = root.height > 0 ? static_cast<std::int64_t>(p.y) * height / root.height : 0;
    }
  }
  // When many modules moved (a packing shifts whole rows), marking their
  // nets costs more than recomputing every net.
  all = all || changed_.size() * kAllShare > modules.size();
  // With 40 modules, 10 changed ones still go by marks and 11 lead here. No net is marked yet, so
  // dirty_ and dirty_list_ stay empty.
  if (all) {
    total_ = 0;
    for (std::size_t n = 0; n < span_.size(); ++n) {
      span_[n] = net_span(n);
      total_ += span_[n];
    }
    valid_ = true;
    recomputed_ = span_.size();
    return total_;
  }
  for (int m : changed_) {
    const auto u = static_cast<std::size_t>(m);
    for (int k = nets_of_start_[u]; k < nets_of_start_[u + 1]; ++k) mark(nets_of_[static_cast<std::size_t>(k)]);
  }
  if (chip_changed)
    for (int n : pad_nets_) mark(n);
  recomputed_ = dirty_list_.size();
  for (int n : dirty_list_) {
    const auto u = static_cast<std::size_t>(n);
    const std::int64_t span = net_span(u);
    // A span going from 70 to 55 lowers the total by 15; span_[u] may be replaced only after the
    // difference is taken.
    total_ += span - span_[u];
    span_[u] = span;
    dirty_[u] = 0;
  }
  dirty_list_.clear();
  return total_;
}
