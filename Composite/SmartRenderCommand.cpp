#include "Composite/SmartRenderCommand.h"

#include "Composite/Placement.h"
#include "Composite/PlacementRecord.h"
#include "Composite/Render.h"

namespace kx {

PF_Err SmartRenderCommand(RenderContext& context, PF_SmartRenderExtra* extra) {
  if (extra == nullptr || extra->input == nullptr || extra->cb == nullptr) {
    return PF_Err_BAD_CALLBACK_PARAM;
  }
  PF_InData* in = context.in_data;
  // The host takes back the layer of id 0 and the output world itself.
  PF_EffectWorld* input_world = nullptr;
  if (const PF_Err err =
          extra->cb->checkout_layer_pixels(in->effect_ref, CHECKOUT_ID_INPUT, &input_world);
      err != PF_Err_NONE) {
    return err;
  }
  PF_EffectWorld* output_world = nullptr;
  if (const PF_Err err = extra->cb->checkout_output(in->effect_ref, &output_world);
      err != PF_Err_NONE) {
    return err;
  }
  context.input_world = input_world;
  context.output_world = output_world;
  context.extra = extra;

  // A host that lends no output world leaves nothing to draw on.
  if (output_world == nullptr)
    return PF_Err_NONE;
  if (IsEmpty(extra->input->output_request.rect)) {
    return in->utils->fill(in->effect_ref, nullptr, nullptr, output_world);
  }
  if (output_world->width <= 0 || output_world->height <= 0)
    return PF_Err_NONE;
  return SmartRender(context);
}

}  // namespace kx
