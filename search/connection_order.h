// A linear order of the modules that keeps connected modules near each
// other: grown from the largest module, each next module the one most
// strongly connected to those already taken.
#pragma once

#include <vector>

#include "fplan/fplan.h"

/// Module indices (0-based) by that order. A net of k modules ties each
/// pair of them with weight 1 / (k - 1); pads tie nothing. Among modules
/// tied equally (none, at the start of a cluster), the larger goes first.
std::vector<int> connection_order(const FloorPlan& fp);
