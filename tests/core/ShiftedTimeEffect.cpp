// A module for tests only: an effect that shows its top layer as it is one
// frame later. Pre-render checks out its own layer at the command's time and
// the top layer at current_time + time_step; render copies its own layer,
// then the top layer's world, if the host lends one, over it. Output frame
// n is therefore the top layer's frame n + 1 wherever that covers it, and
// the effect's layer alone where the top layer has no frame then. It
// declares the controls a Composite effect has (a layer, a fixed slider, a
// popup, a checkbox), so that `simhost render` takes it, and ignores them.
#include <cstring>

#include "Composite/Export.h"
#include "HostApi.h"

namespace {

constexpr A_long OWN_LAYER = 0;
constexpr A_long TOP_LAYER = 1;

PF_Err Declare(PF_InData* in, PF_ParamDef def, const char* name) {
  std::strncpy(def.name, name, sizeof def.name - 1);
  return in->inter.add_param(in->effect_ref, -1, &def);
}

PF_Err ParamsSetup(PF_InData* in, PF_OutData* out) {
  PF_ParamDef layer{};
  layer.param_type = PF_Param_LAYER;
  layer.uu.id = 1;
  layer.u.ld.dephault = PF_LayerDefault_MYSELF;
  PF_ParamDef slider{};
  slider.param_type = PF_Param_FIX_SLIDER;
  slider.uu.id = 2;
  slider.u.fd.valid_max = slider.u.fd.slider_max = 100 << 16;
  PF_ParamDef popup{};
  popup.param_type = PF_Param_POPUP;
  popup.uu.id = 3;
  popup.u.pd.num_choices = 1;
  popup.u.pd.value = popup.u.pd.dephault = 1;
  popup.u.pd.u.namesptr = "Later";
  PF_ParamDef box{};
  box.param_type = PF_Param_CHECKBOX;
  box.uu.id = 4;
  box.u.bd.u.nameptr = "Unused";
  PF_Err err = Declare(in, layer, "Top Layer");
  if (!err)
    err = Declare(in, slider, "Unused");
  if (!err)
    err = Declare(in, popup, "Unused");
  if (!err)
    err = Declare(in, box, "");
  if (!err)
    out->num_params = 5;
  return err;
}

PF_Err PreRender(PF_InData* in, PF_PreRenderExtra* extra) {
  PF_RenderRequest request = extra->input->output_request;
  PF_CheckoutResult own{};
  PF_CheckoutResult top{};
  PF_Err err = extra->cb->checkout_layer(in->effect_ref, 0, OWN_LAYER, &request, in->current_time,
                                         in->time_step, in->time_scale, &own);
  if (!err) {
    err = extra->cb->checkout_layer(in->effect_ref, 1, TOP_LAYER, &request,
                                    in->current_time + in->time_step, in->time_step, in->time_scale,
                                    &top);
  }
  extra->output->result_rect = own.result_rect;
  extra->output->max_result_rect = own.max_result_rect;
  return err;
}

// Copies the whole of `from` into `to` at its place in the layer's coordinates.
PF_Err CopyWorld(PF_InData* in, PF_EffectWorld* from, PF_EffectWorld* to) {
  PF_Rect source{0, 0, from->width, from->height};
  const A_long dx = from->origin_x - to->origin_x, dy = from->origin_y - to->origin_y;
  PF_Rect destination{dx, dy, dx + from->width, dy + from->height};
  return in->utils->copy(in->effect_ref, from, to, &source, &destination);
}

// Lends `id`'s world to `use` and checks it in again, whatever `use` returns.
template <typename Use>
PF_Err WithLayer(PF_InData* in, PF_SmartRenderExtra* extra, A_long id, Use use) {
  PF_EffectWorld* world = nullptr;
  if (const PF_Err err = extra->cb->checkout_layer_pixels(in->effect_ref, id, &world))
    return err;
  const PF_Err err = world ? use(world) : PF_Err_NONE;
  const PF_Err checkin = extra->cb->checkin_layer_pixels(in->effect_ref, id);
  return err ? err : checkin;
}

PF_Err Render(PF_InData* in, PF_SmartRenderExtra* extra) {
  PF_EffectWorld* output = nullptr;
  PF_Err err = extra->cb->checkout_output(in->effect_ref, &output);
  if (err || !output)
    return err;
  auto onto_output = [&](PF_EffectWorld* world) { return CopyWorld(in, world, output); };
  err = WithLayer(in, extra, OWN_LAYER, onto_output);
  return err ? err : WithLayer(in, extra, TOP_LAYER, onto_output);
}

}  // namespace

extern "C" KX_EXPORT PF_Err MainEntry(PF_Cmd cmd, PF_InData* in, PF_OutData* out, PF_ParamDef*[],
                                      PF_LayerDef*, void* extra) {
  switch (cmd) {
    case PF_Cmd_GLOBAL_SETUP:
      out->out_flags2 = PF_OutFlag2_SUPPORTS_SMART_RENDER | PF_OutFlag2_SUPPORTS_THREADED_RENDERING;
      return PF_Err_NONE;
    case PF_Cmd_PARAMS_SETUP:
      return ParamsSetup(in, out);
    case PF_Cmd_SMART_PRE_RENDER:
      return PreRender(in, static_cast<PF_PreRenderExtra*>(extra));
    case PF_Cmd_SMART_RENDER:
      return Render(in, static_cast<PF_SmartRenderExtra*>(extra));
    default:
      return PF_Err_NONE;
  }
}

extern "C" KX_EXPORT PF_Err PluginDataEntryFunction2(PF_PluginDataPtr data, PF_PluginDataCB2 add,
                                                     SPBasicSuite*, const char*, const char*) {
  return add(data, reinterpret_cast<const A_u_char*>("Shifted Time"),
             reinterpret_cast<const A_u_char*>("KX Shifted Time"),
             reinterpret_cast<const A_u_char*>("Tests"),
             reinterpret_cast<const A_u_char*>("MainEntry"), PF_Kind_EFFECT, 13, 28, 0,
             reinterpret_cast<const A_u_char*>(""));
}
