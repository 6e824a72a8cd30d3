// Which selectors MainEntry answers, and what it does without a basic suite.
#include <gtest/gtest.h>

#include <cstdint>
#include <set>
#include <string>
#include <vector>

#include "tests/entry/EntryTesting.h"

namespace entry_test {
namespace {

constexpr PF_Cmd AsCmd(uint32_t selector) {
  return static_cast<PF_Cmd>(selector);
}

// Every selector the effect does not answer: the host's other commands up
// to 24, the first values above them, and the far ends of the 32 bits
// (MainEntry compares selectors as unsigned numbers).
std::vector<PF_Cmd> UnansweredSelectors() {
  const std::set<PF_Cmd> answered = {0, 1, 4, 13, 14, 23, 24};
  std::vector<PF_Cmd> selectors;
  for (PF_Cmd s = 0; s <= 40; ++s) {
    if (!answered.count(s))
      selectors.push_back(s);
  }
  for (uint32_t s : {0x7FFFFFFFu, 0x80000000u, 0xFFFFFFFEu, 0xFFFFFFFFu})
    selectors.push_back(AsCmd(s));
  return selectors;
}

class UnansweredSelector : public ::testing::TestWithParam<PF_Cmd> {};

TEST_P(UnansweredSelector, DoesNothingAtAll) {
  simhost::Host host(&kx::MainEntry, &kx::PluginDataEntryFunction2);
  ASSERT_NO_HOST_PROBLEMS(host.ParamsSetup());
  const simhost::CommandResult r = host.Send(GetParam());
  EXPECT_EQ(r.err, PF_Err_NONE);
  EXPECT_TRUE(r.journal.empty()) << r.ToString();
  EXPECT_TRUE(r.OutDataUntouched()) << "out_data written for selector " << GetParam();
  EXPECT_TRUE(r.ParamsUntouched());
  EXPECT_NO_HOST_PROBLEMS(host);
}

INSTANTIATE_TEST_SUITE_P(Selectors, UnansweredSelector, ::testing::ValuesIn(UnansweredSelectors()),
                         [](const auto& info) {
                           return "Selector" + std::to_string(static_cast<uint32_t>(info.param));
                         });

// The context commands build their suite cache from pica_basicP first: a
// null one ends the command with 516 before the handler makes any call.
class NullBasicSuite : public ::testing::TestWithParam<PF_Cmd> {};

TEST_P(NullBasicSuite, ContextCommandReturns516WithoutCallingItsHandler) {
  simhost::Host host(&kx::MainEntry, &kx::PluginDataEntryFunction2);
  ASSERT_NO_HOST_PROBLEMS(host.ParamsSetup());
  host.inputs().null_basic_suite = true;
  const simhost::CommandResult r = SendAsHost(host, GetParam());
  EXPECT_EQ(r.err, PF_Err_BAD_CALLBACK_PARAM);
  EXPECT_TRUE(r.journal.empty()) << r.ToString();
  EXPECT_TRUE(r.OutDataUntouched());
  EXPECT_TRUE(r.ParamsUntouched());
  EXPECT_NO_HOST_PROBLEMS(host);
}

INSTANTIATE_TEST_SUITE_P(ContextCommands, NullBasicSuite,
                         ::testing::Values(PF_Cmd_USER_CHANGED_PARAM, PF_Cmd_UPDATE_PARAMS_UI,
                                           PF_Cmd_SMART_PRE_RENDER, PF_Cmd_SMART_RENDER),
                         [](const auto& info) { return "Selector" + std::to_string(info.param); });

// About, global setup and parameter setup never look at pica_basicP: with a
// null one they make exactly the calls they make with a basic suite.
TEST(SimpleCommands, DoNotConsultTheBasicSuite) {
  for (PF_Cmd selector : {PF_Cmd_ABOUT, PF_Cmd_GLOBAL_SETUP, PF_Cmd_PARAMS_SETUP}) {
    SCOPED_TRACE("selector " + std::to_string(selector));
    simhost::Host with(&kx::MainEntry, &kx::PluginDataEntryFunction2);
    simhost::Host without(&kx::MainEntry, &kx::PluginDataEntryFunction2);
    without.inputs().null_basic_suite = true;
    const simhost::CommandResult expected = SendAsHost(with, selector);
    const simhost::CommandResult r = SendAsHost(without, selector);
    EXPECT_EQ(r.err, PF_Err_NONE);
    EXPECT_EQ(r.journal.Strs(), expected.journal.Strs());
    EXPECT_FALSE(r.OutDataUntouched()) << "the reply was not written";
    EXPECT_STREQ(r.out_after.return_msg, expected.out_after.return_msg);
    EXPECT_EQ(r.out_after.num_params, expected.out_after.num_params);
    EXPECT_EQ(r.out_after.my_version, expected.out_after.my_version);
    EXPECT_EQ(r.out_after.out_flags, expected.out_after.out_flags);
    EXPECT_EQ(r.out_after.out_flags2, expected.out_after.out_flags2);
    EXPECT_NO_HOST_PROBLEMS(without);
    EXPECT_NO_HOST_PROBLEMS(with);
  }
}

}  // namespace
}  // namespace entry_test
