// Mirrored modules: a mirror leaves a module's size, and so the packing,
// as it is and moves only its pins, so the best mirror state of each module
// is found by weighing its wire length alone.
#include "fplan/clo_red.h"

void Clo_Red_Graph::set_mirror(int node_label, unsigned char bits) {
  modules[static_cast<std::size_t>(node_label - 1)].mirror = bits & (kMirrorX | kMirrorY);
  moved();
}

int Clo_Red_Graph::mirror_for_wire(Wire_Model& wire, const std::function<bool()>& stop) {
  // The rectangles are those of the current packing; only wire is weighed.
  Wire = wire.update(modules, modules_info, network, modules_N, pad_width(), pad_height());
  std::int64_t best = Wire;
  int changes = 0;
  for (bool gained = true; gained;) {
    gained = false;
    for (int k = 0; k < modules_N; ++k) {
      if (stop && stop()) {
        gained = false;
        break;
      }
      if (!may_mirror(static_cast<std::size_t>(k))) continue;
      Module& m = modules[static_cast<std::size_t>(k)];
      const unsigned char was = m.mirror;
      unsigned char keep = was;
      for (unsigned char bits = 0; bits <= (kMirrorX | kMirrorY); ++bits) {
        if (bits == was) continue;
        m.mirror = bits;
        Wire = wire.update(modules, modules_info, network, modules_N, pad_width(), pad_height());
        if (Wire < best) {
          best = Wire;
          keep = bits;
        }
      }
      m.mirror = keep;
      if (keep != was) {
        gained = true;
        ++changes;
      }
    }
  }
  ++changes_;
  Compute_Wire_Length();  // every pin's place, and the total from scratch
  return changes;
}
