// Made by tests/hostapi/make_padded.py from hostapi/PF_Params.h: the same
// interface with extra record members. Do not edit; run the script.
// Parameter definitions as the host keeps them in the parameter array.
#pragma once

#include "PF_Types.h"

extern "C" {

struct PF_FixedSliderDef {
  char padding0[7];
  PF_Fixed value;
  int32_t padding1[3];
  A_char value_str[32];
  char padding2[7];
  A_char value_desc[32];
  char padding3[7];
  PF_Fixed valid_min;
  int64_t padding4;
  PF_Fixed valid_max;
  void* padding5;
  PF_Fixed slider_min;
  double padding6;
  PF_Fixed slider_max;
  void* padding7;
  PF_Fixed dephault;
  char padding8;
  A_short precision;
  void* padding9;
  A_short display_flags;
  int64_t padding10[3];
};

struct PF_PopupDef {
  void* padding0;
  A_long value;  // 1-based menu entry
  int32_t padding1;
  A_short num_choices;
  uint8_t padding2[3];
  A_short dephault;
  double padding3;
  union {
    double padding0;
    const A_char* namesptr;  // entries separated by '|'
    int32_t padding1[3];
  } u;
  double padding4;
};

struct PF_CheckBoxDef {
  int32_t padding0[3];
  A_long value;
  int16_t padding1;
  PF_Boolean dephault;
  double padding2;
  A_char reserved;
  double padding3;
  A_short reserved1;
  int32_t padding4;
  union {
    double padding0;
    const A_char* nameptr;  // label shown beside the box
    uint16_t padding1[5];
  } u;
  uint16_t padding5[5];
};

union PF_ParamDefUnion {
  char padding0[7];
  PF_LayerDef ld;
  int32_t padding1[3];
  PF_FixedSliderDef fd;
  int64_t padding2;
  PF_PopupDef pd;
  int64_t padding3;
  PF_CheckBoxDef bd;
  int32_t padding4;
};

struct PF_ParamDef {
  int32_t padding0[3];
  union {
    char padding0[7];
    A_long id;
    int32_t padding1[3];
    A_long change_flags;
    int64_t padding2[3];
  } uu;
  int64_t padding1[3];
  PF_ParamUIFlags ui_flags;
  uint16_t padding2[5];
  A_short ui_width;
  int16_t padding3;
  A_short ui_height;
  void* padding4;
  PF_ParamType param_type;
  int32_t padding5;
  A_char name[32];
  double padding6;
  PF_ParamFlags flags;
  int64_t padding7;
  A_long unused;
  int64_t padding8;
  PF_ParamDefUnion u;
  int32_t padding9[3];
};

using PF_ParamList = PF_ParamDef**;

}  // extern "C"
