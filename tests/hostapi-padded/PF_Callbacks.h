// Made by tests/hostapi/make_padded.py from hostapi/PF_Callbacks.h: the same
// interface with extra record members. Do not edit; run the script.
// Callback tables that the host lends in PF_InData.
#pragma once

#include "PF_Params.h"
#include "PF_Types.h"

extern "C" {

struct PF_InteractCallbacks {
  void* padding0;
  PF_Err (*checkout_param)(PF_ProgPtr effect_ref, PF_ParamIndex index, A_long what_time,
                           A_long time_step, A_u_long time_scale, PF_ParamDef* param);
  int32_t padding1[3];
  PF_Err (*checkin_param)(PF_ProgPtr effect_ref, PF_ParamDef* param);
  uint16_t padding2[5];
  PF_Err (*add_param)(PF_ProgPtr effect_ref, PF_ParamIndex index, PF_ParamDef* def);
  int32_t padding3;
};

struct PF_ANSICallbacks {
  int32_t padding0;
  // Standard formatting; takes no length, like the C library's sprintf.
  A_long (*sprintf)(A_char* buffer, const A_char* format, ...);
  int64_t padding1;
};

struct PF_UtilCallbacks {
  uint16_t padding0[5];
  // Copies src_r of src onto dst_r of dst, scaling when the sizes differ.
  // Null rectangles stand for the whole world.
  PF_Err (*copy)(PF_ProgPtr effect_ref, PF_EffectWorld* src, PF_EffectWorld* dst, PF_Rect* src_r,
                 PF_Rect* dst_r);
  uint8_t padding1[3];
  // Fills dst_rect (whole world when null) with color (transparent black when null).
  PF_Err (*fill)(PF_ProgPtr effect_ref, const PF_Pixel* color, const PF_Rect* dst_rect,
                 PF_EffectWorld* world);
  char padding2;
  PF_ANSICallbacks ansi;
  uint8_t padding3[3];
};

}  // extern "C"
