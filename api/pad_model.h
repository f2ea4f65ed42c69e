// Pads as fixed points of a fixed outline: which model a run takes and the
// places it gives them.
#pragma once

#include <string>
#include <utility>
#include <vector>

#include "api/run_settings.h"
#include "fplan/fplan.h"

/// "given", "outline", or "chip".
std::string pad_model_name(Pad_Model m);

/// The model of a run in the outline [0, W] x [0, H] (W = 0: none, and the
/// pads follow the chip): `asked` ("given" or "outline"), or when it is
/// empty, `given` if every pad on a net lies within the outline, else
/// `outline`. The caller checks `asked` first (pad_model_known).
Pad_Model pad_model_for(const FloorPlan& fp, const std::string& asked, double width, double height);

/// True for "", "given" and "outline".
bool pad_model_known(const std::string& asked);

/// The pads' places on the chip in model `m` (pad k: the parent's pin k):
/// `given`, as the design put them; `outline`, the pad frame (the bounding
/// box of the pads on nets) scaled onto [0, W] x [0, H], rounded down (a
/// frame without width or height puts its pads at the middle).
std::vector<std::pair<int, int>> pad_places(const FloorPlan& fp, Pad_Model m, double width, double height);

/// Fixes fp's pads as `s` says (nothing for `chip`). Any number of times:
/// places come from the pads as read.
void apply_pads(FloorPlan& fp, const Run_Settings& s);
