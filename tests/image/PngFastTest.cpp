// The fast PNG reader against libpng on files built here: every filter type
// at widths around the vector widths, each format it reads, the pixel data
// split over many IDAT chunks, and damaged files, which it must refuse
// wherever libpng refuses them (it may refuse more: DecodePng then asks
// libpng, whose verdict the last test checks).
#include <gtest/gtest.h>
#include <zlib.h>

#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "simhost/image/Codecs.h"
#include "simhost/image/PngFast.h"

namespace {

using simhost::image::ConvertDepth;
using simhost::image::DecodePng;
using simhost::image::DecodePngFast;
using simhost::image::DecodePngWithLibpng;
using simhost::image::Image;
using simhost::image::PngFastHandles;
using simhost::image::PngUnfilter;
using simhost::pixels::Depth;
using Bytes = std::vector<std::byte>;

constexpr Depth DEPTHS[] = {Depth::U8, Depth::U16, Depth::F32};

void Put32(Bytes& out, uint32_t v) {
  for (int shift = 24; shift >= 0; shift -= 8)
    out.push_back(static_cast<std::byte>(v >> shift));
}

void PutChunk(Bytes& out, const char* type, const Bytes& data, bool good_crc = true) {
  Put32(out, static_cast<uint32_t>(data.size()));
  const std::size_t at = out.size();
  for (int i = 0; i < 4; ++i)
    out.push_back(static_cast<std::byte>(type[i]));
  out.insert(out.end(), data.begin(), data.end());
  const auto crc =
      crc32(0, reinterpret_cast<const Bytef*>(out.data() + at), static_cast<uInt>(out.size() - at));
  Put32(out, static_cast<uint32_t>(crc) ^ (good_crc ? 0u : 1u));
}

// The PNG standard's filters, forward (section 9), on one row of bytes.
int Predict(int filter, int a, int b, int c) {
  switch (filter) {
    case 1:
      return a;
    case 2:
      return b;
    case 3:
      return (a + b) / 2;
    case 4: {
      const int p = a + b - c, pa = std::abs(p - a), pb = std::abs(p - b), pc = std::abs(p - c);
      return pa <= pb && pa <= pc ? a : pb <= pc ? b : c;
    }
    default:
      return 0;
  }
}

struct Format {
  int bits;
  int colour;  // 0 grey, 2 RGB, 4 grey and alpha, 6 RGBA
  int Channels() const { return colour == 0 ? 1 : colour == 2 ? 3 : colour == 4 ? 2 : 4; }
  std::size_t PixelBytes() const { return static_cast<std::size_t>(Channels() * bits / 8); }
};

// Random rows (runs of one value here and there, so that the filters see
// both), filtered row y with filter (y + first_filter) % 5, as the zlib
// stream's input.
Bytes FilteredRows(const Format& format, uint32_t width, uint32_t height, int first_filter,
                   uint32_t seed) {
  std::mt19937 random(seed);
  const std::size_t row = width * format.PixelBytes(), pixel = format.PixelBytes();
  std::vector<uint8_t> plain(row * height);
  for (std::size_t i = 0; i < plain.size(); ++i)
    plain[i] = random() % 4 == 0 && i > 0 ? plain[i - 1] : static_cast<uint8_t>(random());
  Bytes out;
  for (uint32_t y = 0; y < height; ++y) {
    const int filter = static_cast<int>((y + static_cast<uint32_t>(first_filter)) % 5);
    out.push_back(static_cast<std::byte>(filter));
    const uint8_t* r = plain.data() + y * row;
    const uint8_t* up = y > 0 ? r - row : nullptr;
    for (std::size_t i = 0; i < row; ++i) {
      const int a = i >= pixel ? r[i - pixel] : 0;
      const int b = up ? up[i] : 0;
      const int c = up && i >= pixel ? up[i - pixel] : 0;
      out.push_back(static_cast<std::byte>(r[i] - Predict(filter, a, b, c)));
    }
  }
  return out;
}

Bytes Deflated(const Bytes& data) {
  uLongf size = compressBound(static_cast<uLong>(data.size()));
  Bytes out(size);
  EXPECT_EQ(
      compress2(reinterpret_cast<Bytef*>(out.data()), &size,
                reinterpret_cast<const Bytef*>(data.data()), static_cast<uLong>(data.size()), 6),
      Z_OK);
  out.resize(size);
  return out;
}

struct Png {
  uint32_t width = 1, height = 1;
  Format format{8, 6};
  int interlace = 0;
  Bytes stream;              // the zlib stream
  std::size_t split = 0;     // IDAT chunks of this many bytes; 0: one chunk
  bool empty_idats = false;  // a zero-length IDAT before each
  std::vector<std::pair<std::string, Bytes>> before, between, after;  // more chunks
  bool bad_idat_crc = false, bad_iend_crc = false, bad_ancillary_crc = false;
  std::size_t cut = 0;  // bytes cut from the end of the file

