// Completion of one direction's closure graph and derivation of its
// transitive reduction, in one pass in topological order.
#pragma once

#include <vector>

#include "fplan/fplan.h"
#include "fplan/hv_matrix.h"

/// State of one ordered pair during a pass: 0 unknown, 1 an edge of the
/// reduction copy not yet found redundant (ed), 2 settled.
struct record {
  int type = 0;
  edge ed;
};

/// trans_red_G must be an exact copy of trans_clo_G on entry. On return
/// trans_clo_G is transitively closed over module pairs (pairs related anew
/// leave another_trans_clo and move in hv_m) and trans_red_G is its
/// transitive reduction plus the source and sink edges.
void Trans_Closure_Reduction(Graph& trans_red_G, Graph& trans_clo_G, Hv_Matrix& hv_m,
                             Graph& another_trans_clo, char d, const std::vector<Module>& modules);
