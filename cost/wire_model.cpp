#include "cost/wire_model.h"

#include <algorithm>
#include <climits>
#include <cstdlib>
#include <cstdint>

namespace {
// When the moved modules reach more than one net in kAllShare (counted
// once per module) beyond kScanSetup nets, every net's span in that
// direction is recomputed: a straight scan of the pin table costs about a
// cycle per pin, while marking a net and recomputing it alone costs tens of
// cycles (mispredicted branches), so on n100 and a generated 300-module
// design the scan paid from a share of about 1/4 (measured). A design of
// a few nets is scanned whole only when most of them changed.
constexpr std::size_t kAllShare = 4;
constexpr std::size_t kScanSetup = 8;

int clamp_int(std::int64_t v) { return static_cast<int>(std::clamp<std::int64_t>(v, INT_MIN, INT_MAX)); }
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
    // Mirrors act on the module as placed: across its width, its height.
    if (m.mirror & kMirrorX) x = 2 * std::int64_t{mi.x} + m.width - x;
    if (m.mirror & kMirrorY) y = 2 * std::int64_t{mi.y} + m.height - y;
  }
  // Pins may lie outside their module; keep far-off ones within int.
  ax = static_cast<int>(std::clamp<std::int64_t>(x, INT_MIN, INT_MAX));
  ay = static_cast<int>(std::clamp<std::int64_t>(y, INT_MIN, INT_MAX));
}

void Wire_Model::rebuild(const Modules& modules, const Nets& network, int parent) {
  const std::size_t M = modules.size();
  parent_ = parent;
  nets_of_start_.assign(M + 1, 0);
  ref_start_.assign(M + 1, 0);
  reach_.assign(M, 0);
  pad_nets_.clear();
  pads_.clear();
  // Table order: by pin count, network order within a count.
  net_of_table_.resize(network.size());
  for (std::size_t n = 0; n < network.size(); ++n) net_of_table_[n] = static_cast<int>(n);
  std::stable_sort(net_of_table_.begin(), net_of_table_.end(), [&network](int a, int b) {
    return network[static_cast<std::size_t>(a)].size() < network[static_cast<std::size_t>(b)].size();
  });
  run_start_.assign(1, 0);
  for (std::size_t i = 1; i <= network.size(); ++i)
    if (i == network.size() || network[static_cast<std::size_t>(net_of_table_[i])].size() !=
                                   network[static_cast<std::size_t>(net_of_table_[i - 1])].size())
      run_start_.push_back(static_cast<int>(i));
  // Counting pass, then fill: a net is listed once per module it reaches.
  std::vector<int> last_net(M, -1);
  pin_start_.assign(1, 0);
  int pins = 0;
  for (std::size_t n = 0; n < network.size(); ++n) {
    bool has_pad = false;
    for (const Pin_Ref& r : network[static_cast<std::size_t>(net_of_table_[n])]) {
      const auto m = static_cast<std::size_t>(r.mod);
      if (r.mod == parent) {
        has_pad = true;
        const Pin& p = modules[m].pins[static_cast<std::size_t>(r.pin)];
        pads_.push_back({pins, p.x, p.y});
      } else {
        ++ref_start_[m + 1];
      }
      ++pins;
      if (last_net[m] == static_cast<int>(n)) continue;
      last_net[m] = static_cast<int>(n);
      ++nets_of_start_[m + 1];
    }
    if (has_pad) pad_nets_.push_back(static_cast<int>(n));
    pin_start_.push_back(pins);
  }
  for (std::size_t m = 0; m < M; ++m) {
    nets_of_start_[m + 1] += nets_of_start_[m];
    ref_start_[m + 1] += ref_start_[m];
  }
  nets_of_.assign(static_cast<std::size_t>(nets_of_start_[M]), 0);
  ref_at_.assign(static_cast<std::size_t>(ref_start_[M]), 0);
  ref_dx_.assign(kOrientations * ref_at_.size(), 0);
  ref_dy_.assign(kOrientations * ref_at_.size(), 0);
  ref_pin_.assign(ref_at_.size(), 0);
  place_x_.assign(ref_at_.size(), Ref_Place{0, 0});
  place_y_.assign(ref_at_.size(), Ref_Place{0, 0});
  std::vector<int> net_fill(nets_of_start_.begin(), nets_of_start_.end() - 1);
  std::vector<int> ref_fill(ref_start_.begin(), ref_start_.end() - 1);
  std::fill(last_net.begin(), last_net.end(), -1);
  int at = 0;
  for (std::size_t n = 0; n < network.size(); ++n) {
    for (const Pin_Ref& r : network[static_cast<std::size_t>(net_of_table_[n])]) {
      const auto m = static_cast<std::size_t>(r.mod);
      if (r.mod != parent) {
        const auto e = static_cast<std::size_t>(ref_fill[m]++);
        ref_at_[e] = at;
        ref_pin_[e] = r.pin;
      }
      ++at;
      if (last_net[m] == static_cast<int>(n)) continue;
      last_net[m] = static_cast<int>(n);
      nets_of_[static_cast<std::size_t>(net_fill[m]++)] = static_cast<int>(n);
    }
  }
  has_soft_ = false;
  for (std::size_t m = 0; m < M; ++m) {
    if (static_cast<int>(m) == parent) continue;
    load_offsets(modules, m);
    has_soft_ = has_soft_ || modules[m].type == MT_Soft;
  }
  keys_.assign(M, Module_Key{});
  pin_x_.assign(static_cast<std::size_t>(pins), 0);
  pin_y_.assign(static_cast<std::size_t>(pins), 0);
  span_x_.assign(network.size(), 0);
  span_y_.assign(network.size(), 0);
  dirty_.assign(network.size(), 0);
  dirty_list_.clear();
  dirty_list_.reserve(network.size());
  moved_x_.assign(M, 0);
  moved_y_.assign(M, 0);
  turned_.assign(M, 0);
  base_x_.assign(M, 0);
  base_y_.assign(M, 0);
}

