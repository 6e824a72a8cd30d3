// Greys "RGB Only" out in the effect panel while "Transfer Mode" selects a
// mode for which it does not apply.
#pragma once

#include "Composite/RenderContext.h"

namespace kx {

// Sends the host a copy of the "RGB Only" definition with only PF_PUI_DISABLED
// set or cleared, on every call; the host's own definition is never written.
PF_Err UpdateRgbOnlyUi(RenderContext& context);

}  // namespace kx