  Bytes File() const {
    Bytes out;
    for (const int c : {0x89, 0x50, 0x4e, 0x47, 0x0d, 0x0a, 0x1a, 0x0a})
      out.push_back(static_cast<std::byte>(c));
    Bytes ihdr;
    Put32(ihdr, width);
    Put32(ihdr, height);
    for (const int v : {format.bits, format.colour, 0, 0, interlace})
      ihdr.push_back(static_cast<std::byte>(v));
    PutChunk(out, "IHDR", ihdr);
    for (const auto& [type, data] : before)
      PutChunk(out, type.c_str(), data, !bad_ancillary_crc);
    const std::size_t step = split ? split : std::max<std::size_t>(stream.size(), 1);
    for (std::size_t at = 0; at < stream.size(); at += step) {
      if (empty_idats)
        PutChunk(out, "IDAT", {});
      const auto end = static_cast<std::ptrdiff_t>(std::min(stream.size(), at + step));
      PutChunk(out, "IDAT",
               Bytes(stream.begin() + static_cast<std::ptrdiff_t>(at), stream.begin() + end),
               !bad_idat_crc);
      if (at == 0) {
        for (const auto& [type, data] : between)
          PutChunk(out, type.c_str(), data);
      }
    }
    for (const auto& [type, data] : after)
      PutChunk(out, type.c_str(), data, !bad_ancillary_crc);
    PutChunk(out, "IEND", {}, !bad_iend_crc);
    out.resize(out.size() - cut);
    return out;
  }
};

Png Made(const Format& format, uint32_t width, uint32_t height, int first_filter = 0,
         uint32_t seed = 1) {
  Png png;
  png.width = width;
  png.height = height;
  png.format = format;
  png.stream = Deflated(FilteredRows(format, width, height, first_filter, seed));
  return png;
}

void ExpectSame(const Image& expected, const Image& got, const std::string& what) {
  ASSERT_EQ(got.depth, expected.depth) << what;
  ASSERT_EQ(got.width, expected.width) << what;
  ASSERT_EQ(got.height, expected.height) << what;
  ASSERT_EQ(got.rowbytes, expected.rowbytes) << what;
  ASSERT_EQ(got.bytes.size(), expected.bytes.size()) << what;
  EXPECT_TRUE(got.bytes == expected.bytes) << what;
}

// The file through both readers at every depth and both unfiltering codes.
void ExpectAsLibpng(const Bytes& file, const std::string& what) {
  Image reference;
  ASSERT_EQ(DecodePngWithLibpng(file, reference), "") << what;
  ASSERT_TRUE(PngFastHandles(file)) << what;
  for (const Depth depth : DEPTHS) {
    Image expected;
    ASSERT_EQ(DecodePngWithLibpng(file, expected, depth), "") << what;
    for (const PngUnfilter path : {PngUnfilter::SCALAR, PngUnfilter::VECTOR}) {
      Image got;
      ASSERT_EQ(DecodePngFast(file, depth, got, path), "") << what;
      ExpectSame(expected, got,
                 what + " at depth " + std::to_string(static_cast<int>(depth)) +
                     (path == PngUnfilter::SCALAR ? " scalar" : " vector"));
    }
  }
}

constexpr Format FORMATS[] = {{8, 6}, {16, 6}, {8, 2}, {16, 2}, {8, 0}, {16, 0}, {8, 4}, {16, 4}};

// Widths 1..70 cover the pixel loops' and the 16-byte loops' every tail;
// five rows per file give each filter once, on a first row and below one.
TEST(PngFast, EveryFilterAtEveryWidthAsLibpng) {
  for (const Format& format : FORMATS) {
    for (uint32_t width = 1; width <= 70; ++width) {
      const Png png = Made(format, width, 6, static_cast<int>(width % 5), width);
      ExpectAsLibpng(png.File(), std::to_string(format.bits) + "-bit colour type " +
                                     std::to_string(format.colour) + ", width " +
                                     std::to_string(width));
    }
  }
}

TEST(PngFast, DataSplitOverChunksAsLibpng) {
  struct Case {
    const char* name;
    std::size_t split;
    bool empty_idats;
  };
  const Case cases[] = {{"one byte per IDAT", 1, false},
                        {"7 bytes per IDAT, mid-row", 7, false},
                        {"zero-length IDATs between", 100, true},
                        {"a zero-length IDAT first", 0, true}};
  for (const Case& c : cases) {
    for (const Format& format : {Format{8, 6}, Format{16, 2}}) {
      Png png = Made(format, 37, 9, 2, 5);
      png.split = c.split;
      png.empty_idats = c.empty_idats;
      png.before = {{"tEXt", Bytes(20, std::byte{'x'})}};
      png.after = {{"tIME", Bytes(7, std::byte{1})}};
      ExpectAsLibpng(png.File(), c.name);
    }
  }
}

// Images of more rows than the reader inflates at a time (256 KiB of them)
// and files longer than it reads at a time (as much again), in IDAT chunks
// of 8 KiB as libpng writes them: rows and chunks cut at every boundary.
TEST(PngFast, ImagesLargerThanTheReadersBuffersAsLibpng) {
  for (const Format& format : {Format{8, 6}, Format{16, 6}, Format{8, 2}}) {
    Png png = Made(format, 900, 160, 1, 3);
    png.split = 8192;
    const Bytes file = png.File();
    ASSERT_GT(file.size(), std::size_t{256} << 10);
    ExpectAsLibpng(file, std::to_string(format.bits) + "-bit colour type " +
                             std::to_string(format.colour) + ", 900x160");
  }
}

// What each reader makes of a damaged file: the table is libpng's behaviour
// as observed with the libpng this was written against (1.6), which treats
// some damage as warnings. The fast reader refuses all damage to the image
// data; it must never accept what libpng refuses.
TEST(PngFast, DamageRefusedWhereLibpngRefusesIt) {
  const Format format{8, 6};
  const Bytes rows = FilteredRows(format, 23, 7, 0, 9);
  const std::size_t row = 1 + 23 * 4;
  auto with_stream = [&](Bytes stream) {
    Png png = Made(format, 23, 7);
    png.stream = std::move(stream);
    return png;
  };
  struct Case {
    const char* name;
    Png png;
    bool fast_accepts;
    bool libpng_accepts;
  };
  Png bad_idat_crc = with_stream(Deflated(rows)), bad_iend_crc = bad_idat_crc,
      bad_ancillary_crc = bad_idat_crc, cut_in_idat = bad_idat_crc, no_iend = bad_idat_crc,
      bad_filter = bad_idat_crc, trailing = bad_idat_crc, bad_adler = bad_idat_crc;
  bad_idat_crc.bad_idat_crc = true;
  bad_iend_crc.bad_iend_crc = true;
  bad_ancillary_crc.bad_ancillary_crc = true;
  bad_ancillary_crc.before = {{"tEXt", Bytes(5, std::byte{'y'})}};
  cut_in_idat.cut = 12 + 10;  // IEND and the IDAT's CRC and last bytes
  no_iend.cut = 12;
  Bytes filter5 = rows;
  filter5[3 * row] = std::byte{5};
  bad_filter.stream = Deflated(filter5);
  trailing.stream.insert(trailing.stream.end(), 4, std::byte{0x55});
  bad_adler.stream.back() ^= std::byte{1};
  const Bytes short_rows(rows.begin(), rows.end() - 1), long_rows = [&] {
    Bytes more = rows;
    more.insert(more.end(), rows.begin(), rows.begin() + static_cast<std::ptrdiff_t>(row));
    return more;
  }();
  Bytes stream_cut = Deflated(rows);
  stream_cut.resize(stream_cut.size() / 2);
  // The zlib header's CMF and FLG (RFC 1950) set, the check bits made right.
  auto with_header = [&](uint8_t cmf, uint8_t flags) {
    Bytes stream = Deflated(rows);
    stream[0] = std::byte{cmf};
    stream[1] = std::byte{static_cast<uint8_t>(flags + (31 - (cmf << 8 | flags) % 31) % 31)};
    return with_stream(std::move(stream));
  };
  const Case cases[] = {
      {"intact", with_stream(Deflated(rows)), true, true},
      {"bad IDAT CRC", bad_idat_crc, false, false},
      {"bad IEND CRC", bad_iend_crc, false, false},
      {"bad CRC of an ancillary chunk", bad_ancillary_crc, true, true},
      {"file cut inside the IDAT", cut_in_idat, false, false},
      {"file ends without IEND", no_iend, false, false},
      {"zlib stream cut", with_stream(stream_cut), false, false},
      {"stream a byte short", with_stream(Deflated(short_rows)), false, false},
      {"stream a row long", with_stream(Deflated(long_rows)), false, true},
      {"bad Adler-32", bad_adler, false, false},
      {"data after the stream", trailing, true, true},
      {"filter type 5", bad_filter, false, false},
      {"no zlib stream at all", with_stream(Bytes(40, std::byte{0xAB})), false, false},
      {"zlib header check bits wrong", [&] {
         Png png = with_header(0x78, 0x9C - 0x1C);
         png.stream[1] ^= std::byte{1};
         return png;
       }(), false, false},
      {"zlib window of 64 KiB", with_header(0x88, 0x80), false, false},
      {"zlib preset dictionary", with_header(0x78, 0xA0), false, false},
      {"zlib window of 512 bytes", with_header(0x18, 0x00), true, true},
  };
  for (const Case& c : cases) {
    const Bytes file = c.png.File();
    ASSERT_TRUE(PngFastHandles(file)) << c.name;
    Image reference, fast, combined;
    const std::string libpng_error = DecodePngWithLibpng(file, reference);
    EXPECT_EQ(libpng_error.empty(), c.libpng_accepts) << c.name << ": " << libpng_error;
    const std::string fast_error = DecodePngFast(file, Depth::U8, fast);
    EXPECT_EQ(fast_error.empty(), c.fast_accepts) << c.name << ": " << fast_error;
    if (!fast_error.empty()) {
      EXPECT_EQ(fast_error.rfind("corrupt or truncated PNG: ", 0), 0u) << fast_error;
      EXPECT_FALSE(fast.HasPixels()) << c.name;
    } else if (libpng_error.empty()) {
      ExpectSame(reference, fast, c.name);
    }
    // DecodePng gives libpng's verdict and pixels, whichever reader decided.
    EXPECT_EQ(DecodePng(file, Depth::U8, combined).empty(), c.libpng_accepts) << c.name;
    if (c.libpng_accepts)
      ExpectSame(reference, combined, std::string(c.name) + " through DecodePng");
  }
}

// Files of kinds the fast reader leaves to libpng; DecodePng still reads them.
TEST(PngFast, OtherKindsLeftToLibpng) {
  struct Case {
    const char* name;
    Png png;
  };
  Png trns = Made({8, 2}, 9, 4), plte = trns, critical = trns, two_runs = Made({8, 6}, 9, 4),
      interlaced = Made({8, 6}, 1, 1), packed = Made({8, 0}, 9, 4), palette = Made({8, 0}, 9, 4);
  trns.before = {{"tRNS", Bytes(6, std::byte{0})}};
  plte.before = {{"PLTE", Bytes(6, std::byte{7})}};
  critical.before = {{"ZZZZ", Bytes(3, std::byte{0})}};
  two_runs.split = 20;
  two_runs.between = {{"tEXt", Bytes(4, std::byte{'t'})}};
  interlaced.interlace = 1;  // one pixel: its only pass is the stream as written
  packed.format = {4, 0};    // 9 pixels of 4 bits: 5 bytes a row, as the 8-bit grey rows hold
  packed.width = 9;
  packed.stream = Deflated(FilteredRows({8, 0}, 5, 4, 0, 3));
  palette.format = {8, 3};
  palette.before = {{"PLTE", Bytes(256 * 3, std::byte{9})}};
  const Case cases[] = {{"tRNS", trns},
                        {"PLTE in an RGB file", plte},
                        {"an unknown critical chunk", critical},
                        {"IDAT chunks in two runs", two_runs},
                        {"interlaced", interlaced},
                        {"4 bits", packed},
                        {"palette", palette}};
  for (const Case& c : cases) {
    const Bytes file = c.png.File();
    EXPECT_FALSE(PngFastHandles(file)) << c.name;
    Image reference, combined;
    const std::string libpng_error = DecodePngWithLibpng(file, reference);
    EXPECT_EQ(DecodePng(file, Depth::U8, combined), libpng_error) << c.name;
    if (libpng_error.empty())
      ExpectSame(reference, combined, c.name);
  }
}

}  // namespace
