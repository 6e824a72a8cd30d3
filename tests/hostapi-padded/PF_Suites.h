// Made by tests/hostapi/make_padded.py from hostapi/PF_Suites.h: the same
// interface with extra record members. Do not edit; run the script.
// The basic suite and the suites the effect acquires through it. Member
// order is the order of the host's function tables; unused leading
// positions are kept as placeholders so that positions match.
#pragma once

#include <cstddef>

#include "PF_Params.h"
#include "PF_Types.h"

extern "C" {

using SPErr = int32_t;
using PF_UnusedSuiteFunc = void (*)();

struct SPBasicSuite {
  SPErr (*AcquireSuite)(const char* name, int32_t version, const void** suite);
  SPErr (*ReleaseSuite)(const char* name, int32_t version);
  void (*padding0)();
  void (*padding1)();
};

inline constexpr const char* kPFParamUtilsSuite = "PF Param Utils Suite";
inline constexpr int32_t kPFParamUtilsSuiteVersion2 = 2;
inline constexpr const char* kPFHandleSuite = "PF Handle Suite";
inline constexpr int32_t kPFHandleSuiteVersion2 = 2;
inline constexpr const char* kPFWorldTransformSuite = "PF World Transform Suite";
inline constexpr int32_t kPFWorldTransformSuiteVersion1 = 1;
inline constexpr const char* kPFWorldSuite = "PF World Suite";
inline constexpr int32_t kPFWorldSuiteVersion2 = 2;

struct PF_ParamUtilsSuite2 {
  PF_Err (*PF_UpdateParamUI)(PF_ProgPtr effect_ref, PF_ParamIndex param_index,
                             const PF_ParamDef* defP);
  void (*padding0)();
  void (*padding1)();
};

struct PF_HandleSuite2 {
  PF_Handle (*host_new_handle)(uint64_t size);  // null when refused
  void* (*host_lock_handle)(PF_Handle handle);  // null when refused
  void (*host_unlock_handle)(PF_Handle handle);
  void (*host_dispose_handle)(PF_Handle handle);
  void (*padding0)();
  void (*padding1)();
};

struct PF_WorldTransformSuite1 {
  PF_UnusedSuiteFunc composite_rect;
  PF_UnusedSuiteFunc blend;
  PF_UnusedSuiteFunc convolve;
  PF_UnusedSuiteFunc copy;
  PF_UnusedSuiteFunc copy_hq;
  PF_Err (*transfer_rect)(PF_ProgPtr effect_ref, PF_Quality quality, PF_ModeFlags m_flags,
                          PF_Field field, const PF_Rect* src_rec, const PF_EffectWorld* src_world,
                          const PF_CompositeMode* comp_mode, const PF_MaskWorld* mask_world0,
                          A_long dest_x, A_long dest_y, PF_EffectWorld* dst_world);
  void (*padding0)();
  void (*padding1)();
};

struct PF_WorldSuite2 {
  PF_Err (*PF_NewWorld)(PF_ProgPtr effect_ref, A_long widthL, A_long heightL, PF_Boolean clear_pix,
                        PF_PixelFormat pixel_format, PF_EffectWorld* world);
  PF_Err (*PF_DisposeWorld)(PF_ProgPtr effect_ref, PF_EffectWorld* world);
  PF_Err (*PF_GetPixelFormat)(const PF_EffectWorld* world, PF_PixelFormat* pixel_format);
  void (*padding0)();
  void (*padding1)();
};

}  // extern "C"
