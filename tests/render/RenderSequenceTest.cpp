// Smart render through the simulated host: the host calls of a frame in
// order, the composite settings, and the stretched copy of the top layer.
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "tests/render/CaseName.h"
#include "tests/render/RenderScene.h"

namespace kx_test {
namespace {

using kx_test::PrintTo;

// Parameterised by the depth itself and not by a case struct, which is why the names come from
// DepthName instead of NameOf.
class BaseCaseTest : public RenderTest,
                     public testing::WithParamInterface<simhost::pixels::Depth> {};

// The same calls with the same values in 8-bit, 16-bit and float.
TEST_P(BaseCaseTest, CallsTheHostInOrder) {
  SceneLayout layout;
  layout.depth = GetParam();
  // Replaces the 8-bit scene of SetUp, since the depth can only come in through the layout.
  BuildScene(host, layout);
  const simhost::RenderResult r = RunFrame();

  EXPECT_EQ(r.err, PF_Err_NONE);
  // The whole journal is compared, so the order is part of the check. The world suite is held just
  // for the format query, each control is checked in before the next is checked out, and the
  // output is cleared before anything is drawn. The effect layer's origin (-5, 0) less the
  // output's (-20, -10) gives (15, 10), and adding 150 x 80 gives (165, 90). The top layer lands
  // at 17 + 20 = 37 and 15 + 10 = 25.
  EXPECT_EQ(r.journal.Strs(),
            (std::vector<std::string>{
                "checkout_layer_pixels(id=0)",
                "checkout_output()",
                "AcquireSuite(name=\"PF World Suite\" version=2)",
                "PF_GetPixelFormat(world=output)",
                "ReleaseSuite(name=\"PF World Suite\" version=2)",
                "checkout_param(index=2 time=0 step=1 scale=30)",
                "checkin_param(index=2)",
                "checkout_param(index=3 time=0 step=1 scale=30)",
                "checkin_param(index=3)",
                "checkout_param(index=4 time=0 step=1 scale=30)",
                "checkin_param(index=4)",
                "fill(color=null rect=null world=output)",
                "copy(from=checkout0 to=output src=(0,0,150,80) dst=(15,10,165,90))",
                "checkout_layer_pixels(id=1)",
                "AcquireSuite(name=\"PF Handle Suite\" version=2)",
                "host_lock_handle(handle=h1)",
                "host_unlock_handle(handle=h1)",
                "AcquireSuite(name=\"PF World Transform Suite\" version=1)",
                "transfer_rect(quality=1 flags=1 field=0 src=(2,3,60,45) from=checkout1 xfer=2 "
                "seed=32767 opacity=128 rgb_only=1 opacitySu=16384 mask=null x=37 y=25 to=output)",
                "checkin_layer_pixels(id=1)",
                "ReleaseSuite(name=\"PF Handle Suite\" version=2)",
                "ReleaseSuite(name=\"PF World Transform Suite\" version=1)",
            }))
      << r.ToString();
  // The host takes the effect's own layer (id 0) back itself.
  EXPECT_EQ(r.unreturned_checkouts, std::vector<A_long>{0});
  EXPECT_NO_HOST_PROBLEMS(host);
}

// Supplies the suffix of each test's name, which gtest requires to be unique and free of spaces
// and punctuation.
std::string DepthName(const testing::TestParamInfo<simhost::pixels::Depth>& info) {
  switch (info.param) {
    case simhost::pixels::Depth::U8:
      return "EightBit";
    case simhost::pixels::Depth::U16:
      return "SixteenBit";
    case simhost::pixels::Depth::F32:
      return "Float";
  }
  // Reached only by a value outside the cases above; without it the function could end without
  // returning a string.
  return "Unknown";
}

INSTANTIATE_TEST_SUITE_P(Depths, BaseCaseTest,
                         testing::Values(simhost::pixels::Depth::U8, simhost::pixels::Depth::U16,
                                         simhost::pixels::Depth::F32),
                         DepthName);

// None of the time values equals the 0, 1 and 30 that the base case shows, so a render that used
// fixed numbers, or mixed up step and scale, would not pass.
TEST_F(RenderTest, TimeQualityAndFieldAreTheCommandsOwn) {
  host.inputs().current_time = 90;
  host.inputs().time_step = 3;
  host.inputs().time_scale = 25;
  host.inputs().quality = PF_Quality_LO;
  host.inputs().field = 1;  // the upper field
  const simhost::RenderResult r = RunFrame();

  // Stops here on a failed render, before the transfer is looked up.
  ASSERT_EQ(r.err, PF_Err_NONE) << r.ToString();
  for (const simhost::Call& call : r.journal.Find("checkout_param")) {
    EXPECT_EQ(call.args.Int("time"), 90);
    EXPECT_EQ(call.args.Int("step"), 3);
    EXPECT_EQ(call.args.Int("scale"), 25);
  }
  // at() throws when no transfer was made, so the test fails there and does not read past an empty
  // list.
  const simhost::Call transfer = r.journal.Find("transfer_rect").at(0);
  EXPECT_EQ(transfer.args.Int("quality"), PF_Quality_LO);
  EXPECT_EQ(transfer.args.Int("field"), 1);
  EXPECT_NO_HOST_PROBLEMS(host);
}

struct OpacityCase {
  const char* name;
  int32_t stored;  // the slider's PF_Fixed
  // The expected values use two scales: full opacity is 255 here and 32768 in opacity_su.
  int opacity;
  int opacity_su;
};

class OpacityTest : public RenderTest, public testing::WithParamInterface<OpacityCase> {};

// 8-bit opacity is rounded, 16-bit opacity truncated.
TEST_P(OpacityTest, BecomesEightAndSixteenBitOpacity) {
  // Only the slider changes; the entry and the RGB Only box keep the values from BuildScene.
  host.inputs().param_values[2] = GetParam().stored;
  const simhost::RenderResult r = RunFrame();

  ASSERT_EQ(r.err, PF_Err_NONE) << r.ToString();
  EXPECT_EQ(ArgsOf(r.journal, "transfer_rect", "opacity"),
            std::vector<std::string>{std::to_string(GetParam().opacity)});
  EXPECT_EQ(ArgsOf(r.journal, "transfer_rect", "opacitySu"),
            std::vector<std::string>{std::to_string(GetParam().opacity_su)});
  EXPECT_NO_HOST_PROBLEMS(host);
}

INSTANTIATE_TEST_SUITE_P(Cases, OpacityTest,
                         testing::Values(OpacityCase{"Full", 0x640000, 255, 32768},
                                         OpacityCase{"ThreeQuarters", 75 << 16, 191, 24576},
                                         OpacityCase{"OnePercent", 0x10000, 3, 327},
                                         OpacityCase{"TenthOfAPercent", 0x199A, 0, 32},
                                         OpacityCase{"Zero", 0, 0, 0}),
                         NameOf<OpacityCase>);

struct ModeCase {
  const char* name;
  // The value of control 3, the menu's entry number, which is not the number of the transfer mode:
  // entry 1 stands for PF_Xfer_COPY and entry 11 for PF_Xfer_ADD.
  int32_t entry;
  bool rgb_ticked;
  PF_TransferMode xfer;
  // What transfer_rect must receive, which can be 0 although the box is ticked.
  int rgb_only;
};

class ModeTest : public RenderTest, public testing::WithParamInterface<ModeCase> {};

// Opacity stays at 75 for all cases, so the fixed 191 and 24576 also show that the choice of mode
// leaves it alone.
TEST_P(ModeTest, MapsTheEntryAndAppliesRgbOnlyToColourModes) {
  const ModeCase& c = GetParam();
  host.inputs().param_values = {{2, 75 << 16}, {3, c.entry}, {4, c.rgb_ticked ? 1 : 0}};
  const simhost::RenderResult r = RunFrame();

  ASSERT_EQ(r.err, PF_Err_NONE) << r.ToString();
  const std::vector<simhost::Call> transfers = r.journal.Find("transfer_rect");
  // Guards the indexing below.
  ASSERT_EQ(transfers.size(), 1u) << r.ToString();
  EXPECT_EQ(transfers[0].args.Int("xfer"), c.xfer);
  EXPECT_EQ(transfers[0].args.Int("rgb_only"), c.rgb_only);
  EXPECT_EQ(transfers[0].args.Int("opacity"), 191);
  EXPECT_EQ(transfers[0].args.Int("opacitySu"), 24576);
  EXPECT_NO_HOST_PROBLEMS(host);
}

// A ticked box reaches the transfer as 1 for copy, add and linear light. For stencil alpha, alpha
// add and luminescent premultiplied the tick is dropped and the argument is 0. Overlay is the
// unticked case, where the 0 is simply the box's own value.
INSTANTIATE_TEST_SUITE_P(
    Cases, ModeTest,
    testing::Values(ModeCase{"StencilAlphaTicked", 35, true, PF_Xfer_MULTIPLY_ALPHA, 0},
                    ModeCase{"OverlayUnticked", 18, false, PF_Xfer_OVERLAY, 0},
                    ModeCase{"AddTicked", 11, true, PF_Xfer_ADD, 1},
                    ModeCase{"LinearLightTicked", 21, true, PF_Xfer_LINEAR_LIGHT, 1},
                    ModeCase{"AddAlphaTicked", 40, true, PF_Xfer_ALPHA_ADD, 0},
                    ModeCase{"LuminescentPremulTicked", 41, true, PF_Xfer_ADDITIVE_PREMUL, 0},
                    ModeCase{"CopyTicked", 1, true, PF_Xfer_COPY, 1}),
    NameOf<ModeCase>);

// The layout sets the ratios that pre-render sees; output_par then changes just the output world
// lent to the render.
struct StretchCase {
  const char* name;
  SceneLayout scene;
  std::optional<PF_RationalScale> output_par;  // instead of the effect layer's
  // PF_NewWorld's arguments, or empty when no world may be made.
  std::string new_world;
  // The calls from the top layer's checkout onward; empty: not compared.
  std::vector<std::string> calls;
};

class StretchTest : public RenderTest, public testing::WithParamInterface<StretchCase> {};

// A temporary world may appear only when the numerator or denominator of the top layer's ratio
// differs from the output's.
TEST_P(StretchTest, StretchesOnlyWhenThePixelAspectRatioFieldsDiffer) {
  const StretchCase& c = GetParam();
  // BuildScene sizes the effect layer so that the top layer's left edge stays at 17 for each
  // ratio. For 64 wide at 2/1 the reference width is 2 * (17 + 64) = 162; its centre, 81, less
  // half of the stretched 128 is 17 again. That is why x is 37 here as in the base case.
  BuildScene(host, c.scene);
  if (c.output_par)
    host.overrides().output.pix_aspect_ratio = *c.output_par;
  const simhost::RenderResult r = RunFrame();

  ASSERT_EQ(r.err, PF_Err_NONE) << r.ToString();
  const std::vector<simhost::Call> made = r.journal.Find("PF_NewWorld");
  // An empty string is an expectation in its own right: no world may be made.
  if (c.new_world.empty()) {
    EXPECT_TRUE(made.empty()) << r.ToString();
  } else {
    // More than one world would be wrong too, and made[0] needs at least one.
    ASSERT_EQ(made.size(), 1u) << r.ToString();
    EXPECT_EQ(made[0].Str(), c.new_world);
  }
  if (!c.calls.empty()) {
    EXPECT_EQ(CallsFromCall(r.journal, "checkout_layer_pixels(id=1)"), c.calls);
  }
  EXPECT_NO_HOST_PROBLEMS(host);
}

// The calls of a stretched frame after the effect layer is drawn. The world suite is acquired
// anew, as the one for the format query has already gone back, and is then held to the end. The
// temporary world is disposed of as soon as the transfer is done and before the top layer it was
// copied from is checked in; the suites follow last.
std::vector<std::string> StretchedTail(const std::string& new_world, const std::string& copy,
                                       const std::string& transfer) {
  return {"checkout_layer_pixels(id=1)",
          "AcquireSuite(name=\"PF Handle Suite\" version=2)",
          "host_lock_handle(handle=h1)",
          "host_unlock_handle(handle=h1)",
          "AcquireSuite(name=\"PF World Suite\" version=2)",
          new_world,
          copy,
          "AcquireSuite(name=\"PF World Transform Suite\" version=1)",
          transfer,
          "PF_DisposeWorld(world=new1)",
          "checkin_layer_pixels(id=1)",
          "ReleaseSuite(name=\"PF Handle Suite\" version=2)",
          "ReleaseSuite(name=\"PF World Transform Suite\" version=1)",
          "ReleaseSuite(name=\"PF World Suite\" version=2)"};
}

// Passing std::nullopt as the extent leaves the host's own extent_hint, the whole world, in place
// of the (2, 3, 60, 45) meant for the 64 x 48 layer. The height is not a parameter and stays 48.
SceneLayout Layout(simhost::pixels::Depth depth, PF_RationalScale effect_par,
                   PF_RationalScale top_par, A_long top_width = 64,
                   std::optional<PF_LRect> top_extent = PF_LRect{2, 3, 60, 45}) {
  SceneLayout layout;
  layout.depth = depth;
  layout.effect_par = effect_par;
  layout.top_par = top_par;
  layout.top_width = top_width;
  layout.top_extent = top_extent;
  return layout;
}

constexpr auto U8 = simhost::pixels::Depth::U8;
constexpr auto F32 = simhost::pixels::Depth::F32;

// The new width is the top layer's width times its ratio over the output's: 64 * 2 = 128 for 2/1
// over square, and a factor of 1 / (10/11) = 1.1 for the 10/11 output. 4/2 over 2/1 has a factor
// of 1, so its world is made at the unchanged 64 x 48. Equal fields make no world even when the
// ratio is not square. The format follows the depth: ARGB128 in float, ARGB32 in 8-bit.
INSTANTIATE_TEST_SUITE_P(
    Cases, StretchTest,
    testing::Values(
        StretchCase{"TwoToOneOverSquareInFloat", Layout(F32, {1, 1}, {2, 1}), std::nullopt,
                    "PF_NewWorld(width=128 height=48 clear=1 format=ARGB128)",
                    StretchedTail("PF_NewWorld(width=128 height=48 clear=1 format=ARGB128)",
                                  "copy(from=checkout1 to=new1 src=(2,3,60,45) dst=(0,0,128,48))",
                                  "transfer_rect(quality=1 flags=1 field=0 src=(0,0,128,48) "
                                  "from=new1 xfer=2 seed=32767 opacity=128 rgb_only=1 "
                                  "opacitySu=16384 mask=null x=37 y=25 to=output)")},
        // 640 x 1.1 is 704.0000000000001 and 639 x 1.1 is 702.9: truncated.
        StretchCase{"TenElevenOutputWidth640",
                    Layout(U8, {1, 1}, {1, 1}, 640, std::nullopt),
                    PF_RationalScale{10, 11},
                    "PF_NewWorld(width=704 height=48 clear=1 format=ARGB32)",
                    {}},
        StretchCase{"TenElevenOutputWidth639",
                    Layout(U8, {1, 1}, {1, 1}, 639, std::nullopt),
                    PF_RationalScale{10, 11},
                    "PF_NewWorld(width=702 height=48 clear=1 format=ARGB32)",
                    {}},
        // The same ratio written with other fields still counts as different.
        StretchCase{"FourTwoOverTwoOne",
                    Layout(U8, {2, 1}, {4, 2}),
                    std::nullopt,
                    "PF_NewWorld(width=64 height=48 clear=1 format=ARGB32)",
                    {}},
        StretchCase{"EqualNonSquareRatios", Layout(U8, {2, 1}, {2, 1}), std::nullopt, "", {}}),
    NameOf<StretchCase>);

}  // namespace
}  // namespace kx_test
