// Completion of one direction's closure graph and derivation of its
// transitive reduction, in one pass in topological order.
#pragma once

#include <vector>

#include "fplan/fplan.h"
#include "fplan/hv_matrix.h"

/// Completes trans_clo_G (acyclic, every module on a source-to-sink path) to
/// its transitive closure over module pairs: pairs related anew leave
/// another_trans_clo and move in hv_m. trans_red_G (its content on entry is
/// not read) becomes the transitive reduction of the completed closure plus
/// its source and sink edges, with the nodes of the closure and its edges in
/// closure order.
void Trans_Closure_Reduction(Graph& trans_red_G, Graph& trans_clo_G, Hv_Matrix& hv_m,
                             Graph& another_trans_clo, char d, const std::vector<Module>& modules);