void Wire_Model::load_offsets(const Modules& modules, std::size_t m) {
  reach_[m] = 0;
  for (auto e = static_cast<std::size_t>(ref_start_[m]); e < static_cast<std::size_t>(ref_start_[m + 1]); ++e) {
    const Pin& p = modules[m].pins[static_cast<std::size_t>(ref_pin_[e])];
    // By orientation(turned, mirrored in that direction); offsets from the
    // base, which lies at the far side in x when exactly one of a turn and
    // a mirror in x is made, and at the top in y when mirrored in y.
    int* dx = &ref_dx_[kOrientations * e];
    int* dy = &ref_dy_[kOrientations * e];
    dx[orientation(false, false)] = p.x;
    dx[orientation(false, true)] = -p.x;
    dx[orientation(true, false)] = -p.y;
    dx[orientation(true, true)] = p.y;
    dy[orientation(false, false)] = p.y;
    dy[orientation(false, true)] = -p.y;
    dy[orientation(true, false)] = p.x;
    dy[orientation(true, true)] = -p.x;
    reach_[m] = std::max({reach_[m], std::abs(std::int64_t{p.x}), std::abs(std::int64_t{p.y})});
  }
}

void Wire_Model::orient_pins(std::size_t m, const Module_Key& key) {
  const std::size_t turn_x = orientation(key.rotated != 0, (key.mirror & kMirrorX) != 0);
  const std::size_t turn_y = orientation(key.rotated != 0, (key.mirror & kMirrorY) != 0);
  for (auto e = static_cast<std::size_t>(ref_start_[m]); e < static_cast<std::size_t>(ref_start_[m + 1]); ++e) {
    place_x_[e] = {ref_at_[e], ref_dx_[kOrientations * e + turn_x]};
    place_y_[e] = {ref_at_[e], ref_dy_[kOrientations * e + turn_y]};
  }
}

void Wire_Model::place_pins(const std::vector<int>& moved, std::size_t count, bool in_x, bool within_int) {
  const std::vector<Ref_Place>& refs = in_x ? place_x_ : place_y_;
  const std::int64_t* const bases = (in_x ? base_x_ : base_y_).data();
  int* const pos = (in_x ? pin_x_ : pin_y_).data();
  const int* const ref_start = ref_start_.data();
  if (within_int) {
    // No pin of any module can leave int.
    for (std::size_t i = 0; i < count; ++i) {
      const auto m = static_cast<std::size_t>(moved[i]);
      const auto b = static_cast<int>(bases[m]);
      const Ref_Place* const end = refs.data() + ref_start[m + 1];
      for (const Ref_Place* e = refs.data() + ref_start[m]; e != end; ++e) pos[e->at] = b + e->offset;
    }
    return;
  }
  for (std::size_t i = 0; i < count; ++i) {
    const auto m = static_cast<std::size_t>(moved[i]);
    const Ref_Place* const end = refs.data() + ref_start[m + 1];
    for (const Ref_Place* e = refs.data() + ref_start[m]; e != end; ++e) pos[e->at] = clamp_int(bases[m] + e->offset);
  }
}

