// Smart render's other paths through the simulated host: the cases that
// are not errors, the command around the render, and every failure with
// what has been given back by the time the code reaches the host.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "tests/render/CaseName.h"
#include "tests/render/RenderScene.h"

namespace kx_test {
namespace {

using kx_test::PrintTo;

using Setup = std::function<void(simhost::Host&)>;

// Stands in as the setup for cases whose only deviation is their fault plan; the scene built by
// RenderTest::SetUp stays as it is.
void NoChange(simhost::Host&) {}

// Expected journal lines are compared as whole strings, so argument order, spacing and quotes have
// to match what the journal prints.
const std::string RELEASE_HANDLE = "ReleaseSuite(name=\"PF Handle Suite\" version=2)";
const std::string RELEASE_TRANSFORM = "ReleaseSuite(name=\"PF World Transform Suite\" version=1)";
const std::string RELEASE_WORLD = "ReleaseSuite(name=\"PF World Suite\" version=2)";
const std::string CHECKIN_TOP = "checkin_layer_pixels(id=1)";
// "new1" is the journal's name for the one temporary world of a frame; the same name stands in the
// copy and the transfer that use it.
const std::string DISPOSE_NEW = "PF_DisposeWorld(world=new1)";

// The top layer lent at 2/1 over a square output: the fields differ, so the
// render makes a temporary world, 64 x 48 after the record's ratio of 1.0.
void Stretched(simhost::Host& host) {
  // Only the world lent at render time changes. The width still follows the pre-render's ratio, so
  // 64 stays 64; a layout whose top layer is itself 2/1 gives 128, as in RenderSequenceTest.
  host.overrides().layers[1].pix_aspect_ratio = PF_RationalScale{2, 1};
}

// One way to end up without a usable top layer. The setup changes the host before the frame; the
// faults take effect only once pre-render is over, because RunFrame installs them then.
struct NoTopLayerCase {
  const char* name;
  Setup setup;
  bool reads_record;  // locks and unlocks the record's handle
  // Defaulted so that a case which needs only its setup can leave the plan out.
  simhost::FaultPlan faults = {};
};

class NoTopLayerTest : public RenderTest, public testing::WithParamInterface<NoTopLayerCase> {};

// The output holds the effect's layer on the cleared world; the top layer,
// when lent, is still given back. Its pixel aspect ratio differs from the
// output's, so a world would be made if the render went on.
TEST_P(NoTopLayerTest, DeliversTheEffectLayerAlone) {
  Stretched(host);
  // The setups write other fields than the ratio set by Stretched, so both changes hold together.
  GetParam().setup(host);
  const simhost::RenderResult r = RunFrame(GetParam().faults);

  EXPECT_EQ(r.err, PF_Err_NONE);
  EXPECT_EQ(r.journal.Count("fill"), 1u);
  // Comparing the whole list also rules out a second copy, the one from checkout1 that would
  // stretch the top layer.
  EXPECT_EQ(StringsOf(r.journal, "copy", "from"), std::vector<std::string>{"checkout0"});
  EXPECT_EQ(r.journal.Count("transfer_rect"), 0u);
  EXPECT_EQ(r.journal.Count("PF_NewWorld"), 0u);
  // One entry means the top layer is checked in exactly once, and that the effect never checks in
  // id 0.
  EXPECT_EQ(ArgsOf(r.journal, "checkin_layer_pixels", "id"), std::vector<std::string>{"1"});
  // The world suite is there for the pixel format query. A second acquisition of it, or one of the
  // transform suite, would lengthen the list and show that the render had gone on to composite.
  EXPECT_EQ(StringsOf(r.journal, "AcquireSuite", "name"),
            GetParam().reads_record
                ? (std::vector<std::string>{"PF World Suite", "PF Handle Suite"})
                : std::vector<std::string>{"PF World Suite"});
  // A lock that yields null is journalled like any other, so RecordHandleCannotBeLocked expects
  // one lock and one unlock too.
  EXPECT_EQ(r.journal.Count("host_lock_handle"), GetParam().reads_record ? 1u : 0u);
  EXPECT_EQ(r.journal.Count("host_unlock_handle"), GetParam().reads_record ? 1u : 0u);
  EXPECT_NO_HOST_PROBLEMS(host);
}

// The first three cases stop before the handle suite is acquired: no world, no pixels, or no
// record to read. The other four reach the record and stop there, because the lock yields null or
// the entry has no transfer mode. The entries 4, 0 and 42 replace the scene's entry 3; 41 still
// maps to a mode in RenderSequenceTest, so 42 tests the first value above it.
INSTANTIATE_TEST_SUITE_P(
    Cases, NoTopLayerTest,
    testing::Values(
        NoTopLayerCase{"NoTopLayerWorld",
                       [](simhost::Host& h) { h.overrides().layers[1].null_world = true; }, false},
        NoTopLayerCase{"TopLayerWithoutPixels",
                       [](simhost::Host& h) { h.overrides().layers[1].null_data = true; }, false},
        NoTopLayerCase{"NoPreRenderData",
                       [](simhost::Host& h) { h.overrides().null_pre_render_data = true; }, false},
        // No record is read from a handle that cannot be locked; it is
        // unlocked all the same.
        NoTopLayerCase{"RecordHandleCannotBeLocked", NoChange, true,
                       simhost::FaultPlan{}.NullResult("host_lock_handle")},
        NoTopLayerCase{"SeparatorEntry", [](simhost::Host& h) { h.inputs().param_values[3] = 4; },
                       true},
        NoTopLayerCase{"EntryZero", [](simhost::Host& h) { h.inputs().param_values[3] = 0; }, true},
        NoTopLayerCase{"EntryPastTheMenu",
                       [](simhost::Host& h) { h.inputs().param_values[3] = 42; }, true}),
    NameOf<NoTopLayerCase>);

// The override describes the effect's own layer, id 0, as the host lends it.
struct NoInputCase {
  const char* name;
  simhost::WorldOverride input;
};

class NoInputLayerTest : public RenderTest, public testing::WithParamInterface<NoInputCase> {};

TEST_P(NoInputLayerTest, CompositesOntoTheClearedOutput) {
  // The assignment replaces the whole override, so the size, origin and extent_hint that
  // BuildScene set for this layer are gone; only what Input fills in remains.
  host.overrides().layers[0] = GetParam().input;
  const simhost::RenderResult r = RunFrame();

  EXPECT_EQ(r.err, PF_Err_NONE);
  EXPECT_EQ(r.journal.Count("fill"), 1u);
  // Zero copies covers both kinds: there is no effect layer to copy, and the top layer has the
  // output's ratio and needs no stretching.
  EXPECT_EQ(r.journal.Count("copy"), 0u);
  // The top layer goes straight from its checkout to the output, so a missing effect layer neither
  // stops the composite nor causes a temporary world.
  EXPECT_EQ(StringsOf(r.journal, "transfer_rect", "from"), std::vector<std::string>{"checkout1"});
  EXPECT_NO_HOST_PROBLEMS(host);
}

// An empty optional leaves that dimension without an override, while 0 is an override of its own.
// Input(false, 0, {}) therefore sets the width to 0 and says nothing about the height.
simhost::WorldOverride Input(bool null_world, std::optional<A_long> width,
                             std::optional<A_long> height) {
  simhost::WorldOverride o;
  o.null_world = null_world;
  o.width = width;
  o.height = height;
  return o;
}

// An absent world, a zero side and a negative side must all count as no effect layer; the -3 is
// there so that a test for zero alone would not be enough.
INSTANTIATE_TEST_SUITE_P(Cases, NoInputLayerTest,
                         testing::Values(NoInputCase{"NullWorld", Input(true, {}, {})},
                                         NoInputCase{"WidthZero", Input(false, 0, {})},
                                         NoInputCase{"HeightZero", Input(false, {}, 0)},
                                         NoInputCase{"NegativeWidth", Input(false, -3, {})}),
                         NameOf<NoInputCase>);

// The command around the render: the checkouts of the effect's layer and
// the output, the empty request and the output without area.
struct CommandCase {
  // Becomes the suffix of the test's name through NameOf, so it has to be unique within the table
  // and made of letters, digits or underscores.
  const char* name;
  Setup setup;
  simhost::FaultPlan faults;
  PF_Err err;
  // The complete journal of the render command, first call to last, so an extra call fails the
  // case as surely as a missing one.
  std::vector<std::string> journal;
};

class RenderCommandTest : public RenderTest, public testing::WithParamInterface<CommandCase> {};

// RunFrame still pre-renders BASE_UNION whatever the case sets, and expects that to succeed. The
// expected journals contain no suite, no control and no top layer, which shows that the command
// ended before any of them was touched.
TEST_P(RenderCommandTest, StopsBeforeTheRender) {
  const CommandCase& c = GetParam();
  c.setup(host);
  const simhost::RenderResult r = RunFrame(c.faults);

  EXPECT_EQ(r.err, c.err);
  EXPECT_EQ(r.journal.Strs(), c.journal) << r.ToString();
  EXPECT_NO_HOST_PROBLEMS(host);
}

// id 0 is the effect's own layer; the top layer is id 1.
const std::string CHECKOUT_INPUT = "checkout_layer_pixels(id=0)";
const std::string CHECKOUT_OUTPUT = "checkout_output()";
// A null colour with a null rectangle clears the whole output world.
const std::string FILL = "fill(color=null rect=null world=output)";

// The rectangle is captured by value because the setup runs in the test body, long after this
// function has returned.
Setup Request(PF_LRect rect) {
  return [rect](simhost::Host& h) { h.overrides().request = rect; };
}

// Rectangles are left, top, right, bottom: {10, 10, 10, 50} has no width and {10, 50, 90, 50} no
// height. An empty request still clears the output, and a failing fill passes its 7 on unchanged.
// An output without a world or without area is not even filled, and that is no error. When the
// input checkout fails, the output is not asked for.
INSTANTIATE_TEST_SUITE_P(
    Cases, RenderCommandTest,
    testing::Values(
        CommandCase{"EmptyRequestLeftIsRight",
                    Request({10, 10, 10, 50}),
                    {},
                    PF_Err_NONE,
                    {CHECKOUT_INPUT, CHECKOUT_OUTPUT, FILL}},
        CommandCase{"EmptyRequestTopIsBottom",
                    Request({10, 50, 90, 50}),
                    {},
                    PF_Err_NONE,
                    {CHECKOUT_INPUT, CHECKOUT_OUTPUT, FILL}},
        CommandCase{"EmptyRequestFillFails",
                    Request({10, 10, 10, 50}),
                    simhost::FaultPlan{}.FailCall("fill", 1, 7),
                    7,
                    {CHECKOUT_INPUT, CHECKOUT_OUTPUT, FILL}},
        CommandCase{"OutputWidthZero",
                    [](simhost::Host& h) { h.overrides().output.width = 0; },
                    {},
                    PF_Err_NONE,
                    {CHECKOUT_INPUT, CHECKOUT_OUTPUT}},
        CommandCase{"OutputHeightZero",
                    [](simhost::Host& h) { h.overrides().output.height = 0; },
                    {},
                    PF_Err_NONE,
                    {CHECKOUT_INPUT, CHECKOUT_OUTPUT}},
        CommandCase{"NoOutputWorld",
                    [](simhost::Host& h) { h.overrides().output.null_world = true; },
                    {},
                    PF_Err_NONE,
                    {CHECKOUT_INPUT, CHECKOUT_OUTPUT}},
        CommandCase{"InputCheckoutFails",
                    NoChange,
                    simhost::FaultPlan{}.FailCall("checkout_layer_pixels", 1, PF_Err_INVALID_INDEX),
                    PF_Err_INVALID_INDEX,
                    {CHECKOUT_INPUT}},
        // The host takes back the effect's layer itself: no check-in.
        CommandCase{"OutputCheckoutFails",
                    NoChange,
                    simhost::FaultPlan{}.FailCall("checkout_output", 1, PF_Err_OUT_OF_MEMORY),
                    PF_Err_OUT_OF_MEMORY,
                    {CHECKOUT_INPUT, CHECKOUT_OUTPUT}}),
    NameOf<CommandCase>);

// A failure ends the render with its code after the owners have given back
// what they hold: the world is disposed of before the top layer is checked
// in, and the command's suites are released last.
struct FailureCase {
  const char* name;
  Setup setup;
  // Applied after pre-render, so call counts such as "the second copy" start with the render
  // command.
  simhost::FaultPlan faults;
  PF_Err err;
  std::vector<std::string> calls;  // from the first injected fault, or from `from`, to the end
  // Needed where the failure is an answer of the host and not an injected fault, since
  // CallsFromFault then has no fault to start from.
  const char* from = nullptr;
};

class RenderFailureTest : public RenderTest, public testing::WithParamInterface<FailureCase> {};

// The comparison runs from the failing call to the end of the journal. It therefore checks the
// order in which things are given back and also that no further work is attempted after the
// failure.
TEST_P(RenderFailureTest, ReturnsTheCodeWithEverythingGivenBack) {
  const FailureCase& c = GetParam();
  c.setup(host);
  const simhost::RenderResult r = RunFrame(c.faults);

  EXPECT_EQ(r.err, c.err);
  EXPECT_EQ(c.from ? CallsFromName(r.journal, c.from) : CallsFromFault(r.journal), c.calls)
      << r.ToString();
  // Id 0 is left to the host. A top layer that was lent and not checked in would add a 1 here.
  EXPECT_EQ(r.unreturned_checkouts, std::vector<A_long>{0});
  EXPECT_NO_HOST_PROBLEMS(host);
}

// Builds a case that starts at its injected fault: `from` keeps its null default.
FailureCase Failure(const char* name, Setup setup, simhost::FaultPlan faults, PF_Err err,
                    std::vector<std::string> calls) {
  return FailureCase{name, std::move(setup), std::move(faults), err, std::move(calls)};
}

// The query itself succeeds but answers with a format the render does not accept. Only the release
// of the world suite may follow, so the render ends before it reads a control or fills the output.
FailureCase FormatFailure(const char* name, PF_PixelFormat answer) {
  return FailureCase{name,
                     [answer](simhost::Host& h) { h.overrides().pixel_format = answer; },
                     {},
                     PF_Err_BAD_CALLBACK_PARAM,
                     {"PF_GetPixelFormat(world=output)", RELEASE_WORLD},
                     "PF_GetPixelFormat"};
}

// The world suite is acquired twice in a stretched frame, first for the pixel format query and
// then for the temporary world. With the suite set in the rule, nth counts only the acquisitions
// of that suite: this one is the third AcquireSuite of the frame, after the first world suite and
// the handle suite.
simhost::FaultPlan RefuseSecondWorldSuite() {
  simhost::FaultRule rule;
  rule.call = "AcquireSuite";
  rule.suite = kPFWorldSuite;
  rule.version = 2;
  rule.nth = 2;
  // The suite's own error code does not reach the host; the case expects PF_Err_BAD_CALLBACK_PARAM
  // instead.
  rule.code = simhost::kSPSuiteNotFoundError;
  return simhost::FaultPlan{}.Add(rule);
}

// The format follows the scene's 8-bit depth.
const std::string NEW_WORLD = "PF_NewWorld(width=64 height=48 clear=1 format=ARGB32)";
// The source is the top layer's extent_hint, 58 x 42 pixels, and the destination is the whole
// temporary world, so the hinted part is spread over 64 x 48.
const std::string STRETCHING_COPY = "copy(from=checkout1 to=new1 src=(2,3,60,45) dst=(0,0,64,48))";
// Opacity 50 gives 127.5 of 255, rounded to 128, and 16384 of 32768. The position is the top
// layer's left-top relative to the output's: 17 + 20 = 37 and 15 + 10 = 25. The source is the
// whole temporary world, since the copy has already applied the extent_hint.
const std::string STRETCHED_TRANSFER =
    "transfer_rect(quality=1 flags=1 field=0 src=(0,0,64,48) from=new1 xfer=2 seed=32767 "
    "opacity=128 rgb_only=1 opacitySu=16384 mask=null x=37 y=25 to=output)";
// Without a temporary world the extent_hint is the transfer's own source rectangle; position and
// settings equal those of the stretched transfer.
const std::string DIRECT_TRANSFER =
    "transfer_rect(quality=1 flags=1 field=0 src=(2,3,60,45) from=checkout1 xfer=2 seed=32767 "
    "opacity=128 rgb_only=1 opacitySu=16384 mask=null x=37 y=25 to=output)";

// The lists grow with how far the render got. A failed fill has nothing to return, because the
// first world suite went back right after the format query. A failed PF_NewWorld leaves no world
// to dispose of, and a refused suite is not released. The second copy is the stretching one, the
// first being the effect layer's; the second layer checkout is the top layer's. A thrown bad_alloc
// becomes PF_Err_OUT_OF_MEMORY with the same clean-up as an error code. Held suites go back in the
// order handle, transform, world, whichever was acquired first.
INSTANTIATE_TEST_SUITE_P(
    Cases, RenderFailureTest,
    testing::Values(
        FormatFailure("FormatUnknown", 0x12345678),
        FormatFailure("FormatInvalid", PF_PixelFormat_INVALID),
        Failure("PixelFormatQueryThrows", NoChange,
                simhost::FaultPlan{}.ThrowBadAlloc("PF_GetPixelFormat"), PF_Err_OUT_OF_MEMORY,
                {"PF_GetPixelFormat(world=output)", RELEASE_WORLD}),
        Failure("FillFails", NoChange, simhost::FaultPlan{}.FailCall("fill", 1, 7), 7, {FILL}),
        Failure("EffectLayerCopyFails", NoChange, simhost::FaultPlan{}.FailCall("copy", 1, 9), 9,
                {"copy(from=checkout0 to=output src=(0,0,150,80) dst=(15,10,165,90))"}),
        Failure("TopLayerCheckoutFails", NoChange,
                simhost::FaultPlan{}.FailCall("checkout_layer_pixels", 2, 9), 9,
                {"checkout_layer_pixels(id=1)"}),
        Failure("HandleSuiteRefused", NoChange, simhost::FaultPlan{}.RefuseSuite(kPFHandleSuite, 2),
                PF_Err_BAD_CALLBACK_PARAM,
                {"AcquireSuite(name=\"PF Handle Suite\" version=2)", CHECKIN_TOP}),
        Failure("NewWorldFails", Stretched, simhost::FaultPlan{}.FailCall("PF_NewWorld", 1, 12), 12,
                {NEW_WORLD, CHECKIN_TOP, RELEASE_HANDLE, RELEASE_WORLD}),
        Failure("NewWorldThrows", Stretched, simhost::FaultPlan{}.ThrowBadAlloc("PF_NewWorld"),
                PF_Err_OUT_OF_MEMORY, {NEW_WORLD, CHECKIN_TOP, RELEASE_HANDLE, RELEASE_WORLD}),
        Failure("WorldSuiteRefused", Stretched, RefuseSecondWorldSuite(), PF_Err_BAD_CALLBACK_PARAM,
                {"AcquireSuite(name=\"PF World Suite\" version=2)", CHECKIN_TOP, RELEASE_HANDLE}),
        Failure("StretchingCopyFails", Stretched, simhost::FaultPlan{}.FailCall("copy", 2, 13), 13,
                {STRETCHING_COPY, DISPOSE_NEW, CHECKIN_TOP, RELEASE_HANDLE, RELEASE_WORLD}),
        Failure("WorldTransformSuiteRefused", Stretched,
                simhost::FaultPlan{}.RefuseSuite(kPFWorldTransformSuite, 1),
                PF_Err_BAD_CALLBACK_PARAM,
                {"AcquireSuite(name=\"PF World Transform Suite\" version=1)", DISPOSE_NEW,
                 CHECKIN_TOP, RELEASE_HANDLE, RELEASE_WORLD}),
        Failure("StretchedTransferFails", Stretched,
                simhost::FaultPlan{}.FailCall("transfer_rect", 1, 14), 14,
                {STRETCHED_TRANSFER, DISPOSE_NEW, CHECKIN_TOP, RELEASE_HANDLE, RELEASE_TRANSFORM,
                 RELEASE_WORLD}),
        Failure("StretchedTransferThrows", Stretched,
                simhost::FaultPlan{}.ThrowBadAlloc("transfer_rect"), PF_Err_OUT_OF_MEMORY,
                {STRETCHED_TRANSFER, DISPOSE_NEW, CHECKIN_TOP, RELEASE_HANDLE, RELEASE_TRANSFORM,
                 RELEASE_WORLD}),
        Failure("DirectTransferFails", NoChange,
                simhost::FaultPlan{}.FailCall("transfer_rect", 1, 14), 14,
                {DIRECT_TRANSFER, CHECKIN_TOP, RELEASE_HANDLE, RELEASE_TRANSFORM})),
    NameOf<FailureCase>);

struct FallbackCase {
  const char* name;
  simhost::pixels::Depth depth;
  // FAIL or NULL_RESULT: an acquisition that reports an error and one that yields no suite must
  // lead to the same fallback.
  simhost::FaultAction refusal;
  const char* format;  // PF_NewWorld's, for the stretched top layer
};

class FormatFallbackTest : public RenderTest, public testing::WithParamInterface<FallbackCase> {};

// Without the world suite the format comes from world_flags, never float;
// nothing is released for the refused suite (the one release is the suite
// cache's, for the temporary world).
TEST_P(FormatFallbackTest, TakesTheFormatFromWorldFlags) {
  const FallbackCase& c = GetParam();
  SceneLayout layout;
  layout.depth = c.depth;
  // SetUp has already built the 8-bit scene; building it again is what brings in the case's depth.
  BuildScene(host, layout);
  Stretched(host);
  // The rule names no nth and is meant to hit the first acquisition only. The second, for the
  // temporary world, has to succeed, or there would be no PF_NewWorld whose format could be
  // compared.
  simhost::FaultRule rule;
  rule.call = "AcquireSuite";
  rule.suite = kPFWorldSuite;
  rule.action = c.refusal;
  const simhost::RenderResult r = RunFrame(simhost::FaultPlan{}.Add(rule));

  EXPECT_EQ(r.err, PF_Err_NONE);
  EXPECT_EQ(r.journal.Count("PF_GetPixelFormat"), 0u);
  EXPECT_EQ(ArgsOf(r.journal, "PF_NewWorld", "format"), std::vector<std::string>{c.format});
  // Handle, transform and world suite, once each; a release for the refused acquisition would make
  // four.
  EXPECT_EQ(r.journal.Count("ReleaseSuite"), 3u);
  EXPECT_EQ(r.journal.Strs().back(), RELEASE_WORLD);
  EXPECT_EQ(r.journal.Count("transfer_rect"), 1u);
  EXPECT_NO_HOST_PROBLEMS(host);
}

// The 16-bit scene has to give ARGB64 in both forms of refusal, and the 8-bit scene ARGB32, so
// neither result can come from a fixed format.
INSTANTIATE_TEST_SUITE_P(Cases, FormatFallbackTest,
                         testing::Values(FallbackCase{"DeepRefused", simhost::pixels::Depth::U16,
                                                      simhost::FaultAction::FAIL, "ARGB64"},
                                         FallbackCase{"DeepNullSuite", simhost::pixels::Depth::U16,
                                                      simhost::FaultAction::NULL_RESULT, "ARGB64"},
                                         FallbackCase{"EightBitRefused", simhost::pixels::Depth::U8,
                                                      simhost::FaultAction::FAIL, "ARGB32"}),
                         NameOf<FallbackCase>);

struct RefusedParamCase {
  const char* name;
  simhost::FaultPlan faults;
  // The three expected transfer_rect arguments are held as the text the journal shows: "4" is the
  // mode for "Add" and "2" the one for "In front".
  const char* xfer;
  const char* opacity;
  const char* rgb_only;
  // Indices of the controls checked in, in call order.
  std::vector<std::string> checked_in;
};

class RefusedParamTest : public RenderTest, public testing::WithParamInterface<RefusedParamCase> {};

// Opacity 50, "Add" and the box unticked, unless the host refuses a control:
// then that control has its default (100, "In front", ticked) and only the
// controls checked out are checked in.
TEST_P(RefusedParamTest, KeepsTheDefaultOfTheRefusedControl) {
  const RefusedParamCase& c = GetParam();
  // The slider is 16.16 fixed point, so 50 is stored as 50 << 16. Each of the three values differs
  // from its control's default, which makes a fallback to the default visible in the transfer.
  host.inputs().param_values = {{2, 50 << 16}, {3, 11}, {4, 0}};
  const simhost::RenderResult r = RunFrame(c.faults);

  EXPECT_EQ(r.err, PF_Err_NONE);
  const std::vector<simhost::Call> transfers = r.journal.Find("transfer_rect");
  // Has to be an ASSERT: the lines below index the first element.
  ASSERT_EQ(transfers.size(), 1u) << r.ToString();
  EXPECT_EQ(transfers[0].args.Shown("xfer"), c.xfer);
  EXPECT_EQ(transfers[0].args.Shown("opacity"), c.opacity);
  EXPECT_EQ(transfers[0].args.Shown("rgb_only"), c.rgb_only);
  EXPECT_EQ(ArgsOf(r.journal, "checkin_param", "index"), c.checked_in);
  EXPECT_NO_HOST_PROBLEMS(host);
}

// The controls are checked out in the order 2, 3, 4, so failing the first, second or third call
// refuses the opacity, the entry or the box. The default opacity of 100 shows as 255 where 50
// shows as 128. The 9 never becomes the result of the render: even with all three refused, the
// frame is composited with the defaults and nothing is checked in.
INSTANTIATE_TEST_SUITE_P(
    Cases, RefusedParamTest,
    testing::Values(RefusedParamCase{"NoneRefused", {}, "4", "128", "0", {"2", "3", "4"}},
                    RefusedParamCase{"OpacityRefused",
                                     simhost::FaultPlan{}.FailCall("checkout_param", 1, 9),
                                     "4",
                                     "255",
                                     "0",
                                     {"3", "4"}},
                    RefusedParamCase{"EntryRefused",
                                     simhost::FaultPlan{}.FailCall("checkout_param", 2, 9),
                                     "2",
                                     "128",
                                     "0",
                                     {"2", "4"}},
                    RefusedParamCase{"RgbOnlyRefused",
                                     simhost::FaultPlan{}.FailCall("checkout_param", 3, 9),
                                     "4",
                                     "128",
                                     "1",
                                     {"2", "3"}},
                    RefusedParamCase{"AllRefused",
                                     simhost::FaultPlan{}.FailCallsFrom("checkout_param", 1, 9),
                                     "2",
                                     "255",
                                     "1",
                                     {}}),
    NameOf<RefusedParamCase>);

}  // namespace
}  // namespace kx_test
