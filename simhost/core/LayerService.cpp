/*
 * Answers the effect's requests for layers and output in two phases joined by the frame's state.
 * In pre-render, CheckoutLayer settles which layer an index and time mean and appends a record to
 * checkouts. In render, CheckoutLayerPixels finds that record by id and lends a world for its
 * rectangle, held in lent_ until CheckinLayerPixels takes it back. Input pixels are summed when
 * lent and again at checkin, or in CheckEnd if still out, to detect writes. CheckoutOutput lends
 * one output world, whose pixels TakeOutputPixels moves out.
 */
#include "simhost/core/LayerService.h"

#include <algorithm>
#include <exception>
#include <string>

#include "simhost/Scene.h"
#include "simhost/pixels/Blit.h"
#include "simhost/pixels/PixelSum.h"

namespace simhost {
namespace {

PixelMemory MemoryFor(const Scene& scene, const WorldOverride* change) {
  return change && change->null_data ? PixelMemory::NONE : scene.memory;
}

void AddWorldResult(Call& call, const WorldEntry& entry) {
  call.result = {{"world", Label{entry.label}},
                 {"width", int64_t{entry.lent.width}},
                 {"height", int64_t{entry.lent.height}}};
}

}  // namespace

LayerService::LayerService(CommandLog& log, RecordGuards& guards, WorldService& worlds,
                           const ParamService& params, PF_Cmd selector, const CommandInputs& inputs,
                           FrameState* frame)
    : log_(log),
      guards_(guards),
      worlds_(worlds),
      params_(params),
      selector_(selector),
      inputs_(inputs),
      frame_(frame) {}

// Without a still top layer, a request for the top falls back to the effect's own layer.
const Layer& LayerService::LayerFor(bool top) const {
  const Scene& scene = frame_->settings.scene;
  return top && scene.top_layer ? *scene.top_layer : scene.effect_layer;
}

PF_Err LayerService::LayerAt(PF_ParamIndex index, A_long id, const LayerTime& at,
                             const Layer*& layer) {
  const Scene& scene = frame_->settings.scene;
  // Index 0 is the effect's own layer. Another index means the top layer only if the scene has
  // one, still or over time; otherwise it shares the effect layer and its function over time.
  const bool top = index != 0 && (scene.top_layer || scene.top_layer_over_time);
  const LayerOverTime& over_time = top ? scene.top_layer_over_time : scene.effect_layer_over_time;
  layer = &LayerFor(index != 0);
  // A still layer needs no entry in layers_then; LayerOf takes a missing entry to mean just that.
  if (!over_time)
    return PF_Err_NONE;
  auto& held = frame_->layers_then;
  // One call per layer and time in a frame: a second checkout at the same
  // time gets the same layer.
  const auto same = std::find_if(held.begin(), held.end(), [&](const auto& h) {
    const LayerTime& t = h.second.at;
    return h.second.top == top && t.time == at.time && t.step == at.step && t.scale == at.scale;
  });
  FrameState::LayerThen then{top, at, {}};
  if (same != held.end()) {
    then.layer = same->second.layer;
  } else {
    try {
      LayerAtTime given = over_time(at);
      if (!given.unservable.empty()) {
        log_.Last().result = {{"error", Text{given.unservable}}};
        return PF_Err_INTERNAL_STRUCT_DAMAGED;
      }
      then.layer = std::move(given.layer);
    } catch (const std::exception& e) {
      log_.Last().result = {{"error", Text{e.what()}}};
      return PF_Err_INTERNAL_STRUCT_DAMAGED;
    } catch (...) {
      log_.Last().result = {{"error", Text{"unknown exception"}}};
      return PF_Err_INTERNAL_STRUCT_DAMAGED;
    }
  }
  // The pointer handed out refers into the map, whose nodes stay put as other ids are added, so it
  // holds until this id's entry is replaced or the checkouts end. An empty layer gives null with
  // PF_Err_NONE: being absent at that time is not an error.
  const FrameState::LayerThen& kept = held[id] = std::move(then);
  layer = kept.layer ? &*kept.layer : nullptr;
  return PF_Err_NONE;
}

// Finds at render what LayerAt chose in pre-render, without calling the function over time again.
// Null means the layer was absent at the checkout's time.
const Layer* LayerService::LayerOf(const LayerCheckout& made) const {
  const auto held = frame_->layers_then.find(made.id);
  if (held == frame_->layers_then.end())
    return &LayerFor(made.index != 0);
  return held->second.layer ? &*held->second.layer : nullptr;
}

image::Image LayerService::TakeOutputPixels() {
  if (!output_)
    return {};
  // The view is cleared before the memory moves out, so the entry does not keep pointing at pixels
  // it no longer owns.
  output_->pixels = {};
  return std::move(output_->memory);
}

// Entries without a sum had no pixel data when lent, so there is nothing to compare.
void LayerService::CheckUnwritten(const WorldEntry& entry) {
  if (entry.lent_sum && pixels::PixelSum(entry.pixels) != *entry.lent_sum) {
    log_.Problem("the effect wrote into the world lent for checkout id " +
                 std::to_string(entry.checkout_id) + ", which it may only read");
  }
}

void LayerService::CheckEnd() {
  // Worlds checked in earlier have left lent_ and were compared then; a null entry stands for a
  // null world.
  for (const auto& [id, entry] : lent_) {
    if (entry)
      CheckUnwritten(*entry);
  }
}

std::vector<A_long> LayerService::UnreturnedCheckouts() const {
  std::vector<A_long> ids;
  // Ids answered with a null world are listed too, since they also count as checked out.
  for (const auto& [id, entry] : lent_)
    ids.push_back(id);
  return ids;
}

PF_Err LayerService::CheckoutLayer(PF_ParamIndex index, A_long id, const PF_RenderRequest* req,
                                   A_long time, A_long step, A_u_long scale,
                                   PF_CheckoutResult* result) {
  Call call{"checkout_layer", {{"index", int64_t{index}}, {"id", int64_t{id}}}};
  if (req) {
    call.args.Add("rect", req->rect);
    call.args.Add("field", int64_t{req->field});
    call.args.Add("channel_mask", int64_t{req->channel_mask});
    call.args.Add("preserve_rgb", int64_t{req->preserve_rgb_of_zero_alpha});
  } else {
    call.args.Add("req", Null{});
  }
  call.args.Add("time", int64_t{time});
  call.args.Add("step", int64_t{step});
  call.args.Add("scale", int64_t{scale});
  if (auto fault = log_.Enter(std::move(call), {.can_fail = true}))
    return fault->code;
  if (!InPreRender()) {
    log_.Problem("checkout_layer outside smart pre-render");
    return PF_Err_BAD_CALLBACK_PARAM;
  }
  if (!req || !result) {
    log_.Problem("checkout_layer with a null request or result");
    return PF_Err_BAD_CALLBACK_PARAM;
  }
  if (!params_.IsLayer(index)) {
    log_.Problem("checkout_layer of index " + std::to_string(index) + ", not a layer parameter");
    return PF_Err_INVALID_INDEX;
  }
  auto& checkouts = frame_->checkouts;
  // A repeated id is reported but not refused: the call goes on and adds another record.
  if (std::any_of(checkouts.begin(), checkouts.end(),
                  [&](const LayerCheckout& c) { return c.id == id; })) {
    log_.Problem("checkout id " + std::to_string(id) + " made twice in one pre-render");
  }
  const Scene& scene = frame_->settings.scene;
  const Layer* layer = nullptr;
  if (const PF_Err err = LayerAt(index, id, LayerTime{time, step, scale}, layer))
    return err;
  LayerCheckout made;
  made.id = id;
  made.index = index;
  made.top_layer = index != 0 && (scene.top_layer || scene.top_layer_over_time);
  made.request = *req;
  // For a layer absent at that time the record keeps its default rectangles, and the effect gets
  // success with a 1:1 pixel aspect and reference sizes of 0.
  if (layer) {
    made.max_rect = MaxRectOf(*layer, inputs_);
    made.result_rect = Clip(made.max_rect, req->rect);
  }
  checkouts.push_back(made);

  *result = PF_CheckoutResult{};
  result->max_result_rect = made.max_rect;
  result->result_rect = made.result_rect;
  result->par = layer ? layer->par : PF_RationalScale{1, 1};
  result->ref_width = layer ? layer->ref_width : 0;
  result->ref_height = layer ? layer->ref_height : 0;
  log_.Last().result = {{"max", result->max_result_rect},
                        {"result", result->result_rect},
                        {"par", result->par},
                        {"ref_width", int64_t{result->ref_width}},
                        {"ref_height", int64_t{result->ref_height}}};
  return PF_Err_NONE;
}

PF_Err LayerService::CheckoutLayerPixels(A_long id, PF_EffectWorld** pixels) {
  auto fault = log_.Enter({"checkout_layer_pixels", {{"id", int64_t{id}}}},
                          {.can_fail = true, .can_null = true});
  // A null-result fault passes this point, so the call's misuse checks still run before it takes
  // effect below.
  if (fault && fault->action == FaultAction::FAIL)
    return fault->code;
  if (!InRender()) {
    log_.Problem("checkout_layer_pixels outside smart render");
    return PF_Err_BAD_CALLBACK_PARAM;
  }
  if (!pixels) {
    log_.Problem("checkout_layer_pixels with a null result pointer");
    return PF_Err_BAD_CALLBACK_PARAM;
  }
  const auto& checkouts = frame_->checkouts;
  auto made = std::find_if(checkouts.begin(), checkouts.end(),
                           [&](const LayerCheckout& c) { return c.id == id; });
  if (made == checkouts.end()) {
    log_.Problem("render asks for checkout id " + std::to_string(id) +
                 ", which pre-render never made");
    return PF_Err_BAD_CALLBACK_PARAM;
  }
  // Tests for the id, not for a world: a checkout answered with null also blocks a second one
  // until it is checked in.
  if (lent_.count(id)) {
    log_.Problem("layer of checkout id " + std::to_string(id) + " checked out twice");
    return PF_Err_BAD_CALLBACK_PARAM;
  }
  const auto& overrides = frame_->settings.overrides.layers;
  const auto found = overrides.find(id);
  const WorldOverride* change = found == overrides.end() ? nullptr : &found->second;
  const Layer* layer = LayerOf(*made);
  // An injected fault, an override and an absent layer all end in success with a null world. The
  // id is still entered in lent_, so a later checkin of it is accepted.
  if (fault || (change && change->null_world) || !layer) {
    lent_[id] = nullptr;
    *pixels = nullptr;
    log_.Last().result = {{"world", Null{}}};
    return PF_Err_NONE;
  }
  const Scene& scene = frame_->settings.scene;
  const PF_LRect& r = made->result_rect;
  const auto image = LayerPixels(*layer, inputs_);
  const bool other_depth = image && image->depth != scene.depth;
  // The layer's pixels lent where they are, when the world is just a part
  // of them; a world changed by an override keeps memory of its own.
  const int64_t x = int64_t{r.left} - made->max_rect.left, y = int64_t{r.top} - made->max_rect.top;
  // x and y place the result rectangle within the layer's image: a layer starting at (0, 0) and a
  // result starting at (10, 20) give x = 10, y = 20, and a result 30 wide then fits an image at
  // least 40 wide. The 64-bit sums keep the comparison from overflowing.
  const bool inside = image && x >= 0 && y >= 0 && x + Span(r.left, r.right) <= image->width &&
                      y + Span(r.top, r.bottom) <= image->height;
  const BorrowedPixels borrow{image, static_cast<int32_t>(x), static_cast<int32_t>(y)};
  // Lending in place needs the scene's depth, a rectangle wholly inside the image and no override;
  // otherwise the world gets its own memory, filled by the Blit below.
  const bool borrowed = !change && !other_depth && inside && image->HasPixels();
  WorldEntry* entry = worlds_.Lend(WorldKind::LAYER, "checkout" + std::to_string(id), scene.depth,
                                   r, MemoryFor(scene, change), borrowed ? &borrow : nullptr);
  // Returns before lent_ is touched, so a failed checkout leaves no checkin owed.
  if (!entry)
    return PF_Err_OUT_OF_MEMORY;
  entry->checkout_id = id;
  entry->lent.pix_aspect_ratio = layer->par;
  if (image && !entry->borrowed)
    pixels::Blit(image->AsView(), borrow.x, borrow.y, entry->memory.AsView());
  // Summed after the copy, so the host's own Blit does not count as a write by the effect.
  if (entry->pixels.data)
    entry->lent_sum = pixels::PixelSum(entry->pixels);
  // Applied before Guard, so that the snapshot holds the overridden record and the host's change
  // is not taken for the effect's.
  if (change)
    ApplyOverride(entry->lent, *change);
  guards_.Guard("the world lent for checkout id " + std::to_string(id), &entry->lent,
                sizeof entry->lent);
  lent_[id] = entry;
  *pixels = &entry->lent;
  AddWorldResult(log_.Last(), *entry);
  return PF_Err_NONE;
}

PF_Err LayerService::CheckinLayerPixels(A_long id) {
  // Taken back even when the call then fails or throws.
  const auto lent = lent_.find(id);
  const bool held = lent != lent_.end();
  if (held) {
    // A null world has no pixels to compare, but its id is released all the same.
    if (lent->second) {
      lent->second->live = false;
      CheckUnwritten(*lent->second);
    }
    lent_.erase(lent);
  }
  auto fault = log_.Enter({"checkin_layer_pixels", {{"id", int64_t{id}}}}, {.can_fail = true});
  if (!held) {
    log_.Problem("checkin_layer_pixels of checkout id " + std::to_string(id) +
                 ", which is not checked out");
  }
  // An injected code takes precedence over PF_Err_BAD_CALLBACK_PARAM, though the problem above is
  // recorded either way.
  if (fault)
    return fault->code;
  return held ? PF_Err_NONE : PF_Err_BAD_CALLBACK_PARAM;
}

PF_Err LayerService::CheckoutOutput(PF_EffectWorld** output) {
  auto fault = log_.Enter({"checkout_output"}, {.can_fail = true, .can_null = true});
  if (fault && fault->action == FaultAction::FAIL)
    return fault->code;
  if (!InRender()) {
    log_.Problem("checkout_output outside smart render");
    return PF_Err_BAD_CALLBACK_PARAM;
  }
  if (!output) {
    log_.Problem("checkout_output with a null result pointer");
    return PF_Err_BAD_CALLBACK_PARAM;
  }
  const WorldOverride& change = frame_->settings.overrides.output;
  // A null answer makes no world, so if no other checkout succeeds TakeOutputPixels returns an
  // empty image.
  if (fault || change.null_world) {
    *output = nullptr;
    log_.Last().result = {{"world", Null{}}};
    return PF_Err_NONE;
  }
  // The world is made, overridden and guarded only on the first successful checkout; later ones
  // get the same record and pixels.
  if (!output_) {
    const Scene& scene = frame_->settings.scene;
    WorldEntry* entry = worlds_.Lend(WorldKind::OUTPUT, "output", scene.depth,
                                     output_rect_.value_or(PF_LRect{}), MemoryFor(scene, &change));
    if (!entry)
      return PF_Err_OUT_OF_MEMORY;
    entry->lent.pix_aspect_ratio = scene.effect_layer.par;
    ApplyOverride(entry->lent, change);
    guards_.Guard("the output world's record", &entry->lent, sizeof entry->lent);
    output_ = entry;
  }
  *output = &output_->lent;
  AddWorldResult(log_.Last(), *output_);
  return PF_Err_NONE;
}

}  // namespace simhost
