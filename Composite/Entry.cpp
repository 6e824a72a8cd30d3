/*
 * Routes each host command to its handler and passes the handler's code back. MainEntry runs the
 * switch inside Guarded, so an exception from a handler, or from building its RenderContext,
 * becomes an error code. The parameter-UI and smart-render cases build that context on the stack
 * from the call's own arguments, so it is gone before the host gets its answer.
 */
#include "Composite/Entry.h"

#include <cstdint>

#include "Composite/ExceptionGuard.h"
#include "Composite/Params.h"
#include "Composite/PreRender.h"
#include "Composite/Registration.h"
#include "Composite/RenderContext.h"
#include "Composite/RgbOnlyUi.h"
#include "Composite/SmartRenderCommand.h"

namespace kx {
namespace {

PF_Err Dispatch(PF_Cmd cmd, PF_InData* in_data, PF_OutData* out_data, PF_ParamDef* params[],
                void* extra) {
  switch (static_cast<uint32_t>(cmd)) {
    case PF_Cmd_ABOUT:
      return About(in_data, out_data);
    case PF_Cmd_GLOBAL_SETUP:
      return GlobalSetup(out_data);
    case PF_Cmd_PARAMS_SETUP:
      return ParamsSetup(in_data, out_data);
    case PF_Cmd_USER_CHANGED_PARAM:
    case PF_Cmd_UPDATE_PARAMS_UI: {
      RenderContext context(in_data, out_data, params);
      return UpdateRgbOnlyUi(context);
    }
    case PF_Cmd_SMART_PRE_RENDER: {
      RenderContext context(in_data, out_data, params);
      return SmartPreRender(context, static_cast<PF_PreRenderExtra*>(extra));
    }
    case PF_Cmd_SMART_RENDER: {
      RenderContext context(in_data, out_data, params);
      return SmartRenderCommand(context, static_cast<PF_SmartRenderExtra*>(extra));
    }
    // A command without a case counts as success, so the host sees no error for one the effect
    // ignores.
    default:
      return PF_Err_NONE;
  }
}

}  // namespace

PF_Err MainEntry(PF_Cmd cmd, PF_InData* in_data, PF_OutData* out_data, PF_ParamDef* params[],
                 PF_LayerDef*, void* extra) {
  return Guarded([&] { return Dispatch(cmd, in_data, out_data, params, extra); });
}

}  // namespace kx
