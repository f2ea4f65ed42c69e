// What every run of one placement job shares: the search's cost, its
// length and the outline. The command line and the library fill it alike.
#pragma once

#include <climits>
#include <string>

/// Default weight of area and of wire in mode scaled. Its search ends colder
/// and with mirrors chosen all along, and at 5 s on ami33 equal weights
/// reached less dead space at the same wire than 0.45 / 0.55 (seeds 1 to
/// 10: 7.4 % / 47,500 against 9.0 % / 47,900).
constexpr float kScaledWeight = 0.5f;

/// Default weights of mode wire in a fixed outline. A chip smaller than
/// the outline is worth nothing there; the area term only packs the modules
/// into it (and the outline's penalty, which it scales, keeps them there).
/// Measured at 10 s on GSRC n100 with its pads where the design puts them
/// (seeds 1 to 3): wire 290,000 against 299,000 with 0.45 / 0.55, every run
/// inside the outline; at 0.05 / 0.95 no run stayed inside.
constexpr float kOutlineWireAlpha = 0.2f;
constexpr float kOutlineWireBeta = 0.8f;

/// The cost mode a name gives ('a' for "area" or "a", 'w' for "wire" or
/// "w", 's' for "scaled" or "s"), or 0 for any other name.
inline char mode_of(const std::string& name) {
  if (name == "area" || name == "a") return 'a';
  if (name == "wire" || name == "w") return 'w';
  if (name == "scaled" || name == "s") return 's';
  return 0;
}

/// True when `effort` moves per module and step overflow a step's count of
/// moves on `modules` modules.
inline bool effort_too_large(int effort, int modules) {
  return static_cast<long long>(effort) * modules * 2 > INT_MAX;
}

/// Where the pads are while the wire is weighed: scaled from the design's
/// outline onto the chip as it grows (`chip`, every run without a fixed
/// outline), or fixed on the chip in a fixed outline: where the design puts
/// them (`given`), or the design's pad frame scaled onto the outline
/// (`outline`).
enum class Pad_Model { chip, given, outline };

struct Run_Settings {
  char mode = 'a';       // 'a' area, 'w' weighted area and wire, 's' both scaled
  float alpha = 0.45f;   // weight of the area in modes wire and scaled
  float beta = 0.55f;    // weight of the wire
  int effort = 10;       // moves per module and temperature step, without a time limit
  double time_limit = 0; // CPU seconds of each run; 0: the effort sets the length
  bool mirror = true;    // modes wire and scaled: mirror modules where the wire gets shorter
  // The engine holds a start placement to anneal from, at this acceptance.
  bool from_start = false;
  float start_temp = 0.4f;
  double outline_width = 0;  // 0: no outline
  double outline_height = 0;
  Pad_Model pads = Pad_Model::chip;  // given or outline with an outline (pad_model.h)
};
