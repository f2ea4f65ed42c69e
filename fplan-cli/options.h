// fplan's command line: GNU-style options parsed into a plain struct.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "api/run_settings.h"
#include "api/version.h"

/// Annealing from a given placement begins this cold, so that it improves
/// the placement rather than scrambles it (a search from scratch begins at
/// 0.9 and ends at 0.3).
constexpr float kDefaultStartTemp = 0.4f;

struct Fplan_Options {
  std::string input;        // a module file or a Bookshelf design BASE / BASE.blocks
  char mode = 'a';          // the search's cost mode: 'a' area, 'w' wire, 's' scaled
  std::string mode_name = "area";
  // Weights of area and wire; parse_options sets kScaledWeight for both in
  // mode scaled unless given.
  float alpha = 0.45f;      // weight of the area in modes wire and scaled
  float beta = 0.55f;       // weight of the wire
  std::uint32_t seed = 0;   // of the first run; run i has seed + i (mod 2^32)
  bool seed_given = false;
  double time_limit = 0;    // CPU seconds of each run; 0: the run length follows effort
  int effort = 10;          // moves per module and temperature step
  int runs = 1;
  int jobs = 1;
  // Fixed outline: given as W,H, or from the aspect and whitespace.
  std::optional<double> outline_width, outline_height;
  std::optional<double> aspect, whitespace;
  // Pads in a fixed outline: "given", "outline" or "" (given when every
  // pad lies within the outline, else outline; see api/pad_model.h).
  std::string pads;
  // A placement (.pl) the search starts from, annealing from start_temp:
  // the acceptance of an average uphill move when annealing begins.
  std::string start;
  float start_temp = kDefaultStartTemp;
  std::string constraints;  // a constraints file (JSON); every run is checked against it
  std::string out_base;     // BASE.pl and BASE.rect
  std::string svg;
  std::string def;          // the best placement as DEF
  std::string lef;          // the blocks as LEF macros
  std::string json;         // "-": standard output
  bool quiet = false;
  // In modes wire and scaled, the search's placement is finished by
  // mirroring modules where that shortens the wire; false keeps every
  // module unmirrored (N or W).
  bool mirror = true;

  bool outlined() const { return outline_width || aspect || whitespace; }
};

/// What parse_options decided.
struct Parse_Outcome {
  bool run = false;  // go on and floorplan
  int status = 0;    // else exit with this status (Exit_Status)
};

/// Parses argv into o. Help and version are printed on standard output
/// (status 0); a bad option gets one line on standard error (status 2).
Parse_Outcome parse_options(int argc, char** argv, Fplan_Options& o);

/// The settings every run of the command shares, with the outline
/// [0, W] x [0, H] (W = 0: none).
Run_Settings run_settings(const Fplan_Options& o, double outline_width, double outline_height);

/// The outline [0, W] x [0, H] for modules of total area `module_area`, in
/// the design's grid units (`grid` per design unit, module_area counted in
/// them): as given (in design units), or of area (1 + whitespace/100) x
/// module_area with height / width = aspect.
void outline_size(const Fplan_Options& o, std::int64_t module_area, int grid, double& width, double& height);

