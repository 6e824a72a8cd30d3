// Decoding at the run's depth, row by row, gives exactly what decoding at
// the file's depth and converting the whole image gives, for every file
// depth and run depth but 16-bit files in float; the 16-bit files'
// 0..65535 reach the host's 0..32768 by rounding to nearest, and float as
// value / 65535 straight, for every one of the 65536 values.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <random>
#include <string>
#include <vector>

#ifndef KX_NO_IMAGE_LIBRARIES
#include <zlib.h>
#endif

#include "simhost/image/ImageFiles.h"
#include "tests/image/ImageFolder.h"

namespace {

using simhost::image::Image;
using simhost::pixels::Depth;

// width x height RGBA samples over a file's full range (not only values a
// host image would write), row after row; the first ones are the ends.
std::vector<uint16_t> FileSamples(int bits, int32_t width, int32_t height) {
  std::mt19937 random(11);
  const uint32_t top = bits == 16 ? 65535u : 255u;
  std::vector<uint16_t> samples(static_cast<std::size_t>(width * height) * 4u);
  for (auto& s : samples)
    s = static_cast<uint16_t>(random() % (top + 1));
  samples[0] = 0, samples[1] = static_cast<uint16_t>(top), samples[2] = 1, samples[3] = 0;
  return samples;
}

void PutSample(std::string& out, uint16_t v, int bits) {
  if (bits == 16)
    out += static_cast<char>(v >> 8);
  out += static_cast<char>(v & 0xFF);
}

std::string PamFile(int bits, int32_t width, int32_t height, const std::vector<uint16_t>& samples) {
  std::string out = "P7\nWIDTH " + std::to_string(width) + "\nHEIGHT " + std::to_string(height) +
                    "\nDEPTH 4\nMAXVAL " + (bits == 16 ? "65535" : "255") +
                    "\nTUPLTYPE RGB_ALPHA\nENDHDR\n";
  for (const uint16_t s : samples)
    PutSample(out, s, bits);
  return out;
}

#ifndef KX_NO_IMAGE_LIBRARIES
void PutBigEndian32(std::string& out, uint32_t v) {
  for (int shift = 24; shift >= 0; shift -= 8)
    out += static_cast<char>((v >> shift) & 0xFF);
}

void PutChunk(std::string& out, const char* type, const std::string& data) {
  PutBigEndian32(out, static_cast<uint32_t>(data.size()));
  const std::string body = type + data;
  out += body;
  PutBigEndian32(out, static_cast<uint32_t>(crc32(0, reinterpret_cast<const Bytef*>(body.data()),
                                                  static_cast<uInt>(body.size()))));
}

// An RGBA PNG laid out by hand: filter type 0 on every row, one IDAT.
std::string PngFile(int bits, int32_t width, int32_t height, const std::vector<uint16_t>& samples) {
  std::string raw;
  for (int32_t y = 0; y < height; ++y) {
    raw += '\0';
    for (std::size_t i = 0; i < static_cast<std::size_t>(width) * 4u; ++i)
      PutSample(raw, samples[static_cast<std::size_t>(y * width) * 4u + i], bits);
  }
  std::string compressed(compressBound(static_cast<uLong>(raw.size())), '\0');
  uLongf size = static_cast<uLongf>(compressed.size());
  EXPECT_EQ(compress(reinterpret_cast<Bytef*>(compressed.data()), &size,
                     reinterpret_cast<const Bytef*>(raw.data()), static_cast<uLong>(raw.size())),
            Z_OK);
  compressed.resize(size);
  std::string ihdr;
  PutBigEndian32(ihdr, static_cast<uint32_t>(width));
  PutBigEndian32(ihdr, static_cast<uint32_t>(height));
  ihdr += static_cast<char>(bits);
  ihdr += std::string("\x06\x00\x00\x00", 4);  // RGBA, deflate, adaptive filters, no interlacing
  std::string out = "\x89PNG\r\n\x1a\n";
  PutChunk(out, "IHDR", ihdr);
  PutChunk(out, "IDAT", compressed);
  PutChunk(out, "IEND", "");
  return out;
}

// 3 x 3 RGBA 8-bit, Adam7 interlaced (made outside this code): libpng
// decodes it whole, at the file's depth, before any conversion.
const unsigned char INTERLACED8[] = {
    0x89, 0x50, 0x4e, 0x47, 0x0d, 0x0a, 0x1a, 0x0a, 0x00, 0x00, 0x00, 0x0d, 0x49, 0x48, 0x44, 0x52,
    0x00, 0x00, 0x00, 0x03, 0x00, 0x00, 0x00, 0x03, 0x08, 0x06, 0x00, 0x00, 0x01, 0x21, 0x2f, 0x85,
    0x29, 0x00, 0x00, 0x00, 0x32, 0x49, 0x44, 0x41, 0x54, 0x78, 0xda, 0x63, 0xe0, 0x12, 0x39, 0xf1,
    0x9f, 0x21, 0x4a, 0x24, 0xe5, 0x3f, 0x03, 0x57, 0xc0, 0x89, 0xff, 0x51, 0x01, 0x40, 0x86, 0x91,
    0xc8, 0x34, 0x37, 0x06, 0xa3, 0x80, 0x69, 0x1e, 0x0c, 0x5c, 0x46, 0x27, 0x6c, 0x8d, 0x8c, 0xa6,
    0xfd, 0x8f, 0x32, 0x4a, 0x09, 0x04, 0x00, 0x3e, 0x39, 0x0e, 0xe2, 0xa0, 0x5a, 0x9e, 0x01, 0x00,
    0x00, 0x00, 0x00, 0x49, 0x45, 0x4e, 0x44, 0xae, 0x42, 0x60, 0x82};

// Float ARGB with colour above 1 and alpha 0 among the pixels: clipping and
// the division by alpha on reading both show.
Image FloatPattern(int32_t width, int32_t height) {
  Image image = Image::Blank(Depth::F32, width, height);
  std::mt19937 random(5);
  auto* p = reinterpret_cast<float*>(image.bytes.data());
  for (std::size_t i = 0; i < image.bytes.size() / sizeof(float); ++i) {
    p[i] = i % 4 == 0 ? static_cast<float>(random() % 5) / 4.0f
                      : static_cast<float>(random() % 1000) / 400.0f;
  }
  return image;
}
#endif

class DecodeAtDepthTest : public kx::test::ImageFolder {
 protected:
  // All 65536 16-bit values, 0..65535 in order: 128 x 128 pixels of 4, RGBA,
  // as a PAM and, where the build has libpng, a PNG; their names.
  std::vector<std::string> AllSixteenBitValues() const {
    constexpr int32_t SIDE = 128;
    std::vector<uint16_t> samples(65536);
    for (std::size_t v = 0; v < samples.size(); ++v)
      samples[v] = static_cast<uint16_t>(v);
    std::vector<std::string> names = {"all.pam"};
    const std::string pam = PamFile(16, SIDE, SIDE, samples);
    WriteBytes(Path("all.pam"), pam.data(), pam.size());
#ifndef KX_NO_IMAGE_LIBRARIES
    const std::string png = PngFile(16, SIDE, SIDE, samples);
    WriteBytes(Path("all.png"), png.data(), png.size());
    names.push_back("all.png");
#endif
    return names;
  }
};

TEST_F(DecodeAtDepthTest, EveryFileDepthAtEveryRunDepthAsConvertedAfterwards) {
  // 150 rows: more than one of the OpenEXR reader's bands.
  constexpr int32_t WIDTH = 37, HEIGHT = 150;
  std::vector<std::string> names;
  for (const int bits : {8, 16}) {
    const auto samples = FileSamples(bits, WIDTH, HEIGHT);
    const std::string pam = PamFile(bits, WIDTH, HEIGHT, samples);
    names.push_back("p" + std::to_string(bits) + ".pam");
    WriteBytes(Path(names.back()), pam.data(), pam.size());
#ifndef KX_NO_IMAGE_LIBRARIES
    const std::string png = PngFile(bits, WIDTH, HEIGHT, samples);
    names.push_back("p" + std::to_string(bits) + ".png");
    WriteBytes(Path(names.back()), png.data(), png.size());
#endif
  }
#ifndef KX_NO_IMAGE_LIBRARIES
  names.push_back("interlaced8.png");
  WriteBytes(Path(names.back()), INTERLACED8, sizeof INTERLACED8);
  names.push_back("f.exr");
  ASSERT_TRUE(simhost::image::WriteExr(FloatPattern(WIDTH, HEIGHT).AsView(), Path("f.exr")).ok());
#endif
  for (const std::string& name : names) {
    const auto own = simhost::image::ReadImage(Path(name));
    ASSERT_TRUE(own.ok()) << own.error;
    for (const Depth depth : {Depth::U8, Depth::U16, Depth::F32}) {
      // A 16-bit file in float is not rounded through the host's 16 bits
      // (SixteenBitFileValues... below).
      if (own.image.depth == Depth::U16 && depth == Depth::F32)
        continue;
      SCOPED_TRACE(testing::Message() << name << " at depth " << static_cast<int>(depth));
      simhost::image::OpenedImage file = simhost::image::OpenImage(Path(name), {});
      const auto read = simhost::image::DecodeImage(file, depth);
      ASSERT_TRUE(read.ok()) << read.error;
      const Image expected = simhost::image::ConvertDepth(own.image, depth);
      EXPECT_EQ(read.image.depth, depth);
      EXPECT_EQ(read.image.width, expected.width);
      EXPECT_EQ(read.image.height, expected.height);
      EXPECT_TRUE(read.image.bytes == expected.bytes);
    }
  }
}

TEST_F(DecodeAtDepthTest, SixteenBitFileValuesBecomeFloatStraight) {
  for (const std::string& name : AllSixteenBitValues()) {
    SCOPED_TRACE(name);
    simhost::image::OpenedImage file = simhost::image::OpenImage(Path(name), {});
    const auto read = simhost::image::DecodeImage(file, Depth::F32);
    ASSERT_TRUE(read.ok()) << read.error;
    const auto* host = reinterpret_cast<const float*>(read.image.bytes.data());
    int wrong = 0;
    for (uint32_t v = 0; v < 65536; ++v) {
      const std::size_t at = (v & ~3u) + ((v + 1) & 3u);
      const auto expected = static_cast<float>(v) / 65535.0f;
      if (host[at] != expected && ++wrong <= 5)
        ADD_FAILURE() << "file value " << v << " read as " << host[at] << ", not " << expected;
    }
    EXPECT_EQ(wrong, 0);
  }
}

TEST_F(DecodeAtDepthTest, SixteenBitFileValuesRoundToTheNearestHostValue) {
  for (const std::string& name : AllSixteenBitValues()) {
    SCOPED_TRACE(name);
    simhost::image::OpenedImage file = simhost::image::OpenImage(Path(name), {});
    const auto read = simhost::image::DecodeImage(file, Depth::U16);
    ASSERT_TRUE(read.ok()) << read.error;
    const auto* host = reinterpret_cast<const uint16_t*>(read.image.bytes.data());
    int wrong = 0;
    for (uint32_t v = 0; v < 65536; ++v) {
      // File RGBA becomes host ARGB: sample v of the file (channel v % 4)
      // lands in channel (v + 1) % 4 of its pixel. 65535 is odd, so no
      // value lies half-way between two host values.
      const std::size_t at = (v & ~3u) + ((v + 1) & 3u);
      const auto expected = static_cast<uint16_t>(std::floor(v * 32768.0 / 65535.0 + 0.5));
      if (host[at] != expected && ++wrong <= 5)
        ADD_FAILURE() << "file value " << v << " read as " << host[at] << ", not " << expected;
    }
    EXPECT_EQ(wrong, 0);
  }
}

}  // namespace
