// Made by tests/hostapi/make_padded.py from hostapi/PF_Constants.h: the same
// interface with extra record members. Do not edit; run the script.
// Constants of the host's effect API: commands, error codes, flags, modes.
#pragma once

#include "PF_Types.h"

// Commands (selectors of MainEntry).
inline constexpr PF_Cmd PF_Cmd_ABOUT = 0;
inline constexpr PF_Cmd PF_Cmd_GLOBAL_SETUP = 1;
inline constexpr PF_Cmd PF_Cmd_UNUSED_0 = 2;
inline constexpr PF_Cmd PF_Cmd_GLOBAL_SETDOWN = 3;
inline constexpr PF_Cmd PF_Cmd_PARAMS_SETUP = 4;
inline constexpr PF_Cmd PF_Cmd_SEQUENCE_SETUP = 5;
inline constexpr PF_Cmd PF_Cmd_RENDER = 11;
inline constexpr PF_Cmd PF_Cmd_USER_CHANGED_PARAM = 13;
inline constexpr PF_Cmd PF_Cmd_UPDATE_PARAMS_UI = 14;
inline constexpr PF_Cmd PF_Cmd_SMART_PRE_RENDER = 23;
inline constexpr PF_Cmd PF_Cmd_SMART_RENDER = 24;

// Error codes.
inline constexpr PF_Err PF_Err_NONE = 0;
inline constexpr PF_Err PF_Err_OUT_OF_MEMORY = 4;
inline constexpr PF_Err PF_Err_INTERNAL_STRUCT_DAMAGED = 512;
inline constexpr PF_Err PF_Err_INVALID_INDEX = 513;
inline constexpr PF_Err PF_Err_UNRECOGNIZED_PARAM_TYPE = 514;
inline constexpr PF_Err PF_Err_INVALID_CALLBACK = 515;
inline constexpr PF_Err PF_Err_BAD_CALLBACK_PARAM = 516;

// Parameter types.
inline constexpr PF_ParamType PF_Param_LAYER = 0;
inline constexpr PF_ParamType PF_Param_SLIDER = 1;
inline constexpr PF_ParamType PF_Param_FIX_SLIDER = 2;
inline constexpr PF_ParamType PF_Param_ANGLE = 3;
inline constexpr PF_ParamType PF_Param_CHECKBOX = 4;
inline constexpr PF_ParamType PF_Param_COLOR = 5;
inline constexpr PF_ParamType PF_Param_POINT = 6;
inline constexpr PF_ParamType PF_Param_POPUP = 7;

// Parameter flags and user-interface flags.
inline constexpr PF_ParamFlags PF_ParamFlag_CANNOT_TIME_VARY = 0x02;
inline constexpr PF_ParamFlags PF_ParamFlag_COLLAPSE_TWIRLY = 0x20;
inline constexpr PF_ParamFlags PF_ParamFlag_SUPERVISE = 0x40;
inline constexpr PF_ParamUIFlags PF_PUI_DISABLED = 0x20;

inline constexpr A_long PF_LayerDefault_MYSELF = -1;
inline constexpr A_short PF_ValueDisplayFlag_PERCENT = 1;
inline constexpr A_long PF_MAX_EFFECT_PARAM_NAME_LEN = 31;
inline constexpr A_long PF_MAX_EFFECT_MSG_LEN = 255;

// Out flags of global setup.
inline constexpr A_long PF_OutFlag_USE_OUTPUT_EXTENT = 0x00000040;
inline constexpr A_long PF_OutFlag_DEEP_COLOR_AWARE = 0x02000000;
inline constexpr A_long PF_OutFlag_SEND_UPDATE_PARAMS_UI = 0x04000000;
inline constexpr A_long PF_OutFlag2_SUPPORTS_SMART_RENDER = 0x00000400;
inline constexpr A_long PF_OutFlag2_FLOAT_COLOR_AWARE = 0x00001000;
inline constexpr A_long PF_OutFlag2_SUPPORTS_THREADED_RENDERING = 0x08000000;

// Packed version word: bits 0-8 build, 9-10 stage, 11-14 bug fix,
// 15-18 subversion, 19-21 version (version bits above 7 go to 26-29).
inline constexpr A_u_long PF_Stage_DEVELOP = 0;
inline constexpr A_u_long PF_Stage_ALPHA = 1;
inline constexpr A_u_long PF_Stage_BETA = 2;
inline constexpr A_u_long PF_Stage_RELEASE = 3;
constexpr A_u_long PF_VERSION(A_u_long vers, A_u_long subvers, A_u_long bugvers, A_u_long stage,
                              A_u_long build) {
  return ((((vers >> 3) & 0xF) << 26) | ((vers & 0x7) << 19) | ((subvers & 0xF) << 15) |
          ((bugvers & 0xF) << 11) | ((stage & 0x3) << 9) | (build & 0x1FF));
}

