/*
 * Looks up the mode behind the current popup value and sends the host an edited copy of the
 * checkbox definition. Separator entries map to no mode and so leave the checkbox enabled.
 */
#include "Composite/RgbOnlyUi.h"

#include "Composite/Params.h"
#include "Composite/TransferModes.h"

namespace kx {

PF_Err UpdateRgbOnlyUi(RenderContext& context) {
  PF_ParamDef** params = context.params;
  if (params == nullptr || params[PARAM_TRANSFER_MODE] == nullptr ||
      params[PARAM_RGB_ONLY] == nullptr) {
    return PF_Err_BAD_CALLBACK_PARAM;
  }
  const PF_TransferMode mode = TransferModeForMenuEntry(params[PARAM_TRANSFER_MODE]->u.pd.value);

  PF_ParamDef rgb_only = *params[PARAM_RGB_ONLY];
  if (IsRgbOnlyDisabled(mode)) {
    // The other ui_flags bits keep the host's values.
    rgb_only.ui_flags |= PF_PUI_DISABLED;
  } else {
    rgb_only.ui_flags &= ~PF_PUI_DISABLED;
  }
  return context.suites.ParamUtilsSuite2()->PF_UpdateParamUI(context.in_data->effect_ref,
                                                             PARAM_RGB_ONLY, &rgb_only);
}

}  // namespace kx
