// PAM files, which every build reads and writes (the Windows one with no
// other type): a file laid out by hand, exact round trips at both depths,
// and damaged headers and pixels refused with a message.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <random>
#include <string>

#include "simhost/image/ImageFiles.h"
#include "tests/image/ImageFolder.h"

namespace {

namespace fs = std::filesystem;
using simhost::image::Image;
using simhost::image::ReadImage;
using simhost::image::WriteImage;
using simhost::pixels::Depth;

// Adds string forms of the folder's raw file access, so that a case can be spelled as a literal:
// Write stores the bytes and hands back the path, ready to pass straight to ReadImage, and Read
// returns a whole file for comparison with expected text.
class PamFilesTest : public kx::test::ImageFolder {
 protected:
  // The length comes from the string and not from a terminator, so zero bytes among the pixels
  // reach the file. A file already there under that name is replaced.
  fs::path Write(const std::string& name, const std::string& bytes) const {
    WriteBytes(Path(name), bytes.data(), bytes.size());
    return Path(name);
  }
  std::string Read(const fs::path& path) const {
    const std::vector<char> bytes = ReadBytes(path);
    return {bytes.begin(), bytes.end()};
  }
};

// Flattens an image to one number per channel in memory order, which is alpha, red, green, blue.
// It walks the whole buffer without looking at rowbytes, so padding after a row would show up as
// extra values. Only U8 and U16 images give meaningful numbers.
std::vector<int> Channels(const Image& image) {
  std::vector<int> out;
  for (std::size_t i = 0; i < image.bytes.size(); i += image.depth == Depth::U16 ? 2 : 1) {
    if (image.depth == Depth::U16) {
      uint16_t v;
      // Copied out because the buffer is bare bytes; the sample is in the machine's own byte
      // order, unlike the big-endian one in the file.
      std::memcpy(&v, image.bytes.data() + i, 2);
      out.push_back(v);
    } else {
      out.push_back(static_cast<int>(image.bytes[i]));
    }
  }
  return out;
}

// A repeatable noise image for the round trips. Its 37 x 5 = 185 pixels leave one over after
// groups of four, both in a row and in total. Any depth other than U8 is filled as 16-bit samples.
Image Pattern(Depth depth) {
  Image image = Image::Blank(depth, 37, 5);
  // The seed is fixed and the generator's output used directly, so each run gets the same pixels;
  // the standard defines this sequence, but not the results of its distributions.
  std::mt19937 random(11);
  if (depth == Depth::U8) {
    for (auto& b : image.bytes)
      b = std::byte(random() & 0xFF);
  } else {
    auto* p = reinterpret_cast<uint16_t*>(image.bytes.data());
    // The remainder by 32769 keeps 32768 itself possible, as the host's range includes both ends.
    for (std::size_t i = 0; i < image.bytes.size() / 2; ++i)
      p[i] = static_cast<uint16_t>(random() % 32769);
    // In order, these are the first pixel's alpha, red, green and blue. The 16-bit round trip
    // checks the file's bytes for this red and green, so the two must change together.
    p[0] = 0, p[1] = 1, p[2] = 16384, p[3] = 32768;  // the ends and the middle of the host's range
  }
  return image;
}

// Announces two pixels of four one-byte samples, so exactly 8 bytes must follow; the truncation
// cases count on that number.
const std::string HEADER8 =
    "P7\nWIDTH 2\nHEIGHT 1\nDEPTH 4\nMAXVAL 255\nTUPLTYPE RGB_ALPHA\nENDHDR\n";
// In file order, red first and alpha last: 10, 20, 30, 128 and then 200, 150, 100, 255. In the
// host's order the first pixel becomes 128, 10, 20, 30.
const std::string PIXELS8 = std::string("\x0a\x14\x1e\x80\xc8\x96\x64\xff", 8);

TEST_F(PamFilesTest, ReadsFilesLaidOutByHandIntoTheHostLayout) {
  // Each line in `fields` must end in a newline, since ENDHDR is put directly after it. The pixels
  // that follow need two times DEPTH samples.
  auto pam = [](const std::string& fields) {
    return "P7\nWIDTH 2\nHEIGHT 1\n" + fields + "ENDHDR\n";
  };
  const struct {
    const char* name;
    // Binary parts holding zero bytes are built with an explicit length; from a plain literal,
    // "\x00\x4d" would end up empty.
    std::string bytes;
    Depth depth;
    // Expected samples in the host's order, after scaling. In rgba16.pam the blue sample 1 becomes
    // 1 * 32768 / 65535, just over a half, and so rounds up to 1, while 32768 becomes 16384.25 and
    // rounds down to 16384.
    std::vector<int> argb;
  } cases[] = {
      {"rgba8.pam", HEADER8 + PIXELS8, Depth::U8, {128, 10, 20, 30, 255, 200, 150, 100}},
      // Five pixels: four reordered together, the fifth on its own.
      {"rgba8-five.pam",
       "P7\nWIDTH 5\nHEIGHT 1\nDEPTH 4\nMAXVAL 255\nTUPLTYPE RGB_ALPHA\nENDHDR\n" +
           std::string("\x01\x02\x03\x04\x05\x06\x07\x08\x09\x0a\x0b\x0c\x0d\x0e\x0f\x10"
                       "\xf1\xf2\xf3\xf4",
                       20),
       Depth::U8,
       {4, 1, 2, 3, 8, 5, 6, 7, 12, 9, 10, 11, 16, 13, 14, 15, 244, 241, 242, 243}},
      // Three rows, each moved up over the header as it is read; then with
      // a second image after the pixels, which is left alone.
      {"rgba8-rows.pam",
       "P7\nWIDTH 1\nHEIGHT 3\nDEPTH 4\nMAXVAL 255\nTUPLTYPE RGB_ALPHA\nENDHDR\n" +
           std::string("\x01\x02\x03\x04\x05\x06\x07\x08\x09\x0a\x0b\x0c", 12),
       Depth::U8,
       {4, 1, 2, 3, 8, 5, 6, 7, 12, 9, 10, 11}},
      {"rgba8-then-more.pam",
       HEADER8 + PIXELS8 + HEADER8 + PIXELS8 + "more",
       Depth::U8,
       {128, 10, 20, 30, 255, 200, 150, 100}},
      // Comments, blank lines, other spacing and order; samples big-endian,
      // 65535 as the host's 32768.
      {"rgba16.pam",
       std::string("P7\n# made by hand\nTUPLTYPE RGB_ALPHA\n\n  HEIGHT\t1\nWIDTH 1\nMAXVAL "
                   "65535\nDEPTH 4\nENDHDR\n") +
           std::string("\xff\xff\x80\x00\x00\x01\x80\x00", 8),
       Depth::U16,
       {16384, 32768, 16384, 1}},
      // Every tuple type, MAXVALs other than 255 and 65535 (one-byte samples
      // up to 255, two-byte ones above), and the PGM and PPM headers: each
      // scaled to the host's range, rounded to nearest, grey spread over
      // red, green and blue, missing alpha opaque.
      {"grey.pam", pam("DEPTH 1\nMAXVAL 255\nTUPLTYPE GRAYSCALE\n") + std::string("\x00\x4d", 2),
       Depth::U8, {255, 0, 0, 0, 255, 77, 77, 77}},
      {"grey-alpha.pam",
       pam("DEPTH 2\nMAXVAL 255\nTUPLTYPE GRAYSCALE_ALPHA\n") + std::string("\x4d\x80\x00\x00", 4),
       Depth::U8, {128, 77, 77, 77, 0, 0, 0, 0}},
      {"rgb.pam", pam("DEPTH 3\nMAXVAL 255\nTUPLTYPE RGB\n") + "\x0a\x14\x1e\xc8\x96\x64",
       Depth::U8, {255, 10, 20, 30, 255, 200, 150, 100}},
      // 5 of 15 is 85 of 255; 7 of 15 is 119.
      {"rgba-15.pam",
       pam("DEPTH 4\nMAXVAL 15\nTUPLTYPE RGB_ALPHA\n") + std::string("\x0f\x05\x00\x07\x00\x0f\x0f\x0f", 8),
       Depth::U8, {119, 255, 85, 0, 255, 0, 255, 255}},
      // 512 of 1023 is 16400 of the host's 32768.
      {"rgb-1023.pam",
       pam("DEPTH 3\nMAXVAL 1023\nTUPLTYPE RGB\n") +
           std::string("\x03\xff\x00\x00\x02\x00\x00\x00\x00\x00\x03\xff", 12),
       Depth::U16, {32768, 32768, 0, 16400, 32768, 0, 0, 32768}},
      {"black-and-white.pam", pam("DEPTH 1\nMAXVAL 1\nTUPLTYPE BLACKANDWHITE\n") + std::string("\x00\x01", 2),
       Depth::U8, {255, 0, 0, 0, 255, 255, 255, 255}},
      // No TUPLTYPE: the DEPTH says grey.
      {"untyped.pam", pam("DEPTH 1\nMAXVAL 3\n") + std::string("\x01\x02", 2), Depth::U8,
       {255, 85, 85, 85, 255, 170, 170, 170}},
      {"grey.pgm", "P5\n# made by hand\n2 1\n255\n" + std::string("\x00\xc8", 2), Depth::U8,
       {255, 0, 0, 0, 255, 200, 200, 200}},
      // 300 of 1000 is 9830.
      {"grey-1000.pgm", "P5 2 1 1000 " + std::string("\x01\x2c\x03\xe8", 4), Depth::U16,
       {32768, 9830, 9830, 9830, 32768, 32768, 32768, 32768}},
      {"rgb.ppm", "P6\n2 1\n255\n\x0a\x14\x1e\xc8\x96\x64", Depth::U8,
       {255, 10, 20, 30, 255, 200, 150, 100}},
      {"rgb-65535.ppm", "P6 1 1 65535\n" + std::string("\xff\xff\x80\x00\x00\x00", 6),
       Depth::U16, {32768, 32768, 16384, 0}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const auto read = ReadImage(Write(c.name, c.bytes));
    // Stops the test here, as there would be no pixels to compare in the checks below.
    ASSERT_TRUE(read.ok()) << read.error;
    EXPECT_EQ(read.image.depth, c.depth);
    // Checks only the number of pixels, not the shape: 5 x 1 pixels need 20 values.
    EXPECT_EQ(read.image.width * read.image.height * 4, static_cast<int32_t>(c.argb.size()));
    EXPECT_EQ(Channels(read.image), c.argb);
  }
}

TEST_F(PamFilesTest, RoundTripsAreExactAtEightAndSixteenBits) {
  for (const auto& [depth, maxval] :
       {std::pair{Depth::U8, "255"}, std::pair{Depth::U16, "65535"}}) {
    SCOPED_TRACE(maxval);
    const Image image = Pattern(depth);
    const fs::path path = dir_ / (std::string("a") + maxval + ".PAM");  // the extension in any case
    const auto written = WriteImage(image.AsView(), path);
    ASSERT_TRUE(written.ok()) << written.error;
    // Spelled out in full so that the order and spacing of the written header are pinned, not just
    // its meaning.
    const std::string header = std::string("P7\nWIDTH 37\nHEIGHT 5\nDEPTH 4\nMAXVAL ") + maxval +
                               "\nTUPLTYPE RGB_ALPHA\nENDHDR\n";
    const std::string file = Read(path);
    ASSERT_EQ(file.substr(0, header.size()), header);
    // Nothing may pad the rows or follow them: 37 * 5 * 4 = 740 bytes of pixels at 8 bits, 1480 at
    // 16.
    EXPECT_EQ(file.size(), header.size() + image.bytes.size());
    if (depth ==
        Depth::U16) {  // the first pixel's red, host 1, then green 16384: big-endian 2 and 32768
      // Red is 1 * 65535 / 32768, just under 2, and green 32767.5, which rounds up to 32768.
      // Reading scales them back to 1 and 16384, so nothing is lost.
      EXPECT_EQ(file.substr(header.size(), 4), std::string("\x00\x02\x80\x00", 4));
    }
    kx::test::ExpectReadsBackExactly(path, image);
  }
}

TEST_F(PamFilesTest, DamagedFilesAreRefusedWithAMessage) {
  // Adds no pixels, so most of these cases also lack their data. The message expected is still the
  // one about the header or the size, which must therefore be checked before the pixels are
  // missed.
  auto header = [](const std::string& lines) { return "P7\n" + lines + "ENDHDR\n"; };
  // Valid remaining lines, leaving the width, the height or an extra line as the only fault in a
  // header.
  const std::string rest = "DEPTH 4\nMAXVAL 255\nTUPLTYPE RGB_ALPHA\n";
  const struct {
    const char* name;
    std::string bytes;
    // Matched as a part of the error, so it may stop early. The 16 GiB is 65536 * 65536 pixels at
    // 4 bytes each.
    const char* message;
  } cases[] = {
      {"pixels.pam", HEADER8 + PIXELS8.substr(0, 7), "truncated PAM: 7 of 8 bytes of pixels"},
      {"no-pixels.pam", HEADER8, "truncated PAM: 0 of 8"},
      {"header.pam", HEADER8.substr(0, 30), "truncated PAM: the header has no ENDHDR"},
      {"width.pam", header("WIDTH two\nHEIGHT 1\n" + rest), "corrupt PAM header: WIDTH 'two'"},
      {"zero.pam", header("WIDTH 0\nHEIGHT 1\n" + rest), "corrupt PAM header: WIDTH '0'"},
      {"no-height.pam", header("WIDTH 2\n" + rest), "corrupt PAM header: no HEIGHT"},
      {"line.pam", header("WIDTH 2\nHEIGHT 1\nCOLOURS 4\n" + rest), "unknown line 'COLOURS 4'"},
      {"cmyk.pam", header("WIDTH 2\nHEIGHT 1\nDEPTH 4\nMAXVAL 255\nTUPLTYPE CMYK\n"),
       "PAM of DEPTH 4 and TUPLTYPE 'CMYK': the ones read are GRAYSCALE (DEPTH 1)"},
      {"depth.pam", header("WIDTH 2\nHEIGHT 1\nDEPTH 4\nMAXVAL 255\nTUPLTYPE RGB\n"),
       "PAM of DEPTH 4 and TUPLTYPE 'RGB'"},
      {"maxval.pam", header("WIDTH 2\nHEIGHT 1\nDEPTH 4\nMAXVAL 65536\nTUPLTYPE RGB_ALPHA\n"),
       "corrupt PAM header: MAXVAL 65536 over 65535"},
      {"sample.pam",
       header("WIDTH 1\nHEIGHT 1\nDEPTH 3\nMAXVAL 15\nTUPLTYPE RGB\n") +
           std::string("\x0f\x10\x00", 3),
       "corrupt PAM: a sample of 16 over its MAXVAL of 15"},
      {"pgm.pgm", "P5 2 1 255\n\x01", "truncated PGM: 1 of 2 bytes of pixels"},
      {"ppm.ppm", "P6 2 x 255\n", "corrupt PPM header: its height 'x"},
      {"ppm-large.ppm", "P6\n65536 65536\n65535\n",
       "too large: 65536x65536 pixels at 8 bits per channel need 16 GiB"},
      {"pgm-header.pgm", "P5\n# two\n2 1", "truncated PGM: the file ends in its header"},
      {"large.pam", header("WIDTH 65536\nHEIGHT 65536\n" + rest),
       "too large: 65536x65536 pixels at 8 bits per channel need 16 GiB"},
#ifdef KX_NO_IMAGE_LIBRARIES
      {"thumbnail.pam", "P7 332\n#XVVERSION:Version 2.28\n",
       "not an image file of a type read here (PAM, PGM/PPM)"},
#else
      {"thumbnail.pam", "P7 332\n#XVVERSION:Version 2.28\n",
       "not an image file of a type read here (PNG, OpenEXR"},
#endif
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const auto read = ReadImage(Write(c.name, c.bytes));
    EXPECT_FALSE(read.ok());
    EXPECT_NE(read.error.find(c.message), std::string::npos) << read.error;
    EXPECT_NE(read.error.find(c.name), std::string::npos) << read.error;
    // The message must stay on one line even where the bad text is followed by a newline in the
    // file.
    EXPECT_EQ(read.error.find('\n'), std::string::npos) << read.error;
    // A refused file must not hand back a partly filled image.
    EXPECT_FALSE(read.image.HasPixels());
  }
}

TEST_F(PamFilesTest, AFailedWriteLeavesNothingAndASuccessfulOneNoTemporary) {
  const Image image = Pattern(Depth::U8);
  // The parent folder does not exist, and the writer must not create it: it would appear among the
  // entries below.
  EXPECT_FALSE(WriteImage(image.AsView(), dir_ / "missing" / "out.pam").ok());
  // Calls WritePam directly to pass 12, a value it must refuse.
  EXPECT_FALSE(simhost::image::WritePam(image.AsView(), dir_ / "out.pam", 12).ok());
  // Has to come before the old file is written, while the folder should still be empty. Listing
  // all names catches a leftover whatever it is called.
  EXPECT_TRUE(Entries().empty());
  // These three bytes are no PAM file, so the read at the end succeeds only if the write replaced
  // them.
  Write("out.pam", "old");
  ASSERT_TRUE(WriteImage(image.AsView(), dir_ / "out.pam").ok());
  EXPECT_EQ(Entries(), std::vector<std::string>{"out.pam"});
  EXPECT_TRUE(ReadImage(dir_ / "out.pam").ok());
}

#ifdef KX_NO_IMAGE_LIBRARIES
// The Windows build: PNG and OpenEXR are named and refused, reading and writing.
TEST_F(PamFilesTest, WithoutTheLibrariesPngAndExrAreRefusedByName) {
  const Image image = Pattern(Depth::U8);
  const struct {
    const char* name;
    std::string signature;
    const char* message;
  } cases[] = {
      {"in.png", std::string("\x89PNG\r\n\x1a\n", 8),
       "PNG files need libpng, which this build lacks: use .pam"},
      {"in.exr", std::string("\x76\x2f\x31\x01", 4), "OpenEXR files need the OpenEXR library"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // The signature is followed only by zeros, so the refusal has to come from recognising the
    // type, not from decoding it.
    const auto read = ReadImage(Write(c.name, c.signature + std::string(64, '\0')));
    EXPECT_NE(read.error.find(c.message), std::string::npos) << read.error;
    // Takes the case's extension but a name of its own, so that the input just written cannot be
    // mistaken for output.
    const fs::path out = dir_ / (std::string("out") + fs::path(c.name).extension().string());
    const auto written = WriteImage(image.AsView(), out);
    EXPECT_NE(written.error.find(c.message), std::string::npos) << written.error;
    // The write's error is the path, a colon and a space, then the reason. Skipping the path's
    // length plus 2 leaves the reason, which must match what the check gives before any writing.
    EXPECT_EQ(simhost::image::CheckOutputType(out), written.error.substr(out.string().size() + 2));
    EXPECT_FALSE(fs::exists(out));
  }
  EXPECT_STREQ(simhost::image::IntegerImageExtension(), ".pam");
}
#endif

}  // namespace
