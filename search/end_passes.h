// The passes that end an fplan run, after the search: they keep the chip
// and improve what the annealing leaves.
#pragma once

#include <functional>

#include "cost/cost.h"
#include "fplan/clo_red.h"

/// Soft modules take the shapes that shorten the chip's critical chains,
/// never pushing more of it out of a fixed `outline`; in the wire modes
/// ('w', 's') each module then takes its mirror of least wire (when
/// `mirror`) and modules slide within the room their neighbours leave to
/// shorten their nets, their mirrors weighed again after a slide. The wire
/// passes end early, with what they gained, once `stop` (when given) says
/// so: a run's budget covers them.
void end_passes(Clo_Red_Graph& fp, char mode, bool mirror, const Outline& outline = {},
                const std::function<bool()>& stop = {});
