// Parameter definitions as the host keeps them in the parameter array.
#pragma once

#include "PF_Types.h"

extern "C" {

struct PF_FixedSliderDef {
  PF_Fixed value;
  A_char value_str[32];
  A_char value_desc[32];
  PF_Fixed valid_min;
  PF_Fixed valid_max;
  PF_Fixed slider_min;
  PF_Fixed slider_max;
  PF_Fixed dephault;
  A_short precision;
  A_short display_flags;
};

struct PF_PopupDef {
  A_long value;  // 1-based menu entry
  A_short num_choices;
  A_short dephault;
  union {
    const A_char* namesptr;  // entries separated by '|'
  } u;
};

struct PF_CheckBoxDef {
  A_long value;
  PF_Boolean dephault;
  A_char reserved;
  A_short reserved1;
  union {
    const A_char* nameptr;  // label shown beside the box
  } u;
};

union PF_ParamDefUnion {
  PF_LayerDef ld;
  PF_FixedSliderDef fd;
  PF_PopupDef pd;
  PF_CheckBoxDef bd;
};

struct PF_ParamDef {
  union {
    A_long id;
    A_long change_flags;
  } uu;
  PF_ParamUIFlags ui_flags;
  A_short ui_width;
  A_short ui_height;
  PF_ParamType param_type;
  A_char name[32];
  PF_ParamFlags flags;
  A_long unused;
  PF_ParamDefUnion u;
};

using PF_ParamList = PF_ParamDef**;

}  // extern "C"
