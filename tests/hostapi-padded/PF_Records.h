// Made by tests/hostapi/make_padded.py from hostapi/PF_Records.h: the same
// interface with extra record members. Do not edit; run the script.
// The input and output records of every command.
#pragma once

#include "PF_Callbacks.h"
#include "PF_Types.h"

extern "C" {

struct SPBasicSuite;

struct PF_InData {
  uint8_t padding0[3];
  PF_InteractCallbacks inter;
  int32_t padding1;
  PF_UtilCallbacks* utils;
  uint16_t padding2[5];
  PF_ProgPtr effect_ref;
  int64_t padding3[3];
  PF_Quality quality;
  void* padding4;
  A_u_long version_major;
  int32_t padding5;
  A_u_long version_minor;
  int16_t padding6;
  A_long current_time;
  int32_t padding7;
  A_long time_step;
  int64_t padding8;
  A_long total_time;
  uint8_t padding9[3];
  A_u_long time_scale;
  int64_t padding10[3];
  PF_Field field;
  uint8_t padding11[3];
  A_long width;
  char padding12[7];
  A_long height;
  uint8_t padding13[3];
  PF_Rect extent_hint;
  int64_t padding14[3];
  A_long output_origin_x;
  int64_t padding15[3];
  A_long output_origin_y;
  int16_t padding16;
  PF_RationalScale downsample_x;
  int64_t padding17;
  PF_RationalScale downsample_y;
  uint8_t padding18[3];
  PF_RationalScale pixel_aspect_ratio;
  int64_t padding19;
  A_long in_flags;
  char padding20;
  SPBasicSuite* pica_basicP;
  char padding21;
};

struct PF_OutData {
  int64_t padding0[3];
  A_u_long my_version;
  char padding1;
  A_char name[32];
  void* padding2;
  A_long num_params;
  int64_t padding3;
  A_long width;
  char padding4[7];
  A_long height;
  int32_t padding5;
  A_long out_flags;
  int32_t padding6;
  A_char return_msg[256];
  int64_t padding7;
  A_long out_flags2;
  void* padding8;
};

// Extra record of PF_Cmd_USER_CHANGED_PARAM: which parameter the user changed.
struct PF_UserChangedParamExtra {
  char padding0[7];
  PF_ParamIndex param_index;
  char padding1[7];
};

}  // extern "C"
