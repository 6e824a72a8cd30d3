// The command entry point of the effect.
#pragma once

#include "HostApi.h"

namespace kx {

// Dispatches one host command. Never lets an exception out: memory
// exhaustion becomes 4, the suite cache's error-code exception its code,
// anything else 516. Keeps nothing between calls.
PF_Err MainEntry(PF_Cmd cmd, PF_InData* in_data, PF_OutData* out_data, PF_ParamDef* params[],
                 PF_LayerDef* output, void* extra);

}  // namespace kx
