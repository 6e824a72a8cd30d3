// PNG and OpenEXR reading and writing: known files, round trips at each
// depth, and bad input refused with a message and no partial output.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <random>

#include "simhost/image/ImageFiles.h"
#include "tests/image/ImageFolder.h"

namespace {

namespace fs = std::filesystem;
using simhost::image::Image;
using simhost::image::ReadImage;
using simhost::pixels::Depth;

// Small PNGs made outside this code (zlib and the PNG chunk layout by hand).
// 2 x 1 RGBA 8-bit: (10, 20, 30, alpha 128), (200, 150, 100, alpha 255).
const unsigned char RGBA8[] = {
    0x89, 0x50, 0x4e, 0x47, 0x0d, 0x0a, 0x1a, 0x0a, 0x00, 0x00, 0x00, 0x0d, 0x49, 0x48, 0x44,
    0x52, 0x00, 0x00, 0x00, 0x02, 0x00, 0x00, 0x00, 0x01, 0x08, 0x06, 0x00, 0x00, 0x00, 0xf4,
    0x22, 0x7f, 0x8a, 0x00, 0x00, 0x00, 0x11, 0x49, 0x44, 0x41, 0x54, 0x78, 0x9c, 0x63, 0xe0,
    0x12, 0x91, 0x6b, 0x38, 0x31, 0x2d, 0xe5, 0x3f, 0x00, 0x0a, 0xc2, 0x03, 0x7e, 0x07, 0x7e,
    0x2c, 0xf3, 0x00, 0x00, 0x00, 0x00, 0x49, 0x45, 0x4e, 0x44, 0xae, 0x42, 0x60, 0x82};
// 1 x 1 RGBA 16-bit: red 65535, green 32768, blue 1, alpha 32768.
const unsigned char RGBA16[] = {
    0x89, 0x50, 0x4e, 0x47, 0x0d, 0x0a, 0x1a, 0x0a, 0x00, 0x00, 0x00, 0x0d, 0x49, 0x48, 0x44,
    0x52, 0x00, 0x00, 0x00, 0x01, 0x00, 0x00, 0x00, 0x01, 0x10, 0x06, 0x00, 0x00, 0x00, 0x4f,
    0x85, 0x18, 0xca, 0x00, 0x00, 0x00, 0x11, 0x49, 0x44, 0x41, 0x54, 0x78, 0x9c, 0x63, 0xf8,
    0xff, 0xbf, 0x81, 0x81, 0x81, 0xb1, 0x81, 0x01, 0x00, 0x12, 0xfd, 0x03, 0x00, 0x81, 0xbc,
    0x2c, 0x46, 0x00, 0x00, 0x00, 0x00, 0x49, 0x45, 0x4e, 0x44, 0xae, 0x42, 0x60, 0x82};
// 2 x 1 greyscale 8-bit without alpha: 0, 77.
const unsigned char GREY8[] = {
    0x89, 0x50, 0x4e, 0x47, 0x0d, 0x0a, 0x1a, 0x0a, 0x00, 0x00, 0x00, 0x0d, 0x49, 0x48,
    0x44, 0x52, 0x00, 0x00, 0x00, 0x02, 0x00, 0x00, 0x00, 0x01, 0x08, 0x00, 0x00, 0x00,
    0x00, 0xd1, 0x49, 0x20, 0x56, 0x00, 0x00, 0x00, 0x0b, 0x49, 0x44, 0x41, 0x54, 0x78,
    0x9c, 0x63, 0x60, 0xf0, 0x05, 0x00, 0x00, 0x50, 0x00, 0x4e, 0x8f, 0x31, 0x11, 0x04,
    0x00, 0x00, 0x00, 0x00, 0x49, 0x45, 0x4e, 0x44, 0xae, 0x42, 0x60, 0x82};

using ImageFilesTest = kx::test::ImageFolder;

// Copies the raw bytes into typed values with memcpy, which avoids alignment and aliasing trouble.
// The byte count must be a multiple of the channel size: the division rounds down while the copy
// takes every byte, so a remainder would run past the vector. Row padding, if an image had any,
// would come out as values too.
template <class Channel>
std::vector<Channel> Channels(const Image& image) {
  std::vector<Channel> out(image.bytes.size() / sizeof(Channel));
  std::memcpy(out.data(), image.bytes.data(), image.bytes.size());
  return out;
}

// An image of the depth with varied channels, partly transparent pixels and,
// in float, values above 1.
Image Pattern(Depth depth, int32_t width, int32_t height) {
  Image image = Image::Blank(depth, width, height);
  // The fixed seed gives the same pixels on every run, so a failure can be repeated.
  std::mt19937 random(7);
  if (depth == Depth::U8) {
    for (auto& b : image.bytes)
      b = std::byte(random() & 0xFF);
  } else if (depth == Depth::U16) {
    auto* p = reinterpret_cast<uint16_t*>(image.bytes.data());
    for (std::size_t i = 0; i < image.bytes.size() / 2; ++i)
      p[i] = static_cast<uint16_t>(random() % 32769);
    // Puts the ends and the middle of the range in the first pixel whatever the generator gave.
    // Its alpha is 0 over colour 1, 16384 and 32768, so a round trip that drops colour under zero
    // alpha fails. The image must have at least one pixel.
    p[0] = 0, p[1] = 1, p[2] = 16384, p[3] = 32768;
  } else {
    auto* p = reinterpret_cast<float*>(image.bytes.data());
    for (std::size_t i = 0; i < image.bytes.size() / 4; ++i) {
      // Channel 0 of each four is alpha. Quarters are exact in binary floating point, so a test
      // may compare alpha for equality; colour goes up to 999 / 250 = 3.996.
      p[i] = (i % 4 == 0) ? static_cast<float>(random() % 5) / 4.0f        // alpha 0, 0.25 .. 1
                          : static_cast<float>(random() % 1000) / 250.0f;  // colour 0 .. 4
    }
  }
  return image;
}

// A thumbnail's pixel is the mean of those it covers, colour weighted by
// alpha; a narrow image keeps its size and pixels.
TEST(Thumbnail, EachPixelTheMeanOfThoseItCovers) {
  // The first two cases halve the width, the third asks for more than the image has, and the last
  // shrinks 100 x 1 tenfold, where a height of 0.1 rows must still come out as 1.
  const struct {
    Depth depth;
    int32_t width, height, asked;
    int32_t thumb_width, thumb_height;
  } cases[] = {
      {Depth::U8, 640, 360, 320, 320, 180},
      {Depth::U16, 4, 2, 2, 2, 1},
      {Depth::F32, 3, 2, 320, 3, 2},
      {Depth::U8, 100, 1, 10, 10, 1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.width << "x" << c.height << " to " << c.asked);
    // Opaque red on even columns, transparent green on odd ones.
    Image f = Image::Blank(Depth::F32, c.width, c.height);
    auto* p = reinterpret_cast<PF_PixelFloat*>(f.bytes.data());
    // Parity is taken from the column, not from the running index, so the stripes stay vertical at
    // the odd width of 3, where the second row starts at index 3. The pixel's members are alpha,
    // red, green, blue.
    for (int32_t i = 0; i < c.width * c.height; ++i)
      p[i] = (i % c.width) % 2 == 0 ? PF_PixelFloat{1, 1, 0, 0} : PF_PixelFloat{0, 0, 1, 0};
    // The pattern is drawn once in float and converted, so one set of expectations serves every
    // source depth.
    const Image source = c.depth == Depth::F32 ? f : simhost::image::ConvertDepth(f, c.depth);
    const Image thumb = simhost::image::Thumbnail(source, c.asked);
    ASSERT_EQ(thumb.depth, Depth::U8);
    ASSERT_EQ(thumb.width, c.thumb_width);
    ASSERT_EQ(thumb.height, c.thumb_height);
    const auto* t = reinterpret_cast<const PF_Pixel*>(thumb.bytes.data());
    // In the shrunk cases a thumbnail pixel covers 2 or 10 columns, half of them opaque: alpha is
    // 255 / 2 = 127.5, rounded to 128. Red stays 255 and green 0 because the green pixels have
    // zero weight; a plain mean would mix the two.
    const bool same = c.thumb_width == c.width;
    // Same size: the pixels as they are; halved or less: half-transparent red.
    EXPECT_EQ(t[0].alpha, same ? 255 : 128);
    EXPECT_EQ(t[0].red, 255);
    EXPECT_EQ(t[0].green, 0);
    if (same) {
      // Column 1 is one of the transparent ones, so an unshrunk thumbnail must keep its alpha of
      // 0.
      EXPECT_EQ(t[1].alpha, 0);
    }
  }
}

TEST_F(ImageFilesTest, ReadsKnownPngsIntoTheHostLayout) {
  const struct {
    const char* name;
    const unsigned char* data;
    std::size_t size;
    Depth depth;
    // Expected channels in host order, alpha first, though the file stores it last. Sixteen-bit
    // samples are rescaled from 65535 to 32768: 32768 becomes 16384.25, so 16384, and 1 becomes
    // just over 0.5, so 1. Grey is repeated in the three colours with opaque alpha.
    std::vector<int> argb;
  } cases[] = {
      {"rgba8.png", RGBA8, sizeof RGBA8, Depth::U8, {128, 10, 20, 30, 255, 200, 150, 100}},
      {"rgba16.png", RGBA16, sizeof RGBA16, Depth::U16, {16384, 32768, 16384, 1}},
      {"grey8.png", GREY8, sizeof GREY8, Depth::U8, {255, 0, 0, 0, 255, 77, 77, 77}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    WriteBytes(Path(c.name), c.data, c.size);
    const auto read = ReadImage(Path(c.name));
    ASSERT_TRUE(read.ok()) << read.error;
    EXPECT_EQ(read.image.depth, c.depth);
    EXPECT_EQ(read.image.width * read.image.height * 4, static_cast<int32_t>(c.argb.size()));
    // Widened to int so that one expected list serves both depths and a mismatch prints as
    // numbers, not characters.
    std::vector<int> got;
    if (c.depth == Depth::U16) {
      for (uint16_t v : Channels<uint16_t>(read.image))
        got.push_back(v);
    } else {
      for (uint8_t v : Channels<uint8_t>(read.image))
        got.push_back(v);
    }
    EXPECT_EQ(got, c.argb);
  }
}

TEST_F(ImageFilesTest, PngRoundTripsAreExactAtEightAndSixteenBits) {
  for (const Depth depth : {Depth::U8, Depth::U16}) {
    // At 16 bits one host step is almost two file steps, so rounding to the file and back can
    // return the same value: 1 goes to 2 and back to 1.
    const Image image = Pattern(depth, 37, 5);
    const fs::path path = Path(depth == Depth::U8 ? "a8.png" : "a16.png");
    const auto written = simhost::image::WriteImage(image.AsView(), path);
    ASSERT_TRUE(written.ok()) << written.error;
    kx::test::ExpectReadsBackExactly(path, image);
  }
}

TEST_F(ImageFilesTest, ExrRoundTripKeepsFloatsAboveOne) {
  const Image image = Pattern(Depth::F32, 19, 7);
  ASSERT_TRUE(simhost::image::WriteImage(image.AsView(), Path("f.exr")).ok());
  const auto read = ReadImage(Path("f.exr"));
  ASSERT_TRUE(read.ok()) << read.error;
  ASSERT_EQ(read.image.depth, Depth::F32);
  ASSERT_EQ(read.image.bytes.size(), image.bytes.size());
  const auto want = Channels<float>(image), got = Channels<float>(read.image);
  // Steps a pixel at a time: i is its alpha, i + 1 to i + 3 its colour.
  for (std::size_t i = 0; i < want.size(); i += 4) {
    EXPECT_EQ(got[i], want[i]) << "alpha of pixel " << i / 4;
    if (want[i] == 0)
      continue;  // premultiplied storage keeps no colour without alpha
    // Colour is multiplied by alpha for the file and divided again on reading, which can round in
    // the last bits, as with alpha 0.75. The relative tolerance allows that but is far too tight
    // for half floats, so the default options have to keep full floats.
    for (std::size_t c = 1; c < 4; ++c)
      EXPECT_NEAR(got[i + c], want[i + c], 1e-6f * want[i + c]) << i / 4;
  }
}

// Written on threads, an image of several bands (each made ready while the
// one before is compressed) is the same file as on one thread, in half and
// float, in ZIP's 16-row and PIZ's 32-row chunks, at heights that end a
// band early; and read on threads, the same image.
TEST_F(ImageFilesTest, ExrBytesDoNotDependOnThreads) {
  const Image image = Pattern(Depth::F32, 23, 301);
  for (const auto samples : {simhost::image::SampleType::HALF, simhost::image::SampleType::FLOAT}) {
    for (const char* compression : {"zip", "piz"}) {
      for (const int32_t height : {1, 64, 65, 255, 301}) {
        SCOPED_TRACE(std::string(compression) + ", height " + std::to_string(height));
        // The view takes the top rows of the one tall image. A height of 64 fills its chunks
        // exactly in both compressions, 65 leaves one row over, 255 stops one row short, and 301
        // leaves 13 rows in the last chunk.
        const simhost::pixels::ConstView view{image.bytes.data(), image.width, height,
                                              image.rowbytes, Depth::F32};
        simhost::image::WriteOptions options;
        options.samples = samples;
        options.compression = compression;
        ASSERT_TRUE(simhost::image::WriteImage(view, Path("one.exr"), options).ok());
        // Nothing but the thread count changes between the two writes, so a differing byte can
        // only come from the threading.
        options.threads = 3;
        ASSERT_TRUE(simhost::image::WriteImage(view, Path("three.exr"), options).ok());
        EXPECT_EQ(ReadBytes(Path("one.exr")), ReadBytes(Path("three.exr")));
        // Read on threads (a band finished while the next is read), the
        // image read on one.
        simhost::image::ReadOptions reading;
        reading.threads = 3;
        const auto alone = ReadImage(Path("one.exr"));
        // Both reads take the same file, so a fault in the threaded writer cannot hide one in the
        // reader.
        const auto threaded = ReadImage(Path("one.exr"), {}, reading);
        ASSERT_TRUE(alone.ok() && threaded.ok()) << alone.error << threaded.error;
        EXPECT_TRUE(alone.image.bytes == threaded.image.bytes);
      }
    }
  }
}

TEST_F(ImageFilesTest, WritesConvertToTheFileDepth) {
  Image f = Image::Blank(Depth::F32, 1, 1);
  // Alpha, red, green, blue. Red 2.0 is clamped to 255 and blue -1.0 to 0, not wrapped; green 0.5
  // is 127.5 and rounds to 128.
  const float argb[4] = {1.0f, 2.0f, 0.5f, -1.0f};
  std::memcpy(f.bytes.data(), argb, sizeof argb);
  ASSERT_TRUE(simhost::image::WritePng(f.AsView(), Path("f8.png"), 8).ok());
  const auto read = ReadImage(Path("f8.png"));
  ASSERT_TRUE(read.ok()) << read.error;
  EXPECT_EQ(Channels<uint8_t>(read.image), (std::vector<uint8_t>{255, 255, 128, 0}));
}

TEST(ConvertDepth, EightBitsSurviveSixteenAndFloat) {
  // 64 pixels of 4 channels are 256 bytes, so each 8-bit value occurs once. The first pixel has
  // alpha 0 over colour 1, 2, 3, which would be lost if the conversion premultiplied.
  Image eight = Image::Blank(Depth::U8, 64, 1);
  for (std::size_t i = 0; i < eight.bytes.size(); ++i)
    eight.bytes[i] = std::byte(i & 0xFF);
  for (const Depth via : {Depth::U16, Depth::F32}) {
    const Image back =
        simhost::image::ConvertDepth(simhost::image::ConvertDepth(eight, via), Depth::U8);
    EXPECT_TRUE(back.bytes == eight.bytes);
  }
}

TEST_F(ImageFilesTest, BadInputIsRefusedWithAMessage) {
  std::vector<unsigned char> png(RGBA8, RGBA8 + sizeof RGBA8);
  std::vector<unsigned char> corrupt = png;
  // The signature and IHDR take 33 bytes and IDAT's length and type 8 more, so the pixel data
  // starts at 41 and this is its fifth byte. The lengths stay right, unlike in the 50-byte
  // truncated case, which ends after 9 of the 17 data bytes.
  corrupt[45] ^= 0x40;  // inside the compressed pixels: the chunk's CRC fails
  std::vector<char> exr;
  {
    Image image = Pattern(Depth::F32, 8, 8);
    ASSERT_TRUE(simhost::image::WriteExr(image.AsView(), Path("good.exr")).ok());
    exr = ReadBytes(Path("good.exr"));
  }
  std::vector<char> bad_exr = exr;
  // The first 8 bytes, OpenEXR's magic number and version, are kept so that the file is still
  // recognised and fails in its header instead of as an unknown type.
  for (std::size_t i = 8; i < 40 && i < bad_exr.size(); ++i)
    bad_exr[i] = 'x';
  // Starts with the mark of a plain-text PPM, yet must get the same answer as any unknown file.
  const std::string text = "P3 this is not an image";

  const struct {
    const char* name;
    std::vector<char> bytes;
    // Tells a missing file from an empty one, since both have no bytes here.
    bool create;
    const char* message;
  } cases[] = {
      {"missing.png", {}, false, "no such file"},
      {"empty.png", {}, true, "empty file"},
      {"text.png",
       {text.begin(), text.end()},
       true,
       "not an image file of a type read here (PNG, OpenEXR, TIFF, JPEG, DPX, Radiance HDR, PAM, "
       "PGM/PPM, Targa)"},
      {"truncated.png", {png.begin(), png.begin() + 50}, true, "corrupt or truncated PNG"},
      {"corrupt.png", {corrupt.begin(), corrupt.end()}, true, "corrupt or truncated PNG"},
      {"signature.png", {png.begin(), png.begin() + 8}, true, "truncated PNG"},
      {"truncated.exr",
       {exr.begin(), exr.begin() + static_cast<std::ptrdiff_t>(exr.size() / 2)},
       true,
       "truncated OpenEXR"},
      {"header.exr", {exr.begin(), exr.begin() + 30}, true, "truncated OpenEXR"},
      {"corrupt.exr", {bad_exr.begin(), bad_exr.end()}, true, "OpenEXR"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    if (c.create)
      WriteBytes(Path(c.name), c.bytes.data(), c.bytes.size());
    const auto read = ReadImage(Path(c.name));
    EXPECT_FALSE(read.ok());
    EXPECT_NE(read.error.find(c.message), std::string::npos) << read.error;
    EXPECT_NE(read.error.find(c.name), std::string::npos) << read.error;
    // A refused file must not hand back pixels decoded before the error.
    EXPECT_FALSE(read.image.HasPixels());
  }
  const auto folder = ReadImage(dir_);
  EXPECT_NE(folder.error.find("is a folder"), std::string::npos) << folder.error;
}

TEST_F(ImageFilesTest, FailedWritesLeaveNothingBehind) {
  const Image image = Pattern(Depth::U8, 4, 4);
  fs::create_directories(Path("taken.png"));
  // Taken after the folder is made, so that taken.png belongs to the expected listing and only
  // what a write adds or removes shows.
  const auto before = Entries();
  const struct {
    fs::path path;
    const char* message;
  } cases[] = {
      {Path("no_such_folder") / "out.png", "no such folder"},
      {Path("taken.png"), "is a folder"},
      {Path("out.bmp"), "unknown image type '.bmp'"},
      {Path("out.jpg"), "no pixels to write"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.path.string());
    // Only the .jpg case gets an empty view; the others pass good pixels, so the path alone can be
    // what is refused.
    const auto written = simhost::image::WriteImage(
        c.path.extension() == ".jpg" ? simhost::pixels::ConstView{} : image.AsView(), c.path);
    EXPECT_FALSE(written.ok());
    EXPECT_NE(written.error.find(c.message), std::string::npos) << written.error;
    EXPECT_EQ(Entries(), before);
  }
  // Calls the PNG writer directly, first with a bit depth of 12, then with a valid depth but no
  // pixels; neither may create out.png.
  EXPECT_FALSE(simhost::image::WritePng(image.AsView(), Path("out.png"), 12).ok());
  EXPECT_FALSE(simhost::image::WritePng({}, Path("out.png"), 8).ok());
  EXPECT_EQ(Entries(), before);
}

TEST_F(ImageFilesTest, AWriteReplacesTheFileAndLeavesNoTemporary) {
  // The old content is not a PNG, so the read at the end succeeds only if the write really
  // replaced it.
  WriteBytes(Path("out.png"), "old", 3);
  ASSERT_TRUE(simhost::image::WriteImage(Pattern(Depth::U8, 3, 3).AsView(), Path("out.png")).ok());
  // The whole listing is compared, so a temporary file left beside the image would appear as a
  // second name.
  EXPECT_EQ(Entries(), std::vector<std::string>{"out.png"});
  EXPECT_TRUE(ReadImage(Path("out.png")).ok());
}

}  // namespace
