// The input and output records of every command.
#pragma once

#include "PF_Callbacks.h"
#include "PF_Types.h"

extern "C" {

struct SPBasicSuite;

struct PF_InData {
  PF_InteractCallbacks inter;
  PF_UtilCallbacks* utils;
  PF_ProgPtr effect_ref;
  PF_Quality quality;
  A_u_long version_major;
  A_u_long version_minor;
  A_long current_time;
  A_long time_step;
  A_long total_time;
  A_u_long time_scale;
  PF_Field field;
  A_long width;
  A_long height;
  PF_Rect extent_hint;
  A_long output_origin_x;
  A_long output_origin_y;
  PF_RationalScale downsample_x;
  PF_RationalScale downsample_y;
  PF_RationalScale pixel_aspect_ratio;
  A_long in_flags;
  SPBasicSuite* pica_basicP;
};

struct PF_OutData {
  A_u_long my_version;
  A_char name[32];
  A_long num_params;
  A_long width;
  A_long height;
  A_long out_flags;
  A_char return_msg[256];
  A_long out_flags2;
};

// Extra record of PF_Cmd_USER_CHANGED_PARAM: which parameter the user changed.
struct PF_UserChangedParamExtra {
  PF_ParamIndex param_index;
};

}  // extern "C"
