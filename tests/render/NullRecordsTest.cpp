// Pre-render and render with records the host should never send: a null
// extra record, or one whose input, output or callbacks are null. The
// effect answers 516 and calls nothing.
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "simhost/HostTesting.h"
#include "tests/render/CaseName.h"
#include "tests/render/HookedEntry.h"

namespace kx_test {
namespace {

using kx_test::PrintTo;

// Both tests set up the parameters first, then send smart pre-render and smart render with
// something missing, and take an empty journal as proof that no host callback was reached. The
// first sends each selector bare through Host::Send. The second lets the host build a proper extra
// record and uses a ScopedHook to pass the effect a copy with one pointer nulled. A case that
// damages the render record needs a good pre-render before it, so the hook acts only on the case's
// own selector and forwards other commands unchanged.
TEST(NullRecordsTest, NullExtraRecordGives516) {
  simhost::Host host(&kx::MainEntry, &kx::PluginDataEntryFunction2);
  ASSERT_EQ(host.ParamsSetup().err, PF_Err_NONE);
  for (PF_Cmd selector : {PF_Cmd_SMART_PRE_RENDER, PF_Cmd_SMART_RENDER}) {
    const simhost::CommandResult r = host.Send(selector);
    EXPECT_EQ(r.err, PF_Err_BAD_CALLBACK_PARAM) << r.ToString();
    EXPECT_TRUE(r.journal.empty()) << r.ToString();
    EXPECT_TRUE(r.OutDataUntouched());
  }
  EXPECT_NO_HOST_PROBLEMS(host);
}

struct DamagedExtra {
  const char* name;
  PF_Cmd selector;
  // Damages a copy of the command's extra record.
  std::function<void(void* extra)> damage;
};

class DamagedExtraTest : public testing::TestWithParam<DamagedExtra> {
 protected:
  simhost::Host host{&HookedEntry, &kx::PluginDataEntryFunction2};
};

TEST_P(DamagedExtraTest, Gives516AndCallsNothing) {
  const DamagedExtra& c = GetParam();
  ASSERT_EQ(host.ParamsSetup().err, PF_Err_NONE);
  ScopedHook hook(
      [&](PF_Cmd cmd, PF_InData* in, PF_OutData* out, PF_ParamDef** params, void* extra) {
        // Testing the command as well as the selector settles the type behind `extra`: this cast
        // is valid only for pre-render, and the case's damage function casts its void pointer to
        // the same type.
        if (cmd == PF_Cmd_SMART_PRE_RENDER && cmd == c.selector) {
          // The copy is shallow and outlives the MainEntry call, so nulling a pointer in it leaves
          // the host's own record whole.
          PF_PreRenderExtra copy = *static_cast<PF_PreRenderExtra*>(extra);
          c.damage(&copy);
          return kx::MainEntry(cmd, in, out, params, nullptr, &copy);
        }
        if (cmd == PF_Cmd_SMART_RENDER && cmd == c.selector) {
          PF_SmartRenderExtra copy = *static_cast<PF_SmartRenderExtra*>(extra);
          c.damage(&copy);
          return kx::MainEntry(cmd, in, out, params, nullptr, &copy);
        }
        return kx::MainEntry(cmd, in, out, params, nullptr, extra);
      });

  const simhost::PreRenderResult pre = host.SmartPreRender({0, 0, 640, 480});
  if (c.selector == PF_Cmd_SMART_PRE_RENDER) {
    EXPECT_EQ(pre.err, PF_Err_BAD_CALLBACK_PARAM);
    EXPECT_TRUE(pre.journal.empty()) << pre.ToString();
    EXPECT_EQ(pre.output.pre_render_data, nullptr);
  } else {
    // The hook passed pre-render through undamaged for these cases, so the error can come only
    // from the render command.
    const simhost::RenderResult r = host.SmartRender();
    EXPECT_EQ(r.err, PF_Err_BAD_CALLBACK_PARAM);
    EXPECT_TRUE(r.journal.empty()) << r.ToString();
  }
  EXPECT_NO_HOST_PROBLEMS(host);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, DamagedExtraTest,
    testing::Values(
        DamagedExtra{"PreRenderInput", PF_Cmd_SMART_PRE_RENDER,
                     [](void* e) { static_cast<PF_PreRenderExtra*>(e)->input = nullptr; }},
        DamagedExtra{"PreRenderOutput", PF_Cmd_SMART_PRE_RENDER,
                     [](void* e) { static_cast<PF_PreRenderExtra*>(e)->output = nullptr; }},
        DamagedExtra{"PreRenderCallbacks", PF_Cmd_SMART_PRE_RENDER,
                     [](void* e) { static_cast<PF_PreRenderExtra*>(e)->cb = nullptr; }},
        DamagedExtra{"RenderInput", PF_Cmd_SMART_RENDER,
                     [](void* e) { static_cast<PF_SmartRenderExtra*>(e)->input = nullptr; }},
        DamagedExtra{"RenderCallbacks", PF_Cmd_SMART_RENDER,
                     [](void* e) { static_cast<PF_SmartRenderExtra*>(e)->cb = nullptr; }}),
    NameOf<DamagedExtra>);

}  // namespace
}  // namespace kx_test
