#include "Composite/PreRender.h"

#include <cstring>
#include <utility>

#include "Composite/HostMath.h"
#include "Composite/Params.h"
#include "Composite/Placement.h"
#include "Composite/PlacementRecord.h"

namespace kx {
namespace {

PF_Err CheckoutLayer(const RenderContext& context, const PF_PreRenderExtra& extra,
                     PF_ParamIndex index, A_long checkout_id, const PF_RenderRequest& request,
                     PF_CheckoutResult* result) {
  const PF_InData& in = *context.in_data;
  return extra.cb->checkout_layer(in.effect_ref, index, checkout_id, &request, in.current_time,
                                  in.time_step, in.time_scale, result);
}

LayerGeometry GeometryOf(const PF_CheckoutResult& result) {
  return LayerGeometry{result.max_result_rect, result.par, result.ref_width, result.ref_height};
}

// Hands the host a new handle holding the record. The handle is handed over
// only once it is unlocked with the record in it; otherwise (it cannot be
// locked, or a host call throws on the way) it is disposed of here, so a
// failed pre-render leaves the host no data and nothing leaks.
void StoreRecord(RenderContext& context, PF_PreRenderOutput& output,
                 const PlacementRecord& record) {
  const PF_HandleSuite2* handles = context.suites.HandleSuite2();
  struct NewRecordHandle {
    const PF_HandleSuite2* suite;
    PF_Handle handle;
    ~NewRecordHandle() {
      if (handle == nullptr)
        return;
      try {
        suite->host_dispose_handle(handle);
      } catch (...) {
      }
    }
  } made{handles, handles->host_new_handle(sizeof(PlacementRecord))};
  if (made.handle == nullptr)
    return;
  void* memory = handles->host_lock_handle(made.handle);
  if (memory != nullptr)
    std::memcpy(memory, &record, sizeof record);
  handles->host_unlock_handle(made.handle);
  if (memory != nullptr)
    output.pre_render_data = std::exchange(made.handle, nullptr);
}

}  // namespace

PF_Err SmartPreRender(RenderContext& context, PF_PreRenderExtra* extra) {
  if (extra == nullptr || extra->input == nullptr || extra->output == nullptr ||
      extra->cb == nullptr) {
    return PF_Err_BAD_CALLBACK_PARAM;
  }
  const PF_RenderRequest request = extra->input->output_request;

  PF_CheckoutResult effect_result{};
  if (const PF_Err err =
          CheckoutLayer(context, *extra, PARAM_INPUT, CHECKOUT_ID_INPUT, request, &effect_result);
      err != PF_Err_NONE) {
    return err;
  }
  PF_CheckoutResult top_result{};
  if (const PF_Err err = CheckoutLayer(context, *extra, PARAM_TOP_LAYER,
                                       CHECKOUT_ID_TOP_LAYER_PROBE, request, &top_result);
      err != PF_Err_NONE) {
    return err;
  }

  const std::optional<Placement> placement =
      PlaceTopLayer(GeometryOf(effect_result), GeometryOf(top_result),
                    context.in_data->downsample_x, context.in_data->downsample_y);
  if (!placement)
    return PF_Err_BAD_CALLBACK_PARAM;

  // The whole top layer in its own coordinates, whatever the host requested.
  PF_RenderRequest whole_top_layer = request;
  whole_top_layer.rect = top_result.max_result_rect;
  PF_CheckoutResult ignored{};
  if (const PF_Err err = CheckoutLayer(context, *extra, PARAM_TOP_LAYER, CHECKOUT_ID_TOP_LAYER,
                                       whole_top_layer, &ignored);
      err != PF_Err_NONE) {
    return err;
  }

  PF_PreRenderOutput& output = *extra->output;
  const PF_LRect& u = placement->union_rect;
  output.max_result_rect = u;
  output.result_rect = ClipToRequest(u, request.rect);

  const PlacementRecord record{u.left, u.top, WrapSub(placement->placed.left, u.left),
                               WrapSub(placement->placed.top, u.top), placement->top_layer_par};
  StoreRecord(context, output, record);
  return PF_Err_NONE;
}

}  // namespace kx
