// The owners of what render borrows, driven inside a smart-render command
// of the simulated host: ParamCheckout for a lent layer, ScopedWorld for a
// temporary world. The host's ledger shows every loan given back.
#include <gtest/gtest.h>

#include <functional>
#include <stdexcept>
#include <string>
#include <vector>

#include "Composite/RenderContext.h"
#include "host/ParamCheckout.h"
#include "host/ScopedWorld.h"
#include "simhost/HostTesting.h"
#include "tests/render/CaseName.h"
#include "tests/render/HookedEntry.h"
#include "tests/render/JournalText.h"

namespace kx_test {
namespace {

using kx_test::PrintTo;

// Differs from the codes the tests below inject (4, 7 and 9) and from PF_Err_NONE, so a result of
// 777 can only mean that the scenario's exception reached the handler in Run.
constexpr PF_Err THROWN = 777;  // what the test's entry returns when the scenario threw

using Scenario = std::function<PF_Err(kx::RenderContext&)>;

// The owners as render makes them from its context: checkout id 1 is the
// top layer.
kx::ParamCheckout TopLayer(kx::RenderContext& context) {
  // The braced return builds the owner directly in the caller's variable. No temporary exists
  // whose destructor could give the loan back early. context.extra is dereferenced here, so it
  // must be set before this is called.
  return {context.in_data->effect_ref, *context.extra->cb, 1};
}
// Making the owner acquires nothing: the suite is asked for by the first Create, as
// WorldNeverCreatedMakesNoCall checks.
kx::ScopedWorld TemporaryWorld(kx::RenderContext& context) {
  return {context.in_data->effect_ref, context.suites};
}

// The render command runs `scenario` on a context built as MainEntry builds
// it; pre-render goes to the effect, so checkout id 1 exists.
class OwnersTest : public testing::Test {
 protected:
  // A fatal failure in SetUp makes gtest skip the test body, so no scenario runs on a host whose
  // parameter setup failed.
  void SetUp() override { ASSERT_EQ(host.ParamsSetup().err, PF_Err_NONE); }

  // Runs pre-render first, then swaps in the scenario for the render command and returns what the
  // host recorded of that render. The tests compare whole journals, so a scenario's calls must be
  // the render's only ones.
  simhost::RenderResult Run(const Scenario& scenario, const simhost::FaultPlan& faults = {}) {
    EXPECT_EQ(host.SmartPreRender({0, 0, 640, 480}).err, PF_Err_NONE);
    // The hook refers to `scenario` by reference. That holds because both live until Run returns,
    // which is after SmartRender has finished.
    ScopedHook hook([&](PF_Cmd cmd, PF_InData* in, PF_OutData* out, PF_ParamDef** params,
                        void* extra) -> PF_Err {
      if (cmd != PF_Cmd_SMART_RENDER)
        return kx::MainEntry(cmd, in, out, params, nullptr, extra);
      // The context and the scenario's owners live inside the try block, so unwinding destroys
      // them before the handler returns THROWN. Their check-ins and disposals are therefore made
      // while the render command is still running. Exceptions of types other than runtime_error
      // are not turned into a code here.
      try {
        kx::RenderContext context(in, out, params);
        context.extra = static_cast<PF_SmartRenderExtra*>(extra);
        return scenario(context);
      } catch (const std::runtime_error&) {
        return THROWN;
      }
    });
    // Set after pre-render, so that the plan's faults are meant for the render alone and the
    // pre-render expected to succeed above is not hit by them.
    host.faults() = faults;
    return host.SmartRender();
  }

