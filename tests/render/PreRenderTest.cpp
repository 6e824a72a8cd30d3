// Smart pre-render through the simulated host: the three layer checkouts,
// the rectangles reported, the record handed over, and what a failure
// leaves behind.
#include <gtest/gtest.h>

#include <cstring>
#include <optional>
#include <string>

#include "Composite/Entry.h"
#include "Composite/Registration.h"
#include "simhost/Host.h"
#include "simhost/HostTesting.h"
#include "tests/render/CaseName.h"
#include "tests/render/JournalText.h"
#include "tests/render/PreRenderPlacement.h"
#include "tests/render/PreRenderRecord.h"
#include "tests/render/RenderScene.h"
#include "tests/support/RectPrint.h"

namespace kx_test {
namespace {

using kx_test::PrintTo;

// Tests here arrange the host's scene, inputs and faults, run a smart pre-render and compare the
// call journal, the output rectangles and the record held under a host handle. The effect works in
// a fixed order: three layer checkouts, then the rectangles, then the handle suite and the record.
// Where a fault strikes therefore decides what is left: a failed checkout leaves the output
// untouched, while trouble with the handle leaves good rectangles and no data. SameBytes proves
// the untouched case against the output as it was before the command.
bool SameBytes(const PF_PreRenderOutput& a, const PF_PreRenderOutput& b) {
  // Comparing raw memory covers the whole structure, so a write to a member other than the two
  // rectangles shows too.
  return std::memcmp(&a, &b, sizeof a) == 0;
}

// Tests that set no layers of their own use this scene. The top layer is centred on the effect
// layer, at (640 - 320) / 2 = 160 across and (480 - 240) / 2 = 120 down, and the union of the two
// is the effect layer's 640 by 480.
class PreRenderTest : public testing::Test {
 protected:
  void SetUp() override {
    ASSERT_EQ(host.ParamsSetup().err, PF_Err_NONE);
    host.scene().effect_layer = LayerOf(640, 480);
    host.scene().top_layer = LayerOf(320, 240);
    // Something other than zeros, so that a write to the output shows.
    host.overrides().prior_pre_render_output.result_rect = {1, 2, 3, 4};
    host.overrides().prior_pre_render_output.max_result_rect = {5, 6, 7, 8};
  }

