// TiffLzw.h's coder judged by libtiff's LZW decoder (the files made in
// memory through TiffHandle.h): strips of every
// length up to a few tables' worth, so that the stream ends at every point
// of a table's growth (each code width, a Clear just before the end),
// of bytes that never repeat a pair and of runs that do.
#include <gtest/gtest.h>
#include <tiffio.h>

#include <algorithm>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "simhost/image/ByteSource.h"
#include "simhost/image/TiffHandle.h"
#include "simhost/image/TiffLzw.h"

namespace {

using simhost::image::DeflatedBytes;
using simhost::image::LzwEncoder;

// A file in memory.
class Bytes : public simhost::image::ByteSink {
 public:
  bool Write(std::span<const std::byte> bytes) override {
    if (position_ + bytes.size() > bytes_.size())
      bytes_.resize(position_ + bytes.size());
    std::copy(bytes.begin(), bytes.end(), bytes_.begin() + static_cast<std::ptrdiff_t>(position_));
    position_ += bytes.size();
    return true;
  }
  uint64_t Position() const override { return position_; }
  bool Seek(uint64_t position) override {
    position_ = static_cast<std::size_t>(position);
    return position <= bytes_.size();
  }
  const std::vector<std::byte>& bytes() const { return bytes_; }

 private:
  std::vector<std::byte> bytes_;
  std::size_t position_ = 0;
};

// What libtiff decodes from `coded` as the one strip of a grey 8-bit
// image one row of `length` pixels long (the file made in memory).
std::vector<std::byte> DecodedByLibtiff(std::span<const std::byte> coded, std::size_t length) {
  Bytes file;
  {
    simhost::image::TiffHandle out(file);
    EXPECT_TRUE(out.ok());
    TIFF* tiff = out.get();
    TIFFSetField(tiff, TIFFTAG_IMAGEWIDTH, static_cast<uint32_t>(length));
    TIFFSetField(tiff, TIFFTAG_IMAGELENGTH, 1);
    TIFFSetField(tiff, TIFFTAG_BITSPERSAMPLE, 8);
    TIFFSetField(tiff, TIFFTAG_SAMPLESPERPIXEL, 1);
    TIFFSetField(tiff, TIFFTAG_PHOTOMETRIC, PHOTOMETRIC_MINISBLACK);
    TIFFSetField(tiff, TIFFTAG_ROWSPERSTRIP, 1);
    TIFFSetField(tiff, TIFFTAG_COMPRESSION, COMPRESSION_LZW);
    TIFFWriteRawStrip(tiff, 0, const_cast<std::byte*>(coded.data()),
                      static_cast<tmsize_t>(coded.size()));
    EXPECT_TRUE(out.Close()) << out.message();
  }
  simhost::image::MemorySource source(file.bytes());
  simhost::image::TiffHandle in(source, uint64_t{1} << 24);
  EXPECT_TRUE(in.ok()) << in.message();
  std::vector<std::byte> decoded(length);
  const tmsize_t got =
      TIFFReadEncodedStrip(in.get(), 0, decoded.data(), static_cast<tmsize_t>(decoded.size()));
  decoded.resize(got < 0 ? 0 : static_cast<std::size_t>(got));
  return decoded;
}

TEST(TiffLzwTest, StripsOfEveryLengthDecodeByLibtiff) {
  // 2 bytes to 5000 of each: more than a table's 3836 codes for the
  // noise, which makes a code of nearly every byte.
  constexpr std::size_t LONGEST = 5000;
  const struct {
    const char* name;
    uint32_t alphabet;  // bytes drawn from 0 .. alphabet - 1
  } streams[] = {{"noise", 256}, {"runs of four bytes", 4}};
  for (const auto& s : streams) {
    SCOPED_TRACE(s.name);
    std::vector<std::byte> data(LONGEST);
    uint32_t state = 12345;
    for (std::byte& b : data) {
      state = state * 1664525u + 1013904223u;
      b = static_cast<std::byte>((state >> 24) % s.alphabet);
    }
    LzwEncoder encoder;
    DeflatedBytes coded;
    int wrong = 0;
    for (std::size_t length = 2; length <= LONGEST && wrong < 3; ++length) {
      coded.Clear();
      const std::span<const std::byte> piece(data.data(), length);
      ASSERT_TRUE(encoder.Encode(piece, coded));
      const std::vector<std::byte> decoded = DecodedByLibtiff(coded.bytes(), length);
      if (decoded.size() != length || !std::equal(decoded.begin(), decoded.end(), piece.begin()))
        ADD_FAILURE() << ++wrong << ": " << length << " bytes decode to " << decoded.size();
    }
  }
}

}  // namespace
