// Loading the effect from a path: the built module works like the linked
// effect (RegistrationTest runs its cases on both), and anything that is
// not a usable effect module gives one clear line instead of a host.
#include <gtest/gtest.h>

#include <string>

#include "simhost/Host.h"
#include "simhost/HostTesting.h"

namespace entry_test {
namespace {

#if defined(KX_EFFECT_MODULE)

// Runs the commands in session order: setup has to declare the parameters before index 3 can be
// changed, and the pre-render comes before the render. Entry 38, "Silhouette Luma", is one that
// greys out "RGB Only", hence the disabled flag expected on parameter 4.
TEST(ModuleLoad, LoadedModuleAnswersEveryCommandOfASession) {
  std::string error;
  auto host = simhost::Host::Load(KX_EFFECT_MODULE, error);
  // Stops here on a null host, which the calls below would dereference.
  ASSERT_TRUE(host) << error;
  EXPECT_TRUE(error.empty()) << error;
  EXPECT_EQ(host->Register().err, PF_Err_NONE);
  EXPECT_EQ(host->GlobalSetup().err, PF_Err_NONE);
  EXPECT_EQ(host->ParamsSetup().err, PF_Err_NONE);
  // The input layer plus the four declared controls.
  EXPECT_EQ(host->ParamCount(), 5);
  EXPECT_EQ(host->UserChangedParam(3, 38).err, PF_Err_NONE);
  EXPECT_EQ(host->Param(4).ui_flags, PF_PUI_DISABLED);
  EXPECT_EQ(host->SmartPreRender({0, 0, 640, 480}).err, PF_Err_NONE);
  EXPECT_EQ(host->SmartRender().err, PF_Err_NONE);
  EXPECT_EQ(host->About().err, PF_Err_NONE);
  EXPECT_NO_HOST_PROBLEMS(*host);
}

// One path that must be refused, with the text expected after it; name becomes the test's suffix.
struct BadModule {
  const char* name;
  std::string path;
  const char* cause;    // the line is "<path>: <cause>"
  bool reason_follows;  // then " (<the system's reason>)"
};

class BadModulePath : public ::testing::TestWithParam<BadModule> {};

// Load must return null and put its explanation in error. The expected line is built from the same
// path, so the path has to appear exactly as it was passed.
TEST_P(BadModulePath, GivesOneClearLineAndNoHost) {
  std::string error;
  EXPECT_FALSE(simhost::Host::Load(GetParam().path, error));
  const std::string line = GetParam().path + ": " + GetParam().cause;
  if (GetParam().reason_follows) {
    EXPECT_EQ(error.rfind(line + " (", 0), 0u) << error;
    EXPECT_EQ(error.back(), ')') << error;
  } else {
    EXPECT_EQ(error, line);
  }
  EXPECT_EQ(error.find('\n'), std::string::npos) << error;
}

// The last three modules load but lack one or both entry points, and each message names just what
// is absent. GoogleTest needs the suffixes to be unique and made of letters, digits or
// underscores.
INSTANTIATE_TEST_SUITE_P(
    Paths, BadModulePath,
    ::testing::Values(BadModule{"MissingFile", "/nonexistent/Composite.so", "no such file", false},
                      BadModule{"EmptyPath", "", "no such file", false},
                      BadModule{"Directory", KX_TEST_DIR, "is a folder, not a module file", false},
                      BadModule{"TextFile", KX_NOT_A_MODULE, simhost::NOT_A_MODULE, false},
                      BadModule{"NeitherExport", KX_NO_ENTRY_MODULE,
                                "module does not export MainEntry and PluginDataEntryFunction2",
                                false},
                      BadModule{"OnlyMainEntry", KX_MAIN_ENTRY_ONLY_MODULE,
                                "module does not export PluginDataEntryFunction2", false},
                      BadModule{"OnlyRegistration", KX_REGISTRATION_ONLY_MODULE,
                                "module does not export MainEntry", false}),
    [](const auto& info) { return std::string(info.param.name); });

#endif

}  // namespace
}  // namespace entry_test
