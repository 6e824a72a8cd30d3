// The record of one command that needs host services. Lives on MainEntry's
// stack for exactly one command; owns only its suites, everything else is
// borrowed from the host for the duration of the call.
#pragma once

#include "HostApi.h"
#include "host/SuiteCache.h"

namespace kx {

struct RenderContext {
  // Builds the suite cache first (raising 516 for a null basic suite), then
  // sets the other fields.
  RenderContext(PF_InData* in_data, PF_OutData* out_data, PF_ParamDef** params);
  RenderContext(const RenderContext&) = delete;
  RenderContext& operator=(const RenderContext&) = delete;

  PF_InData* in_data;
  PF_OutData* out_data;
  PF_ParamDef** params;
  PF_EffectWorld* output_world;  // smart render only
  PF_EffectWorld* input_world;   // smart render only: checkout id 0
  PF_SmartRenderExtra* extra;    // smart render only
  SuiteCache suites;
  PF_PixelFormat pixel_format;  // cached answer of OutputPixelFormat
};

}  // namespace kx
