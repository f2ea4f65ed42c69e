// An independent checker of the constraint-graph engine. It re-derives
// every invariant by plain methods (the oracles of oracles.h, Bellman-Ford
// longest paths) and reads the engine only through its public accessors.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "child_process.h"
#include "fplan/clo_red.h"

/// Graphs, relation matrix and edge lengths: node labels, acyclic and
/// transitively closed closures, every module pair related exactly once,
/// reductions equal to the transitive reductions plus exactly the source
/// and sink edges, matrix cells naming live closure edges, lengths.
::testing::AssertionResult check_engine(const Clo_Red_Graph& fp);

/// After packing(): Width and Height are the longest paths of the
/// reductions, the rectangles at those coordinates stay inside the chip and
/// never overlap, Area >= TotalArea, and modules_info holds the rectangles.
::testing::AssertionResult check_packing(const Clo_Red_Graph& fp);

/// A module file: one placeable module per (width, height), in order, then
/// a 100 x 100 parent module.
std::string yal_of(const std::vector<std::pair<int, int>>& sizes);
