// The encoders write a file as they make it, to a sink that may refuse
// bytes (a full disk): each then stops at the first refusal, writes nothing
// after it, and says why; the PNG and TIFF encoders' threads stop with it
// rather than wait on a writer that has given up. Files written whole
// decode to the pixels encoded, seeking back where a format patches what
// it wrote.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "simhost/image/Codecs.h"
#include "simhost/image/ImageFiles.h"

namespace {

using simhost::image::ByteSink;
using simhost::image::Image;
using simhost::pixels::Depth;

// Bytes in memory, refusing every write once `limit` bytes have been taken.
class LimitedSink : public simhost::image::MemorySink {
 public:
  explicit LimitedSink(std::size_t limit) : limit_(limit) {}
  bool Write(std::span<const std::byte> bytes) override {
    const std::size_t held = this->bytes().size();
    if (refused_ || (held + bytes.size() > limit_ && Position() == held)) {
      ++refused_;
      return false;
    }
    return MemorySink::Write(bytes);
  }
  int refused() const { return refused_; }

 private:
  std::size_t limit_;
  int refused_ = 0;
};

// Wide and high enough for many PNG bands (half a megabyte of rows each),
// every sample different from its neighbours.
Image Pattern(Depth depth) {
  Image image = Image::Blank(depth, 1031, 400);
  for (std::size_t i = 0; i < image.bytes.size(); ++i)
    image.bytes[i] = static_cast<std::byte>((i * 7 + i / 4099) % 251);
  if (depth == Depth::U16) {
    for (std::size_t i = 0; i + 1 < image.bytes.size(); i += 2)
      image.bytes[i + 1] &= std::byte{0x7F};  // within 0..32767
  } else if (depth == Depth::F32) {
    auto* f = reinterpret_cast<float*>(image.bytes.data());
    for (std::size_t i = 0; i < image.bytes.size() / 4; ++i)
      f[i] = static_cast<float>(i % 97) / 96.0f;
  }
  return image;
}

struct EncoderCase {
  const char* name;
  Depth depth;
  std::string (*encode)(const simhost::pixels::ConstView& view, ByteSink& sink);
};

void PrintTo(const EncoderCase& c, std::ostream* os) {
  *os << c.name;
}

#ifndef KX_NO_IMAGE_LIBRARIES
std::string TiffEncoded(const simhost::pixels::ConstView& view, int bits, const char* compression,
                        int threads, ByteSink& sink) {
  simhost::image::WriteOptions options;
  options.compression = compression;
  options.threads = threads;
  return EncodeFootage(simhost::image::Footage::TIFF, view, bits, options, sink);
}
#endif

const EncoderCase ENCODERS[] = {
    {"Pam8", Depth::U8, [](const auto& v, ByteSink& s) { return EncodePam(v, 8, s); }},
    {"Pam16", Depth::U16, [](const auto& v, ByteSink& s) { return EncodePam(v, 16, s); }},
#ifndef KX_NO_IMAGE_LIBRARIES
    {"PngOneThread", Depth::U8,
     [](const auto& v, ByteSink& s) {
       return EncodePng(v, 8, simhost::image::PngWriteOptions(1, 1), s);
     }},
    {"PngSixteenThreads", Depth::U16,
     [](const auto& v, ByteSink& s) {
       return EncodePng(v, 16, simhost::image::PngWriteOptions(6, 16), s);
     }},
    {"Exr", Depth::F32, [](const auto& v, ByteSink& s) { return EncodeExr(v, {}, s); }},
    // TIFF's strips compressed on threads and written in order, or by
    // libtiff on one; its directory written last, then its offset patched.
    {"TiffDeflateSixteenThreads", Depth::U16,
     [](const auto& v, ByteSink& s) { return TiffEncoded(v, 16, "zip", 16, s); }},
    {"TiffLzwOneThread", Depth::U8,
     [](const auto& v, ByteSink& s) { return TiffEncoded(v, 8, "lzw", 1, s); }},
    {"TiffPackBits", Depth::U16,
     [](const auto& v, ByteSink& s) { return TiffEncoded(v, 16, "packbits", 4, s); }},
    {"TiffFloatLzw", Depth::F32,
     [](const auto& v, ByteSink& s) { return TiffEncoded(v, 32, "lzw", 3, s); }},
#endif
};

class EncoderSinkTest : public testing::TestWithParam<EncoderCase> {};

TEST_P(EncoderSinkTest, StopsAtTheFirstRefusedWriteAndSaysSo) {
  const EncoderCase& c = GetParam();
  const Image image = Pattern(c.depth);
  LimitedSink whole(SIZE_MAX);
  ASSERT_EQ(c.encode(image.AsView(), whole), "");
  const std::size_t size = whole.bytes().size();
  for (const std::size_t limit : {std::size_t{0}, std::size_t{40}, size / 3, size - 1}) {
    SCOPED_TRACE("refusing beyond " + std::to_string(limit) + " of " + std::to_string(size));
    LimitedSink sink(limit);
    const std::string error = c.encode(image.AsView(), sink);
    EXPECT_NE(error.find(simhost::image::SINK_FAILED), std::string::npos) << error;
    EXPECT_EQ(sink.refused(), 1) << "nothing is written after the first refusal";
    EXPECT_LE(sink.bytes().size(), limit);
  }
}

TEST_P(EncoderSinkTest, AFileWrittenWholeDecodesToThePixelsEncoded) {
  const EncoderCase& c = GetParam();
  const Image image = Pattern(c.depth);
  LimitedSink sink(SIZE_MAX);
  ASSERT_EQ(c.encode(image.AsView(), sink), "");
  const simhost::image::ReadResult read =
      simhost::image::DecodeImage(sink.bytes(), "memory", simhost::image::MemoryBudget{});
  ASSERT_TRUE(read.ok()) << read.error;
  ASSERT_EQ(read.image.depth, c.depth);
  ASSERT_EQ(read.image.width, image.width);
  ASSERT_EQ(read.image.height, image.height);
  if (c.depth != Depth::F32) {
    EXPECT_TRUE(read.image.bytes == image.bytes);
    return;
  }
  // OpenEXR stores colour premultiplied: straight colour comes back to
  // within float rounding where alpha is not 0.
  const auto* in = reinterpret_cast<const float*>(image.bytes.data());
  const auto* out = reinterpret_cast<const float*>(read.image.bytes.data());
  std::size_t wrong = 0;
  for (std::size_t i = 0; i < image.bytes.size() / 4; i += 4) {
    wrong += out[i] != in[i];
    for (std::size_t k = 1; k < 4 && in[i] > 0.0f; ++k)
      wrong += std::abs(out[i + k] - in[i + k]) > 1e-5f;
  }
  EXPECT_EQ(wrong, 0u);
}

INSTANTIATE_TEST_SUITE_P(Encoders, EncoderSinkTest, testing::ValuesIn(ENCODERS),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
