/*
 * Chooses how pads are placed in a fixed outline and computes their points, which apply_pads then
 * fixes in the floorplan. Only pads on nets decide the automatic choice and the frame, but the
 * scaling moves every pad.
 */
#include "api/pad_model.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdint>

namespace {
// The pads that lie on a net: the others weigh on no wire.
std::vector<std::size_t> pads_on_nets(const FloorPlan& fp) {
  std::vector<std::size_t> on;
  if (fp.get_modules().empty()) return on;
  // The parent is the last module, its pins are the pads, and net 0 marks a pin on no net.
  const Module& root = fp.get_modules().back();
  for (std::size_t k = 0; k < root.pins.size(); ++k)
    if (root.pins[k].net != 0) on.push_back(k);
  return on;
}

// Clamped before the cast, because converting a double outside int's range is undefined.
int floor_int(double v) { return static_cast<int>(std::clamp(std::floor(v), double{INT_MIN}, double{INT_MAX})); }
}  // namespace

std::string pad_model_name(Pad_Model m) {
  switch (m) {
    case Pad_Model::given:
      return "given";
    case Pad_Model::outline:
      return "outline";
    default:
      return "chip";
  }
}

bool pad_model_known(const std::string& asked) { return asked.empty() || asked == "given" || asked == "outline"; }

Pad_Model pad_model_for(const FloorPlan& fp, const std::string& asked, double width, double height) {
  if (width <= 0) return Pad_Model::chip;
  if (asked == "given") return Pad_Model::given;
  if (asked == "outline") return Pad_Model::outline;
  const std::vector<std::pair<int, int>> read = fp.pads_as_read();
  // Pads on the outline's edge count as inside, and with no pad on a net the answer is given.
  for (std::size_t k : pads_on_nets(fp)) {
    const auto [x, y] = read[k];
    if (x < 0 || y < 0 || x > width || y > height) return Pad_Model::outline;
  }
  return Pad_Model::given;
}

std::vector<std::pair<int, int>> pad_places(const FloorPlan& fp, Pad_Model m, double width, double height) {
  std::vector<std::pair<int, int>> places = fp.pads_as_read();
  if (m != Pad_Model::outline) return places;
  const std::vector<std::size_t> on = pads_on_nets(fp);
  if (on.empty()) return places;
  int x0 = INT_MAX, y0 = INT_MAX, x1 = INT_MIN, y1 = INT_MIN;
  for (std::size_t k : on) {
    x0 = std::min(x0, places[k].first);
    x1 = std::max(x1, places[k].first);
    y0 = std::min(y0, places[k].second);
    y1 = std::max(y1, places[k].second);
  }
  const auto onto = [](int v, int lo, int hi, double size) {
    // A frame without extent would divide by zero below.
    if (hi == lo) return floor_int(size / 2);
    // Subtracts in 64 bits, as two ints can lie further apart than an int holds. In a frame from
    // 100 to 300, a pad at 200 lands at 25 of 50.
    return floor_int(static_cast<double>(static_cast<std::int64_t>(v) - lo) * size / static_cast<double>(static_cast<std::int64_t>(hi) - lo));
  };
  // Pads off the nets lie outside the frame at times, and so may land outside the outline.
  for (auto& [x, y] : places) {
    x = onto(x, x0, x1, width);
    y = onto(y, y0, y1, height);
  }
  return places;
}

void apply_pads(FloorPlan& fp, const Run_Settings& s) {
  if (s.pads == Pad_Model::chip || s.outline_width <= 0) return;
  fp.fix_pads(pad_places(fp, s.pads, s.outline_width, s.outline_height));
}