namespace {
// p * size / outline (outline > 0), truncated as integer division does,
// by a multiplication with the reciprocal and a correction: pads are
// scaled whenever the chip's extent changes, and a 64-bit division costs
// many multiplications.
std::int64_t scaled(int p, int size, int outline, double reciprocal) {
  const std::int64_t n = static_cast<std::int64_t>(p) * size;
  const std::int64_t magnitude = n < 0 ? -n : n;
  // Below 2^50 the estimate errs by less than 1 / outline, so it is the
  // quotient or one less.
  if (magnitude >= (std::int64_t{1} << 50)) return n / outline;
  std::int64_t q = static_cast<std::int64_t>(static_cast<double>(magnitude) * reciprocal);
  q += magnitude - q * outline >= outline ? 1 : 0;
  return n < 0 ? -q : q;
}
}  // namespace

void Wire_Model::sort_pads(bool in_x, int outline) {
  std::vector<int>& pos = in_x ? pin_x_ : pin_y_;
  Moving_Pads& moving = in_x ? pads_x_ : pads_y_;
  moving.far.clear();
  moving.inside.clear();
  moving.outside.clear();
  for (const Pad& pad : pads_) {
    pos[static_cast<std::size_t>(pad.at)] = 0;
    const int place = in_x ? pad.x : pad.y;
    if (outline <= 0 || place == 0) continue;
    if (place == outline)
      moving.far.push_back(pad.at);
    else if (place > 0 && place < outline)
      moving.inside.push_back({pad.at, place, static_cast<double>(place) * (1.0 / outline)});
    else
      moving.outside.emplace_back(pad.at, place);
  }
}

void Wire_Model::place_pads(bool in_x, int size, int outline) {
  std::vector<int>& pos = in_x ? pin_x_ : pin_y_;
  const Moving_Pads& moving = in_x ? pads_x_ : pads_y_;
  // Pads keep their place on the outline, scaled to the current chip.
  for (int at : moving.far) pos[static_cast<std::size_t>(at)] = size;
  const double reciprocal = 1.0 / outline;
  for (const auto& [at, place] : moving.outside)
    pos[static_cast<std::size_t>(at)] = clamp_int(scaled(place, size, outline, reciprocal));
  if (size < 0 || static_cast<std::int64_t>(size) * outline >= (std::int64_t{1} << 50)) {
    for (const Inside_Pad& pad : moving.inside)
      pos[static_cast<std::size_t>(pad.at)] = clamp_int(scaled(pad.place, size, outline, reciprocal));
    return;
  }
  // 0 <= place * size < size * outline < 2^50: share * size errs by less
  // than 1 / outline, so it truncates to the quotient or one less, and the
  // quotient lies within [0, size].
  const double extent = size;
  for (const Inside_Pad& pad : moving.inside) {
    const std::int64_t n = static_cast<std::int64_t>(pad.place) * size;
    auto q = static_cast<std::int64_t>(pad.share * extent);
    q += n - q * outline >= outline ? 1 : 0;
    pos[static_cast<std::size_t>(pad.at)] = static_cast<int>(q);
  }
}

void Wire_Model::mark(int net, char direction) {
  char& d = dirty_[static_cast<std::size_t>(net)];
  if (d == 0) dirty_list_.push_back(net);
  d = static_cast<char>(d | direction);
}

namespace {
// Largest minus smallest of pos[begin, end); 0 for no pin.
inline std::int64_t extent(const int* pos, int begin, int end) {
  if (begin == end) return 0;
  int lo = pos[begin];
  int hi = lo;
  for (int k = begin + 1; k < end; ++k) {
    lo = std::min(lo, pos[k]);
    hi = std::max(hi, pos[k]);
  }
  return static_cast<std::int64_t>(hi) - lo;
}
}  // namespace

