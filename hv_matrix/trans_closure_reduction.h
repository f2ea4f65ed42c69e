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

/// Both reductions of a placement given as a pair of module orders:
/// module_at_minus lists the labels 1..N in the first order, plus_place holds
/// each label's place (0-based) in the second. x is left of y when x comes
/// first in both orders, below y when first in the first order only. Each
/// reduction gets the nodes 0..N+1 (label = id) and, per module in the first
/// order, its source edge or its edges from the modules just before it, then
/// the sink edges of the modules nothing follows.
void Orders_Reduction(Graph& h_red_G, Graph& v_red_G, const std::vector<int>& module_at_minus,
                      const std::vector<int>& plus_place, const std::vector<Module>& modules);
