// TiffLzw.h's coder judged by libtiff's LZW decoder, and TiffLzwDecoder.h
// by the bytes coded, by libtiff's encoder and by TiffLzw.h's (the files
// made in memory through TiffHandle.h): strips of every length up to a
// few tables' worth, so that the stream ends at every point of a table's
// growth (each code width, a Clear just before the end), of bytes that
// never repeat a pair and of runs that do; and strips that are not LZW
// (bad codes, cut short, random bytes) refused, or kept within the output.
#include <gtest/gtest.h>
#include <tiffio.h>

#include <algorithm>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "simhost/image/ByteSink.h"
#include "simhost/image/ByteSource.h"
#include "simhost/image/TiffHandle.h"
#include "simhost/image/TiffLzw.h"
#include "simhost/image/TiffLzwDecoder.h"

namespace {

using simhost::image::DeflatedBytes;
using simhost::image::LzwDecoder;
using simhost::image::LzwEncoder;
using simhost::image::MemorySink;

// The file in memory of a grey 8-bit image one row of `length` pixels
// long in one LZW strip: `bytes` coded by libtiff, or, `coded`, as they are.
MemorySink OneRowFile(std::span<const std::byte> bytes, std::size_t length, bool coded) {
  MemorySink file;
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
  auto* data = const_cast<std::byte*>(bytes.data());
  const auto size = static_cast<tmsize_t>(bytes.size());
  if (coded)
    TIFFWriteRawStrip(tiff, 0, data, size);
  else
    TIFFWriteEncodedStrip(tiff, 0, data, size);
  EXPECT_TRUE(out.Close()) << out.message();
  return file;
}

// What libtiff decodes from `coded` as the one strip of a grey 8-bit
// image one row of `length` pixels long (the file made in memory).
std::vector<std::byte> DecodedByLibtiff(std::span<const std::byte> coded, std::size_t length) {
  const MemorySink file = OneRowFile(coded, length, true);
  simhost::image::MemorySource source(file.bytes());
  simhost::image::TiffHandle in(source, uint64_t{1} << 24);
  EXPECT_TRUE(in.ok()) << in.message();
  std::vector<std::byte> decoded(length);
  const tmsize_t got =
      TIFFReadEncodedStrip(in.get(), 0, decoded.data(), static_cast<tmsize_t>(decoded.size()));
  decoded.resize(got < 0 ? 0 : static_cast<std::size_t>(got));
  return decoded;
}

// The strip libtiff's own LZW encoder makes of `data`.
std::vector<std::byte> CodedByLibtiff(std::span<const std::byte> data) {
  const MemorySink file = OneRowFile(data, data.size(), false);
  simhost::image::MemorySource source(file.bytes());
  simhost::image::TiffHandle in(source, uint64_t{1} << 24);
  EXPECT_TRUE(in.ok()) << in.message();
  std::vector<std::byte> coded(static_cast<std::size_t>(TIFFGetStrileByteCount(in.get(), 0)));
  const tmsize_t got =
      TIFFReadRawStrip(in.get(), 0, coded.data(), static_cast<tmsize_t>(coded.size()));
  coded.resize(got < 0 ? 0 : static_cast<std::size_t>(got));
  return coded;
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

// Bytes from 0 .. alphabet - 1, of a fixed seed.
std::vector<std::byte> Drawn(std::size_t length, uint32_t alphabet, uint32_t seed) {
  std::vector<std::byte> data(length);
  for (std::byte& b : data) {
    seed = seed * 1664525u + 1013904223u;
    b = static_cast<std::byte>((seed >> 24) % alphabet);
  }
  return data;
}

// What the decoder makes of `coded` as `size` bytes: its message, and the
// bytes (all of them, or none where refused).
struct Decoded {
  std::string error;
  std::vector<std::byte> bytes;
};
Decoded Decode(LzwDecoder& decoder, std::span<const std::byte> coded, std::size_t size) {
  std::vector<std::byte> out(size + LzwDecoder::SLACK);
  Decoded d{decoder.Decode(coded, out.data(), size), {}};
  if (d.error.empty())
    d.bytes.assign(out.begin(), out.begin() + static_cast<std::ptrdiff_t>(size));
  return d;
}

TEST(TiffLzwTest, DecoderStripsOfEveryLengthDecodeToTheirBytes) {
  constexpr std::size_t LONGEST = 5000;
  const struct {
    const char* name;
    uint32_t alphabet;
  } streams[] = {{"noise", 256}, {"runs of four bytes", 4}, {"one byte", 1}};
  LzwDecoder decoder;
  simhost::image::LzwEncoder encoder;
  for (const auto& s : streams) {
    SCOPED_TRACE(s.name);
    const std::vector<std::byte> data = Drawn(LONGEST, s.alphabet, 12345);
    int wrong = 0;
    for (std::size_t length = 1; length <= LONGEST && wrong < 3; ++length) {
      const std::span<const std::byte> piece(data.data(), length);
      DeflatedBytes ours;
      ASSERT_TRUE(encoder.Encode(piece, ours));
      const std::vector<std::byte> theirs = CodedByLibtiff(piece);
      for (const std::span<const std::byte> coded : {ours.bytes(), std::span(theirs)}) {
        const Decoded d = Decode(decoder, coded, length);
        if (!d.error.empty() || !std::equal(d.bytes.begin(), d.bytes.end(), piece.begin()))
          ADD_FAILURE() << ++wrong << ": " << length << " bytes: " << d.error;
        // Fewer bytes asked for: the first of them, the rest not read.
        const Decoded half = Decode(decoder, coded, (length + 1) / 2);
        if (!half.error.empty() || !std::equal(half.bytes.begin(), half.bytes.end(), piece.begin()))
          ADD_FAILURE() << ++wrong << ": the first half of " << length << ": " << half.error;
      }
    }
  }
}

// Codes of 9 bits, most significant first, as a strip's bytes.
std::vector<std::byte> Codes(std::initializer_list<uint32_t> codes) {
  std::vector<std::byte> bytes;
  uint32_t bits = 0;
  int held = 0;
  for (const uint32_t code : codes) {
    bits = bits << 9 | code;
    for (held += 9; held >= 8; held -= 8)
      bytes.push_back(static_cast<std::byte>(bits >> (held - 8)));
  }
  if (held > 0)
    bytes.push_back(static_cast<std::byte>(bits << (8 - held)));
  return bytes;
}

TEST(TiffLzwTest, DecoderStripsNotOfTheirBytesAreRefused) {
  const struct {
    const char* name;
    std::vector<std::byte> coded;
    const char* refusal;  // how the message starts
  } cases[] = {
      {"no bytes", {}, "LZW strip ends"},
      {"End before the bytes", Codes({256, 'a', 257}), "LZW strip ends"},
      {"codes ending before the bytes", Codes({256, 'a', 'b'}), "LZW strip ends"},
      {"a code past the table", Codes({256, 'a', 'b', 300}), "corrupt LZW strip"},
      {"the next code with no string before", Codes({256, 258, 'a'}), "corrupt LZW strip"},
      {"a made code first", Codes({256, 259}), "corrupt LZW strip"},
  };
  LzwDecoder decoder;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const Decoded d = Decode(decoder, c.coded, 8);
    EXPECT_EQ(d.error.rfind(c.refusal, 0), 0u) << d.error;
  }
}

// Codes at the widths TIFF gives them after a Clear: 9 bits, one more
// each time the entry about to be made needs it (one code early).
std::vector<std::byte> CodesGrowing(const std::vector<uint32_t>& codes) {
  std::vector<std::byte> bytes;
  uint64_t bits = 0;
  int held = 0, width = 9;
  uint32_t next = 258;
  for (std::size_t i = 0; i < codes.size(); ++i) {
    bits = bits << width | codes[i];
    for (held += width; held >= 8; held -= 8)
      bytes.push_back(static_cast<std::byte>(bits >> (held - 8)));
    if (i >= 2 && next < 4096 && ++next >= (uint32_t{1} << width) - 1 && width < 12)
      ++width;
  }
  if (held > 0)
    bytes.push_back(static_cast<std::byte>(bits << (8 - held)));
  return bytes;
}

// A stream whose table fills and goes on without a Clear (which no
// encoder writes) is read as libtiff reads it: no more entries are made.
TEST(TiffLzwTest, DecoderATableFullAndNotClearedReadsAsLibtiffReadsIt) {
  constexpr std::size_t ENTRIES = 4096 - 258;
  for (const std::size_t literals : {ENTRIES, ENTRIES + 2, ENTRIES + 50}) {
    SCOPED_TRACE(literals);
    std::vector<uint32_t> codes{256};
    for (std::size_t i = 0; i < literals; ++i)
      codes.push_back('a' + static_cast<uint32_t>(i % 7));
    codes.push_back(257);
    const std::vector<std::byte> coded = CodesGrowing(codes);
    LzwDecoder decoder;
    const Decoded d = Decode(decoder, coded, literals);
    EXPECT_TRUE(d.error.empty()) << d.error;
    EXPECT_EQ(d.bytes, DecodedByLibtiff(coded, literals));
  }
}

TEST(TiffLzwTest, DecoderAStripCutShortIsRefusedAtEveryLength) {
  const std::vector<std::byte> data = Drawn(3000, 256, 777);
  simhost::image::LzwEncoder encoder;
  DeflatedBytes coded;
  ASSERT_TRUE(encoder.Encode(data, coded));
  LzwDecoder decoder;
  // The last two bytes hold End and at most the last code's last bits.
  for (std::size_t cut = 0; cut + 2 < coded.bytes().size(); ++cut) {
    const Decoded d = Decode(decoder, coded.bytes().first(cut), data.size());
    ASSERT_FALSE(d.error.empty()) << cut << " of " << coded.bytes().size() << " bytes";
  }
}

TEST(TiffLzwTest, DecoderRandomBytesStayWithinTheOutput) {
  LzwDecoder decoder;
  for (uint32_t seed = 1; seed <= 2000; ++seed) {
    const std::vector<std::byte> coded = Drawn(64 + seed % 512, 256, seed);
    for (const std::size_t size : {std::size_t{1}, std::size_t{17}, std::size_t{4096}}) {
      // Run under the sanitizers: only that it returns, within its bytes.
      std::vector<std::byte> out(size + LzwDecoder::SLACK);
      decoder.Decode(coded, out.data(), size);
    }
  }
}

}  // namespace
