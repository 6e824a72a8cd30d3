// Registration, the global-setup reply and the About text, through the
// effect linked in and through the module loaded from its path.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "tests/entry/EntryTesting.h"

namespace entry_test {
namespace {

enum class Effect { LINKED, LOADED };

std::unique_ptr<simhost::Host> MakeHost(Effect effect) {
  if (effect == Effect::LINKED) {
    return std::make_unique<simhost::Host>(&kx::MainEntry, &kx::PluginDataEntryFunction2);
  }
#if defined(KX_EFFECT_MODULE)
  std::string error;
  auto host = simhost::Host::Load(KX_EFFECT_MODULE, error);
  EXPECT_TRUE(host) << error;
  return host;
#else
  return nullptr;
#endif
}

class EffectAs : public ::testing::TestWithParam<Effect> {
 protected:
  void SetUp() override {
    host = MakeHost(GetParam());
    if (!host)
      GTEST_SKIP() << "no module path in this build";
  }
  std::unique_ptr<simhost::Host> host;
};

INSTANTIATE_TEST_SUITE_P(Effects, EffectAs, ::testing::Values(Effect::LINKED, Effect::LOADED),
                         [](const auto& info) {
                           return std::string(info.param == Effect::LINKED ? "Linked" : "Loaded");
                         });

TEST_P(EffectAs, RegistersOnceWithAllTenArguments) {
  const simhost::CommandResult r = host->Register();
  EXPECT_EQ(r.err, PF_Err_NONE);
  EXPECT_EQ(r.journal.Names(), std::vector<std::string>{"PF_PluginDataCB2"});
  const std::vector<simhost::Registration> registrations = host->registrations();
  ASSERT_EQ(registrations.size(), 1u) << r.ToString();
  const simhost::Registration& reg = registrations[0];
  EXPECT_TRUE(reg.in_ptr_matches) << "the opaque pointer came back changed";
  EXPECT_EQ(reg.name, "KX Composite");
  EXPECT_EQ(reg.match_name, "QV Composite");
  EXPECT_EQ(reg.category, "Channel");
  EXPECT_EQ(reg.entry_point_name, "MainEntry");
  EXPECT_EQ(reg.kind, 0x65464B54);  // 'eFKT'
  EXPECT_EQ(reg.api_version_major, 13);
  EXPECT_EQ(reg.api_version_minor, 28);
  EXPECT_EQ(reg.reserved_info, 8) << "8 at registration, 0 in the property list";
  EXPECT_EQ(reg.support_url, "https://www.adobe.com/go/ae_updates");
  EXPECT_NO_HOST_PROBLEMS(*host);
}

TEST_P(EffectAs, RegistrationPassesTheCallbacksResultUp) {
  for (PF_Err code : {PF_Err_OUT_OF_MEMORY, PF_Err_INVALID_INDEX, PF_Err{-7}}) {
    host->faults().Clear();
    host->faults().FailCall("PF_PluginDataCB2", 1, code);
    const simhost::CommandResult r = host->Register();
    EXPECT_EQ(r.err, code);
    EXPECT_EQ(r.journal.size(), 1u) << "retried: " << r.ToString();
  }
  EXPECT_NO_HOST_PROBLEMS(*host);
}

// Global setup ORs its flags into what the host set and overwrites the
// version; the host's output record starts as a byte pattern (Send), so a
// write to any other field shows.
TEST_P(EffectAs, GlobalSetupOrsFlagsIntoWhatTheHostSet) {
  struct Prior {
    A_long out_flags, out_flags2;
  };
  for (const Prior prior : {Prior{0, 0}, Prior{0x1, 0x1}, Prior{0x06000040, 0x08001400},
                            Prior{-1, -1}, Prior{0x10000000, 0x00000002}}) {
    SCOPED_TRACE(std::to_string(prior.out_flags) + ", " + std::to_string(prior.out_flags2));
    const simhost::CommandResult r = host->GlobalSetup(prior.out_flags, prior.out_flags2);
    EXPECT_EQ(r.err, PF_Err_NONE);
    EXPECT_EQ(r.out_after.my_version, 0x00100600u);
    EXPECT_EQ(r.out_after.out_flags, prior.out_flags | 0x06000040);
    EXPECT_EQ(r.out_after.out_flags2, prior.out_flags2 | 0x08001400);
    EXPECT_TRUE(r.journal.empty()) << r.ToString();
  }
  const simhost::CommandResult r = host->Send(PF_Cmd_GLOBAL_SETUP);
  PF_OutData expected = r.out_before;
  expected.my_version = 0x00100600;
  expected.out_flags |= 0x06000040;
  expected.out_flags2 |= 0x08001400;
  EXPECT_NE(r.out_before.my_version, 0x00100600u);
  EXPECT_EQ(std::memcmp(&r.out_after, &expected, sizeof expected), 0) << "another field written";
  EXPECT_NO_HOST_PROBLEMS(*host);
}

// The About text with an empty return message; "\r" is a carriage return.
const std::string ABOUT_TEXT =
    "Orvane 1.8.9\r"
    "KX Composite, v2.0  (Win x64)\r"
    "Copyright 2026 Orvane. All rights reserved.\r"
    "\r"
    "Composite layer effects with selected layer.";

// An earlier message whose characters differ from their neighbours, so that
// a cut one character off shows.
std::string EarlierMessage(std::size_t length) {
  std::string text;
  for (std::size_t i = 0; i < length; ++i)
    text += static_cast<char>('!' + i % 90);
  return text;
}

TEST_P(EffectAs, AboutWithAnEmptyReturnMessage) {
  const simhost::CommandResult r = host->About();
  EXPECT_EQ(r.err, PF_Err_NONE);
  EXPECT_EQ(std::string(r.out_after.return_msg), ABOUT_TEXT);
  EXPECT_EQ(r.journal.Strs(),
            (std::vector<std::string>{"sprintf(format=\"%s\\r%s, v%d.%d  (%s)\\r%s%s\")",
                                      "sprintf(format=\"%s\")"}));
  EXPECT_NO_HOST_PROBLEMS(*host);
}

// Every length of earlier message the host can hold (0..255): the reply is
// the first 255 characters of the About text followed by the message, with
// nothing written past return_msg (the host's canary behind it and
// out_flags2 stay as they were).
TEST_P(EffectAs, AboutAppendsTheEarlierMessageCutAt255Characters) {
  ASSERT_LT(ABOUT_TEXT.size(), 255u);
  const std::size_t cut = 255 - ABOUT_TEXT.size();  // earlier characters that still fit
  for (std::size_t length = 0; length <= 255; ++length) {
    SCOPED_TRACE("earlier message of " + std::to_string(length) + " characters, " +
                 std::to_string(cut) + " fit");
    const std::string earlier = EarlierMessage(length);
    const simhost::CommandResult r = host->About(earlier);
    ASSERT_EQ(r.err, PF_Err_NONE);
    const std::string expected = (ABOUT_TEXT + earlier).substr(0, 255);
    ASSERT_EQ(std::string(r.out_after.return_msg), expected);
    PF_OutData others = r.out_after;
    std::memcpy(others.return_msg, r.out_before.return_msg, sizeof others.return_msg);
    ASSERT_EQ(std::memcmp(&others, &r.out_before, sizeof others), 0)
        << "a field besides return_msg written";
    ASSERT_TRUE(simhost::NoProblems(r));
  }
  EXPECT_NO_HOST_PROBLEMS(*host);
}

TEST_P(EffectAs, AboutNamedCases) {
  struct Case {
    const char* name;
    std::size_t length;
    std::string tail;  // what follows the About text
  };
  const std::size_t fits = 255 - ABOUT_TEXT.size();
  for (const Case& c : {Case{"empty", 0, ""}, Case{"200 characters", 200, EarlierMessage(fits)},
                        Case{"255 characters", 255, EarlierMessage(fits)},
                        Case{"exactly what fits", fits, EarlierMessage(fits)},
                        Case{"one fewer", fits - 1, EarlierMessage(fits - 1)}}) {
    SCOPED_TRACE(c.name);
    const simhost::CommandResult r = host->About(EarlierMessage(c.length));
    EXPECT_EQ(r.err, PF_Err_NONE);
    EXPECT_EQ(std::string(r.out_after.return_msg), ABOUT_TEXT + c.tail);
    EXPECT_EQ(std::strlen(r.out_after.return_msg),
              std::min<std::size_t>(255, ABOUT_TEXT.size() + c.length));
  }
  EXPECT_NO_HOST_PROBLEMS(*host);
}

// The results of the two sprintf calls are not looked at.
TEST_P(EffectAs, AboutReturns0WhateverSprintfAnswers) {
  for (int nth : {1, 2}) {
    host->faults().Clear();
    host->faults().FailCall("sprintf", nth, 0);
    const simhost::CommandResult r = host->About("earlier");
    EXPECT_EQ(r.err, PF_Err_NONE) << r.ToString();
    EXPECT_EQ(r.journal.Count("sprintf"), 2u);
  }
  EXPECT_NO_HOST_PROBLEMS(*host);
}

// Registration looks at nothing but its callback: no basic suite and no
// host name or version are needed. A null callback is refused.
struct Seen {
  int calls = 0;
  PF_PluginDataPtr in_ptr = nullptr;
};

PF_Err Record(PF_PluginDataPtr in_ptr, const A_u_char*, const A_u_char*, const A_u_char*,
              const A_u_char*, A_long, A_long, A_long, A_long, const A_u_char*) {
  Seen* seen = static_cast<Seen*>(in_ptr);
  ++seen->calls;
  seen->in_ptr = in_ptr;
  return 123;
}

TEST(Registration, NeedsOnlyItsCallback) {
  Seen seen;
  EXPECT_EQ(kx::PluginDataEntryFunction2(&seen, &Record, nullptr, nullptr, nullptr), 123);
  EXPECT_EQ(seen.calls, 1);
  EXPECT_EQ(seen.in_ptr, &seen);
  EXPECT_EQ(kx::PluginDataEntryFunction2(&seen, nullptr, nullptr, "host", "1.0"),
            PF_Err_BAD_CALLBACK_PARAM);
  EXPECT_EQ(seen.calls, 1);
}

}  // namespace
}  // namespace entry_test