namespace {
// Spans of the nets [first, last) of a run, K pins each, back to back
// from q; returns their sum. A fixed K lets the compiler unroll and
// vectorise.
template <int K>
std::int64_t run_spans(const int* q, std::int64_t* span, std::size_t first, std::size_t last) {
  std::int64_t total = 0;
  for (std::size_t n = first; n < last; ++n, q += K) {
    int lo = q[0];
    int hi = q[0];
    for (int k = 1; k < K; ++k) {
      lo = std::min(lo, q[k]);
      hi = std::max(hi, q[k]);
    }
    span[n] = static_cast<std::int64_t>(hi) - lo;
    total += span[n];
  }
  return total;
}
}  // namespace

// Most evaluations scan the whole table in at least one direction; where
// the processor has AVX2 its vector min / max take several nets at once.
[[gnu::target_clones("avx2", "default")]] std::int64_t Wire_Model::refresh(const std::vector<int>& pos,
                                                                           std::vector<std::int64_t>& span,
                                                                           std::int64_t total, bool all,
                                                                           char direction) {
  const int* p = pos.data();
  const int* start = pin_start_.data();
  if (all) {
    total = 0;
    for (std::size_t run = 0; run + 1 < run_start_.size(); ++run) {
      const auto first = static_cast<std::size_t>(run_start_[run]);
      const auto last = static_cast<std::size_t>(run_start_[run + 1]);
      const int count = start[first + 1] - start[first];
      // The run's nets lie back to back, `count` pins each.
      const int* q = p + start[first];
      switch (count) {
        case 0:
        case 1:
          for (std::size_t n = first; n < last; ++n) span[n] = 0;
          break;
        case 2: total += run_spans<2>(q, span.data(), first, last); break;
        case 3: total += run_spans<3>(q, span.data(), first, last); break;
        case 4: total += run_spans<4>(q, span.data(), first, last); break;
        default:
          for (std::size_t n = first; n < last; ++n, q += count) {
            span[n] = extent(q, 0, count);
            total += span[n];
          }
          break;
      }
    }
    return total;
  }
  for (int n : dirty_list_) {
    const auto u = static_cast<std::size_t>(n);
    if ((dirty_[u] & direction) == 0) continue;
    const std::int64_t s = extent(p, start[u], start[u + 1]);
    total += s - span[u];
    span[u] = s;
  }
  return total;
}

