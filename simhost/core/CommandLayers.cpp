// The smart-render protocol: layer checkouts in pre-render, the worlds that
// render lends for them and the output world.
#include <algorithm>

#include "simhost/Scene.h"
#include "simhost/core/Command.h"

namespace simhost {
namespace {

std::string ResultText(const PF_CheckoutResult& r) {
  return "max=" + RectText(r.max_result_rect) + " result=" + RectText(r.result_rect) +
         " par=" + RationalText(r.par) + " ref=" + std::to_string(r.ref_width) + "x" +
         std::to_string(r.ref_height);
}

// A null_data override wins over the scene's memory kind; `change` may be null, meaning no
// override.
PixelMemory MemoryFor(const Scene& scene, const WorldOverride* change) {
  return change && change->null_data ? PixelMemory::kNone : scene.memory;
}

}  // namespace

// Falls back to the effect layer when the scene has no top layer. frame_ must not be null here.
const Layer& Command::LayerFor(bool top) const {
  const Scene& scene = frame_->settings.scene;
  return top && scene.top_layer ? *scene.top_layer : scene.effect_layer;
}

// The arguments are journalled before they are checked, so a refused call still shows what the
// effect asked for. A null req is written as "null" instead of being read.
PF_Err Command::CheckoutLayer(PF_ParamIndex index, A_long id, const PF_RenderRequest* req,
                              A_long time, A_long step, A_u_long scale, PF_CheckoutResult* result) {
  simhost::Call call{"checkout_layer",
                     {{"index", std::to_string(index)}, {"id", std::to_string(id)}}};
  if (req) {
    call.args.push_back({"rect", RectText(req->rect)});
    call.args.push_back({"field", std::to_string(req->field)});
    call.args.push_back({"channel_mask", std::to_string(req->channel_mask)});
    call.args.push_back({"preserve_rgb", std::to_string(req->preserve_rgb_of_zero_alpha)});
  } else {
    call.args.push_back({"req", "null"});
  }
  call.args.push_back({"time", std::to_string(time)});
  call.args.push_back({"step", std::to_string(step)});
  call.args.push_back({"scale", std::to_string(scale)});
  // can_null is false for this call, so a fault that comes back is treated as a failure and its
  // code is returned.
  if (auto fault = Enter(std::move(call), true, false))
    return fault->code;
  if (!InPreRender() || !frame_) {
    Problem("checkout_layer outside smart pre-render");
    return PF_Err_BAD_CALLBACK_PARAM;
  }
  if (!req || !result) {
    Problem("checkout_layer with a null request or result");
    return PF_Err_BAD_CALLBACK_PARAM;
  }
  // The range test comes first and short-circuits, so index -1 or one past the last parameter is
  // refused without touching params_before_.
  const bool is_layer =
      index >= 0 && static_cast<std::size_t>(index) < param_defs_.size() &&
      params_before_[static_cast<std::size_t>(index)].param_type == PF_Param_LAYER;
  if (!is_layer) {
    Problem("checkout_layer of index " + std::to_string(index) + ", not a layer parameter");
    return PF_Err_INVALID_INDEX;
  }
  auto& checkouts = frame_->checkouts;
  // A repeated id is reported but still recorded. CheckoutLayerPixels then finds the earlier
  // entry, because it searches from the front.
  if (std::any_of(checkouts.begin(), checkouts.end(),
                  [&](const LayerCheckout& c) { return c.id == id; })) {
    Problem("checkout id " + std::to_string(id) + " made twice in one pre-render");
  }
  // Index 0 is the effect's own layer. Other layer parameters get the top layer if the scene has
  // one, so with no top layer indices 0 and 3 both give the effect layer and `top` is false.
  const bool top = index != 0 && frame_->settings.scene.top_layer.has_value();
  const Layer& layer = LayerFor(index != 0);
  // max_rect depends on the layer and the command's inputs, while result_rect is cut to the
  // request. Both are kept in the frame, because render sizes the lent world from result_rect and
  // places the image by max_rect.
  LayerCheckout made{id, index, top, *req, MaxRectOf(layer, inputs_), {}};
  made.result_rect = Clip(made.max_rect, req->rect);
  checkouts.push_back(made);

  *result = PF_CheckoutResult{};
  result->max_result_rect = made.max_rect;
  result->result_rect = made.result_rect;
  result->par = layer.par;
  result->ref_width = layer.ref_width;
  result->ref_height = layer.ref_height;
  Last().result = ResultText(*result);
  return PF_Err_NONE;
}

// Turns a checkout made in pre-render into a lent world. The call can both fail and give null:
// kFail returns here with the fault's code, and another returned fault is carried on to the
// null-world branch below, after the arguments and the id have been checked.
PF_Err Command::CheckoutLayerPixels(A_long id, PF_EffectWorld** pixels) {
  auto fault = Enter({"checkout_layer_pixels", {{"id", std::to_string(id)}}}, true, true);
  if (fault && fault->action == FaultAction::kFail)
    return fault->code;
  if (!InRender() || !frame_) {
    Problem("checkout_layer_pixels outside smart render");
    return PF_Err_BAD_CALLBACK_PARAM;
  }
  if (!pixels) {
    Problem("checkout_layer_pixels with a null result pointer");
    return PF_Err_BAD_CALLBACK_PARAM;
  }
  const auto& checkouts = frame_->checkouts;
  auto made = std::find_if(checkouts.begin(), checkouts.end(),
                           [&](const LayerCheckout& c) { return c.id == id; });
  if (made == checkouts.end()) {
    Problem("render asks for checkout id " + std::to_string(id) + ", which pre-render never made");
    return PF_Err_BAD_CALLBACK_PARAM;
  }
  // Counts ids lent as null as well, so those cannot be checked out a second time either until
  // they are checked in.
  if (lent_layers_.count(id)) {
    Problem("layer of checkout id " + std::to_string(id) + " checked out twice");
    return PF_Err_BAD_CALLBACK_PARAM;
  }
  const auto& overrides = frame_->settings.overrides.layers;
  const auto found = overrides.find(id);
  const WorldOverride* change = found == overrides.end() ? nullptr : &found->second;
  if (fault || (change && change->null_world)) {
    // The null entry marks the id as checked out, so the effect still owes a checkin for it and
    // CheckinLayerPixels accepts one.
    lent_layers_[id] = nullptr;
    *pixels = nullptr;
    Last().result = "null";
    return PF_Err_NONE;
  }
  const Scene& scene = frame_->settings.scene;
  WorldEntry& entry = worlds_.Add(WorldKind::kLayer, "checkout" + std::to_string(id));
  entry.checkout_id = id;
  const PF_LRect& r = made->result_rect;
  if (!SetUpWorld(entry, scene.depth, Span(r.left, r.right), Span(r.top, r.bottom), r.left, r.top,
                  MemoryFor(scene, change), core_.options.max_world_bytes, virtual_pixels_)) {
    // The entry stays in the list but is not live. The id has not been put in lent_layers_, so the
    // effect owes no checkin and may ask again.
    entry.live = false;
    return PF_Err_OUT_OF_MEMORY;
  }
  const Layer& layer = LayerFor(made->index != 0);
  entry.lent.pix_aspect_ratio = layer.par;
  if (const auto image = LayerPixels(layer, inputs_)) {
    if (image->depth != scene.depth) {
      Problem("scene: a layer image's depth differs from the scene's; lent as transparent black");
    } else {
      // The offsets are the lent rectangle's corner measured from the image's own: with result
      // left 20 and max left -10, the x offset is 30.
      Blit(*image, r.left - made->max_rect.left, r.top - made->max_rect.top, entry.memory);
    }
  }
  // Applied after the pixels are in place and before the guard is taken. In the other order the
  // host's own override would be reported as a write by the effect.
  if (change)
    ApplyOverride(entry.lent, *change);
  Guard("the world lent for checkout id " + std::to_string(id), &entry.lent, sizeof entry.lent);
  lent_layers_[id] = &entry;
  *pixels = &entry.lent;
  Last().result = entry.label + " " + std::to_string(entry.lent.width) + "x" +
                  std::to_string(entry.lent.height);
  return PF_Err_NONE;
}

// Works on lent_layers_, where a null entry has no world to retire but still counts as held. The
// id goes to checked_in_ and may then be checked out again.
PF_Err Command::CheckinLayerPixels(A_long id) {
  // Taken back even when the call then fails or throws.
  const auto lent = lent_layers_.find(id);
  const bool held = lent != lent_layers_.end();
  if (held) {
    if (lent->second)
      lent->second->live = false;
    lent_layers_.erase(lent);
    checked_in_.push_back(id);
  }
  auto fault = Enter({"checkin_layer_pixels", {{"id", std::to_string(id)}}}, true, false);
  if (!held)
    Problem("checkin_layer_pixels of checkout id " + std::to_string(id) +
            ", which is not checked out");
  // An injected code wins over BAD_CALLBACK_PARAM, but the problem for an id not held has been
  // recorded by then.
  if (fault)
    return fault->code;
  return held ? PF_Err_NONE : PF_Err_BAD_CALLBACK_PARAM;
}

PF_Err Command::CheckoutOutput(PF_EffectWorld** output) {
  auto fault = Enter({"checkout_output", {}}, true, true);
  if (fault && fault->action == FaultAction::kFail)
    return fault->code;
  if (!InRender() || !frame_) {
    Problem("checkout_output outside smart render");
    return PF_Err_BAD_CALLBACK_PARAM;
  }
  if (!output) {
    Problem("checkout_output with a null result pointer");
    return PF_Err_BAD_CALLBACK_PARAM;
  }
  const WorldOverride& change = frame_->settings.overrides.output;
  // output_ is left alone here, so a null given by a fault does not stop a later call from
  // building the world.
  if (fault || change.null_world) {
    *output = nullptr;
    Last().result = "null";
    return PF_Err_NONE;
  }
  // The world is built on the first successful call and kept, so later calls get the same record
  // and the same pixels. With no output_rect_ the rectangle is all zeros.
  if (!output_) {
    const Scene& scene = frame_->settings.scene;
    WorldEntry& entry = worlds_.Add(WorldKind::kOutput, "output");
    const PF_LRect r = output_rect_.value_or(PF_LRect{});
    if (!SetUpWorld(entry, scene.depth, Span(r.left, r.right), Span(r.top, r.bottom), r.left, r.top,
                    MemoryFor(scene, &change), core_.options.max_world_bytes, virtual_pixels_)) {
      // output_ stays null after a failed setup, so the next call tries again with a new entry.
      entry.live = false;
      return PF_Err_OUT_OF_MEMORY;
    }
    entry.lent.pix_aspect_ratio = scene.effect_layer.par;
    // The override must precede the guard, whose snapshot has to hold the record as lent.
    ApplyOverride(entry.lent, change);
    Guard("the output world's record", &entry.lent, sizeof entry.lent);
    output_ = &entry;
  }
  *output = &output_->lent;
  Last().result =
      "output " + std::to_string(output_->lent.width) + "x" + std::to_string(output_->lent.height);
  return PF_Err_NONE;
}

}  // namespace simhost
