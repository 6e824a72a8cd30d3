// Pre-render, render and the end of a frame, for Host's own frame and for
// Frame alike.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "simhost/Results.h"
#include "simhost/core/FrameState.h"
#include "simhost/core/HostCore.h"

namespace simhost {

PreRenderResult RunPreRender(HostCore& core, FrameState& frame, const PF_LRect& request);
RenderResult RunRender(HostCore& core, FrameState& frame);
// Disposes of held pre-render data (through the effect's deletion callback
// or as a handle) and checks that no handle of the frame is left.
std::vector<std::string> EndFrame(HostCore& core, FrameState& frame);

}  // namespace simhost