std::int64_t Wire_Model::update(const Modules& modules, const Modules_Info& info, const Nets& network, int parent,
                                int width, int height) {
  const bool all =
      !valid_ || keys_.size() != modules.size() || span_x_.size() != network.size() || parent_ != parent;
  if (all) rebuild(modules, network, parent);
  // The modules whose pins moved in x, in y, and how many nets they reach.
  std::size_t moved_x = 0, moved_y = 0, reached_x = 0, reached_y = 0, turned_count = 0;
  const std::size_t placed = std::min(modules.size(), info.size());
  // Raw pointers: the stores to the lists could otherwise alias the keys.
  Module_Key* const keys = keys_.data();
  int* const list_x = moved_x_.data();
  int* const list_y = moved_y_.data();
  int* const list_turned = turned_.data();
  // First, a lean pass over every module: which moved, in which direction,
  // and which turned; no branch on it (about half move, at random): each
  // module is written to the end of every list and counted where it
  // belongs. The key is stored field by field (a key built whole and copied
  // stalls on the copy).
  for (std::size_t m = 0; m < placed; ++m) {
    const Module& mod = modules[m];
    const int x = info[m].x;
    const int y = info[m].y;
    const int mod_width = mod.width;
    const int mod_height = mod.height;
    const int rotated = mod.rotated ? 1 : 0;
    const int mirror = mod.mirror;
    Module_Key& old = keys[m];
    // A turn or a mirror moves pins in both directions, and so does a soft
    // module's new width; the width places pins in x only (a turned or
    // x-mirrored module's), the height in y only (a y-mirrored module's).
    const bool reshaped = has_soft_ & (mod_width != old.width) & (mod.type == MT_Soft);
    const bool turned = all | (rotated != old.rotated) | (mirror != old.mirror) | reshaped;
    const bool in_x = turned | (x != old.x) | (mod_width != old.width);
    const bool in_y = turned | (y != old.y) | (mod_height != old.height);
    old.x = x;
    old.y = y;
    old.width = mod_width;
    old.height = mod_height;
    old.rotated = rotated;
    old.mirror = mirror;
    const bool placeable = static_cast<int>(m) != parent;
    list_x[moved_x] = static_cast<int>(m);
    moved_x += in_x & placeable;
    list_y[moved_y] = static_cast<int>(m);
    moved_y += in_y & placeable;
    list_turned[turned_count] = static_cast<int>(m);
    turned_count += turned & placeable;
  }
  for (std::size_t i = 0; i < turned_count; ++i) {
    const auto m = static_cast<std::size_t>(list_turned[i]);
    if (has_soft_ && !all && modules[m].type == MT_Soft) load_offsets(modules, m);
    orient_pins(m, keys[m]);
  }
  // Then the bases of the moved modules alone. The base lies at the far
  // side in x when exactly one of a turn and a mirror in x is made, and at
  // the top in y when mirrored in y.
  const int* const nets_of_start = nets_of_start_.data();
  const std::int64_t* const reach = reach_.data();
  std::int64_t farthest = 0;  // of a moved module's base, plus its pins' reach
  for (std::size_t i = 0; i < moved_x; ++i) {
    const auto m = static_cast<std::size_t>(list_x[i]);
    const Module_Key& k = keys[m];
    const std::int64_t bx = std::int64_t{k.x} + ((k.rotated != 0) != ((k.mirror & kMirrorX) != 0) ? k.width : 0);
    base_x_[m] = bx;
    farthest = std::max(farthest, std::abs(bx) + reach[m]);
    reached_x += static_cast<std::size_t>(nets_of_start[m + 1] - nets_of_start[m]);
  }
  for (std::size_t i = 0; i < moved_y; ++i) {
    const auto m = static_cast<std::size_t>(list_y[i]);
    const Module_Key& k = keys[m];
    const std::int64_t by = std::int64_t{k.y} + ((k.mirror & kMirrorY) != 0 ? k.height : 0);
    base_y_[m] = by;
    farthest = std::max(farthest, std::abs(by) + reach[m]);
    reached_y += static_cast<std::size_t>(nets_of_start[m + 1] - nets_of_start[m]);
  }
  const bool within_int = farthest <= INT_MAX;
  place_pins(moved_x_, moved_x, true, within_int);
  place_pins(moved_y_, moved_y, false, within_int);
  const Module& root = modules[static_cast<std::size_t>(parent)];
  const bool outline_changed = root.width != root_width_ || root.height != root_height_;
  const bool chip_x = all || outline_changed || width != width_;
  const bool chip_y = all || outline_changed || height != height_;
  if (chip_x || chip_y) {
    if (all || outline_changed) {
      sort_pads(true, root.width);
      sort_pads(false, root.height);
    }
    width_ = width;
    height_ = height;
    root_width_ = root.width;
    root_height_ = root.height;
    if (chip_x) place_pads(true, width, root.width);
    if (chip_y) place_pads(false, height, root.height);
  }
  // When many modules moved (a packing shifts whole rows), marking their
  // nets costs more than recomputing every net in that direction.
  const bool all_x = all || (reached_x + (chip_x ? pad_nets_.size() : 0)) * kAllShare > span_x_.size() + kScanSetup;
  const bool all_y = all || (reached_y + (chip_y ? pad_nets_.size() : 0)) * kAllShare > span_y_.size() + kScanSetup;
  const auto mark_nets = [this](const std::vector<int>& moved, std::size_t count, bool chip, char direction) {
    for (std::size_t i = 0; i < count; ++i) {
      const auto u = static_cast<std::size_t>(moved[i]);
      for (int k = nets_of_start_[u]; k < nets_of_start_[u + 1]; ++k)
        mark(nets_of_[static_cast<std::size_t>(k)], direction);
    }
    if (chip)
      for (int n : pad_nets_) mark(n, direction);
  };
  if (!all_x) mark_nets(moved_x_, moved_x, chip_x, kDirtyX);
  if (!all_y) mark_nets(moved_y_, moved_y, chip_y, kDirtyY);
  total_x_ = refresh(pin_x_, span_x_, total_x_, all_x, kDirtyX);
  total_y_ = refresh(pin_y_, span_y_, total_y_, all_y, kDirtyY);
  recomputed_ = all_x || all_y ? span_x_.size() : dirty_list_.size();
  for (int n : dirty_list_) dirty_[static_cast<std::size_t>(n)] = 0;
  dirty_list_.clear();
  valid_ = true;
  return total_x_ + total_y_;
}
