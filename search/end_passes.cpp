/*
 * Shapes soft modules in every mode; the wire passes follow in two modes, mirroring again only
 * after a positive slide result.
 */
#include "search/end_passes.h"

#include "cost/wire_model.h"

void end_passes(Clo_Red_Graph& fp, char mode, bool mirror, const Outline& outline,
                const std::function<bool()>& stop) {
  fp.shape_soft_modules(outline);
  if (mode != 'w' && mode != 's') return;
  Wire_Model wire;
  if (mirror) fp.mirror_for_wire(wire, stop);
  if (fp.slide_for_wire(stop) > 0 && mirror) fp.mirror_for_wire(wire, stop);
}