  simhost::Host host{&kx::MainEntry, &kx::PluginDataEntryFunction2};
};

TEST_F(PreRenderTest, ChecksOutEffectLayerProbeAndWholeTopLayerAtTheCommandsTime) {
  host.inputs().current_time = 48;
  host.inputs().time_step = 2;
  host.inputs().time_scale = 24;
  // Still 320 by 240, but shifted by (-7, -3), so the third checkout's rectangle can come only
  // from the maximum rectangle the probe returned, not from the request or from the layer's size.
  host.scene().top_layer->max_rect = PF_LRect{-7, -3, 313, 237};
  const PF_LRect request{10, 20, 300, 200};
  const simhost::PreRenderResult r = host.SmartPreRender(request);

  ASSERT_EQ(r.err, PF_Err_NONE) << r.ToString();
  ASSERT_EQ(r.checkouts.size(), 3u);
  // The ids keep the checkouts apart where the index cannot: the probe (10000) and the whole top
  // layer (1) both ask for parameter 1.
  const A_long ids[] = {0, 10000, 1};
  const PF_ParamIndex indexes[] = {0, 1, 1};
  const PF_LRect rects[] = {request, request, {-7, -3, 313, 237}};
  const std::vector<simhost::Call> calls = r.journal.Find("checkout_layer");
  // Fatal, like the size check above, because the loop indexes both lists up to 2.
  ASSERT_EQ(calls.size(), 3u);
  for (std::size_t i = 0; i < 3; ++i) {
    SCOPED_TRACE("checkout " + std::to_string(i));
    EXPECT_EQ(r.checkouts[i].id, ids[i]);
    EXPECT_EQ(r.checkouts[i].index, indexes[i]);
    EXPECT_EQ(r.checkouts[i].request.rect, rects[i]);
    // Every other member of the request as the host sent it.
    EXPECT_EQ(r.checkouts[i].request.field, r.checkouts[0].request.field);
    EXPECT_EQ(r.checkouts[i].request.channel_mask, 15);
    EXPECT_EQ(calls[i].args.Int("time"), 48);
    EXPECT_EQ(calls[i].args.Int("step"), 2);
    EXPECT_EQ(calls[i].args.Int("scale"), 24);
  }
  // The handle suite is acquired only once all three checkouts have succeeded. The handle is
  // unlocked before the suite is released, and no dispose call follows, because the handle passes
  // to the host.
  EXPECT_EQ(r.journal.Names(),
            (std::vector<std::string>{"checkout_layer", "checkout_layer", "checkout_layer",
                                      "AcquireSuite", "host_new_handle", "host_lock_handle",
                                      "host_unlock_handle", "ReleaseSuite"}));
  // The record is four 32-bit integers and a double: 4 * 4 + 8 = 24 bytes, the length RecordOf
  // insists on.
  EXPECT_EQ(r.journal.Find("host_new_handle")[0].args.Int("size"), 24);
  EXPECT_NO_HOST_PROBLEMS(host);
}

class PreRenderPlacementTest : public PreRenderTest,
                               public testing::WithParamInterface<PlacementCase> {};

// ExpectPlacement overwrites both layers and the downsampling, so the scene from SetUp plays no
// part in these cases.
TEST_P(PreRenderPlacementTest, ReportsRectanglesAndHandsOverTheRecord) {
  ExpectPlacement(host, GetParam());
}

// The record in each case holds the left and top edge of the layers' union, the top layer's offset
// from that corner and its pixel aspect ratio. In HalfResolution the centred offset is (640 - 400)
// / 2 = 120, halved to 60. In TopLayerLargerClippedToRequest (320 - 640) / 2 = -160 becomes the
// union's own left edge, so the offset is 0, and only result_rect is cut to the request. An empty
// layer adds nothing to the union, yet an empty top layer still gets the centre as its offset: 640
// / 2 = 320.
INSTANTIATE_TEST_SUITE_P(
    Cases, PreRenderPlacementTest,
    testing::Values(PlacementCase{"TopLayerNarrowerPixels",
                                  LayerOf(640, 480),
                                  LayerOf(320, 240, {10, 11}),
                                  ONE,
                                  ONE,
                                  {0, 0, 640, 480},
                                  {0, 0, 640, 480},
                                  {0, 0, 640, 480},
                                  {0, 0, 175, 120, 10.0 / 11.0}},
                    // The host derives the maximum rectangles from the reference sizes
                    // at the command's downsampling.
                    PlacementCase{"HalfResolution",
                                  LayerOf(640, 480),
                                  LayerOf(400, 200),
                                  {1, 2},
                                  {1, 2},
                                  {0, 0, 320, 240},
                                  {0, 0, 320, 240},
                                  {0, 0, 320, 240},
                                  {0, 0, 60, 70, 1.0}},
                    PlacementCase{"HalfAcrossQuarterDown",
                                  LayerOf(640, 480),
                                  LayerOf(320, 240),
                                  {1, 2},
                                  {1, 4},
                                  {0, 0, 320, 120},
                                  {0, 0, 320, 120},
                                  {0, 0, 320, 120},
                                  {0, 0, 80, 30, 1.0}},
                    PlacementCase{"TopLayerLargerClippedToRequest",
                                  LayerOf(320, 240),
                                  LayerOf(640, 480),
                                  ONE,
                                  ONE,
                                  {0, 0, 320, 240},
                                  {-160, -120, 480, 360},
                                  {0, 0, 320, 240},
                                  {-160, -120, 0, 0, 1.0}},
                    PlacementCase{"StretchedFromANegativeEdge",
                                  LayerOf(200, 200),
                                  LayerOf(100, 100, {2, 1}, PF_LRect{-10, -10, 110, 110}),
                                  ONE,
                                  ONE,
                                  {0, 0, 200, 200},
                                  {-20, 0, 220, 200},
                                  {0, 0, 200, 200},
                                  {-20, 0, 0, 40, 2.0}},
                    PlacementCase{"RightEdgeTruncatedTowardZero",
                                  LayerOf(100, 100),
                                  LayerOf(100, 100, {10, 11}, PF_LRect{-150, 0, -80, 100}),
                                  ONE,
                                  ONE,
                                  {-200, -200, 200, 200},
                                  {-132, 0, 100, 100},
                                  {-132, 0, 100, 100},
                                  {-132, 0, 0, 0, 10.0 / 11.0}},
                    PlacementCase{"RequestOutsideTheUnion",
                                  LayerOf(640, 480),
                                  LayerOf(320, 240),
                                  ONE,
                                  ONE,
                                  {700, 700, 800, 800},
                                  {0, 0, 640, 480},
                                  {700, 700, 700, 700},
                                  {0, 0, 160, 120, 1.0}},
                    PlacementCase{"EmptyRequestKept",
                                  LayerOf(640, 480),
                                  LayerOf(320, 240),
                                  ONE,
                                  ONE,
                                  {100, 100, 100, 200},
                                  {0, 0, 640, 480},
                                  {100, 100, 100, 200},
                                  {0, 0, 160, 120, 1.0}},
                    PlacementCase{"EmptyTopLayer",
                                  LayerOf(640, 480),
                                  LayerOf(0, 0),
                                  ONE,
                                  ONE,
                                  {0, 0, 640, 480},
                                  {0, 0, 640, 480},
                                  {0, 0, 640, 480},
                                  {0, 0, 320, 240, 1.0}},
                    PlacementCase{"EmptyEffectLayer",
                                  LayerOf(0, 0),
                                  LayerOf(320, 240),
                                  ONE,
                                  ONE,
                                  {0, 0, 640, 480},
                                  {-160, -120, 160, 120},
                                  {0, 0, 160, 120},
                                  {-160, -120, 0, 0, 1.0}}),
    NameOf<PlacementCase>);

// `nth` counts from 1 in the order of the checkouts: 1 is the effect layer, 2 the probe, 3 the
// whole top layer.
struct CheckoutFailure {
  const char* name;
  int nth;  // which checkout_layer fails
  PF_Err code;
};

class PreRenderCheckoutFailureTest : public PreRenderTest,
                                     public testing::WithParamInterface<CheckoutFailure> {};

TEST_P(PreRenderCheckoutFailureTest, ReturnsTheCodeAndWritesNothing) {
  const CheckoutFailure& c = GetParam();
  host.faults().FailCall("checkout_layer", c.nth, c.code);
  const simhost::PreRenderResult r = host.SmartPreRender({0, 0, 640, 480});

  EXPECT_EQ(r.err, c.code);
  // Exactly `nth` names, the failing call included: for the probe, two checkouts and then nothing,
  // so neither the third checkout nor the handle suite is reached.
  EXPECT_EQ(r.journal.Names(),
            std::vector<std::string>(static_cast<std::size_t>(c.nth), "checkout_layer"));
  EXPECT_TRUE(SameBytes(r.output, r.output_before));
  EXPECT_EQ(host.LiveHandles(), 0u);
  EXPECT_NO_HOST_PROBLEMS(host);
}

// The three codes differ, so a case passes only when the effect returns the failing call's own
// code and not one fixed error.
INSTANTIATE_TEST_SUITE_P(Cases, PreRenderCheckoutFailureTest,
                         testing::Values(CheckoutFailure{"EffectLayer", 1, PF_Err_INVALID_INDEX},
                                         CheckoutFailure{"Probe", 2, 9},
                                         CheckoutFailure{"WholeTopLayer", 3, 7}),
                         NameOf<CheckoutFailure>);

// Getting no handle is not treated as an error: the command succeeds with valid rectangles and
// null data. The null handle must be neither locked nor unlocked.
TEST_F(PreRenderTest, WithoutANewHandleReportsRectanglesAndNoData) {
  host.faults().NullResult("host_new_handle");
  const simhost::PreRenderResult r = host.SmartPreRender({0, 0, 640, 480});

  EXPECT_EQ(r.err, PF_Err_NONE);
  EXPECT_EQ(r.output.max_result_rect, (PF_LRect{0, 0, 640, 480}));
  EXPECT_EQ(r.output.result_rect, (PF_LRect{0, 0, 640, 480}));
  EXPECT_EQ(r.output.pre_render_data, nullptr);
  EXPECT_EQ(r.journal.Count("host_lock_handle"), 0u);
  EXPECT_EQ(r.journal.Count("host_unlock_handle"), 0u);
  EXPECT_NO_HOST_PROBLEMS(host);
}

TEST_F(PreRenderTest, AHandleThatCannotBeLockedIsDisposedOfNotHandedOver) {
  host.faults().NullResult("host_lock_handle");
  const simhost::PreRenderResult r = host.SmartPreRender({0, 0, 640, 480});

  EXPECT_EQ(r.err, PF_Err_NONE);
  EXPECT_EQ(r.output.pre_render_data, nullptr);
  EXPECT_EQ(r.output.max_result_rect, (PF_LRect{0, 0, 640, 480}));
  // The handle is unlocked even though locking gave null, then disposed of while the suite is
  // still held. Handing it over instead would give render a record that was never written.
  EXPECT_EQ(
      CallsFromName(r.journal, "host_new_handle"),
      (std::vector<std::string>{"host_new_handle(size=24)", "host_lock_handle(handle=h1)",
                                "host_unlock_handle(handle=h1)", "host_dispose_handle(handle=h1)",
                                "ReleaseSuite(name=\"PF Handle Suite\" version=2)"}));
  EXPECT_EQ(host.LiveHandles(), 0u);
  EXPECT_NO_HOST_PROBLEMS(host);
}

// The rectangles are written before the suite is asked for, so they are complete although the
// command fails: the maximum is the 640 by 480 union, and the result is cut to the 320 by 240
// request.
TEST_F(PreRenderTest, RefusedHandleSuiteGives516AfterTheRectangles) {
  host.faults().RefuseSuite("PF Handle Suite", 2);
  const simhost::PreRenderResult r = host.SmartPreRender({0, 0, 320, 240});

  EXPECT_EQ(r.err, PF_Err_BAD_CALLBACK_PARAM);
  EXPECT_EQ(r.output.max_result_rect, (PF_LRect{0, 0, 640, 480}));
  EXPECT_EQ(r.output.result_rect, (PF_LRect{0, 0, 320, 240}));
  EXPECT_EQ(r.output.pre_render_data, nullptr);
  EXPECT_EQ(r.journal.Count("host_new_handle"), 0u);
  EXPECT_NO_HOST_PROBLEMS(host);
}

// The host owns the handed-over handle: the effect never disposes of it,
// whether a render follows or not.
TEST_F(PreRenderTest, TheHostDisposesOfTheRecordAfterRenderOrAtFrameEnd) {
  const simhost::PreRenderResult first = host.SmartPreRender({0, 0, 640, 480});
  ASSERT_FALSE(first.pre_render_handle.empty());
  // First path: a render follows. The live count falls to 0 although the render's journal shows no
  // dispose call, so it is the host that frees the handle.
  const simhost::RenderResult render = host.SmartRender();
  EXPECT_EQ(render.err, PF_Err_NONE) << render.ToString();
  EXPECT_EQ(render.journal.Count("host_dispose_handle"), 0u);
  EXPECT_EQ(host.LiveHandles(), 0u);

  // Second path: no render follows, and the handle stays live until EndFrame.
  const simhost::PreRenderResult second = host.SmartPreRender({0, 0, 640, 480});
  ASSERT_FALSE(second.pre_render_handle.empty());
  EXPECT_EQ(host.LiveHandles(), 1u);
  EXPECT_TRUE(host.EndFrame().empty());
  EXPECT_EQ(host.LiveHandles(), 0u);
  EXPECT_EQ(
      first.journal.Count("host_dispose_handle") + second.journal.Count("host_dispose_handle"), 0u);
  EXPECT_NO_HOST_PROBLEMS(host);
}

TEST_F(PreRenderTest, WithoutARecordRenderDeliversTheEffectLayerAlone) {
  host.faults().NullResult("host_new_handle");
  ASSERT_EQ(host.SmartPreRender({0, 0, 640, 480}).err, PF_Err_NONE);
  // The fault was meant for pre-render alone; clearing it lets render run without any planned
  // failure, so what it does follows from the absent record.
  host.faults().Clear();
  const simhost::RenderResult r = host.SmartRender();

  EXPECT_EQ(r.err, PF_Err_NONE);
  // The record carries the top layer's position, so without it render copies the effect layer and
  // composites nothing. There is no handle to lock, and the single check-in shows that just one
  // layer was borrowed.
  EXPECT_EQ(r.journal.Count("copy"), 1u);
  EXPECT_EQ(r.journal.Count("transfer_rect"), 0u);
  EXPECT_EQ(r.journal.Count("host_lock_handle"), 0u);
  EXPECT_EQ(r.journal.Find("checkin_layer_pixels").size(), 1u);
  EXPECT_NO_HOST_PROBLEMS(host);
}

}  // namespace
}  // namespace kx_test
