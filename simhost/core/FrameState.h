// What the host keeps for one frame between its pre-render and its render:
// the checkout ids pre-render made and the pre-render data the host now owns.
// A frame is used by one thread at a time.
#pragma once

#include <map>
#include <optional>
#include <string>
#include <vector>

#include "HostApi.h"
#include "simhost/Results.h"
#include "simhost/Settings.h"

namespace simhost {

struct FrameState {
  FrameSettings settings;
  bool pre_rendered = false;
  PF_RenderRequest request{};
  PF_PreRenderOutput output{};
  std::vector<LayerCheckout> checkouts;  // of the latest pre-render
  // For the checkouts of a layer over time, by id: the layer at the
  // checkout's time (none: not there then).
  struct LayerThen {
    bool top = false;
    LayerTime at;
    std::optional<Layer> layer;
  };
  std::map<A_long, LayerThen> layers_then;
  bool holds_data = false;
  void* pre_render_data = nullptr;
  PF_DeletePreRenderDataFunc delete_func = nullptr;
  std::vector<std::string> handles;  // made by this frame's commands

  // The checkout ids end, and the layers held for them go.
  void EndCheckouts() {
    checkouts.clear();
    layers_then.clear();
  }
};

}  // namespace simhost
