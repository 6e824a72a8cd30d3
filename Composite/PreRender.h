// Smart pre-render: which layers the effect needs, what it can and will
// produce, and where the top layer goes.
#pragma once

#include "Composite/RenderContext.h"

namespace kx {

// Checks out the effect's layer (id 0), probes the top layer (id 10000),
// checks the whole top layer out (id 1), reports the union of both layers
// as the maximum result and its clip to the request as the result, and
// hands the host a handle holding the PlacementRecord as pre-render data.
PF_Err SmartPreRender(RenderContext& context, PF_PreRenderExtra* extra);

}  // namespace kx
