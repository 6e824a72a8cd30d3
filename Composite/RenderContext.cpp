/*
 * Sets up one command's context: a null in still reaches the suite cache, as a null basic suite.
 */
#include "Composite/RenderContext.h"

namespace kx {

RenderContext::RenderContext(PF_InData* in, PF_OutData* out, PF_ParamDef** param_array)
    : suites(in != nullptr ? in->pica_basicP : nullptr) {
  in_data = in;
  out_data = out;
  params = param_array;
  output_world = nullptr;
  input_world = nullptr;
  extra = nullptr;
  pixel_format = PF_PixelFormat_INVALID;
}

}  // namespace kx
