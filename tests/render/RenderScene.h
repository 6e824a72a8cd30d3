// The scene the render tests start from, built through the simulated host:
// an output world of 200 x 100 at (-20, -10), the effect's layer lent as
// 150 x 80 at (-5, 0), a 64 x 48 top layer whose extent_hint is
// (2, 3, 60, 45), and a pre-render that places the top layer's left-top at
// (17, 15) of a union starting at (-20, -10): record (-20, -10, 37, 25).
#pragma once

#include <gtest/gtest.h>

#include <optional>

#include "Composite/Entry.h"
#include "Composite/Registration.h"
#include "simhost/Host.h"
#include "simhost/HostTesting.h"
#include "tests/render/JournalText.h"

namespace kx_test {

inline constexpr PF_LRect BASE_UNION{-20, -10, 180, 90};
inline constexpr PF_RationalScale ONE{1, 1};

// A scene layer; without a maximum rectangle the host derives one from the
// reference size at the command's downsampling.
inline simhost::Layer LayerOf(A_long w, A_long h, PF_RationalScale par = ONE,
                              std::optional<PF_LRect> max_rect = std::nullopt) {
  simhost::Layer layer;
  layer.ref_width = w;
  layer.ref_height = h;
  layer.par = par;
  layer.max_rect = max_rect;
  return layer;
}

struct SceneLayout {
  simhost::pixels::Depth depth = simhost::pixels::Depth::U8;
  PF_RationalScale effect_par{1, 1};
  PF_RationalScale top_par{1, 1};
  A_long top_width = 64;
  A_long top_height = 48;
  // The top layer's extent_hint as lent for id 1; none: the whole world.
  std::optional<PF_LRect> top_extent = PF_LRect{2, 3, 60, 45};
};

// Sets the host's scene so that pre-render places the top layer's left-top
// at (17, 15) whatever its size and pixel aspect ratio: the effect layer's
// reference size is chosen to put the centres there. Opacity 50, entry 3
// and RGB Only ticked, the controls' values for every command.
inline void BuildScene(simhost::Host& host, const SceneLayout& layout = {}) {
  simhost::Scene& scene = host.scene();
  scene.depth = layout.depth;
  const double scale = (static_cast<double>(layout.top_par.num) / layout.top_par.den) /
                       (static_cast<double>(layout.effect_par.num) / layout.effect_par.den);
  scene.effect_layer.ref_width = static_cast<A_long>(2 * (17 + layout.top_width * 0.5 * scale));
  scene.effect_layer.ref_height = 2 * 15 + layout.top_height;
  scene.effect_layer.par = layout.effect_par;
  scene.effect_layer.max_rect = BASE_UNION;
  simhost::Layer top;
  top.ref_width = layout.top_width;
  top.ref_height = layout.top_height;
  top.par = layout.top_par;
  scene.top_layer = top;

  simhost::RenderOverrides& o = host.overrides();
  o.layers[0].width = 150;
  o.layers[0].height = 80;
  o.layers[0].origin_x = -5;
  o.layers[0].origin_y = 0;
  o.layers[0].extent_hint = PF_LRect{0, 0, 150, 80};
  if (layout.top_extent)
    o.layers[1].extent_hint = *layout.top_extent;

  host.inputs().param_values = {{2, 50 << 16}, {3, 3}, {4, 1}};
}

// A host with the effect's parameters declared and the base scene.
class RenderTest : public testing::Test {
 protected:
  void SetUp() override {
    ASSERT_EQ(host.ParamsSetup().err, PF_Err_NONE);
    BuildScene(host);
  }

  // Pre-render of the union without faults, then render with `faults`, in
  // the host's own frame.
  simhost::RenderResult RunFrame(const simhost::FaultPlan& faults = {}) {
    host.faults().Clear();
    const simhost::PreRenderResult pre = host.SmartPreRender(BASE_UNION);
    EXPECT_EQ(pre.err, PF_Err_NONE) << pre.ToString();
    host.faults() = faults;
    return host.SmartRender();
  }

  simhost::Host host{&kx::MainEntry, &kx::PluginDataEntryFunction2};
};

}  // namespace kx_test
