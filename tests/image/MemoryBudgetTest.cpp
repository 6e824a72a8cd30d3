// The run's memory budget: sizes as the command line takes them, the
// refusal's text, and files at the bounds of the readers' preflights read
// as before (a budget just large enough, pixels compressed as far as the
// codec goes).
#include <gtest/gtest.h>

#include "simhost/image/ImageFiles.h"
#include "tests/image/ImageFolder.h"

namespace {

using simhost::image::Image;
using simhost::image::MemoryBudget;
using simhost::pixels::Depth;

TEST(MemorySize, BytesOrBinarySuffixes) {
  const struct {
    const char* text;
    uint64_t bytes;  // 0: refused
  } cases[] = {
      {"4294967296", uint64_t{4} << 30},
      {"4G", uint64_t{4} << 30},
      {"512M", uint64_t{512} << 20},
      {"64k", uint64_t{64} << 10},
      {"1", 1},
      {"17179869183G", uint64_t{17179869183} << 30},
      {"17179869184G", 0},  // 2^64 bytes
      {"0", 0},
      {"", 0},
      {"G", 0},
      {"4GB", 0},
      {"4 G", 0},
      {"-1", 0},
      {"1.5G", 0},
      {"4T", 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    std::string error;
    const auto bytes = simhost::image::ParseMemorySize(c.text, error);
    EXPECT_EQ(bytes.value_or(0), c.bytes);
    EXPECT_EQ(error.empty(), c.bytes != 0) << error;
  }
}

TEST(MemorySize, TextsInBinaryUnits) {
  EXPECT_EQ(simhost::image::BytesText(57), "57 bytes");
  EXPECT_EQ(simhost::image::BytesText(1024), "1 KiB");
  EXPECT_EQ(simhost::image::BytesText(uint64_t{3} << 29), "1.5 GiB");
  EXPECT_EQ(simhost::image::BytesText(uint64_t{4} << 30), "4 GiB");
}

TEST(MemoryBudget, TheRefusalSaysSizeDepthNeedAndLimit) {
  const MemoryBudget budget{uint64_t{1} << 30, Depth::F32};
  EXPECT_EQ(simhost::image::CheckBudget({8192, 8192, Depth::U8}, uint64_t{1} << 30, budget), "");
  EXPECT_EQ(
      simhost::image::CheckBudget({8192, 8192, Depth::U8}, (uint64_t{1} << 30) + 1, budget),
      "too large: 8192x8192 pixels at 32 bits per channel need 1.0 GiB (1073741825 bytes), over "
      "the memory limit of 1 GiB");
  EXPECT_EQ(simhost::image::CheckBudget({int64_t{1} << 25, 1, Depth::U8}, 1, budget),
            "too large: 33554432x1 pixels, and a side may have at most 16777216");
}

using PreflightBoundsTest = kx::test::ImageFolder;

// Transparent black compresses as far as deflate goes (at the smallest
// level): close to its bound, and on the right side of it.
TEST_F(PreflightBoundsTest, FilesCompressedToTheLimitAndBudgetsJustLargeEnoughRead) {
  const Image png_image = Image::Blank(Depth::U8, 1024, 1024);
  const Image exr_image = Image::Blank(Depth::F32, 256, 64);
  ASSERT_TRUE(simhost::image::WriteImage(png_image.AsView(), Path("zero.png"),
                                         simhost::image::PngWriteOptions(simhost::image::MAX_PNG_COMPRESSION))
                  .ok());
  ASSERT_TRUE(simhost::image::WriteImage(exr_image.AsView(), Path("zero.exr")).ok());
  const auto compressed = ReadBytes(Path("zero.png")).size();
  EXPECT_LT(compressed * 900, png_image.bytes.size()) << "compressed to " << compressed;

  kx::test::ExpectReadsBackExactly(Path("zero.png"), png_image);
  kx::test::ExpectReadsBackExactly(Path("zero.exr"), exr_image);
  // Read at 8 bits: the 8-bit image alone; at float, the float image alone,
  // the 8-bit rows inflated and converted a few at a time.
  const uint64_t eight = png_image.bytes.size();
  EXPECT_TRUE(simhost::image::ReadImage(Path("zero.png"), {eight, Depth::U8}).ok());
  EXPECT_FALSE(simhost::image::ReadImage(Path("zero.png"), {eight - 1, Depth::U8}).ok());
  EXPECT_TRUE(simhost::image::ReadImage(Path("zero.png"), {eight * 4, Depth::F32}).ok());
  const auto refused = simhost::image::ReadImage(Path("zero.png"), {eight * 4 - 1, Depth::F32});
  EXPECT_NE(refused.error.find("zero.png: too large: 1024x1024 pixels at 32 bits per channel"),
            std::string::npos)
      << refused.error;
  EXPECT_FALSE(refused.image.HasPixels());
}

}  // namespace
