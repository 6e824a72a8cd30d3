// MainEntry's exception guard: whatever a host callback throws comes back
// as a host error code, after the command's suites have been released.
#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <new>
#include <stdexcept>
#include <string>
#include <vector>

#include "tests/entry/EntryTesting.h"
#include "tests/entry/HostSpy.h"

namespace entry_test {
namespace {

using Traffic = std::vector<std::string>;

struct BadAllocCase {
  const char* name;
  PF_Cmd selector;
  bool wide_top_layer;
  const char* call;  // the host callback that throws std::bad_alloc
  int nth;
  Traffic traffic;  // the command's suite traffic, ending with every release
};

const BadAllocCase BAD_ALLOC_CASES[] = {
    {"AboutSprintf", PF_Cmd_ABOUT, false, "sprintf", 1, {}},
    {"ParamsSetupSecondAddParam", PF_Cmd_PARAMS_SETUP, false, "add_param", 2, {}},
    {"UserChangedParamUpdate",
     PF_Cmd_USER_CHANGED_PARAM,
     false,
     "PF_UpdateParamUI",
     1,
     {"+" + PARAM_UTILS, "-" + PARAM_UTILS}},
    {"UpdateParamsUiAcquisition",
     PF_Cmd_UPDATE_PARAMS_UI,
     false,
     "AcquireSuite",
     1,
     {"+" + PARAM_UTILS}},  // thrown before anything was acquired
    {"PreRenderFirstCheckout", PF_Cmd_SMART_PRE_RENDER, false, "checkout_layer", 1, {}},
    {"PreRenderNewHandle",
     PF_Cmd_SMART_PRE_RENDER,
     false,
     "host_new_handle",
     1,
     {"+" + HANDLE, "-" + HANDLE}},
    {"RenderTransferRect",
     PF_Cmd_SMART_RENDER,
     true,
     "transfer_rect",
     1,
     {"+" + WORLD, "-" + WORLD, "+" + HANDLE, "+" + WORLD, "+" + WORLD_TRANSFORM, "-" + HANDLE,
      "-" + WORLD_TRANSFORM, "-" + WORLD}},
};

class BadAlloc : public ::testing::TestWithParam<BadAllocCase> {};

TEST_P(BadAlloc, Returns4WithEverythingGivenBack) {
  const BadAllocCase& c = GetParam();
  simhost::Host host(&kx::MainEntry, &kx::PluginDataEntryFunction2);
  if (c.wide_top_layer)
    UseWideTopLayer(host);
  const simhost::CommandResult r = SendInSession(
      host, c.selector, [&](simhost::FaultPlan& f) { f.ThrowBadAlloc(c.call, c.nth); });
  EXPECT_EQ(r.err, PF_Err_OUT_OF_MEMORY) << r.ToString();
  EXPECT_TRUE(r.FaultHit()) << r.ToString();
  EXPECT_EQ(SuiteTraffic(r), c.traffic) << r.ToString();
  if (c.selector == PF_Cmd_PARAMS_SETUP) {
    EXPECT_EQ(r.out_after.num_params, r.out_before.num_params) << "num_params written";
  }
  EXPECT_EQ(host.LiveHandles(), 0u);
  EXPECT_NO_HOST_PROBLEMS(host);
}

INSTANTIATE_TEST_SUITE_P(Commands, BadAlloc, ::testing::ValuesIn(BAD_ALLOC_CASES),
                         [](const auto& info) { return std::string(info.param.name); });

// Anything else a callback throws is the effect's business too: none of it
// may reach the host. One exception: PF_Err is a 32-bit int, so a bare
// int32_t thrown by a host callback is taken for the error-code exception
// and its value is returned as the command's result.
struct ThrownCase {
  const char* name;
  std::function<void()> thrower;
  PF_Err err;
};

const ThrownCase THROWN_CASES[] = {
    {"RuntimeError", [] { throw std::runtime_error("host callback failed"); }, 516},
    {"LogicError", [] { throw std::logic_error("host callback failed"); }, 516},
    {"String", [] { throw std::string("text"); }, 516},
    {"CharPointer", [] { throw "text"; }, 516},
    {"Double", [] { throw 42.0; }, 516},
    {"Int64", [] { throw int64_t{42}; }, 516},
    {"UnsignedInt32", [] { throw uint32_t{42}; }, 516},
    {"Int16", [] { throw int16_t{42}; }, 516},
    {"Int32IsTakenAsItsErrorCode", [] { throw int32_t{42}; }, 42},
    {"Int32Of516", [] { throw int32_t{516}; }, 516},
};

class Thrown : public ::testing::TestWithParam<ThrownCase> {};

TEST_P(Thrown, FromPanelUpdateBecomesACodeAfterTheSuiteIsReleased) {
  HostSpy spy;
  spy.throw_in = ThrowSite::UPDATE_PARAM_UI;
  spy.thrower = GetParam().thrower;
  ScopedSpy installed(spy);
  simhost::Host host(&SpiedMainEntry, &kx::PluginDataEntryFunction2);
  ASSERT_NO_HOST_PROBLEMS(host.ParamsSetup());
  for (PF_Cmd selector : {PF_Cmd_USER_CHANGED_PARAM, PF_Cmd_UPDATE_PARAMS_UI}) {
    const simhost::CommandResult r = SendAsHost(host, selector);
    EXPECT_EQ(r.err, GetParam().err) << r.ToString();
    EXPECT_EQ(SuiteTraffic(r), (Traffic{"+" + PARAM_UTILS, "-" + PARAM_UTILS})) << r.ToString();
  }
  EXPECT_EQ(spy.ui_updates.size(), 2u) << "the throwing callback was reached";
  EXPECT_NO_HOST_PROBLEMS(host);
}

INSTANTIATE_TEST_SUITE_P(Objects, Thrown, ::testing::ValuesIn(THROWN_CASES),
                         [](const auto& info) { return std::string(info.param.name); });

// Registration runs inside the same guard: whatever the host's registration
// callback throws comes back from PluginDataEntryFunction2 as a code. The
// opaque pointer carries the thrower to the callback.
PF_Err ThrowingRegistration(PF_PluginDataPtr in_ptr, const A_u_char*, const A_u_char*,
                            const A_u_char*, const A_u_char*, A_long, A_long, A_long, A_long,
                            const A_u_char*) {
  (*static_cast<std::function<void()>*>(in_ptr))();
  return PF_Err_NONE;
}

TEST(ThrownFromRegistration, BecomesTheSameCodesAsInMainEntry) {
  std::vector<ThrownCase> cases(std::begin(THROWN_CASES), std::end(THROWN_CASES));
  cases.push_back({"BadAlloc", [] { throw std::bad_alloc(); }, PF_Err_OUT_OF_MEMORY});
  for (const ThrownCase& c : cases) {
    std::function<void()> thrower = c.thrower;
    EXPECT_EQ(kx::PluginDataEntryFunction2(&thrower, &ThrowingRegistration, nullptr, "host", "1.0"),
              c.err)
        << c.name;
  }
}

// The same guard covers the commands answered without a context.
struct SiteCase {
  const char* name;
  ThrowSite site;
  PF_Cmd selector;
};

class ThrownOutsideContext : public ::testing::TestWithParam<SiteCase> {};

TEST_P(ThrownOutsideContext, Returns516) {
  HostSpy spy;
  spy.throw_in = GetParam().site;
  spy.thrower = [] { throw std::runtime_error("host callback failed"); };
  ScopedSpy installed(spy);
  simhost::Host host(&SpiedMainEntry, &kx::PluginDataEntryFunction2);
  const simhost::CommandResult r = host.Send(GetParam().selector);
  EXPECT_EQ(r.err, PF_Err_BAD_CALLBACK_PARAM) << r.ToString();
  EXPECT_EQ(r.out_after.num_params, r.out_before.num_params) << "num_params written";
  EXPECT_NO_HOST_PROBLEMS(host);
}

INSTANTIATE_TEST_SUITE_P(
    Sites, ThrownOutsideContext,
    ::testing::Values(SiteCase{"AboutSprintf", ThrowSite::SPRINTF, PF_Cmd_ABOUT},
                      SiteCase{"ParamsSetupAddParam", ThrowSite::ADD_PARAM, PF_Cmd_PARAMS_SETUP}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace entry_test
