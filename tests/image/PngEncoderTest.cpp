// The PNG encoder's bands, levels and depths, checked by decoding its files
// with libpng directly (no transforms: the rows as stored) and comparing the
// samples with the host pixels converted by the file format's definition.
#include <gtest/gtest.h>
#include <png.h>

#include <csetjmp>
#include <cstring>
#include <random>

#include "simhost/image/ImageFiles.h"
#include "tests/image/ImageFolder.h"

namespace {

using simhost::image::Image;
using simhost::pixels::Depth;

// Wide enough that a band (half a megabyte of rows) is a few dozen rows,
// high enough for three bands and an odd last one.
constexpr int32_t WIDTH = 4099;
constexpr int32_t HEIGHT = 71;

// Smooth gradients (which the filters and matches find) under noise (which
// they do not), alpha varied, at the host's ranges.
Image Gradients(Depth depth) {
  Image image = Image::Blank(depth, WIDTH, HEIGHT);
  std::mt19937 random(11);
  const uint32_t top = depth == Depth::U8 ? 255 : 32768;
  for (int32_t y = 0; y < HEIGHT; ++y) {
    for (int32_t x = 0; x < WIDTH; ++x) {
      for (uint32_t c = 0; c < 4; ++c) {
        const uint32_t smooth =
            (static_cast<uint32_t>(x) * (c + 1) + static_cast<uint32_t>(y) * 3) % (top + 1);
        const uint32_t v = x % 7 == 0 ? static_cast<uint32_t>(random() % (top + 1)) : smooth;
        const std::size_t at =
            static_cast<std::size_t>(y) * static_cast<std::size_t>(image.rowbytes) +
            (static_cast<std::size_t>(x) * 4 + c) * (depth == Depth::U8 ? 1 : 2);
        if (depth == Depth::U8) {
          image.bytes[at] = static_cast<std::byte>(v);
        } else {
          const auto s = static_cast<uint16_t>(v);
          std::memcpy(&image.bytes[at], &s, 2);
        }
      }
    }
  }
  return image;
}

// The file's samples, RGBA, in the file's range (PNG: 16-bit 0..65535).
std::vector<uint32_t> Expected(const Image& image) {
  std::vector<uint32_t> samples;
  for (int32_t y = 0; y < image.height; ++y) {
    for (int32_t x = 0; x < image.width; ++x) {
      uint32_t argb[4];
      for (std::size_t c = 0; c < 4; ++c) {
        const std::size_t i =
            static_cast<std::size_t>(y) * static_cast<std::size_t>(image.rowbytes) +
            (static_cast<std::size_t>(x) * 4 + c) * (image.depth == Depth::U8 ? 1 : 2);
        if (image.depth == Depth::U8) {
          argb[c] = static_cast<uint8_t>(image.bytes[i]);
        } else {
          uint16_t s;
          std::memcpy(&s, &image.bytes[i], 2);
          argb[c] = (s * 65535u + 16384u) / 32768u;  // to nearest
        }
      }
      samples.insert(samples.end(), {argb[1], argb[2], argb[3], argb[0]});
    }
  }
  return samples;
}

struct Decoded {
  png_uint_32 width = 0, height = 0;
  int bits = 0, colour = -1;
  std::vector<uint32_t> samples;
  bool ok = false;
};

struct Source {
  const std::vector<char>* file;
  std::size_t pos;
};

void ReadFromMemory(png_structp png, png_bytep to, png_size_t n) {
  auto* source = static_cast<Source*>(png_get_io_ptr(png));
  if (source->file->size() - source->pos < n)
    png_error(png, "ends early");
  std::memcpy(to, source->file->data() + source->pos, n);
  source->pos += n;
}

// libpng's reading of the rows as stored, with its CRC and Adler-32 checks.
bool ReadRows(png_structp png, png_infop info, Decoded* out) {
  if (setjmp(png_jmpbuf(png)))
    return false;
  png_read_png(png, info, PNG_TRANSFORM_IDENTITY, nullptr);
  out->width = png_get_image_width(png, info);
  out->height = png_get_image_height(png, info);
  out->bits = png_get_bit_depth(png, info);
  out->colour = png_get_color_type(png, info);
  png_bytepp rows = png_get_rows(png, info);
  const std::size_t count = std::size_t{out->width} * 4;
  for (png_uint_32 y = 0; y < out->height; ++y) {
    for (std::size_t i = 0; i < count; ++i) {
      out->samples.push_back(out->bits == 16 ? uint32_t{rows[y][2 * i]} << 8 | rows[y][2 * i + 1]
                                             : uint32_t{rows[y][i]});
    }
  }
  return true;
}

Decoded DecodeWithLibpng(const std::vector<char>& file) {
  Decoded decoded;
  png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  png_infop info = png_create_info_struct(png);
  Source source{&file, 0};
  png_set_read_fn(png, &source, ReadFromMemory);
  decoded.ok = ReadRows(png, info, &decoded);
  png_destroy_read_struct(&png, &info, nullptr);
  return decoded;
}

using PngEncoderTest = kx::test::ImageFolder;

// Heavy for a unit test: 20 encodes of a 1 MB (8-bit) or 2 MB (16-bit)
// image, level 9 the slowest; about a second in all, more under ASan.
TEST_F(PngEncoderTest, EveryLevelDecodesToTheSamePixelsAtEightAndSixteenBits) {
  for (const Depth depth : {Depth::U8, Depth::U16}) {
    const Image image = Gradients(depth);
    const std::vector<uint32_t> expected = Expected(image);
    const int bits = depth == Depth::U8 ? 8 : 16;
    std::size_t stored = 0;
    for (int level = 0; level <= 9; ++level) {
      SCOPED_TRACE("bits " + std::to_string(bits) + ", level " + std::to_string(level));
      const auto path = Path("level" + std::to_string(level) + ".png");
      ASSERT_TRUE(simhost::image::WritePng(image.AsView(), path, bits, simhost::image::PngWriteOptions(level, 3)).ok());
      const std::vector<char> file = ReadBytes(path);
      const Decoded decoded = DecodeWithLibpng(file);
      ASSERT_TRUE(decoded.ok);
      EXPECT_EQ(decoded.width, static_cast<png_uint_32>(WIDTH));
      EXPECT_EQ(decoded.height, static_cast<png_uint_32>(HEIGHT));
      EXPECT_EQ(decoded.bits, bits);
      EXPECT_EQ(decoded.colour, PNG_COLOR_TYPE_RGB_ALPHA);
      EXPECT_TRUE(decoded.samples == expected);
      kx::test::ExpectReadsBackExactly(path, image);
      if (level == 0)
        stored = file.size();
      else
        EXPECT_LT(file.size(), stored) << "compressed";
    }
  }
}

// Rows that do not compress (per-pixel noise, as in grainy footage at its
// worst) come out hardly larger than stored at every level: a deflater that
// codes them anyway, without falling back to stored blocks, writes a quarter
// more.
TEST_F(PngEncoderTest, NoiseIsWrittenNearlyStored) {
  Image noise = Image::Blank(Depth::U8, WIDTH, HEIGHT);
  std::mt19937 random(5);
  for (std::byte& b : noise.bytes)
    b = static_cast<std::byte>(random());
  const std::vector<uint32_t> expected = Expected(noise);
  std::size_t stored = 0;
  for (const int level : {0, 1, 2, 6, 9}) {
    SCOPED_TRACE("level " + std::to_string(level));
    const auto path = Path("noise.png");
    ASSERT_TRUE(simhost::image::WritePng(noise.AsView(), path, 8,
                                         simhost::image::PngWriteOptions(level, 4))
                    .ok());
    const std::vector<char> file = ReadBytes(path);
    const Decoded decoded = DecodeWithLibpng(file);
    ASSERT_TRUE(decoded.ok);
    EXPECT_TRUE(decoded.samples == expected);
    if (level == 0)
      stored = file.size();
    else
      EXPECT_LE(file.size(), stored + stored / 100);
  }
}

// Heights around one and two bands (31 rows each at this width), written on
// one thread and on more threads than bands.
TEST_F(PngEncoderTest, BandsJoinAtOddHeightsAndTheBytesDoNotDependOnThreads) {
  const Image tall = Gradients(Depth::U8);
  for (const int32_t height : {1, 2, 30, 31, 32, 61, 62, 63, HEIGHT}) {
    SCOPED_TRACE("height " + std::to_string(height));
    const simhost::pixels::ConstView view{tall.bytes.data(), WIDTH, height, tall.rowbytes,
                                          Depth::U8};
    ASSERT_TRUE(simhost::image::WritePng(view, Path("one.png"), 8, simhost::image::PngWriteOptions(1, 1)).ok());
    ASSERT_TRUE(simhost::image::WritePng(view, Path("many.png"), 8, simhost::image::PngWriteOptions(1, 16)).ok());
    const std::vector<char> one = ReadBytes(Path("one.png"));
    EXPECT_EQ(one, ReadBytes(Path("many.png")));
    const Decoded decoded = DecodeWithLibpng(one);
    ASSERT_TRUE(decoded.ok);
    std::vector<uint32_t> expected = Expected(tall);
    expected.resize(static_cast<std::size_t>(WIDTH) * 4 * static_cast<std::size_t>(height));
    EXPECT_TRUE(decoded.samples == expected);
  }
}

}  // namespace