// Pixel formats; the four bytes of each value read, in memory, as its name.
inline constexpr PF_PixelFormat PF_PixelFormat_ARGB32 = 0x62677261;   // "argb"
inline constexpr PF_PixelFormat PF_PixelFormat_ARGB64 = 0x36316561;   // "ae16"
inline constexpr PF_PixelFormat PF_PixelFormat_ARGB128 = 0x32336561;  // "ae32"
inline constexpr PF_PixelFormat PF_PixelFormat_INVALID = 0x66646162;  // "badf"

inline constexpr PF_WorldFlags PF_WorldFlag_DEEP = 1;
inline constexpr PF_WorldFlags PF_WorldFlag_WRITEABLE = 2;

inline constexpr PF_ModeFlags PF_MF_Alpha_PREMUL = 0;
inline constexpr PF_ModeFlags PF_MF_Alpha_STRAIGHT = 1;

inline constexpr PF_Quality PF_Quality_LO = 0;
inline constexpr PF_Quality PF_Quality_HI = 1;
inline constexpr PF_Field PF_Field_FRAME = 0;

// Transfer modes (PF_CompositeMode::xfer).
inline constexpr PF_TransferMode PF_Xfer_NONE = -1;
inline constexpr PF_TransferMode PF_Xfer_COPY = 0;
inline constexpr PF_TransferMode PF_Xfer_BEHIND = 1;
inline constexpr PF_TransferMode PF_Xfer_IN_FRONT = 2;
inline constexpr PF_TransferMode PF_Xfer_DISSOLVE = 3;
inline constexpr PF_TransferMode PF_Xfer_ADD = 4;
inline constexpr PF_TransferMode PF_Xfer_MULTIPLY = 5;
inline constexpr PF_TransferMode PF_Xfer_SCREEN = 6;
inline constexpr PF_TransferMode PF_Xfer_OVERLAY = 7;
inline constexpr PF_TransferMode PF_Xfer_SOFT_LIGHT = 8;
inline constexpr PF_TransferMode PF_Xfer_HARD_LIGHT = 9;
inline constexpr PF_TransferMode PF_Xfer_DARKEN = 10;
inline constexpr PF_TransferMode PF_Xfer_LIGHTEN = 11;
inline constexpr PF_TransferMode PF_Xfer_DIFFERENCE = 12;
inline constexpr PF_TransferMode PF_Xfer_HUE = 13;
inline constexpr PF_TransferMode PF_Xfer_SATURATION = 14;
inline constexpr PF_TransferMode PF_Xfer_COLOR = 15;
inline constexpr PF_TransferMode PF_Xfer_LUMINOSITY = 16;
inline constexpr PF_TransferMode PF_Xfer_MULTIPLY_ALPHA = 17;
inline constexpr PF_TransferMode PF_Xfer_MULTIPLY_ALPHA_LUMA = 18;
inline constexpr PF_TransferMode PF_Xfer_MULTIPLY_NOT_ALPHA = 19;
inline constexpr PF_TransferMode PF_Xfer_MULTIPLY_NOT_ALPHA_LUMA = 20;
inline constexpr PF_TransferMode PF_Xfer_ADDITIVE_PREMUL = 21;
inline constexpr PF_TransferMode PF_Xfer_ALPHA_ADD = 22;
inline constexpr PF_TransferMode PF_Xfer_COLOR_DODGE = 23;
inline constexpr PF_TransferMode PF_Xfer_COLOR_BURN = 24;
inline constexpr PF_TransferMode PF_Xfer_EXCLUSION = 25;
inline constexpr PF_TransferMode PF_Xfer_DIFFERENCE2 = 26;
inline constexpr PF_TransferMode PF_Xfer_COLOR_DODGE2 = 27;
inline constexpr PF_TransferMode PF_Xfer_COLOR_BURN2 = 28;
inline constexpr PF_TransferMode PF_Xfer_LINEAR_DODGE = 29;
inline constexpr PF_TransferMode PF_Xfer_LINEAR_BURN = 30;
inline constexpr PF_TransferMode PF_Xfer_LINEAR_LIGHT = 31;
inline constexpr PF_TransferMode PF_Xfer_VIVID_LIGHT = 32;
inline constexpr PF_TransferMode PF_Xfer_PIN_LIGHT = 33;
inline constexpr PF_TransferMode PF_Xfer_HARD_MIX = 34;

// Registration: the kind of plug-in, 'eFKT' as a 32-bit number.
inline constexpr A_long PF_Kind_EFFECT = 0x65464B54;
