// "RGB Only" greyed out in the panel while "Transfer Mode" selects a mode
// it does not apply to, through commands 13 and 14 as the host sends them.
#include <gtest/gtest.h>

#include <cstring>
#include <limits>
#include <optional>
#include <string>
#include <vector>

#include "tests/entry/EntryTesting.h"
#include "tests/entry/HostSpy.h"

namespace entry_test {
namespace {

constexpr PF_ParamIndex TRANSFER_MODE = 3;
constexpr PF_ParamIndex RGB_ONLY = 4;
constexpr A_long ADD_ALPHA = 40;
constexpr A_long OVERLAY = 18;
constexpr A_long SILHOUETTE_LUMA = 38;

// The calls of one panel update that sends `ui_flags` for "RGB Only".
std::vector<std::string> PanelUpdate(PF_ParamUIFlags ui_flags) {
  return {"AcquireSuite(name=\"PF Param Utils Suite\" version=2)",
          "PF_UpdateParamUI(index=4 ui_flags=" + simhost::HexText(static_cast<uint32_t>(ui_flags)) +
              ")",
          "ReleaseSuite(name=\"PF Param Utils Suite\" version=2)"};
}

simhost::CommandResult Send(simhost::Host& host, PF_Cmd selector, A_long entry) {
  if (selector == PF_Cmd_USER_CHANGED_PARAM)
    return host.UserChangedParam(TRANSFER_MODE, entry);
  host.SetParamValue(TRANSFER_MODE, entry);
  return host.UpdateParamsUi();
}

class RgbOnlyUiTest : public LinkedEffect {};

struct EntryCase {
  A_long entry;
  bool greyed;
};

std::vector<EntryCase> EveryEntry() {
  std::vector<EntryCase> cases;
  for (A_long entry = 1; entry <= 41; ++entry) {
    cases.push_back({entry, (entry >= 35 && entry <= 38) || entry == 40 || entry == 41});
  }
  for (A_long entry :
       {0, -5, 42, std::numeric_limits<A_long>::min(), std::numeric_limits<A_long>::max()}) {
    cases.push_back({entry, false});
  }
  return cases;
}

std::string EntryName(A_long entry) {
  return entry < 0 ? "Minus" + std::to_string(-static_cast<int64_t>(entry)) : std::to_string(entry);
}

class MenuEntry : public ::testing::TestWithParam<EntryCase> {};

// From either state, through either command, the entry decides alone.
TEST_P(MenuEntry, DecidesTheGreyedState) {
  const EntryCase c = GetParam();
  const PF_ParamUIFlags expected = c.greyed ? PF_PUI_DISABLED : 0;
  for (PF_Cmd selector : {PF_Cmd_USER_CHANGED_PARAM, PF_Cmd_UPDATE_PARAMS_UI}) {
    for (bool greyed_before : {false, true}) {
      SCOPED_TRACE("command " + std::to_string(selector) +
                   (greyed_before ? ", greyed before" : ""));
      simhost::Host host(&kx::MainEntry, &kx::PluginDataEntryFunction2);
      ASSERT_NO_HOST_PROBLEMS(host.ParamsSetup());
      if (greyed_before) {
        ASSERT_EQ(host.UserChangedParam(TRANSFER_MODE, ADD_ALPHA).err, PF_Err_NONE);
      }
      ASSERT_EQ(host.Param(RGB_ONLY).ui_flags, greyed_before ? PF_PUI_DISABLED : 0);

      const simhost::CommandResult r = Send(host, selector, c.entry);
      EXPECT_EQ(r.err, PF_Err_NONE);
      EXPECT_EQ(r.journal.Strs(), PanelUpdate(expected)) << r.ToString();
      EXPECT_EQ(r.journal.Find("PF_UpdateParamUI")[0].result.Int("other_fields_differ"), 0);
      EXPECT_EQ(host.Param(RGB_ONLY).ui_flags, expected);
      EXPECT_EQ(host.Param(RGB_ONLY).u.bd.value, 1) << "the tick changed";
      EXPECT_TRUE(r.ParamsUntouched()) << "the host's definitions were written";
      EXPECT_NO_HOST_PROBLEMS(host);
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Entries, MenuEntry, ::testing::ValuesIn(EveryEntry()),
                         [](const auto& info) {
                           return "Entry" + EntryName(info.param.entry) +
                                  (info.param.greyed ? "Greyed" : "Available");
                         });

// The user's path: "Silhouette Luma" greys the box out, "Overlay" makes it
// available again, and the tick, ticked or not, stays as the user left it.
TEST(RgbOnlyUiPath, UsersPathThroughTheMenu) {
  for (int32_t tick : {1, 0}) {
    SCOPED_TRACE("tick " + std::to_string(tick));
    simhost::Host host(&kx::MainEntry, &kx::PluginDataEntryFunction2);
    ASSERT_NO_HOST_PROBLEMS(host.ParamsSetup());
    ASSERT_TRUE(host.SetParamValue(RGB_ONLY, tick));
    struct Step {
      const char* what;
      std::optional<A_long> pick;  // none: the panel is refreshed
      PF_ParamUIFlags ui_flags;
    };
    for (const Step& step :
         {Step{"panel shown", std::nullopt, 0},
          Step{"Silhouette Luma", SILHOUETTE_LUMA, PF_PUI_DISABLED},
          Step{"panel refreshed", std::nullopt, PF_PUI_DISABLED}, Step{"Overlay", OVERLAY, 0},
          Step{"panel refreshed", std::nullopt, 0}}) {
      SCOPED_TRACE(step.what);
      const simhost::CommandResult r =
          step.pick ? host.UserChangedParam(TRANSFER_MODE, *step.pick) : host.UpdateParamsUi();
      EXPECT_EQ(r.err, PF_Err_NONE);
      EXPECT_EQ(host.Param(RGB_ONLY).ui_flags, step.ui_flags);
      EXPECT_EQ(host.Param(RGB_ONLY).u.bd.value, tick);
    }
    EXPECT_NO_HOST_PROBLEMS(host);
  }
}

TEST(RgbOnlyUiPath, ProjectSavedOnAddAlphaOpensGreyed) {
  simhost::Host host(&kx::MainEntry, &kx::PluginDataEntryFunction2);
  ASSERT_NO_HOST_PROBLEMS(host.ParamsSetup());
  ASSERT_TRUE(host.SetParamValue(TRANSFER_MODE, ADD_ALPHA));  // as the project stored it
  ASSERT_EQ(host.Param(RGB_ONLY).ui_flags, 0);
  const simhost::CommandResult first = host.UpdateParamsUi();
  EXPECT_EQ(first.journal.Strs(), PanelUpdate(PF_PUI_DISABLED)) << first.ToString();
  EXPECT_EQ(host.Param(RGB_ONLY).ui_flags, PF_PUI_DISABLED);
  EXPECT_NO_HOST_PROBLEMS(host);
}

// Nothing changed, or another control changed: the same state is sent
// again, once per command.
TEST_F(RgbOnlyUiTest, SendsTheStateOnEveryCommand) {
  for (A_long entry : {OVERLAY, ADD_ALPHA}) {
    ASSERT_EQ(host.UserChangedParam(TRANSFER_MODE, entry).err, PF_Err_NONE);
    const PF_ParamUIFlags state = host.Param(RGB_ONLY).ui_flags;
    for (int i = 0; i < 3; ++i) {
      EXPECT_EQ(host.UpdateParamsUi().journal.Strs(), PanelUpdate(state)) << "refresh " << i;
    }
    EXPECT_EQ(host.UserChangedParam(2, 0x320000).journal.Strs(), PanelUpdate(state))
        << "Opacity changed";
    EXPECT_EQ(host.UserChangedParam(RGB_ONLY).journal.Strs(), PanelUpdate(state))
        << "RGB Only changed";
  }
  EXPECT_NO_HOST_PROBLEMS(host);
}

// What the effect sends is the definition it was shown with only the
// disabled bit set or cleared; the definition it was shown is not written,
// not even while the host is being told. The spy shows other ui_flags bits
// too (the host's own definition has only the disabled bit).
struct CopyCase {
  std::optional<PF_ParamUIFlags> shown;  // none: the host's definition as it is
  A_long entry;
  bool greyed;
};

class SentCopy : public ::testing::TestWithParam<CopyCase> {};

TEST_P(SentCopy, DiffersFromTheShownDefinitionOnlyInTheDisabledBit) {
  const CopyCase c = GetParam();
  HostSpy spy;
  spy.rgb_only_ui_flags = c.shown;
  ScopedSpy installed(spy);
  simhost::Host host(&SpiedMainEntry, &kx::PluginDataEntryFunction2);
  ASSERT_NO_HOST_PROBLEMS(host.ParamsSetup());
  const simhost::CommandResult r = host.UserChangedParam(TRANSFER_MODE, c.entry);
  ASSERT_EQ(r.err, PF_Err_NONE) << r.ToString();
  ASSERT_EQ(spy.ui_updates.size(), 1u);
  ASSERT_EQ(spy.shown_rgb_only.size(), 1u);
  EXPECT_EQ(spy.ui_update_index[0], RGB_ONLY);
  EXPECT_TRUE(spy.shown_intact_during_call[0]) << "the shown definition was written";

  const PF_ParamDef& shown = spy.shown_rgb_only[0];
  PF_ParamDef sent = spy.ui_updates[0];
  EXPECT_EQ(sent.ui_flags,
            c.greyed ? shown.ui_flags | PF_PUI_DISABLED : shown.ui_flags & ~PF_PUI_DISABLED);
  sent.ui_flags = shown.ui_flags;
  EXPECT_EQ(std::memcmp(&sent, &shown, sizeof sent), 0) << "another field of the copy changed";
  EXPECT_EQ(sent.u.bd.u.nameptr, shown.u.bd.u.nameptr);
  EXPECT_NO_HOST_PROBLEMS(host);
}

const CopyCase COPY_CASES[] = {
    {std::nullopt, OVERLAY, false},
    {std::nullopt, SILHOUETTE_LUMA, true},
    {0x5, OVERLAY, false},
    {0x5, SILHOUETTE_LUMA, true},
    {0x25, OVERLAY, false},
    {0x25, ADD_ALPHA, true},
    {~PF_PUI_DISABLED, 41, true},
    {-1, 4, false},
    {-1, 42, false},
};

INSTANTIATE_TEST_SUITE_P(Flags, SentCopy, ::testing::ValuesIn(COPY_CASES), [](const auto& info) {
  const std::optional<PF_ParamUIFlags> shown = info.param.shown;
  return (shown ? "Shown" + simhost::HexText(static_cast<uint32_t>(*shown)) : std::string("Host")) +
         "Entry" + std::to_string(info.param.entry);
});

// A refused suite leaves the panel as it was: 516, no update sent, nothing
// left acquired.
TEST_F(RgbOnlyUiTest, RefusedParamUtilsSuiteLeavesThePanelAsItWas) {
  ASSERT_EQ(host.UserChangedParam(TRANSFER_MODE, SILHOUETTE_LUMA).err, PF_Err_NONE);
  host.faults().RefuseSuite(kPFParamUtilsSuite, 2);
  for (PF_Cmd selector : {PF_Cmd_USER_CHANGED_PARAM, PF_Cmd_UPDATE_PARAMS_UI}) {
    const simhost::CommandResult r = Send(host, selector, OVERLAY);
    EXPECT_EQ(r.err, PF_Err_BAD_CALLBACK_PARAM) << r.ToString();
    EXPECT_EQ(r.journal.Count("PF_UpdateParamUI"), 0u);
    EXPECT_EQ(host.Param(RGB_ONLY).ui_flags, PF_PUI_DISABLED);
  }
  EXPECT_NO_HOST_PROBLEMS(host);
}

TEST_F(RgbOnlyUiTest, PanelUpdateErrorIsPassedUpUnchanged) {
  for (PF_Err code : {PF_Err_OUT_OF_MEMORY, PF_Err_INVALID_INDEX, PF_Err_BAD_CALLBACK_PARAM,
                      PF_Err{-1}, PF_Err{12345}}) {
    host.faults().Clear();
    host.faults().FailCall("PF_UpdateParamUI", 1, code);
    const simhost::CommandResult r = host.UpdateParamsUi();
    EXPECT_EQ(r.err, code);
    EXPECT_EQ(r.journal.Strs(), PanelUpdate(0)) << "the suite is released after the failure";
  }
  EXPECT_NO_HOST_PROBLEMS(host);
}

// A host that sends no parameter array, or no definition where the effect
// reads one, gets 516 before anything is acquired.
struct MissingCase {
  const char* name;
  bool null_array;
  std::vector<PF_ParamIndex> null_positions;
};

class MissingDefinitions : public ::testing::TestWithParam<MissingCase> {};

TEST_P(MissingDefinitions, Return516WithoutAHostCall) {
  HostSpy spy;
  spy.null_param_array = GetParam().null_array;
  spy.null_positions = GetParam().null_positions;
  ScopedSpy installed(spy);
  simhost::Host host(&SpiedMainEntry, &kx::PluginDataEntryFunction2);
  ASSERT_NO_HOST_PROBLEMS(host.ParamsSetup());
  for (PF_Cmd selector : {PF_Cmd_USER_CHANGED_PARAM, PF_Cmd_UPDATE_PARAMS_UI}) {
    const simhost::CommandResult r = SendAsHost(host, selector);
    EXPECT_EQ(r.err, PF_Err_BAD_CALLBACK_PARAM);
    EXPECT_TRUE(r.journal.empty()) << r.ToString();
  }
  EXPECT_NO_HOST_PROBLEMS(host);
}

const MissingCase MISSING_CASES[] = {
    {"NullArray", true, {}},
    {"NullTransferMode", false, {TRANSFER_MODE}},
    {"NullRgbOnly", false, {RGB_ONLY}},
    {"NullBoth", false, {TRANSFER_MODE, RGB_ONLY}},
};

INSTANTIATE_TEST_SUITE_P(Arrays, MissingDefinitions, ::testing::ValuesIn(MISSING_CASES),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace entry_test
