// Loading modules: clear errors for what cannot be used, and the real
// effect both as a loaded module and linked in-process.
#include <gtest/gtest.h>

#include <string>

#include "Composite/Entry.h"
#include "Composite/Identity.h"
#include "Composite/Registration.h"
#include "simhost/Host.h"
#include "simhost/HostTesting.h"

namespace {

// Runs one registration check against the effect in two forms: entry points linked into the test
// and, when KX_EFFECT_MODULE is defined, a module the host loads from that path. Both go through
// the same helper, which expects one registration with the effect's name and a journal holding a
// single PF_PluginDataCB2 call. A parameterized suite covers the opposite case: paths that
// Host::Load must turn down with a message on one line.
void ExpectRegistered(simhost::Host& host) {
  const simhost::CommandResult r = host.Register();
  EXPECT_EQ(r.err, PF_Err_NONE);
  EXPECT_NO_HOST_PROBLEMS(r);
  const auto registrations = host.registrations();
  // Stops the helper here on an empty list, so registrations[0] is not read out of range.
  ASSERT_EQ(registrations.size(), 1u) << r.ToString();
  EXPECT_EQ(registrations[0].name, kx::EFFECT_NAME);
  EXPECT_TRUE(registrations[0].in_ptr_matches);
  EXPECT_EQ(r.journal.Names(), std::vector<std::string>{"PF_PluginDataCB2"});
}

TEST(ModuleTest, LinkedEffectRegisters) {
  simhost::Host host(&kx::MainEntry, &kx::PluginDataEntryFunction2);
  ExpectRegistered(host);
}

#if defined(KX_EFFECT_MODULE)
TEST(ModuleTest, LoadedEffectRegisters) {
  std::string error;
  auto host = simhost::Host::Load(KX_EFFECT_MODULE, error);
  ASSERT_TRUE(host) << error;
  ExpectRegistered(*host);
}

struct BadModule {
  const char* name;
  std::string path;
  const char* error;
};

// GoogleTest finds this overload by argument-dependent lookup and shows the case name in failures.
void PrintTo(const BadModule& c, std::ostream* os) {
  *os << c.name;
}

class BadModuleTest : public ::testing::TestWithParam<BadModule> {};

TEST_P(BadModuleTest, GivesOneClearLine) {
  std::string error;
  EXPECT_FALSE(simhost::Host::Load(GetParam().path, error));
  // The message must name the path as well as the reason, so a failure can be traced to its
  // module.
  EXPECT_NE(error.find(GetParam().path), std::string::npos) << error;
  EXPECT_NE(error.find(GetParam().error), std::string::npos) << error;
  EXPECT_EQ(error.find('\n'), std::string::npos) << error;
}

// __FILE__ names a file that exists but holds source text, so it gets past the missing-file error
// and reaches the NOT_A_MODULE one.
INSTANTIATE_TEST_SUITE_P(
    Modules, BadModuleTest,
    ::testing::Values(BadModule{"Missing", "/nonexistent/Composite.so", "no such file"},
                      BadModule{"NotAModule", __FILE__, simhost::NOT_A_MODULE},
                      BadModule{"NoExports", KX_NO_EXPORTS_MODULE,
                                "does not export MainEntry and PluginDataEntryFunction2"}),
    [](const auto& info) { return std::string(info.param.name); });
#endif

}  // namespace
