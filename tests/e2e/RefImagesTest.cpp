// Every committed reference image against the effect's render of the same
// shrunk sample pair. On a mismatch the render and a difference image are
// written beside the expected image, and named.
#include <gtest/gtest.h>

#include <cctype>
#include <filesystem>
#include <ostream>
#include <string>

#include "simhost/image/ImageFiles.h"
#include "tests/e2e/E2e.h"
#include "tests/e2e/RefImages.h"

namespace e2e {
namespace {

const fs::path REF_DIR = KX_REFIMAGES_DIR;

}  // namespace

// For the failure messages: the file, not the bytes of the record.
void PrintTo(const RefImage& ref, std::ostream* os) {
  *os << ref.file;
}

namespace {

class RefImagesTest : public testing::TestWithParam<RefImage> {};

// Two steps of the depth on premultiplied channels: the reference rounds
// the exact value and the host a single-precision one, so next to a half
// step a channel may differ by one step, and its alpha by one more.
TEST_P(RefImagesTest, TheEffectRendersTheReferenceImage) {
  const RefImage& ref = GetParam();
  const fs::path expected_file = REF_DIR / ref.file;
  const fs::path actual_file = Beside(expected_file, ".actual.png");
  const fs::path diff_file = Beside(expected_file, ".diff.png");
  std::error_code ignored;
  fs::remove(actual_file, ignored);
  fs::remove(diff_file, ignored);

  Scratch scratch;
  const ProgramRun run =
      Render({"--layer", (REF_DIR / "bottom.png").string(), "--top", (REF_DIR / "top.png").string(),
              "--mode", std::to_string(ref.entry), "--opacity", REF_OPACITY_ARG, "--rgb-only",
              REF_RGB_ONLY ? "on" : "off", "--depth", std::to_string(ref.bits), "-o",
              scratch / "out.png"});
  ASSERT_EQ(run.status, 0) << run.err;
  const Image actual = ReadFile(scratch / "out.png");
  const Image expected = ReadFile(expected_file.string());
  ASSERT_TRUE(expected.HasPixels()) << expected_file << ": run `make refimages`";
  const float step = ref.bits == 16 ? 1.0f / 32768.0f : 1.0f / 255.0f;
  const float difference = MaxDifference(actual, expected);
  if (difference <= 2 * step + 1e-6f)
    return;
  EXPECT_TRUE(simhost::image::WritePng(actual.AsView(), actual_file, ref.bits).ok());
  EXPECT_TRUE(
      simhost::image::WritePng(DifferenceImage(actual, expected).AsView(), diff_file, 8).ok());
  ADD_FAILURE() << "the render differs from " << expected_file << " by " << difference / step
                << " steps; written beside it: " << actual_file << " and " << diff_file;
}

INSTANTIATE_TEST_SUITE_P(Entries, RefImagesTest, testing::ValuesIn(RefImages()),
                         [](const testing::TestParamInfo<RefImage>& info) {
                           std::string name = fs::path(info.param.file).stem().string();
                           for (char& c : name)
                             c = std::isalnum(static_cast<unsigned char>(c)) ? c : '_';
                           return name;
                         });

}  // namespace
}  // namespace e2e
