// Host values that break the placement and stretch arithmetic: zero ratio
// and downsample fields, rectangles at the 32-bit limits, huge ratios. Each
// gives 516 with nothing written and nothing left borrowed, or a defined
// result; the sanitizer lane runs these tables for undefined behaviour.
#include <gtest/gtest.h>

#include <cstring>
#include <limits>
#include <optional>
#include <string>
#include <vector>

#include "tests/render/CaseName.h"
#include "tests/render/PreRenderRecord.h"
#include "tests/render/RenderScene.h"
#include "tests/support/RectPrint.h"

namespace kx_test {
namespace {

using kx_test::PrintTo;

constexpr A_long MAX = std::numeric_limits<A_long>::max();
constexpr A_long MIN = std::numeric_limits<A_long>::min();
constexpr A_u_long UMAX = std::numeric_limits<A_u_long>::max();
struct PreRenderValues {
  const char* name;
  simhost::Layer effect_layer;
  simhost::Layer top_layer;
  PF_RationalScale dsx = ONE;
  PF_RationalScale dsy = ONE;
  std::optional<PF_LRect> max_result_rect;  // none: refused with 516
};

PreRenderValues Refused(const char* name, simhost::Layer effect_layer, simhost::Layer top_layer,
                        PF_RationalScale dsx = ONE, PF_RationalScale dsy = ONE) {
  return {name, std::move(effect_layer), std::move(top_layer), dsx, dsy, std::nullopt};
}

class PreRenderValuesTest : public testing::TestWithParam<PreRenderValues> {
 protected:
  simhost::Host host{&kx::MainEntry, &kx::PluginDataEntryFunction2};
};

TEST_P(PreRenderValuesTest, RefusesOrPlacesWithoutUndefinedBehaviour) {
  const PreRenderValues& c = GetParam();
  ASSERT_EQ(host.ParamsSetup().err, PF_Err_NONE);
  host.scene().effect_layer = c.effect_layer;
  host.scene().top_layer = c.top_layer;
  host.inputs().downsample_x = c.dsx;
  host.inputs().downsample_y = c.dsy;
  host.overrides().prior_pre_render_output.result_rect = {1, 2, 3, 4};
  const simhost::PreRenderResult r = host.SmartPreRender({0, 0, 640, 480});

  if (!c.max_result_rect) {
    // Refused after the probe: no id 1 checkout, nothing written.
    EXPECT_EQ(r.err, PF_Err_BAD_CALLBACK_PARAM);
    EXPECT_EQ(r.journal.Names(), (std::vector<std::string>{"checkout_layer", "checkout_layer"}));
    EXPECT_EQ(std::memcmp(&r.output, &r.output_before, sizeof r.output), 0);
  } else {
    EXPECT_EQ(r.err, PF_Err_NONE) << r.ToString();
    EXPECT_EQ(r.output.max_result_rect, *c.max_result_rect);
    const std::optional<RecordFields> record = RecordOf(r);
    ASSERT_TRUE(record.has_value());
    EXPECT_EQ(record->max_rect_left, c.max_result_rect->left);
    EXPECT_EQ(record->max_rect_top, c.max_result_rect->top);
  }
  EXPECT_NO_HOST_PROBLEMS(host);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, PreRenderValuesTest,
    testing::Values(
        Refused("ZeroEffectParNumerator", LayerOf(640, 480, {0, 1}), LayerOf(320, 240)),
        // A scale of 0: the top layer has no width and the union is the
        // effect's layer.
        PreRenderValues{"ZeroEffectParDenominator", LayerOf(640, 480, {1, 0}), LayerOf(320, 240),
                        ONE, ONE, PF_LRect{0, 0, 640, 480}},
        PreRenderValues{"ZeroTopParNumerator", LayerOf(640, 480), LayerOf(320, 240, {0, 1}), ONE,
                        ONE, PF_LRect{0, 0, 640, 480}},
        Refused("ZeroTopParDenominator", LayerOf(640, 480), LayerOf(320, 240, {1, 0})),
        Refused("ZeroOverZeroTopPar", LayerOf(640, 480), LayerOf(320, 240, {0, 0})),
        Refused("ZeroDownsampleXDenominator", LayerOf(640, 480), LayerOf(320, 240), {1, 0}),
        Refused("ZeroDownsampleYDenominator", LayerOf(640, 480), LayerOf(320, 240), ONE, {1, 0}),
        PreRenderValues{"ZeroDownsampleNumerators",
                        LayerOf(640, 480),
                        LayerOf(320, 240),
                        {0, 1},
                        {0, 1},
                        PF_LRect{0, 0, 0, 0}},
        Refused("HugeScale", LayerOf(640, 480, {1, UMAX}), LayerOf(320, 240, {MAX, 1})),
        // The width of a full-range rectangle wraps to -1, and its right
        // edge would lie below the int32 range.
        Refused("FullRangeTopLayer", LayerOf(100, 100),
                LayerOf(100, 100, ONE, PF_LRect{MIN, MIN, MAX, MAX})),
        // The shifted left edge wraps around, as the host's 32-bit
        // arithmetic does.
        PreRenderValues{"LeftEdgeWrapsAround", LayerOf(200, 200),
                        LayerOf(100, 100, ONE, PF_LRect{MAX - 10, 0, MAX, 100}), ONE, ONE,
                        PF_LRect{MIN + 39, 0, 200, 200}},
        // gx = 2147483646.5 rounds to the largest int32; 2147483647.5 does not fit.
        PreRenderValues{"ShiftAtTheUpperLimit", LayerOf(MAX, 10, ONE, PF_LRect{0, 0, 100, 10}),
                        LayerOf(MIN + 2, 10, ONE, PF_LRect{-10, 0, 0, 10}), ONE, ONE,
                        PF_LRect{0, 0, MAX, 10}},
        Refused("ShiftPastTheUpperLimit", LayerOf(MAX, 10, ONE, PF_LRect{0, 0, 100, 10}),
                LayerOf(MIN, 10, ONE, PF_LRect{-10, 0, 0, 10}))),
    NameOf<PreRenderValues>);

struct StretchValues {
  const char* name;
  SceneLayout scene;
  std::optional<PF_RationalScale> output_par;
  simhost::FaultPlan faults;
  PF_Err err;
  std::vector<std::string> calls;  // from the top layer's checkout to the end
};

class StretchValuesTest : public RenderTest, public testing::WithParamInterface<StretchValues> {};

// A width that is not finite, negative or outside int32 gives 516 before any
// world is made; a world without pixel memory (width 0) is made, never drawn with,
// and disposed of. The top layer is checked in either way.
TEST_P(StretchValuesTest, NeverDrawsWithoutPixelsOrConvertsAnUnusableWidth) {
  const StretchValues& c = GetParam();
  BuildScene(host, c.scene);
  if (c.output_par)
    host.overrides().output.pix_aspect_ratio = *c.output_par;
  const simhost::RenderResult r = RunFrame(c.faults);

  EXPECT_EQ(r.err, c.err);
  EXPECT_EQ(CallsFromCall(r.journal, "checkout_layer_pixels(id=1)"), c.calls) << r.ToString();
  EXPECT_NO_HOST_PROBLEMS(host);
}

const std::vector<std::string> READ_RECORD = {
    "checkout_layer_pixels(id=1)", "AcquireSuite(name=\"PF Handle Suite\" version=2)",
    "host_lock_handle(handle=h1)", "host_unlock_handle(handle=h1)"};

std::vector<std::string> After(std::vector<std::string> calls,
                               const std::vector<std::string>& more) {
  calls.insert(calls.end(), more.begin(), more.end());
  return calls;
}

const std::vector<std::string> REFUSED =
    After(READ_RECORD,
          {"checkin_layer_pixels(id=1)", "ReleaseSuite(name=\"PF Handle Suite\" version=2)"});

std::vector<std::string> WithoutPixels(const std::string& new_world) {
  return After(READ_RECORD, {"AcquireSuite(name=\"PF World Suite\" version=2)", new_world,
                             "PF_DisposeWorld(world=new1)", "checkin_layer_pixels(id=1)",
                             "ReleaseSuite(name=\"PF Handle Suite\" version=2)",
                             "ReleaseSuite(name=\"PF World Suite\" version=2)"});
}

SceneLayout Pars(PF_RationalScale effect_par, PF_RationalScale top_par) {
  SceneLayout layout;
  layout.effect_par = effect_par;
  layout.top_par = top_par;
  return layout;
}

INSTANTIATE_TEST_SUITE_P(
    Cases, StretchValuesTest,
    testing::Values(
        StretchValues{"ZeroOutputParNumerator",
                      {},
                      PF_RationalScale{0, 1},
                      {},
                      PF_Err_BAD_CALLBACK_PARAM,
                      REFUSED},
        StretchValues{"WidthPastTheInt32Range",
                      Pars({MAX, 1}, {MAX, 1}),
                      PF_RationalScale{1, 1},
                      {},
                      PF_Err_BAD_CALLBACK_PARAM,
                      REFUSED},
        StretchValues{"ZeroOutputParDenominator",
                      {},
                      PF_RationalScale{1, 0},
                      {},
                      PF_Err_NONE,
                      WithoutPixels("PF_NewWorld(width=0 height=48 clear=1 format=ARGB32)")},
        StretchValues{"ZeroTopLayerPar",
                      Pars({1, 1}, {0, 1}),
                      std::nullopt,
                      {},
                      PF_Err_NONE,
                      WithoutPixels("PF_NewWorld(width=0 height=48 clear=1 format=ARGB32)")},
        StretchValues{"NewWorldWithoutPixels",
                      {},
                      PF_RationalScale{2, 1},
                      simhost::FaultPlan{}.NullResult("PF_NewWorld"),
                      PF_Err_NONE,
                      WithoutPixels("PF_NewWorld(width=32 height=48 clear=1 format=ARGB32)")},
        // A negative width is no size a world can have either.
        StretchValues{"NegativeOutputPar",
                      {},
                      PF_RationalScale{-1, 1},
                      {},
                      PF_Err_BAD_CALLBACK_PARAM,
                      REFUSED}),
    NameOf<StretchValues>);

}  // namespace
}  // namespace kx_test
