// Smart render: the output cleared, the effect's own layer copied in, the
// top layer composited over it through the host's transfer_rect.
#pragma once

#include "Composite/RenderContext.h"

namespace kx {

// Runs the composite for the output's pixel format; 516 for a format that
// is none of 8-bit, 16-bit and float (nothing read, nothing drawn).
PF_Err SmartRender(RenderContext& context);

// The output world's pixel format, asked of the host once per command and
// cached in the context. Falls back to world_flags (8 or 16 bit, never
// float) when the host refuses "PF World Suite".
PF_PixelFormat OutputPixelFormat(RenderContext& context);

// The fixed-point slider at `index` at the given time, as a double;
// `if_refused` when the host refuses the checkout.
double FixedParamValue(PF_InData* in_data, PF_ParamIndex index, A_long time, A_long time_step,
                       A_u_long time_scale, double if_refused);

// 0 for x not above 0, 255 for x from 255 up, otherwise x truncated.
A_u_char ClampToByte(double x);

// 0 for t not above 0, 32768 for t from 32768 up, otherwise t truncated.
A_u_short ClampToSixteenBitOpacity(double t);

// The composite itself; the same steps for every pixel format, since no
// step depends on the pixel type.
PF_Err RenderComposite(RenderContext& context);

}  // namespace kx
