// The host's strict checks: each fake effect misuses the host in one way,
// and the host must report exactly that, as a problem, without crashing.
#include <gtest/gtest.h>

#include <cstring>
#include <stdexcept>
#include <string>

#include "simhost/Host.h"
#include "simhost/HostTesting.h"
#include "tests/core/FakeEffect.h"

namespace simhost_test {
namespace {

// Picks the host calls made after parameter setup: UI runs UpdateParamsUi, FRAME a smart
// pre-render and then a smart render, ABOUT the about command. Effects run under FRAME and ABOUT
// test cmd themselves, so their misuse falls in one chosen command; those run under UI misbehave
// whenever they are called.
enum class Run { UI, FRAME, ABOUT };

void SuiteNeverReleased(PF_Cmd, PF_InData* in, PF_OutData*, PF_ParamDef**, void*) {
  // HandleSuite acquires version 2 of the suite. Dropping the returned pointer does not give it
  // back; only a matching Release does.
  HandleSuite(in);
}

void ReleaseNotAcquired(PF_Cmd, PF_InData* in, PF_OutData*, PF_ParamDef**, void*) {
  Release(in, kPFWorldSuite, 2);
}

void SuiteReleasedUnderOtherVersion(PF_Cmd, PF_InData* in, PF_OutData*, PF_ParamDef**, void*) {
  HandleSuite(in);
  // Acquisitions are told apart by name and version, so releasing version 1 does not settle
  // version 2. The host may also report version 2 as still held; the test looks only for the
  // version 1 text.
  Release(in, kPFHandleSuite, 1);
}

void WorldDisposedTwice(PF_Cmd, PF_InData* in, PF_OutData*, PF_ParamDef**, void*) {
  const PF_WorldSuite2* worlds = WorldSuite(in);
  PF_EffectWorld world{};
  worlds->PF_NewWorld(in->effect_ref, 4, 4, 1, PF_PixelFormat_ARGB32, &world);
  worlds->PF_DisposeWorld(in->effect_ref, &world);
  // The local struct still exists here, so the host has to remember by itself that this world is
  // gone.
  worlds->PF_DisposeWorld(in->effect_ref, &world);
  Release(in, kPFWorldSuite, 2);
}

void WorldNeverDisposed(PF_Cmd, PF_InData* in, PF_OutData*, PF_ParamDef**, void*) {
  PF_EffectWorld world{};
  // The local struct goes out of scope, but that frees nothing on the host's side: only
  // PF_DisposeWorld ends the world's life.
  WorldSuite(in)->PF_NewWorld(in->effect_ref, 4, 4, 1, PF_PixelFormat_ARGB32, &world);
  Release(in, kPFWorldSuite, 2);
}

void HandleLockedNeverUnlocked(PF_Cmd, PF_InData* in, PF_OutData*, PF_ParamDef**, void*) {
  const PF_HandleSuite2* handles = HandleSuite(in);
  // The handle is also never disposed of, so a leak may be reported beside the lock. The table row
  // asks only for the lock text.
  handles->host_lock_handle(handles->host_new_handle(8));
  Release(in, kPFHandleSuite, 2);
}

void UnlockWithoutLock(PF_Cmd, PF_InData* in, PF_OutData*, PF_ParamDef**, void*) {
  const PF_HandleSuite2* handles = HandleSuite(in);
  PF_Handle h = handles->host_new_handle(8);
  // A new handle starts unlocked, so this unlock has no lock to undo. The handle is then disposed
  // of and the suite released, which leaves the unlock as the one fault.
  handles->host_unlock_handle(h);
  handles->host_dispose_handle(h);
  Release(in, kPFHandleSuite, 2);
}

void HandleLeaked(PF_Cmd, PF_InData* in, PF_OutData*, PF_ParamDef**, void*) {
  HandleSuite(in)->host_new_handle(8);
  Release(in, kPFHandleSuite, 2);
}

void HandleDisposedTwice(PF_Cmd, PF_InData* in, PF_OutData*, PF_ParamDef**, void*) {
  const PF_HandleSuite2* handles = HandleSuite(in);
  PF_Handle h = handles->host_new_handle(8);
  handles->host_dispose_handle(h);
  handles->host_dispose_handle(h);
  Release(in, kPFHandleSuite, 2);
}

void ParamNeverCheckedIn(PF_Cmd, PF_InData* in, PF_OutData*, PF_ParamDef**, void*) {
  PF_ParamDef def{};
  // Asks for parameter 1 at time 0, with a step of 1 and a time scale of 30 units per second. The
  // checkout stays open because def never goes back through checkin_param.
  in->inter.checkout_param(in->effect_ref, 1, 0, 1, 30, &def);
}

void CheckinOfParamNotCheckedOut(PF_Cmd, PF_InData* in, PF_OutData*, PF_ParamDef**, void*) {
  PF_ParamDef def{};
  // Nothing has been checked out in this command, so an id of 99 can match no open checkout.
  def.uu.id = 99;
  in->inter.checkin_param(in->effect_ref, &def);
}

void WritesHostDefinition(PF_Cmd, PF_InData*, PF_OutData*, PF_ParamDef** params, void*) {
  // Writes straight into the host's own record instead of a copy. No callback is involved, so the
  // host cannot catch this in one of its services.
  params[1]->ui_flags = PF_PUI_DISABLED;
}

void WritesInData(PF_Cmd, PF_InData* in, PF_OutData*, PF_ParamDef**, void*) {
  in->quality = 7;
}

void Throws(PF_Cmd, PF_InData*, PF_OutData*, PF_ParamDef**, void*) {
  // The text "boom" has to come through into the reported problem, as the table row expects it
  // there.
  throw std::runtime_error("boom");
}

void ForeignEffectRef(PF_Cmd, PF_InData* in, PF_OutData*, PF_ParamDef**, void*) {
  PF_ParamDef def{};
  // Checks in only if the host accepted the null effect_ref. An accepted checkout left open would
  // add a second, unrelated problem.
  if (in->inter.checkout_param(nullptr, 1, 0, 1, 30, &def) == PF_Err_NONE) {
    in->inter.checkin_param(in->effect_ref, &def);
  }
}

void UnknownCheckoutId(PF_Cmd cmd, PF_InData* in, PF_OutData*, PF_ParamDef**, void* extra) {
  // Called without an id, CheckoutInput makes checkout id 0, the id that render uses in the
  // effects below.
  if (cmd == PF_Cmd_SMART_PRE_RENDER)
    CheckoutInput(in, extra);
  if (cmd != PF_Cmd_SMART_RENDER)
    return;
  PF_EffectWorld* world = nullptr;
  // Pre-render made only id 0, so 7 is unknown to the host.
  Render(extra)->cb->checkout_layer_pixels(in->effect_ref, 7, &world);
}

void LayerCheckedOutTwice(PF_Cmd cmd, PF_InData* in, PF_OutData*, PF_ParamDef**, void* extra) {
  if (cmd == PF_Cmd_SMART_PRE_RENDER)
    CheckoutInput(in, extra);
  if (cmd != PF_Cmd_SMART_RENDER)
    return;
  PF_EffectWorld* world = nullptr;
  Render(extra)->cb->checkout_layer_pixels(in->effect_ref, 0, &world);
  // No checkin comes between the two calls, so id 0 is still out when it is asked for again.
  Render(extra)->cb->checkout_layer_pixels(in->effect_ref, 0, &world);
}

void CheckinNotCheckedOut(PF_Cmd cmd, PF_InData* in, PF_OutData*, PF_ParamDef**, void* extra) {
  if (cmd == PF_Cmd_SMART_PRE_RENDER)
    CheckoutInput(in, extra);
  // Id 0 is known from pre-render but was never checked out in render. That is a different fault
  // from the unknown id 7 above.
  if (cmd == PF_Cmd_SMART_RENDER)
    Render(extra)->cb->checkin_layer_pixels(in->effect_ref, 0);
}

void CheckoutIdMadeTwice(PF_Cmd cmd, PF_InData* in, PF_OutData*, PF_ParamDef**, void* extra) {
  if (cmd != PF_Cmd_SMART_PRE_RENDER)
    return;
  CheckoutInput(in, extra, 3);
  // Ids must be unique within one pre-render, since render names a layer by its id alone.
  CheckoutInput(in, extra, 3);
}

void DisposesHandedOverData(PF_Cmd cmd, PF_InData* in, PF_OutData*, PF_ParamDef**, void* extra) {
  if (cmd == PF_Cmd_SMART_PRE_RENDER) {
    // Storing the handle in pre_render_data passes its ownership to the host, which disposes of it
    // after render. Render may read it but must not dispose of it.
    PreRender(extra)->output->pre_render_data = HandleSuite(in)->host_new_handle(24);
  } else if (cmd == PF_Cmd_SMART_RENDER) {
    HandleSuite(in)->host_dispose_handle(
        static_cast<PF_Handle>(Render(extra)->input->pre_render_data));
  } else {
    // Other commands acquired nothing, so they must not reach the Release below, which would be a
    // fault of its own.
    return;
  }
  Release(in, kPFHandleSuite, 2);
}

void PreRenderDataNotAHandle(PF_Cmd cmd, PF_InData*, PF_OutData* out, PF_ParamDef**, void* extra) {
  // A valid, non-null address that host_new_handle never returned, so a check for null alone would
  // miss it.
  if (cmd == PF_Cmd_SMART_PRE_RENDER)
    PreRender(extra)->output->pre_render_data = &out->num_params;
}

void WorldFromAnotherCommand(PF_Cmd cmd, PF_InData* in, PF_OutData*, PF_ParamDef**, void* extra) {
  if (cmd != PF_Cmd_SMART_RENDER)
    return;
  // A zeroed world on the effect's own stack: neither lent by the host nor made with PF_NewWorld.
  PF_EffectWorld stranger{};
  in->utils->fill(in->effect_ref, nullptr, nullptr, &stranger);
  (void)extra;
}

void SprintfPastReturnMsg(PF_Cmd cmd, PF_InData* in, PF_OutData* out, PF_ParamDef**, void*) {
  // "%300s" pads "x" to 300 characters, 301 bytes with the terminator, while return_msg holds 256.
  if (cmd == PF_Cmd_ABOUT)
    in->utils->ansi.sprintf(out->return_msg, "%300s", "x");
}

void WritesPastReturnMsg(PF_Cmd cmd, PF_InData*, PF_OutData* out, PF_ParamDef**, void*) {
  // To the record's end and beyond, as a careless strcpy of a long text would
  // (whatever members follow return_msg).
  if (cmd == PF_Cmd_ABOUT) {
    char* end = reinterpret_cast<char*>(out + 1);
    // With return_msg at offset k in a record of n bytes, this fills n - k + 8 bytes: the rest of
    // the record and 8 bytes after it.
    std::memset(out->return_msg, 'x', static_cast<std::size_t>(end - out->return_msg) + 8);
  }
}

void ReturnMsgUnterminated(PF_Cmd cmd, PF_InData*, PF_OutData* out, PF_ParamDef**, void*) {
  // Stays inside the array but fills all 256 bytes, leaving no terminator. Reading the message as
  // a C string would run on past it.
  if (cmd == PF_Cmd_ABOUT)
    std::memset(out->return_msg, 'x', sizeof out->return_msg);
}

// One row is one test: the effect, the run that provokes it and the text to look for.
struct Misuse {
  const char* name;
  PF_MainEntryPtr effect;
  Run run;
  const char* problem;  // expected in one of the host's problems
};

// GoogleTest finds this through the argument's namespace and prints the row's name; otherwise it
// would dump the struct's raw bytes.
void PrintTo(const Misuse& c, std::ostream* os) {
  *os << c.name;
}

// Names become test names, so they must be unique and hold only letters, digits and underscores. A
// changed message in the host needs the same change here.
const Misuse MISUSES[] = {
    {"SuiteNeverReleased", &Fake<SuiteNeverReleased>, Run::UI,
     "\"PF Handle Suite\" version 2 acquired and not released"},
    {"ReleaseNotAcquired", &Fake<ReleaseNotAcquired>, Run::UI,
     "ReleaseSuite of \"PF World Suite\" version 2, which is not acquired"},
    {"SuiteReleasedUnderOtherVersion", &Fake<SuiteReleasedUnderOtherVersion>, Run::UI,
     "version 1, which is not acquired"},
    {"WorldDisposedTwice", &Fake<WorldDisposedTwice>, Run::UI, "world new1 disposed of twice"},
    {"WorldNeverDisposed", &Fake<WorldNeverDisposed>, Run::UI, "world new1 never disposed of"},
    {"HandleLockedNeverUnlocked", &Fake<HandleLockedNeverUnlocked>, Run::UI,
     "locked and never unlocked"},
    {"UnlockWithoutLock", &Fake<UnlockWithoutLock>, Run::UI, "which is not locked"},
    {"HandleLeaked", &Fake<HandleLeaked>, Run::UI, "leaked: neither disposed of nor handed over"},
    {"HandleDisposedTwice", &Fake<HandleDisposedTwice>, Run::UI, "disposed of twice"},
    {"ParamNeverCheckedIn", &Fake<ParamNeverCheckedIn>, Run::UI,
     "parameter 1 checked out and never checked in"},
    {"CheckinOfParamNotCheckedOut", &Fake<CheckinOfParamNotCheckedOut>, Run::UI,
     "checkin_param of a definition that is not checked out"},
    {"WritesHostDefinition", &Fake<WritesHostDefinition>, Run::UI,
     "wrote to the host's definition of parameter 1"},
    {"WritesInData", &Fake<WritesInData>, Run::UI, "wrote to PF_InData"},
    {"Throws", &Fake<Throws>, Run::UI, "an exception escaped MainEntry: boom"},
    {"ForeignEffectRef", &Fake<ForeignEffectRef>, Run::UI, "effect_ref that is not this command's"},
    {"UnknownCheckoutId", &Fake<UnknownCheckoutId>, Run::FRAME,
     "checkout id 7, which pre-render never made"},
    {"LayerCheckedOutTwice", &Fake<LayerCheckedOutTwice>, Run::FRAME,
     "checkout id 0 checked out twice"},
    {"CheckinNotCheckedOut", &Fake<CheckinNotCheckedOut>, Run::FRAME,
     "checkout id 0, which is not checked out"},
    {"CheckoutIdMadeTwice", &Fake<CheckoutIdMadeTwice>, Run::FRAME, "checkout id 3 made twice"},
    {"DisposesHandedOverData", &Fake<DisposesHandedOverData>, Run::FRAME,
     "which it had handed to the host as pre-render data"},
    {"PreRenderDataNotAHandle", &Fake<PreRenderDataNotAHandle>, Run::FRAME,
     "pre_render_data is not a live handle"},
    {"WorldFromAnotherCommand", &Fake<WorldFromAnotherCommand>, Run::FRAME,
     "not one the host lent or made"},
    {"SprintfPastReturnMsg", &Fake<SprintfPastReturnMsg>, Run::ABOUT,
     "sprintf of 300 characters into return_msg"},
    {"WritesPastReturnMsg", &Fake<WritesPastReturnMsg>, Run::ABOUT,
     "wrote past the end of the output record"},
    {"ReturnMsgUnterminated", &Fake<ReturnMsgUnterminated>, Run::ABOUT,
     "no zero byte within its 256 bytes"},
};

class LedgerTest : public ::testing::TestWithParam<Misuse> {};

TEST_P(LedgerTest, ReportsTheMisuse) {
  const Misuse& m = GetParam();
  simhost::Host host(m.effect, nullptr);
  // Setup must be clean, so that a problem found later comes from the run under test.
  ASSERT_NO_HOST_PROBLEMS(host.ParamsSetup());
  switch (m.run) {
    case Run::UI:
      host.UpdateParamsUi();
      break;
    case Run::FRAME:
      // Pre-render goes first: render refers to the checkout ids and the data it leaves behind.
      host.SmartPreRender({0, 0, 64, 64});
      host.SmartRender();
      break;
    case Run::ABOUT:
      host.About();
      break;
  }
  // The problems are read after this call, so whatever the host reports on ending the frame counts
  // too.
  host.EndFrame();
  std::string all;
  for (const std::string& p : host.Problems())
    all += p + "\n";
  EXPECT_NE(all.find(m.problem), std::string::npos)
      << "expected a problem containing: " << m.problem << "\nhost problems:\n"
      << all;
  // The first and last match coincide only if the text occurs once. With no match both are npos
  // and this passes, so the check above is the one that fails.
  EXPECT_EQ(all.find(m.problem), all.rfind(m.problem)) << "reported more than once:\n" << all;
}

INSTANTIATE_TEST_SUITE_P(Misuses, LedgerTest, ::testing::ValuesIn(MISUSES),
                         [](const auto& info) { return std::string(info.param.name); });

// The same host calls, made properly, leave nothing to report.
void WellBehaved(PF_Cmd cmd, PF_InData* in, PF_OutData*, PF_ParamDef**, void* extra) {
  const PF_HandleSuite2* handles = HandleSuite(in);
  const PF_WorldSuite2* worlds = WorldSuite(in);
  // Made on every command, so each path below must either hand it over or dispose of it.
  PF_Handle h = handles->host_new_handle(24);
  handles->host_lock_handle(h);
  handles->host_unlock_handle(h);
  PF_EffectWorld world{};
  worlds->PF_NewWorld(in->effect_ref, 4, 4, 1, PF_PixelFormat_ARGB32, &world);
  worlds->PF_DisposeWorld(in->effect_ref, &world);
  PF_ParamDef def{};
  in->inter.checkout_param(in->effect_ref, 1, 0, 1, 30, &def);
  // The same def goes back, as the checkin is matched against what the checkout filled in.
  in->inter.checkin_param(in->effect_ref, &def);
  if (cmd == PF_Cmd_SMART_PRE_RENDER) {
    CheckoutInput(in, extra);
    PreRender(extra)->output->pre_render_data = h;  // the host disposes of it after render
  } else {
    handles->host_dispose_handle(h);
  }
  if (cmd == PF_Cmd_SMART_RENDER) {
    PF_EffectWorld* input = nullptr;
    PF_EffectWorld* output = nullptr;
    Render(extra)->cb->checkout_layer_pixels(in->effect_ref, 0, &input);
    Render(extra)->cb->checkout_output(in->effect_ref, &output);
    // Null for the two rectangles copies the whole world.
    in->utils->copy(in->effect_ref, input, output, nullptr, nullptr);
    Render(extra)->cb->checkin_layer_pixels(in->effect_ref, 0);
  }
  Release(in, kPFHandleSuite, 2);
  Release(in, kPFWorldSuite, 2);
}

// The rows above run as Misuses/LedgerTest, so this plain test can share the suite name without a
// clash.
TEST(LedgerTest, ProperUseLeavesNothingToReport) {
  simhost::Host host(&Fake<WellBehaved>, nullptr);
  host.ParamsSetup();
  host.UpdateParamsUi();
  host.SmartPreRender({0, 0, 64, 64});
  const simhost::RenderResult render = host.SmartRender();
  EXPECT_NO_HOST_PROBLEMS(host);
  // Pre-render's handle is the one the effect does not dispose of itself, so a count above zero
  // points to the hand-over.
  EXPECT_EQ(host.LiveHandles(), 0u) << "the pre-render data must be disposed of after render";
  EXPECT_TRUE(render.unreturned_checkouts.empty());
}

}  // namespace
}  // namespace simhost_test
