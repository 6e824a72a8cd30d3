// Composite.aex as the host's loader sees it on Windows (or Wine): loaded
// with LoadLibrary, its entry points found with GetProcAddress and its
// property list with the resource API; then commands whose failures travel
// as C++ exceptions through the module's frames, with its static runtime,
// to the guard in MainEntry.
#include <windows.h>

#include <gtest/gtest.h>

#include <memory>
#include <new>
#include <span>
#include <string>
#include <vector>

#include "Composite/Params.h"
#include "HostApi.h"
#include "tests/win/ExpectedPipl.h"

namespace kx::test {
namespace {

// The build tree's path; under Wine the build machine's root is drive Z:.
std::wstring ModulePath() {
  std::wstring path;
  for (const char* c = KX_MODULE_PATH; *c != '\0'; ++c)
    path.push_back(*c == '/' ? L'\\' : *c);
  return KX_MODULE_PATH[0] == '/' ? L"Z:" + path : path;
}

struct ModuleFreer {
  void operator()(HMODULE module) const { FreeLibrary(module); }
};
using Module = std::unique_ptr<std::remove_pointer_t<HMODULE>, ModuleFreer>;

class WindowsModule : public testing::Test {
 protected:
  void SetUp() override {
    module_.reset(LoadLibraryW(ModulePath().c_str()));
    ASSERT_TRUE(module_) << "LoadLibrary failed with error " << GetLastError();
  }

  template <typename Function>
  Function Export(const char* name) const {
    return reinterpret_cast<Function>(reinterpret_cast<void*>(GetProcAddress(module_.get(), name)));
  }

