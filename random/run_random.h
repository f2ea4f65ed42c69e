// The random numbers of one run: the search's sequence and the graph
// layer's edge choices, two independent streams seeded together.
#pragma once

#include <cstdint>

#include "graph/graph.h"
#include "random/search_random.h"

struct Run_Random {
  Search_Random draws;       // moves, the acceptance test, edge rebuilds
  graph::Edge_Random edges;  // the edge of an edge move or reversal

  /// Both streams from `seed` (the search's from its low 32 bits).
  void seed(std::uint64_t seed) {
    draws.reseed(static_cast<unsigned>(seed));
    edges.reseed(seed);
  }
};
