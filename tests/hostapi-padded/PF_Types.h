// Made by tests/hostapi/make_padded.py from hostapi/PF_Types.h: the same
// interface with extra record members. Do not edit; run the script.
// Basic types, rectangles, pixels and worlds of the host's effect API.
// Widths are fixed because the host's own `long` is 32 bits on Windows and
// 64 bits on Linux: both builds of the module must agree with the host.
#pragma once

#include <cstdint>

extern "C" {

using A_long = int32_t;
using A_u_long = uint32_t;
using A_short = int16_t;
using A_u_short = uint16_t;
using A_char = char;
using A_u_char = uint8_t;
using PF_Boolean = uint8_t;

using PF_Err = int32_t;
using PF_Cmd = int32_t;    // compared as an unsigned number by MainEntry
using PF_Fixed = int32_t;  // signed 16.16
using PF_ParamIndex = int32_t;
using PF_ParamType = int32_t;
using PF_ParamFlags = int32_t;
using PF_ParamUIFlags = int32_t;
using PF_Quality = int32_t;
using PF_ModeFlags = int32_t;
using PF_Field = int32_t;
using PF_TransferMode = int32_t;
using PF_XferMode = int32_t;
using PF_PixelFormat = int32_t;
using PF_WorldFlags = int32_t;
using PF_ProgPtr = void*;  // the host's reference to one effect instance
using PF_PixelPtr = void*;
using PF_Handle = void**;  // the host's relocatable memory block
using PF_PluginDataPtr = void*;

struct PF_LRect {
  A_long left;
  A_long top;
  A_long right;
  A_long bottom;
};
using PF_Rect = PF_LRect;
using PF_UnionableRect = PF_LRect;

struct PF_RationalScale {
  A_long num;
  A_u_long den;
};

// 8-bit pixel, channels in memory order alpha, red, green, blue.
struct PF_Pixel {
  A_u_char alpha;
  A_u_char red;
  A_u_char green;
  A_u_char blue;
};
// 16-bit pixel, 0..32768.
struct PF_Pixel16 {
  A_u_short alpha;
  A_u_short red;
  A_u_short green;
  A_u_short blue;
};
// Float pixel, 1.0 nominal white.
struct PF_PixelFloat {
  float alpha;
  float red;
  float green;
  float blue;
};

// The host's world (image buffer) record. PF_LayerDef is the same record;
// `dephault` serves the layer parameter's default.
struct PF_LayerDef {
  int32_t padding0;
  void* reserved0;
  double padding1;
  void* reserved1;
  char padding2;
  PF_WorldFlags world_flags;
  int32_t padding3[3];
  PF_PixelPtr data;
  int16_t padding4;
  A_long rowbytes;
  int32_t padding5;
  A_long width;
  char padding6;
  A_long height;
  uint8_t padding7[3];
  PF_UnionableRect extent_hint;
  double padding8;
  void* platform_ref;
  int64_t padding9[3];
  A_long reserved_long1;
  char padding10[7];
  void* reserved_long4;
  uint16_t padding11[5];
  PF_RationalScale pix_aspect_ratio;
  int32_t padding12;
  void* reserved_long2;
  int16_t padding13;
  A_long origin_x;
  int64_t padding14;
  A_long origin_y;
  int32_t padding15[3];
  A_long reserved_long3;
  int16_t padding16;
  A_long dephault;
  uint16_t padding17[5];
};
using PF_EffectWorld = PF_LayerDef;
using PF_MaskWorld = void;  // masks are never passed by the effect

struct PF_CompositeMode {
  uint16_t padding0[5];
  PF_TransferMode xfer;
  uint16_t padding1[5];
  A_long rand_seed;
  uint8_t padding2[3];
  A_u_char opacity;  // 0..255, used for 8-bit worlds
  int32_t padding3;
  PF_Boolean rgb_only;
  int16_t padding4;
  A_u_short opacitySu;  // 0..32768, used for 16-bit and float worlds
  uint16_t padding5[5];
};

}  // extern "C"
