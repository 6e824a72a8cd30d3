// The suites of a command: acquired on first use, one acquisition each,
// released at the end of the command in the cache's fixed order, and a
// refusal turned into 516 with whatever was acquired given back.
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "tests/entry/EntryTesting.h"

namespace entry_test {
namespace {

using Traffic = std::vector<std::string>;

class SuiteCacheTest : public LinkedEffect {};

struct LazinessCase {
  const char* name;
  PF_Cmd selector;
  bool wide_top_layer;
  Traffic traffic;
};

// Render's pixel-format query takes "PF World Suite" for one call outside
// the cache (the first pair); everything else goes through the cache.
const LazinessCase LAZINESS_CASES[] = {
    {"About", PF_Cmd_ABOUT, false, {}},
    {"GlobalSetup", PF_Cmd_GLOBAL_SETUP, false, {}},
    {"ParamsSetup", PF_Cmd_PARAMS_SETUP, false, {}},
    {"UserChangedParam", PF_Cmd_USER_CHANGED_PARAM, false, {"+" + PARAM_UTILS, "-" + PARAM_UTILS}},
    {"UpdateParamsUi", PF_Cmd_UPDATE_PARAMS_UI, false, {"+" + PARAM_UTILS, "-" + PARAM_UTILS}},
    {"SmartPreRender", PF_Cmd_SMART_PRE_RENDER, false, {"+" + HANDLE, "-" + HANDLE}},
    {"SmartRender",
     PF_Cmd_SMART_RENDER,
     false,
     {"+" + WORLD, "-" + WORLD, "+" + HANDLE, "+" + WORLD_TRANSFORM, "-" + HANDLE,
      "-" + WORLD_TRANSFORM}},
    // The world suite is asked for twice (new world, disposal) and acquired
    // once; the world-transform suite is released before it.
    {"SmartRenderStretching",
     PF_Cmd_SMART_RENDER,
     true,
     {"+" + WORLD, "-" + WORLD, "+" + HANDLE, "+" + WORLD, "+" + WORLD_TRANSFORM, "-" + HANDLE,
      "-" + WORLD_TRANSFORM, "-" + WORLD}},
};

class SuiteTrafficOf : public ::testing::TestWithParam<LazinessCase> {};

TEST_P(SuiteTrafficOf, CommandAcquiresOnlyWhatItUsesAndReleasesInOrder) {
  const LazinessCase& c = GetParam();
  simhost::Host host(&kx::MainEntry, &kx::PluginDataEntryFunction2);
  if (c.wide_top_layer)
    UseWideTopLayer(host);
  const simhost::CommandResult r = SendInSession(host, c.selector);
  EXPECT_EQ(r.err, PF_Err_NONE) << r.ToString();
  EXPECT_EQ(SuiteTraffic(r), c.traffic) << r.ToString();
  if (c.wide_top_layer) {
    EXPECT_EQ(r.journal.Count("PF_NewWorld"), 1u) << r.ToString();
    EXPECT_EQ(r.journal.Count("PF_DisposeWorld"), 1u);
    EXPECT_EQ(r.journal.Count("transfer_rect"), 1u);
  }
  EXPECT_NO_HOST_PROBLEMS(host);
}

INSTANTIATE_TEST_SUITE_P(Commands, SuiteTrafficOf, ::testing::ValuesIn(LAZINESS_CASES),
                         [](const auto& info) { return std::string(info.param.name); });

// Every command starts with an empty cache: nothing acquired in one
// command is still held, or reused, in the next.
TEST_F(SuiteCacheTest, EachCommandAcquiresAfresh) {
  for (int i = 0; i < 3; ++i) {
    const simhost::CommandResult r = host.UpdateParamsUi();
    EXPECT_EQ(SuiteTraffic(r), (Traffic{"+" + PARAM_UTILS, "-" + PARAM_UTILS})) << "command " << i;
  }
  EXPECT_NO_HOST_PROBLEMS(host);
}

struct RefusalCase {
  const char* name;
  PF_Cmd selector;
  bool wide_top_layer;
  const char* suite;
  int version;
  bool null_suite;  // the basic suite answers success without a suite
  Traffic traffic;
};

const RefusalCase REFUSAL_CASES[] = {
    {"ParamUtilsForUserChangedParam",
     PF_Cmd_USER_CHANGED_PARAM,
     false,
     kPFParamUtilsSuite,
     2,
     false,
     {"+" + PARAM_UTILS}},
    {"ParamUtilsForUpdateParamsUi",
     PF_Cmd_UPDATE_PARAMS_UI,
     false,
     kPFParamUtilsSuite,
     2,
     false,
     {"+" + PARAM_UTILS}},
    {"NullParamUtils",
     PF_Cmd_USER_CHANGED_PARAM,
     false,
     kPFParamUtilsSuite,
     2,
     true,
     {"+" + PARAM_UTILS}},
    {"HandleForPreRender",
     PF_Cmd_SMART_PRE_RENDER,
     false,
     kPFHandleSuite,
     2,
     false,
     {"+" + HANDLE}},
    {"NullHandleForPreRender",
     PF_Cmd_SMART_PRE_RENDER,
     false,
     kPFHandleSuite,
     2,
     true,
     {"+" + HANDLE}},
    {"HandleForRender",
     PF_Cmd_SMART_RENDER,
     false,
     kPFHandleSuite,
     2,
     false,
     {"+" + WORLD, "-" + WORLD, "+" + HANDLE}},
    // Refused late: the suites acquired before it are released all the same.
    {"WorldTransformForRender",
     PF_Cmd_SMART_RENDER,
     true,
     kPFWorldTransformSuite,
     1,
     false,
     {"+" + WORLD, "-" + WORLD, "+" + HANDLE, "+" + WORLD, "+" + WORLD_TRANSFORM, "-" + HANDLE,
      "-" + WORLD}},
    // The pixel-format query takes the refusal without failing (it falls
    // back to the world's flags); the cache's acquisition for the new world
    // then fails.
    {"WorldForRender",
     PF_Cmd_SMART_RENDER,
     true,
     kPFWorldSuite,
     2,
     false,
     {"+" + WORLD, "+" + HANDLE, "+" + WORLD, "-" + HANDLE}},
};

class Refused : public ::testing::TestWithParam<RefusalCase> {};

TEST_P(Refused, SuiteGives516AndLeavesNothingAcquired) {
  const RefusalCase& c = GetParam();
  simhost::Host host(&kx::MainEntry, &kx::PluginDataEntryFunction2);
  if (c.wide_top_layer)
    UseWideTopLayer(host);
  simhost::FaultRule rule{"AcquireSuite", c.suite, c.version};
  rule.onward = true;
  rule.action = c.null_suite ? simhost::FaultAction::NULL_RESULT : simhost::FaultAction::FAIL;
  rule.code = simhost::kSPSuiteNotFoundError;
  const simhost::CommandResult r =
      SendInSession(host, c.selector, [&](simhost::FaultPlan& f) { f.Add(rule); });
  EXPECT_EQ(r.err, PF_Err_BAD_CALLBACK_PARAM) << r.ToString();
  EXPECT_EQ(SuiteTraffic(r), c.traffic) << r.ToString();
  EXPECT_EQ(r.journal.Count("PF_UpdateParamUI"), 0u);
  EXPECT_EQ(r.journal.Count("transfer_rect"), 0u);
  EXPECT_EQ(host.LiveHandles(), 0u) << "pre-render data made without a handle suite";
  EXPECT_NO_HOST_PROBLEMS(host);
}

INSTANTIATE_TEST_SUITE_P(Suites, Refused, ::testing::ValuesIn(REFUSAL_CASES),
                         [](const auto& info) { return std::string(info.param.name); });

// A refusal of another version of the suite is not the effect's concern.
TEST_F(SuiteCacheTest, RefusalOfAnotherVersionChangesNothing) {
  host.faults().RefuseSuite(kPFParamUtilsSuite, 1);
  const simhost::CommandResult r = host.UpdateParamsUi();
  EXPECT_EQ(r.err, PF_Err_NONE);
  EXPECT_FALSE(r.FaultHit());
  EXPECT_NO_HOST_PROBLEMS(host);
}

}  // namespace
}  // namespace entry_test
