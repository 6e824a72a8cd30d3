// Callback tables that the host lends in PF_InData.
#pragma once

#include "PF_Params.h"
#include "PF_Types.h"

extern "C" {

struct PF_InteractCallbacks {
  PF_Err (*checkout_param)(PF_ProgPtr effect_ref, PF_ParamIndex index, A_long what_time,
                           A_long time_step, A_u_long time_scale, PF_ParamDef* param);
  PF_Err (*checkin_param)(PF_ProgPtr effect_ref, PF_ParamDef* param);
  PF_Err (*add_param)(PF_ProgPtr effect_ref, PF_ParamIndex index, PF_ParamDef* def);
};

struct PF_ANSICallbacks {
  // Standard formatting; takes no length, like the C library's sprintf.
  A_long (*sprintf)(A_char* buffer, const A_char* format, ...);
};

struct PF_UtilCallbacks {
  // Copies src_r of src onto dst_r of dst, scaling when the sizes differ.
  // Null rectangles stand for the whole world.
  PF_Err (*copy)(PF_ProgPtr effect_ref, PF_EffectWorld* src, PF_EffectWorld* dst, PF_Rect* src_r,
                 PF_Rect* dst_r);
  // Fills dst_rect (whole world when null) with color (transparent black when null).
  PF_Err (*fill)(PF_ProgPtr effect_ref, const PF_Pixel* color, const PF_Rect* dst_rect,
                 PF_EffectWorld* world);
  PF_ANSICallbacks ansi;
};

}  // extern "C"
