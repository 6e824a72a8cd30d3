// Made by tests/hostapi/make_padded.py from hostapi/PF_SmartRender.h: the same
// interface with extra record members. Do not edit; run the script.
// Records of the two-phase smart-render protocol (commands 23 and 24).
#pragma once

#include "PF_Types.h"

extern "C" {

struct PF_RenderRequest {
  uint8_t padding0[3];
  PF_LRect rect;
  double padding1;
  PF_Field field;
  int64_t padding2;
  A_long channel_mask;
  uint8_t padding3[3];
  PF_Boolean preserve_rgb_of_zero_alpha;
  double padding4;
  A_char unused[3];
  uint8_t padding5[3];
  A_long reserved[4];
  int64_t padding6;
};

struct PF_CheckoutResult {
  char padding0;
  PF_LRect result_rect;
  char padding1;
  PF_LRect max_result_rect;
  double padding2;
  PF_RationalScale par;
  uint16_t padding3[5];
  A_long solid;
  uint8_t padding4[3];
  A_long reservedB[3];
  char padding5;
  A_long ref_width;
  int64_t padding6;
  A_long ref_height;
  char padding7;
  A_long reserved[6];
  int64_t padding8;
};

using PF_DeletePreRenderDataFunc = void (*)(void* pre_render_data);

struct PF_PreRenderInput {
  int16_t padding0;
  PF_RenderRequest output_request;
  void* padding1;
  A_short bitdepth;
  uint16_t padding2[5];
};

struct PF_PreRenderOutput {
  int16_t padding0;
  PF_LRect result_rect;
  double padding1;
  PF_LRect max_result_rect;
  double padding2;
  PF_Boolean solid;
  double padding3;
  PF_Boolean reserved;
  int64_t padding4[3];
  A_short flags;
  uint16_t padding5[5];
  void* pre_render_data;  // the effect stores a PF_Handle here
  char padding6[7];
  PF_DeletePreRenderDataFunc delete_pre_render_data_func;
  int16_t padding7;
};

struct PF_PreRenderCallbacks {
  char padding0[7];
  PF_Err (*checkout_layer)(PF_ProgPtr effect_ref, PF_ParamIndex index, A_long checkout_idL,
                           const PF_RenderRequest* req, A_long what_time, A_long time_step,
                           A_u_long time_scale, PF_CheckoutResult* checkout_result);
  int64_t padding1;
};

struct PF_PreRenderExtra {
  double padding0;
  PF_PreRenderInput* input;
  char padding1;
  PF_PreRenderOutput* output;
  uint8_t padding2[3];
  PF_PreRenderCallbacks* cb;
  int16_t padding3;
};

struct PF_SmartRenderInput {
  char padding0;
  PF_RenderRequest output_request;
  char padding1;
  A_short bitdepth;
  int64_t padding2[3];
  void* pre_render_data;
  int16_t padding3;
};

struct PF_SmartRenderCallbacks {
  int16_t padding0;
  PF_Err (*checkout_layer_pixels)(PF_ProgPtr effect_ref, A_long checkout_idL,
                                  PF_EffectWorld** pixels);
  char padding1;
  PF_Err (*checkin_layer_pixels)(PF_ProgPtr effect_ref, A_long checkout_idL);
  int16_t padding2;
  PF_Err (*checkout_output)(PF_ProgPtr effect_ref, PF_EffectWorld** output);
  double padding3;
};

struct PF_SmartRenderExtra {
  int64_t padding0;
  PF_SmartRenderInput* input;
  double padding1;
  PF_SmartRenderCallbacks* cb;
  int64_t padding2[3];
};

}  // extern "C"