  simhost::Host host{&HookedEntry, &kx::PluginDataEntryFunction2};
};

// The scenario never calls CheckIn, so the single check-in in the journal comes from the
// destructor. The second World call must answer from the pointer kept by the first.
TEST_F(OwnersTest, WorldAskedTwiceChecksOutOnce) {
  const simhost::RenderResult r = Run([](kx::RenderContext& context) {
    kx::ParamCheckout top = TopLayer(context);
    PF_EffectWorld* first = nullptr;
    PF_EffectWorld* second = nullptr;
    EXPECT_EQ(top.World(&first), PF_Err_NONE);
    EXPECT_EQ(top.World(&second), PF_Err_NONE);
    EXPECT_NE(first, nullptr);
    EXPECT_EQ(first, second);
    return PF_Err_NONE;
  });

  EXPECT_EQ(r.journal.Strs(), (std::vector<std::string>{"checkout_layer_pixels(id=1)",
                                                        "checkin_layer_pixels(id=1)"}));
  EXPECT_NO_HOST_PROBLEMS(host);
}

struct NoPixelsCase {
  const char* name;
  simhost::WorldOverride lent;
};

// WithParamInterface adds the parameter without a second testing::Test base, which TestWithParam
// would bring in beside OwnersTest.
class ParamCheckoutNoPixelsTest : public OwnersTest,
                                  public testing::WithParamInterface<NoPixelsCase> {};

// Not an error: a null world, and the loan is still given back.
TEST_P(ParamCheckoutNoPixelsTest, HandsOutNullAndStillChecksIn) {
  // Index 1 is the checkout id that TopLayer uses.
  host.overrides().layers[1] = GetParam().lent;
  const simhost::RenderResult r = Run([](kx::RenderContext& context) {
    kx::ParamCheckout top = TopLayer(context);
    // The pointer starts out non-null, so finding null afterwards proves that World wrote it and
    // did not merely leave it alone.
    PF_EffectWorld stale{};
    PF_EffectWorld* world = &stale;
    EXPECT_EQ(top.World(&world), PF_Err_NONE);
    EXPECT_EQ(world, nullptr);
    return PF_Err_NONE;
  });

  EXPECT_EQ(r.journal.Strs(), (std::vector<std::string>{"checkout_layer_pixels(id=1)",
                                                        "checkin_layer_pixels(id=1)"}));
  EXPECT_NO_HOST_PROBLEMS(host);
}

simhost::WorldOverride Lent(bool null_world, bool null_data) {
  simhost::WorldOverride o;
  o.null_world = null_world;
  o.null_data = null_data;
  return o;
}

// Two different answers from the host, no world at all and a world whose data is null, must look
// the same to the caller: success with a null pointer.
INSTANTIATE_TEST_SUITE_P(Cases, ParamCheckoutNoPixelsTest,
                         testing::Values(NoPixelsCase{"NoWorld", Lent(true, false)},
                                         NoPixelsCase{"NoPixelMemory", Lent(false, true)}),
                         NameOf<NoPixelsCase>);

TEST_F(OwnersTest, FailedCheckoutLeavesNothingToGiveBack) {
  const simhost::RenderResult r = Run(
      [](kx::RenderContext& context) {
        kx::ParamCheckout top = TopLayer(context);
        PF_EffectWorld stale{};
        PF_EffectWorld* world = &stale;
        // The host's code 9 comes back unchanged, and the stale pointer is still cleared.
        EXPECT_EQ(top.World(&world), 9);
        EXPECT_EQ(world, nullptr);
        return PF_Err_NONE;
      },
      simhost::FaultPlan{}.FailCall("checkout_layer_pixels", 1, 9));

  // A checkout that failed is no loan, so the destructor must not check in; a check-in here would
  // show as a second entry.
  EXPECT_EQ(r.journal.Strs(), std::vector<std::string>{"checkout_layer_pixels(id=1)"});
  EXPECT_NO_HOST_PROBLEMS(host);
}

TEST_F(OwnersTest, ExceptionWhileCheckedOutStillChecksIn) {
  // The return type is spelled out because the body only throws: it would be deduced as void,
  // which does not convert to Scenario.
  const simhost::RenderResult r = Run([](kx::RenderContext& context) -> PF_Err {
    kx::ParamCheckout top = TopLayer(context);
    PF_EffectWorld* world = nullptr;
    EXPECT_EQ(top.World(&world), PF_Err_NONE);
    throw std::runtime_error("while checked out");
  });

  EXPECT_EQ(r.err, THROWN);
  EXPECT_EQ(r.journal.Strs(), (std::vector<std::string>{"checkout_layer_pixels(id=1)",
                                                        "checkin_layer_pixels(id=1)"}));
  EXPECT_NO_HOST_PROBLEMS(host);
}

// CheckIn returns the host's code and leaves nothing for the destructor.
TEST_F(OwnersTest, CheckInReturnsTheHostsCodeOnce) {
  const simhost::RenderResult r = Run(
      [](kx::RenderContext& context) {
        kx::ParamCheckout top = TopLayer(context);
        PF_EffectWorld* world = nullptr;
        EXPECT_EQ(top.World(&world), PF_Err_NONE);
        // The loan counts as ended even though the host answered 7. The second CheckIn therefore
        // returns PF_Err_NONE without a call, and so does the destructor's turn: the count below
        // stays at 1.
        EXPECT_EQ(top.CheckIn(), 7);
        EXPECT_EQ(top.CheckIn(), PF_Err_NONE);
        return PF_Err_NONE;
      },
      simhost::FaultPlan{}.FailCall("checkin_layer_pixels", 1, 7));

  EXPECT_EQ(r.journal.Count("checkin_layer_pixels"), 1u);
  EXPECT_NO_HOST_PROBLEMS(host);
}

const std::string ACQUIRE_WORLD = "AcquireSuite(name=\"PF World Suite\" version=2)";
const std::string RELEASE_WORLD = "ReleaseSuite(name=\"PF World Suite\" version=2)";

TEST_F(OwnersTest, WorldNeverCreatedMakesNoCall) {
  const simhost::RenderResult r = Run([](kx::RenderContext& context) {
    kx::ScopedWorld world = TemporaryWorld(context);
    EXPECT_EQ(world.Get(), nullptr);
    EXPECT_EQ(world.pixel_format(), PF_PixelFormat_INVALID);
    return PF_Err_NONE;
  });

  EXPECT_TRUE(r.journal.empty()) << r.ToString();
  EXPECT_NO_HOST_PROBLEMS(host);
}

// The first world goes before the second is requested, so the owner never holds two. The suite is
// acquired once for both and released after the last disposal, and new2 is disposed of by the
// destructor.
TEST_F(OwnersTest, CreateTwiceDisposesOfTheFirstWorld) {
  const simhost::RenderResult r = Run([](kx::RenderContext& context) {
    kx::ScopedWorld world = TemporaryWorld(context);
    EXPECT_EQ(world.Create(10, 20, PF_PixelFormat_ARGB32, true), PF_Err_NONE);
    EXPECT_EQ(world.Get()->width, 10);
    EXPECT_EQ(world.Create(30, 40, PF_PixelFormat_ARGB128, false), PF_Err_NONE);
    EXPECT_EQ(world.Get()->width, 30);
    EXPECT_EQ(world.pixel_format(), PF_PixelFormat_ARGB128);
    return PF_Err_NONE;
  });

  EXPECT_EQ(
      r.journal.Strs(),
      (std::vector<std::string>{
          ACQUIRE_WORLD, "PF_NewWorld(width=10 height=20 clear=1 format=ARGB32)",
          "PF_DisposeWorld(world=new1)", "PF_NewWorld(width=30 height=40 clear=0 format=ARGB128)",
          "PF_DisposeWorld(world=new2)", RELEASE_WORLD}));
  EXPECT_NO_HOST_PROBLEMS(host);
}

TEST_F(OwnersTest, GetIsNullAfterAFailedCreateAndAfterDispose) {
  const simhost::RenderResult r = Run(
      [](kx::RenderContext& context) {
        kx::ScopedWorld world = TemporaryWorld(context);
        // The injected 4 is passed on and leaves the owner empty but reusable: the next Create
        // succeeds without acquiring the suite again.
        EXPECT_EQ(world.Create(8, 8, PF_PixelFormat_ARGB64, true), 4);
        EXPECT_EQ(world.Get(), nullptr);
        EXPECT_EQ(world.pixel_format(), PF_PixelFormat_INVALID);
        EXPECT_EQ(world.Create(8, 8, PF_PixelFormat_ARGB64, true), PF_Err_NONE);
        EXPECT_NE(world.Get(), nullptr);
        EXPECT_EQ(world.Dispose(), PF_Err_NONE);
        EXPECT_EQ(world.Get(), nullptr);
        // The format stays what was asked for.
        EXPECT_EQ(world.pixel_format(), PF_PixelFormat_ARGB64);
        // Nothing is held any more, so this makes no call; the journal below has one disposal for
        // the one world made.
        EXPECT_EQ(world.Dispose(), PF_Err_NONE);
        return PF_Err_NONE;
      },
      simhost::FaultPlan{}.FailCall("PF_NewWorld", 1, 4));

  EXPECT_EQ(r.journal.Strs(),
            (std::vector<std::string>{ACQUIRE_WORLD,
                                      "PF_NewWorld(width=8 height=8 clear=1 format=ARGB64)",
                                      "PF_NewWorld(width=8 height=8 clear=1 format=ARGB64)",
                                      "PF_DisposeWorld(world=new1)", RELEASE_WORLD}));
  EXPECT_NO_HOST_PROBLEMS(host);
}

// A world without pixel memory is no world to draw with, but it was made
// and is disposed of.
TEST_F(OwnersTest, WorldWithoutPixelMemoryIsStillDisposedOf) {
  const simhost::RenderResult r = Run(
      [](kx::RenderContext& context) {
        kx::ScopedWorld world = TemporaryWorld(context);
        EXPECT_EQ(world.Create(16, 16, PF_PixelFormat_ARGB32, true), PF_Err_NONE);
        EXPECT_EQ(world.Get(), nullptr);
        return PF_Err_NONE;
      },
      simhost::FaultPlan{}.NullResult("PF_NewWorld"));

  // Get returning null is thus no sign that nothing is owned: the disposal has to depend on the
  // creation having succeeded, not on the pixels.
  EXPECT_EQ(r.journal.Count("PF_DisposeWorld"), 1u);
  EXPECT_NO_HOST_PROBLEMS(host);
}

// A failing disposal of the first world is returned and nothing new is made.
TEST_F(OwnersTest, CreateStopsWhenTheFirstWorldCannotBeDisposedOf) {
  const simhost::RenderResult r = Run(
      [](kx::RenderContext& context) {
        kx::ScopedWorld world = TemporaryWorld(context);
        EXPECT_EQ(world.Create(4, 4, PF_PixelFormat_ARGB32, true), PF_Err_NONE);
        // The 9 is the disposal's code, handed back by Create. One PF_NewWorld in the journal
        // shows the 6 x 6 world was never requested, and one PF_DisposeWorld shows the destructor
        // does not try the failed disposal again.
        EXPECT_EQ(world.Create(6, 6, PF_PixelFormat_ARGB32, true), 9);
        EXPECT_EQ(world.Get(), nullptr);
        return PF_Err_NONE;
      },
      simhost::FaultPlan{}.FailCall("PF_DisposeWorld", 1, 9));

  EXPECT_EQ(r.journal.Count("PF_NewWorld"), 1u);
  EXPECT_EQ(r.journal.Count("PF_DisposeWorld"), 1u);
  EXPECT_NO_HOST_PROBLEMS(host);
}

// Reverse order of construction, also while an exception passes: the world
// goes before the layer it was made from.
TEST_F(OwnersTest, ExceptionAfterCreateDisposesOfTheWorldThenChecksIn) {
  const simhost::RenderResult r = Run([](kx::RenderContext& context) -> PF_Err {
    kx::ParamCheckout top = TopLayer(context);
    PF_EffectWorld* lent = nullptr;
    EXPECT_EQ(top.World(&lent), PF_Err_NONE);
    // Declared after `top`, so it is destroyed first; swapping the two declarations would reverse
    // the disposal and the check-in expected below.
    kx::ScopedWorld world = TemporaryWorld(context);
    EXPECT_EQ(world.Create(4, 4, PF_PixelFormat_ARGB32, true), PF_Err_NONE);
    throw std::runtime_error("after Create");
  });

  EXPECT_EQ(r.err, THROWN);
  // Only the clean-up is compared, from the disposal onward. The suite's release comes last, after
  // both owners are gone.
  EXPECT_EQ(CallsFromName(r.journal, "PF_DisposeWorld"),
            (std::vector<std::string>{"PF_DisposeWorld(world=new1)", "checkin_layer_pixels(id=1)",
                                      RELEASE_WORLD}));
  EXPECT_NO_HOST_PROBLEMS(host);
}

}  // namespace
}  // namespace kx_test