  Module module_;
};

TEST_F(WindowsModule, FindsBothEntryPointsByNameAndOrdinal) {
  const auto main_entry = Export<PF_MainEntryPtr>("MainEntry");
  const auto registration = Export<PF_PluginDataEntryFunction2Ptr>("PluginDataEntryFunction2");
  ASSERT_NE(main_entry, nullptr);
  ASSERT_NE(registration, nullptr);
  EXPECT_EQ(Export<PF_MainEntryPtr>(MAKEINTRESOURCEA(1)), main_entry);
  EXPECT_EQ(Export<PF_PluginDataEntryFunction2Ptr>(MAKEINTRESOURCEA(2)), registration);
}

// Windows compares resource type names without regard to case, and so does
// the host: any spelling finds the one list.
TEST_F(WindowsModule, FindsThePropertyListUnderAnySpellingOfItsType) {
  for (const char* type : {"PiPL", "PIPL", "pipl"}) {
    SCOPED_TRACE(type);
    const HRSRC resource = FindResourceExA(module_.get(), type, MAKEINTRESOURCEA(16000),
                                           MAKELANGID(LANG_ENGLISH, SUBLANG_ENGLISH_US));
    ASSERT_NE(resource, nullptr) << "error " << GetLastError();
    EXPECT_EQ(FindResourceA(module_.get(), MAKEINTRESOURCEA(16000), type), resource);
  }
}

TEST_F(WindowsModule, PropertyListMatchesTheTable) {
  const HRSRC resource = FindResourceA(module_.get(), MAKEINTRESOURCEA(16000), "PiPL");
  ASSERT_NE(resource, nullptr);
  const HGLOBAL loaded = LoadResource(module_.get(), resource);
  ASSERT_NE(loaded, nullptr);
  const auto* bytes = static_cast<const std::uint8_t*>(LockResource(loaded));
  ASSERT_NE(bytes, nullptr);
  ExpectPropertyList(std::span(bytes, SizeofResource(module_.get(), resource)));
}

struct Registration {
  std::vector<std::string> texts;  // names, category, entry point, address
  std::vector<A_long> numbers;     // kind, API version, reserved information
};
thread_local Registration* registration_in_flight = nullptr;

PF_Err RecordRegistration(PF_PluginDataPtr, const A_u_char* name, const A_u_char* match_name,
                          const A_u_char* category, const A_u_char* entry_point_name, A_long kind,
                          A_long api_version_major, A_long api_version_minor, A_long reserved_info,
                          const A_u_char* support_url) {
  for (const A_u_char* text : {name, match_name, category, entry_point_name, support_url}) {
    registration_in_flight->texts.emplace_back(reinterpret_cast<const char*>(text));
  }
  registration_in_flight->numbers = {kind, api_version_major, api_version_minor, reserved_info};
  return 7;
}

// The same call as on Linux, through the Windows calling convention and
// the 32-bit `long` of the host.
TEST_F(WindowsModule, RegistersThroughTheModule) {
  const auto registration = Export<PF_PluginDataEntryFunction2Ptr>("PluginDataEntryFunction2");
  ASSERT_NE(registration, nullptr);
  Registration seen;
  registration_in_flight = &seen;
  EXPECT_EQ(registration(nullptr, RecordRegistration, nullptr, "host", "1.0"), 7);
  registration_in_flight = nullptr;
  EXPECT_EQ(seen.texts,
            (std::vector<std::string>{"KX Composite", "QV Composite", "Channel", "MainEntry",
                                      "https://www.adobe.com/go/ae_updates"}));
  EXPECT_EQ(seen.numbers, (std::vector<A_long>{0x65464B54, 13, 28, 8}));
}

// A host for the update-parameters-UI command: one suite, whose single call
// succeeds, fails with a code or throws.
enum class Update { SUCCEED, FAIL_513, THROW_BAD_ALLOC };

struct HostCase {
  const char* name;
  bool basic_suite;
  bool refuse_suites;
  Update update;
  PF_Err expected;
  int expected_releases;
};

struct HostState {
  const HostCase* behaviour;
  int acquired = 0;
  std::vector<std::string> released;
};
thread_local HostState* host_in_flight = nullptr;

PF_Err UpdateParamUi(PF_ProgPtr, PF_ParamIndex, const PF_ParamDef*) {
  switch (host_in_flight->behaviour->update) {
    case Update::SUCCEED:
      return PF_Err_NONE;
    case Update::FAIL_513:
      return PF_Err_INVALID_INDEX;
    case Update::THROW_BAD_ALLOC:
      throw std::bad_alloc();
  }
  return PF_Err_NONE;
}

const PF_ParamUtilsSuite2 PARAM_UTILS{UpdateParamUi};

SPErr AcquireSuite(const char*, int32_t, const void** suite) {
  if (host_in_flight->behaviour->refuse_suites)
    return 1;
  ++host_in_flight->acquired;
  *suite = &PARAM_UTILS;
  return 0;
}

SPErr ReleaseSuite(const char* name, int32_t version) {
  host_in_flight->released.push_back(std::string(name) + " " + std::to_string(version));
  return 0;
}

SPBasicSuite BASIC_SUITE{AcquireSuite, ReleaseSuite};

const HostCase HOST_CASES[] = {
    {"Succeeds", true, false, Update::SUCCEED, PF_Err_NONE, 1},
    {"CallbackCodePassesThrough", true, false, Update::FAIL_513, PF_Err_INVALID_INDEX, 1},
    {"NullBasicSuite", false, false, Update::SUCCEED, PF_Err_BAD_CALLBACK_PARAM, 0},
    {"RefusedSuite", true, true, Update::SUCCEED, PF_Err_BAD_CALLBACK_PARAM, 0},
    // Thrown in the test's runtime, unwound through the module's frames
    // (releasing the suite on the way) and caught by the module's runtime.
    {"BadAllocInCallback", true, false, Update::THROW_BAD_ALLOC, PF_Err_OUT_OF_MEMORY, 1},
};

class WindowsModuleCommand : public WindowsModule, public testing::WithParamInterface<HostCase> {};

TEST_P(WindowsModuleCommand, EndsAtMainEntryWithTheCodeAndSuitesReleased) {
  const HostCase& c = GetParam();
  const auto main_entry = Export<PF_MainEntryPtr>("MainEntry");
  ASSERT_NE(main_entry, nullptr);

  HostState host{&c, 0, {}};
  PF_InData in_data{};
  in_data.pica_basicP = c.basic_suite ? &BASIC_SUITE : nullptr;
  PF_OutData out_data{};
  std::vector<PF_ParamDef> defs(PARAM_COUNT);
  defs[PARAM_TRANSFER_MODE].u.pd.value = 1;
  std::vector<PF_ParamDef*> params;
  for (PF_ParamDef& def : defs)
    params.push_back(&def);

  host_in_flight = &host;
  const PF_Err err =
      main_entry(PF_Cmd_UPDATE_PARAMS_UI, &in_data, &out_data, params.data(), nullptr, nullptr);
  host_in_flight = nullptr;

  EXPECT_EQ(err, c.expected);
  EXPECT_EQ(host.acquired, c.expected_releases);
  EXPECT_EQ(host.released, std::vector<std::string>(c.expected_releases, "PF Param Utils Suite 2"));
}

INSTANTIATE_TEST_SUITE_P(Cases, WindowsModuleCommand, testing::ValuesIn(HOST_CASES),
                         [](const testing::TestParamInfo<HostCase>& info) {
                           return std::string(info.param.name);
                         });

}  // namespace
}  // namespace kx::test
