// A dense first placement for a fixed outline: the modules packed bottom up
// into the outline's width by best fit, each hard module as read or turned,
// each soft one at the legal width that fills the space it goes into; for
// a cost that weighs wire, connected modules packed near each other.
#pragma once

#include "fplan/clo_red.h"

/// Sets fp's placement to the module orders of that packing into a strip
/// `width` wide; packing the orders leaves no module right of or above
/// where the strip packing put it. `for_wire`: the modules go in an order
/// of their connections (connection_order.h), the best fit sought among a
/// few at a time, as few as leave the packing within `height`.
void init_skyline(Clo_Red_Graph& fp, double width, double height, bool for_wire);
