// Soft modules in the engine: the reshape move and the shaping of the final
// placement.
#include <algorithm>
#include <cstdlib>
#include <vector>

#include "fplan/clo_red.h"

namespace {

// Passes of the final shaping, at most; each one that keeps a change is
// followed by another, since the chains change with the chip.
constexpr int kShapingPasses = 8;

// Legal widths of `shape` tried from width `from` towards its narrowest
// (`narrower`) or widest, exclusive of from: steps of 1, 2, 4, ... legal
// widths and the last one itself; enough to find a shorter chip without
// packing once per width.
void widths_towards(const Soft_Shape& shape, int from, bool narrower, std::vector<int>& out) {
  out.clear();
  const int at = shape.index_of(from);
  if (at < 0) return;
  const int to = narrower ? 0 : shape.count() - 1;
  const int dir = to > at ? 1 : -1;
  for (long long step = 1; step < static_cast<long long>(std::abs(to - at)); step *= 2)
    out.push_back(shape.width_at(at + dir * static_cast<int>(step)));
  if (to != at) out.push_back(shape.width_at(to));
}

}  // namespace

void Clo_Red_Graph::reshape(int node_label, int width) {
  moved();
  reshape_module(node_label, width);
  size_changed(node_label);
}

int Clo_Red_Graph::shape_soft_modules(const Outline& outline) {
  if (!has_soft() || !keep_orders()) return 0;
  Order_Packing packed;
  std::vector<std::pair<int, int>> chain;
  std::vector<int> labels;
  std::vector<int> widths;
  int kept = 0;
  packing();
  for (int pass = 0; pass < kShapingPasses; ++pass) {
    const int kept_before = kept;
    for (const bool horizontal : {true, false}) {
      orders_.pack(modules, packed, active_rules());
      orders_.critical_chain(packed, horizontal, chain, random_.draws);
      labels.clear();
      for (const auto& [x, t] : chain) {
        labels.push_back(x);
        labels.push_back(t);
      }
      if (chain.empty()) {
        // A chain of one module: it spans the chip alone.
        const auto& by_end = horizontal ? packed.by_right : packed.by_top;
        const std::vector<int>& low = horizontal ? packed.x_of : packed.y_of;
        const int extent = horizontal ? packed.width : packed.height;
        for (const auto& [end, label] : by_end)
          if (end == extent && low[static_cast<std::size_t>(label)] == 0) labels.push_back(label);
      }
      std::sort(labels.begin(), labels.end());
      labels.erase(std::unique(labels.begin(), labels.end()), labels.end());
      for (const int label : labels) {
        const Soft_Shape* shape = soft_shape(static_cast<std::size_t>(label - 1));
        if (!shape || frozen(static_cast<std::size_t>(label - 1))) continue;
        const int now = modules[static_cast<std::size_t>(label - 1)].width;
        // Narrower shortens a row, wider a stack.
        widths_towards(*shape, now, horizontal, widths);
        if (widths.empty()) continue;
        packing();
        const double excess = outline_excess(modules_info, Width, Height, outline);
        std::int64_t best_area = Area;
        int best_side = horizontal ? Width : Height;
        int best = now;
        for (const int w : widths) {
          reshape(label, w);
          packing();
          const int side = horizontal ? Width : Height;
          if ((Area < best_area || (Area == best_area && side < best_side)) &&
              outline_excess(modules_info, Width, Height, outline) <= excess) {
            best_area = Area;
            best_side = side;
            best = w;
          }
        }
        reshape(label, best);
        packing();
        if (best != now) ++kept;
      }
    }
    if (kept == kept_before) break;
  }
  if (kept > 0) Compute_Wire_Length();
  return kept;
}
