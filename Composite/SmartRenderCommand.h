// The smart-render command around SmartRender: the effect's layer and the
// output world are checked out, an empty request only clears the output.
#pragma once

#include "Composite/RenderContext.h"

namespace kx {

PF_Err SmartRenderCommand(RenderContext& context, PF_SmartRenderExtra* extra);

}  // namespace kx
