// Reads the cross-built Composite.aex as a file: what the host's loader and
// resource lookup will find in it. The path comes from the build
// (KX_WINDOWS_MODULE); a missing file fails every test.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <optional>
#include <string>

#include "tests/win/ExpectedPipl.h"
#include "tests/win/PeImage.h"

namespace kx::test {
namespace {

constexpr std::uint32_t SECTION_EXECUTABLE = 0x20000000;
constexpr std::uint32_t LANGUAGE_EN_US = 1033;

class WindowsModuleFile : public testing::Test {
 protected:
  static void SetUpTestSuite() {
    try {
      image_ = ReadPeImageFile(KX_WINDOWS_MODULE);
    } catch (const PeFormatError& e) {
      error_ = e.what();
    }
  }
  static void TearDownTestSuite() { image_.reset(); }
  void SetUp() override { ASSERT_TRUE(image_) << KX_WINDOWS_MODULE << ": " << error_; }

  static const PeResource* Resource(const std::string& type) {
    const auto it = std::find_if(image_->resources.begin(), image_->resources.end(),
                                 [&](const PeResource& r) { return r.type == type; });
    return it == image_->resources.end() ? nullptr : &*it;
  }

  static inline std::optional<PeImage> image_;
  static inline std::string error_;
};

TEST_F(WindowsModuleFile, IsA64BitDll) {
  EXPECT_EQ(image_->machine, PE_MACHINE_AMD64);
  EXPECT_EQ(image_->optional_magic, PE_MAGIC_PE32_PLUS);
  EXPECT_NE(image_->characteristics & PE_FILE_DLL, 0);
}

TEST_F(WindowsModuleFile, ExportsExactlyTheTwoEntryPointsByOrdinal) {
  EXPECT_EQ(image_->export_module_name, "Composite.aex");
  EXPECT_EQ(image_->export_function_count, 2u);
  ASSERT_EQ(image_->exports.size(), 2u);
  const struct {
    const char* name;
    std::uint32_t ordinal;
  } expected[] = {{"MainEntry", 1}, {"PluginDataEntryFunction2", 2}};
  for (const auto& e : expected) {
    SCOPED_TRACE(e.name);
    const auto it = std::find_if(image_->exports.begin(), image_->exports.end(),
                                 [&](const PeExport& x) { return x.name == e.name; });
    ASSERT_NE(it, image_->exports.end());
    EXPECT_EQ(it->ordinal, e.ordinal);
    // Code, not a forwarder string inside the export directory.
    EXPECT_TRUE(
        std::any_of(image_->sections.begin(), image_->sections.end(), [&](const PeSection& s) {
          return (s.characteristics & SECTION_EXECUTABLE) != 0 &&
                 it->rva - s.virtual_address < s.virtual_size;
        }));
  }
}

TEST_F(WindowsModuleFile, ResourcesAreThePropertyListAndTheManifestOnly) {
  ASSERT_EQ(image_->resources.size(), 2u);
  const PeResource* pipl = Resource("PIPL");
  ASSERT_NE(pipl, nullptr);
  EXPECT_EQ(pipl->name, "#16000");
  EXPECT_EQ(pipl->language, LANGUAGE_EN_US);
  const PeResource* manifest = Resource("#24");
  ASSERT_NE(manifest, nullptr);
  EXPECT_EQ(manifest->name, "#2");  // the id that the loader reads for a DLL
  EXPECT_EQ(manifest->language, LANGUAGE_EN_US);
}

TEST_F(WindowsModuleFile, ManifestRequestsAsInvoker) {
  const PeResource* manifest = Resource("#24");
  ASSERT_NE(manifest, nullptr);
  const std::string text(manifest->data.begin(), manifest->data.end());
  EXPECT_NE(text.find("<requestedExecutionLevel level=\"asInvoker\""), std::string::npos) << text;
}

TEST_F(WindowsModuleFile, PropertyListMatchesTheTable) {
  const PeResource* pipl = Resource("PIPL");
  ASSERT_NE(pipl, nullptr);
  ExpectPropertyList(pipl->data);
}

// The compiler's runtime is linked in: a DLL of it (libstdc++-6.dll,
// libgcc_s_seh-1.dll, libwinpthread-1.dll) would have to ship beside the
// module, where the host would not find it.
TEST_F(WindowsModuleFile, ImportsOnlySystemDlls) {
  EXPECT_FALSE(image_->imported_dlls.empty());
  for (std::string dll : image_->imported_dlls) {
    std::transform(dll.begin(), dll.end(), dll.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    EXPECT_TRUE(dll == "kernel32.dll" || dll == "msvcrt.dll" || dll == "ucrtbase.dll" ||
                dll.starts_with("api-ms-win-crt-"))
        << dll;
  }
}

}  // namespace
}  // namespace kx::test
