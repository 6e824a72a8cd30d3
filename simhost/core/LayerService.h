// The smart-render protocol for one command: layer checkouts in pre-render
// (the frame keeps their ids until its render), the worlds render lends for
// those ids, and the output world. The worlds are made by WorldService, so
// the pixel services accept them.
#pragma once

#include <map>
#include <optional>
#include <utility>
#include <vector>

#include "HostApi.h"
#include "simhost/Settings.h"
#include "simhost/core/CommandLog.h"
#include "simhost/core/FrameState.h"
#include "simhost/core/ParamService.h"
#include "simhost/core/RecordGuards.h"
#include "simhost/core/WorldService.h"

namespace simhost {

class LayerService {
 public:
  // `frame`: null outside pre-render and render, where every call is refused.
  LayerService(CommandLog& log, RecordGuards& guards, WorldService& worlds,
               const ParamService& params, PF_Cmd selector, const CommandInputs& inputs,
               FrameState* frame);

  void SetOutputRect(const PF_LRect& rect) { output_rect_ = rect; }  // what checkout_output lends
  const WorldEntry* output() const { return output_; }
  // The output world's pixels, moved out rather than copied (a copy was an
  // eighth of a frame's memory traffic): only once the effect has returned.
  image::Image TakeOutputPixels();
  std::vector<A_long> UnreturnedCheckouts() const;  // lent layers never checked in
  // The layer worlds never checked in, checked as check-in checks them.
  void CheckEnd();

  PF_Err CheckoutLayer(PF_ParamIndex index, A_long id, const PF_RenderRequest* req, A_long time,
                       A_long step, A_u_long scale, PF_CheckoutResult* result);
  PF_Err CheckoutLayerPixels(A_long id, PF_EffectWorld** pixels);
  PF_Err CheckinLayerPixels(A_long id);
  PF_Err CheckoutOutput(PF_EffectWorld** output);

 private:
  const Layer& LayerFor(bool top) const;
  // The layer a checkout of layer `index` at `at` gets: the scene's layer,
  // or that layer over time at `at` (null: not there then), held for the
  // checkout id. PF_Err_INTERNAL_STRUCT_DAMAGED when the layer over time
  // cannot give it (or throws).
  PF_Err LayerAt(PF_ParamIndex index, A_long id, const LayerTime& at, const Layer*& layer);
  // The layer render lends for a checkout pre-render made (null: not there).
  const Layer* LayerOf(const LayerCheckout& made) const;
  // A problem when the effect changed the pixels of a lent layer world.
  void CheckUnwritten(const WorldEntry& entry);
  bool InPreRender() const { return selector_ == PF_Cmd_SMART_PRE_RENDER && frame_; }
  bool InRender() const { return selector_ == PF_Cmd_SMART_RENDER && frame_; }

  CommandLog& log_;
  RecordGuards& guards_;
  WorldService& worlds_;
  const ParamService& params_;
  PF_Cmd selector_;
  const CommandInputs& inputs_;
  FrameState* frame_;
  std::map<A_long, WorldEntry*> lent_;  // checked out and not checked in; null: no world lent
  WorldEntry* output_ = nullptr;
  std::optional<PF_LRect> output_rect_;
};

}  // namespace simhost
