// The effect's parameters: positions in the host's parameter array, ids the
// host stores in projects, and their declaration at parameter setup.
#pragma once

#include "HostApi.h"

namespace kx {

enum ParamIndex : PF_ParamIndex {
  PARAM_INPUT = 0,  // the effect's own layer, supplied by the host
  PARAM_TOP_LAYER,
  PARAM_OPACITY,
  PARAM_TRANSFER_MODE,
  PARAM_RGB_ONLY,
  PARAM_COUNT
};

// Stored in projects; values are matched to controls by these ids, so they
// never follow array order and never change.
enum ParamId : A_long {
  PARAM_ID_OPACITY = 1,
  PARAM_ID_TRANSFER_MODE = 2,
  PARAM_ID_RGB_ONLY = 3,
  PARAM_ID_TOP_LAYER = 4,
};

inline constexpr PF_Fixed OPACITY_DEFAULT = 100 << 16;    // 100.0 %
inline constexpr A_long TRANSFER_MODE_DEFAULT_ENTRY = 3;  // "In front"
inline constexpr A_long RGB_ONLY_DEFAULT = 1;             // ticked

// Declares the four controls, one add_param each with index -1; sets
// num_params to PARAM_COUNT only when all four succeed. The first refused
// declaration's code is returned and nothing after it is declared.
PF_Err ParamsSetup(PF_InData* in_data, PF_OutData* out_data);

}  // namespace kx
