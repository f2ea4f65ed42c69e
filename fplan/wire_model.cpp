#include "fplan/wire_model.h"

#include <algorithm>
#include <climits>

void pin_place(const Modules& modules, const Modules_Info& info, int parent, int width, int height, int mod,
               int pin_index, int& ax, int& ay) {
  const Module& m = modules[static_cast<std::size_t>(mod)];
  const Pin& p = m.pins[static_cast<std::size_t>(pin_index)];
  std::int64_t x = 0;
  std::int64_t y = 0;
  if (mod == parent) {
    // Pads keep their place on the outline, scaled to the current chip.
    x = m.width > 0 ? static_cast<std::int64_t>(p.x) * width / m.width : 0;
    y = m.height > 0 ? static_cast<std::int64_t>(p.y) * height / m.height : 0;
  } else {
    const Module_Info& mi = info[static_cast<std::size_t>(mod)];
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

std::int64_t Wire_Model::net_span(const Modules& modules, const Modules_Info& info, const Net& net, int parent,
                                  int width, int height) const {
  if (net.empty()) return 0;
  int min_x = INT_MAX, max_x = INT_MIN, min_y = INT_MAX, max_y = INT_MIN;
  for (const Pin_Ref& r : net) {
    int ax = 0;
    int ay = 0;
    pin_place(modules, info, parent, width, height, r.mod, r.pin, ax, ay);
    min_x = std::min(min_x, ax);
    max_x = std::max(max_x, ax);
    min_y = std::min(min_y, ay);
    max_y = std::max(max_y, ay);
  }
  return static_cast<std::int64_t>(max_x) - min_x + (static_cast<std::int64_t>(max_y) - min_y);
}

void Wire_Model::rebuild(const Modules& modules, const Nets& network, int parent) {
  const std::size_t M = modules.size();
  parent_ = parent;
  pin_refs_ = 0;
  nets_of_start_.assign(M + 1, 0);
  pad_nets_.clear();
  // Counting pass, then fill: a net is listed once per module it reaches.
  std::vector<int> last_net(M, -1);
  for (std::size_t n = 0; n < network.size(); ++n) {
    bool has_pad = false;
    for (const Pin_Ref& r : network[n]) {
      ++pin_refs_;
      const auto m = static_cast<std::size_t>(r.mod);
      if (r.mod == parent) has_pad = true;
      if (last_net[m] == static_cast<int>(n)) continue;
      last_net[m] = static_cast<int>(n);
      ++nets_of_start_[m + 1];
    }
    if (has_pad) pad_nets_.push_back(static_cast<int>(n));
  }
  for (std::size_t m = 0; m < M; ++m) nets_of_start_[m + 1] += nets_of_start_[m];
  nets_of_.assign(static_cast<std::size_t>(nets_of_start_[M]), 0);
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
  keys_.assign(M, Module_Key{});
  span_.assign(network.size(), 0);
  dirty_.assign(network.size(), 0);
  dirty_list_.clear();
  dirty_list_.reserve(network.size());
}

void Wire_Model::mark(int net) {
  char& d = dirty_[static_cast<std::size_t>(net)];
  if (d) return;
  d = 1;
  dirty_list_.push_back(net);
}

std::int64_t Wire_Model::update(const Modules& modules, const Modules_Info& info, const Nets& network, int parent,
                                int width, int height) {
  std::size_t refs = 0;
  if (valid_ && keys_.size() == modules.size() && span_.size() == network.size() && parent_ == parent) {
    // A changed design of the same counts shows in its pin total; counting
    // is as cheap as the comparison of module corners below.
    for (const Net& net : network) refs += net.size();
  }
  if (!valid_ || keys_.size() != modules.size() || span_.size() != network.size() || parent_ != parent ||
      refs != pin_refs_) {
    rebuild(modules, network, parent);
    total_ = 0;
    for (std::size_t n = 0; n < network.size(); ++n) {
      span_[n] = net_span(modules, info, network[n], parent, width, height);
      total_ += span_[n];
    }
    for (std::size_t m = 0; m < modules.size(); ++m) {
      if (static_cast<int>(m) == parent || m >= info.size()) continue;
      keys_[m] = {info[m].x, info[m].y, modules[m].width, modules[m].rotated};
    }
    width_ = width;
    height_ = height;
    root_width_ = modules[static_cast<std::size_t>(parent)].width;
    root_height_ = modules[static_cast<std::size_t>(parent)].height;
    valid_ = true;
    recomputed_ = network.size();
    return total_;
  }
  for (std::size_t m = 0; m < modules.size(); ++m) {
    if (static_cast<int>(m) == parent || m >= info.size()) continue;
    const Module_Key key{info[m].x, info[m].y, modules[m].width, modules[m].rotated};
    if (key == keys_[m]) continue;
    keys_[m] = key;
    for (int k = nets_of_start_[m]; k < nets_of_start_[m + 1]; ++k) mark(nets_of_[static_cast<std::size_t>(k)]);
  }
  if (width != width_ || height != height_ || modules[static_cast<std::size_t>(parent)].width != root_width_ ||
      modules[static_cast<std::size_t>(parent)].height != root_height_) {
    width_ = width;
    height_ = height;
    root_width_ = modules[static_cast<std::size_t>(parent)].width;
    root_height_ = modules[static_cast<std::size_t>(parent)].height;
    for (int n : pad_nets_) mark(n);
  }
  recomputed_ = dirty_list_.size();
  for (int n : dirty_list_) {
    const auto u = static_cast<std::size_t>(n);
    const std::int64_t span = net_span(modules, info, network[u], parent, width, height);
    total_ += span - span_[u];
    span_[u] = span;
    dirty_[u] = 0;
  }
  dirty_list_.clear();
  return total_;
}
