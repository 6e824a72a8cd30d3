// TIFF as simhost reads and writes it with libtiff, without OpenImageIO's
// module: what it writes read back by OpenImageIO at each depth and
// compression, on one thread and several (the same bytes), its tags read
// by libtiff; files laid out by libtiff with every kind of extra sample,
// read as OpenImageIO's reader reads them (the table's readings are
// that reader's, taken through the module); a corrupt strip refused; and
// none of it loading the module.
#include <gtest/gtest.h>
#include <tiffio.h>

#include <OpenImageIO/imageio.h>

#include <cmath>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "simhost/image/FootageModule.h"
#include "simhost/image/ImageFiles.h"
#include "tests/image/ImageFolder.h"

namespace {

namespace fs = std::filesystem;
using simhost::image::Image;
using simhost::image::ReadImage;
using simhost::image::WriteImage;
using simhost::image::WriteOptions;
using simhost::pixels::Depth;

// Three strips of 32 rows, the last short; noise enough to fill LZW's table.
constexpr int32_t WIDTH = 203, HEIGHT = 70;

uint32_t Hash(uint32_t x, uint32_t y, uint32_t c) {
  uint32_t h = x * 73856093u ^ y * 19349663u ^ c * 83492791u;
  h ^= h >> 13;
  h *= 0x5bd1e995u;
  return h ^ (h >> 15);
}

// Host sample c (ARGB) of pixel (x, y): smooth runs and noise, alpha 0 in
// places, floats beyond 0..1.
double HostSample(Depth depth, int32_t x, int32_t y, int c) {
  const uint32_t h =
      Hash(static_cast<uint32_t>(x), static_cast<uint32_t>(y), static_cast<uint32_t>(c));
  const bool smooth = y % 3 == 0;
  const double unit = smooth ? ((x + c * 7) % 50) / 49.0 : (h % 1000) / 999.0;
  switch (depth) {
    case Depth::U8:
      return std::round(unit * 255);
    case Depth::U16:
      return std::round(unit * 32768);
    case Depth::F32:
      return unit * 1.5 - 0.25;
  }
  return 0;
}

Image Noise(Depth depth) {
  Image image = Image::Blank(depth, WIDTH, HEIGHT);
  for (int32_t y = 0; y < HEIGHT; ++y) {
    std::byte* row = image.bytes.data() + static_cast<std::size_t>(y) * image.rowbytes;
    for (int32_t x = 0; x < WIDTH; ++x) {
      for (int c = 0; c < 4; ++c) {
        const double v = HostSample(depth, x, y, c);
        const std::size_t i = static_cast<std::size_t>(x) * 4 + static_cast<std::size_t>(c);
        if (depth == Depth::U8) {
          row[i] = static_cast<std::byte>(v);
        } else if (depth == Depth::U16) {
          const auto s = static_cast<uint16_t>(v);
          std::memcpy(row + 2 * i, &s, 2);
        } else {
          const auto f = static_cast<float>(v);
          std::memcpy(row + 4 * i, &f, 4);
        }
      }
    }
  }
  return image;
}

// The stored value of a host sample: 16 bits over 0..65535, to nearest.
double StoredSample(Depth depth, double host) {
  return depth == Depth::U16 ? std::round(host * 65535.0 / 32768.0) : host;
}

struct Tags {
  uint16_t compression = 0, predictor = 0, bits = 0, format = 0, samples = 0, extras = 0;
  uint16_t extra = 0;
  uint32_t rows_per_strip = 0;
};

Tags TagsOf(const fs::path& path) {
  Tags t;
  TIFF* tiff = TIFFOpen(path.c_str(), "r");
  if (!tiff) {
    ADD_FAILURE() << "libtiff cannot open " << path;
    return t;
  }
  uint16_t* extra = nullptr;
  t.predictor = PREDICTOR_NONE;  // where the compression has no predictor
  TIFFGetFieldDefaulted(tiff, TIFFTAG_COMPRESSION, &t.compression);
  TIFFGetField(tiff, TIFFTAG_PREDICTOR, &t.predictor);
  TIFFGetFieldDefaulted(tiff, TIFFTAG_BITSPERSAMPLE, &t.bits);
  TIFFGetFieldDefaulted(tiff, TIFFTAG_SAMPLEFORMAT, &t.format);
  TIFFGetFieldDefaulted(tiff, TIFFTAG_SAMPLESPERPIXEL, &t.samples);
  TIFFGetFieldDefaulted(tiff, TIFFTAG_ROWSPERSTRIP, &t.rows_per_strip);
  if (TIFFGetField(tiff, TIFFTAG_EXTRASAMPLES, &t.extras, &extra) && t.extras > 0)
    t.extra = extra[0];
  // Every strip decodes, libtiff says nothing.
  std::vector<std::byte> strip(static_cast<std::size_t>(TIFFStripSize(tiff)));
  for (uint32_t s = 0; s < TIFFNumberOfStrips(tiff); ++s) {
    EXPECT_GT(TIFFReadEncodedStrip(tiff, s, strip.data(), static_cast<tmsize_t>(strip.size())), 0)
        << "strip " << s;
  }
  TIFFClose(tiff);
  return t;
}

using TiffFilesTest = kx::test::ImageFolder;

TEST_F(TiffFilesTest, WrittenStripsDecodeToTheSamplesOnAnyThreads) {
  const struct {
    const char* compression;
    uint16_t code;
    bool predicted;
  } compressions[] = {{"", COMPRESSION_ADOBE_DEFLATE, true},
                      {"zip", COMPRESSION_ADOBE_DEFLATE, true},
                      {"lzw", COMPRESSION_LZW, true},
                      {"packbits", COMPRESSION_PACKBITS, false},
                      {"none", COMPRESSION_NONE, false}};
  const struct {
    Depth depth;
    OIIO::TypeDesc type;
    uint16_t bits, format, predictor;
  } depths[] = {
      {Depth::U8, OIIO::TypeDesc::UINT8, 8, SAMPLEFORMAT_UINT, PREDICTOR_HORIZONTAL},
      {Depth::U16, OIIO::TypeDesc::UINT16, 16, SAMPLEFORMAT_UINT, PREDICTOR_HORIZONTAL},
      {Depth::F32, OIIO::TypeDesc::FLOAT, 32, SAMPLEFORMAT_IEEEFP, PREDICTOR_FLOATINGPOINT}};
  for (const auto& d : depths) {
    const Image image = Noise(d.depth);
    for (const auto& c : compressions) {
      SCOPED_TRACE(std::to_string(d.bits) + " bits, compression '" + c.compression + "'");
      std::vector<char> first;
      for (const int threads : {1, 5}) {
        WriteOptions options;
        options.compression = c.compression;
        options.threads = threads;
        const fs::path path = Path("t" + std::to_string(threads) + ".tif");
        const auto written = WriteImage(image.AsView(), path, options);
        ASSERT_TRUE(written.ok()) << written.error;
        if (threads == 1) {
          first = ReadBytes(path);
        } else {
          EXPECT_TRUE(ReadBytes(path) == first) << "the bytes depend on the threads";
        }
      }
      const fs::path path = Path("t1.tif");
      const Tags tags = TagsOf(path);
      EXPECT_EQ(tags.compression, c.code);
      EXPECT_EQ(tags.predictor, c.predicted ? d.predictor : PREDICTOR_NONE);
      EXPECT_EQ(tags.bits, d.bits);
      EXPECT_EQ(tags.format, d.format);
      EXPECT_EQ(tags.samples, 4);
      EXPECT_EQ(tags.extras, 1);
      EXPECT_EQ(tags.extra, EXTRASAMPLE_UNASSALPHA);
      EXPECT_EQ(tags.rows_per_strip, 32u);

      OIIO::ImageSpec config, layout;
      config.attribute("oiio:UnassociatedAlpha", 1);
      auto in = OIIO::ImageInput::create(path.string());
      ASSERT_TRUE(in && in->open(path.string(), layout, config)) << OIIO::geterror();
      ASSERT_EQ(layout.width, WIDTH);
      ASSERT_EQ(layout.height, HEIGHT);
      ASSERT_EQ(layout.nchannels, 4);
      EXPECT_EQ(layout.format, d.type);
      std::vector<double> samples(static_cast<std::size_t>(WIDTH) * HEIGHT * 4);
      ASSERT_TRUE(in->read_image(0, 0, 0, 4, OIIO::TypeDesc::DOUBLE, samples.data()))
          << in->geterror();
      const double full = d.depth == Depth::U8 ? 255 : d.depth == Depth::U16 ? 65535 : 1;
      int wrong = 0;
      for (int32_t y = 0; y < HEIGHT; ++y) {
        for (int32_t x = 0; x < WIDTH; ++x) {
          for (int k = 0; k < 4; ++k) {
            // RGBA in the file, ARGB in the host.
            const double want = StoredSample(d.depth, HostSample(d.depth, x, y, (k + 1) % 4));
            const double got =
                samples[(static_cast<std::size_t>(y) * WIDTH + static_cast<std::size_t>(x)) * 4 +
                        static_cast<std::size_t>(k)] *
                full;
            // OpenImageIO converts through float: within a hundredth of a step.
            const double slack = d.depth == Depth::F32 ? 1e-6 : 1e-2;
            if (std::abs(got - want) > slack && ++wrong <= 5)
              ADD_FAILURE() << "pixel " << x << "," << y << " channel " << k << ": " << got
                            << ", not " << want;
          }
        }
      }
      EXPECT_EQ(wrong, 0);
    }
  }
}

// Noise(U16) as OpenImageIO writes it in strips of 48 rows (across the
// reader's bands of 64) or in tiles of 16, read back on one thread and on
// several: the host's samples exactly, whichever thread read a band.
TEST_F(TiffFilesTest, ReadOnThreadsAsOnOne) {
  const Image source = Noise(Depth::U16);
  std::vector<uint16_t> stored;  // RGBA over 0..65535
  for (int32_t y = 0; y < HEIGHT; ++y) {
    for (int32_t x = 0; x < WIDTH; ++x) {
      for (int k = 0; k < 4; ++k) {
        stored.push_back(static_cast<uint16_t>(
            StoredSample(Depth::U16, HostSample(Depth::U16, x, y, (k + 1) % 4))));
      }
    }
  }
  const struct {
    const char* name;
    const char* compression;
    int tile;  // 0: strips of 48 rows
  } layouts[] = {{"strips-lzw.tif", "lzw", 0},
                 {"strips-zip.tif", "zip", 0},
                 {"tiles-zip.tif", "zip", 16},
                 {"tiles-none.tif", "none", 16}};
  for (const auto& l : layouts) {
    SCOPED_TRACE(l.name);
    OIIO::ImageSpec layout(WIDTH, HEIGHT, 4, OIIO::TypeDesc::UINT16);
    layout.attribute("compression", l.compression);
    layout.attribute("oiio:UnassociatedAlpha", 1);
    if (l.tile) {
      layout.tile_width = layout.tile_height = l.tile;
    } else {
      layout.attribute("tiff:RowsPerStrip", 48);
    }
    const fs::path path = Path(l.name);
    auto out = OIIO::ImageOutput::create(path.string());
    ASSERT_TRUE(out && out->open(path.string(), layout));
    ASSERT_TRUE(out->write_image(OIIO::TypeDesc::UINT16, stored.data())) << out->geterror();
    ASSERT_TRUE(out->close());
    if (!l.tile) {
      ASSERT_EQ(TagsOf(path).rows_per_strip, 48u);
    }
    for (const int threads : {1, 4}) {
      SCOPED_TRACE(std::to_string(threads) + " threads");
      simhost::image::ReadOptions options;
      options.threads = threads;
      const auto read = ReadImage(path, {}, options);
      ASSERT_TRUE(read.ok()) << read.error;
      EXPECT_EQ(read.image.depth, Depth::U16);
      EXPECT_TRUE(read.image.bytes == source.bytes);
    }
  }
}

// A file of 4x2 pixels of 8-bit samples 20 + 30 c + p (sample c of pixel
// p), laid out by libtiff with the photometric, samples and ExtraSamples
// given (none: no such tag).
void WriteExtraSamples(const fs::path& path, uint16_t photometric, uint16_t samples,
                       const std::vector<uint16_t>& extras) {
  TIFF* tiff = TIFFOpen(path.c_str(), "w");
  ASSERT_TRUE(tiff);
  TIFFSetField(tiff, TIFFTAG_IMAGEWIDTH, 4);
  TIFFSetField(tiff, TIFFTAG_IMAGELENGTH, 2);
  TIFFSetField(tiff, TIFFTAG_BITSPERSAMPLE, 8);
  TIFFSetField(tiff, TIFFTAG_SAMPLESPERPIXEL, samples);
  TIFFSetField(tiff, TIFFTAG_PHOTOMETRIC, photometric);
  TIFFSetField(tiff, TIFFTAG_PLANARCONFIG, PLANARCONFIG_CONTIG);
  TIFFSetField(tiff, TIFFTAG_ROWSPERSTRIP, 2);
  if (!extras.empty())
    TIFFSetField(tiff, TIFFTAG_EXTRASAMPLES, static_cast<uint16_t>(extras.size()), extras.data());
  std::vector<uint8_t> pixels;
  for (int p = 0; p < 8; ++p) {
    for (int c = 0; c < samples; ++c)
      pixels.push_back(static_cast<uint8_t>(20 + 30 * c + p));
  }
  ASSERT_EQ(TIFFWriteEncodedStrip(tiff, 0, pixels.data(), static_cast<tmsize_t>(pixels.size())),
            static_cast<tmsize_t>(pixels.size()));
  TIFFClose(tiff);
}

struct ExtraSamplesCase {
  const char* name;
  uint16_t photometric, samples;
  std::vector<uint16_t> extras;
  int colour[3];  // the samples red, green and blue are read from
  int alpha;      // -1: opaque
  bool associated;
};

// OpenImageIO's readings: the fourth sample is alpha, associated, unless
// ExtraSamples calls it unspecified; a sample marked alpha is alpha;
// colour comes from the first three samples that are not alpha, grey
// from the first where there are fewer, whatever the photometric says.
const ExtraSamplesCase EXTRA_SAMPLES[] = {
    {"grey-unspecified.tif", PHOTOMETRIC_MINISBLACK, 2, {0}, {0, 0, 0}, -1, false},
    {"grey-associated.tif", PHOTOMETRIC_MINISBLACK, 2, {1}, {0, 0, 0}, 1, true},
    {"grey-untagged.tif", PHOTOMETRIC_MINISBLACK, 2, {}, {0, 0, 0}, -1, false},
    {"grey-unspecified-alpha.tif", PHOTOMETRIC_MINISBLACK, 3, {0, 2}, {0, 0, 0}, 2, false},
    {"grey-alpha-unspecified.tif", PHOTOMETRIC_MINISBLACK, 3, {2, 0}, {0, 0, 0}, 1, false},
    {"grey-three-unspecified.tif", PHOTOMETRIC_MINISBLACK, 4, {0, 0, 0}, {0, 1, 2}, -1, false},
    {"grey-four-untagged.tif", PHOTOMETRIC_MINISBLACK, 4, {}, {0, 1, 2}, 3, true},
    {"rgb-unspecified.tif", PHOTOMETRIC_RGB, 4, {0}, {0, 1, 2}, -1, false},
    {"rgb-untagged.tif", PHOTOMETRIC_RGB, 4, {}, {0, 1, 2}, 3, true},
    {"rgb-five-untagged.tif", PHOTOMETRIC_RGB, 5, {}, {0, 1, 2}, 3, true},
    {"rgba-unspecified.tif", PHOTOMETRIC_RGB, 5, {2, 0}, {0, 1, 2}, 3, false},
    {"rgb-unspecified-alpha.tif", PHOTOMETRIC_RGB, 5, {0, 2}, {0, 1, 2}, 4, false},
};

TEST_F(TiffFilesTest, ExtraSamplesAreReadAsOpenImageIoReadsThem) {
  for (const ExtraSamplesCase& c : EXTRA_SAMPLES) {
    SCOPED_TRACE(c.name);
    WriteExtraSamples(Path(c.name), c.photometric, c.samples, c.extras);
    const auto read = ReadImage(Path(c.name));
    ASSERT_TRUE(read.ok()) << read.error;
    ASSERT_EQ(read.image.depth, Depth::U8);
    for (int p = 0; p < 8; ++p) {
      const double alpha = c.alpha >= 0 ? 20 + 30 * c.alpha + p : 255;
      for (int k = 0; k < 4; ++k) {
        double want = alpha;
        if (k > 0) {
          want = 20 + 30 * c.colour[k - 1] + p;
          if (c.associated)
            want = std::min(255.0, std::floor(want * 255 / alpha + 0.5));
        }
        const std::byte* row =
            read.image.bytes.data() + static_cast<std::size_t>(p / 4) * read.image.rowbytes;
        EXPECT_EQ(std::to_integer<int>(row[(p % 4) * 4 + k]), want)
            << "pixel " << p << " channel " << k;
      }
    }
  }
}

// Premultiplied RGBA divided out exactly: every colour over every alpha
// at 8 bits, and at 16 bits every alpha with colours beside it, below it,
// at half of it and above it (clipped), each quotient rounded to nearest
// as the format's range holds it; colour without alpha kept as it is.
template <typename T>
void WriteAssociated(const fs::path& path, uint32_t width, uint32_t height,
                     const std::vector<T>& samples) {
  TIFF* tiff = TIFFOpen(path.c_str(), "w");
  ASSERT_TRUE(tiff);
  TIFFSetField(tiff, TIFFTAG_IMAGEWIDTH, width);
  TIFFSetField(tiff, TIFFTAG_IMAGELENGTH, height);
  TIFFSetField(tiff, TIFFTAG_BITSPERSAMPLE, 8 * sizeof(T));
  TIFFSetField(tiff, TIFFTAG_SAMPLESPERPIXEL, 4);
  TIFFSetField(tiff, TIFFTAG_PHOTOMETRIC, PHOTOMETRIC_RGB);
  TIFFSetField(tiff, TIFFTAG_PLANARCONFIG, PLANARCONFIG_CONTIG);
  TIFFSetField(tiff, TIFFTAG_ROWSPERSTRIP, height);
  const uint16_t associated = EXTRASAMPLE_ASSOCALPHA;
  TIFFSetField(tiff, TIFFTAG_EXTRASAMPLES, 1, &associated);
  const auto bytes = static_cast<tmsize_t>(samples.size() * sizeof(T));
  ASSERT_EQ(TIFFWriteEncodedStrip(tiff, 0, const_cast<T*>(samples.data()), bytes), bytes);
  TIFFClose(tiff);
}

// What a premultiplied sample is straight, in a range of `full`.
double Straight(double colour, double alpha, double full) {
  return alpha == 0 ? colour : std::min(full, std::floor(colour * full / alpha + 0.5));
}

TEST_F(TiffFilesTest, PremultipliedColourIsDividedOutExactly) {
  std::vector<uint8_t> eight;
  for (uint32_t alpha = 0; alpha < 256; ++alpha) {
    for (uint32_t colour = 0; colour < 256; ++colour) {
      for (const uint32_t s : {colour, 255 - colour, colour / 2, alpha})
        eight.push_back(static_cast<uint8_t>(s));
    }
  }
  WriteAssociated(Path("eight.tif"), 256, 256, eight);
  const auto read8 = ReadImage(Path("eight.tif"));
  ASSERT_TRUE(read8.ok()) << read8.error;
  ASSERT_EQ(read8.image.depth, Depth::U8);
  int wrong = 0;
  for (std::size_t p = 0; p < 65536 && wrong < 5; ++p) {
    const std::byte* host =
        read8.image.bytes.data() + (p / 256) * read8.image.rowbytes + (p % 256) * 4;
    const uint8_t* file = eight.data() + 4 * p;
    for (int c = 0; c < 3; ++c) {
      if (std::to_integer<int>(host[1 + c]) != Straight(file[c], file[3], 255))
        ADD_FAILURE() << ++wrong << ": colour " << int{file[c]} << " over " << int{file[3]};
    }
  }
  std::vector<uint16_t> sixteen;
  for (uint32_t alpha = 0; alpha < 65536; ++alpha) {
    const uint32_t below = alpha > 0 ? alpha - 1 : 0, above = std::min(alpha + 1, 65535u);
    for (const uint32_t s : {below, alpha / 2 + 1, above, alpha})
      sixteen.push_back(static_cast<uint16_t>(s));
  }
  WriteAssociated(Path("sixteen.tif"), 256, 256, sixteen);
  // Read as float: each sample straight over 65535, not through the host's 16-bit range.
  const std::vector<char> file = ReadBytes(Path("sixteen.tif"));
  const auto read16 = simhost::image::DecodeImage(
      std::as_bytes(std::span(file.data(), file.size())), "sixteen.tif", {}, Depth::F32);
  ASSERT_TRUE(read16.ok()) << read16.error;
  for (std::size_t p = 0; p < 65536 && wrong < 5; ++p) {
    const auto* host = reinterpret_cast<const float*>(
        read16.image.bytes.data() + (p / 256) * read16.image.rowbytes + (p % 256) * 16);
    const uint16_t* stored = sixteen.data() + 4 * p;
    for (int c = 0; c < 3; ++c) {
      const double want = Straight(stored[c], stored[3], 65535) / 65535;
      if (std::abs(host[1 + c] - want) > 0.25 / 65535)
        ADD_FAILURE() << ++wrong << ": colour " << stored[c] << " over " << stored[3] << " read as "
                      << host[1 + c] * 65535;
    }
  }
}

TEST_F(TiffFilesTest, ACorruptStripIsRefusedNamingTheFile) {
  for (const char* compression : {"zip", "lzw"}) {
    SCOPED_TRACE(compression);
    WriteOptions options;
    options.compression = compression;
    const fs::path path = Path(std::string(compression) + ".tif");
    ASSERT_TRUE(WriteImage(Noise(Depth::U16).AsView(), path, options).ok());
    // The second strip's bytes, from its first, all 0xFF: neither a zlib
    // stream nor LZW codes that libtiff's decoder takes.
    TIFF* tiff = TIFFOpen(path.c_str(), "r");
    ASSERT_TRUE(tiff);
    const uint64_t at = TIFFGetStrileOffset(tiff, 1), size = TIFFGetStrileByteCount(tiff, 1);
    TIFFClose(tiff);
    std::vector<char> bytes = ReadBytes(path);
    ASSERT_LE(at + size, bytes.size());
    std::fill(bytes.begin() + static_cast<std::ptrdiff_t>(at),
              bytes.begin() + static_cast<std::ptrdiff_t>(at + size), '\xFF');
    WriteBytes(path, bytes.data(), bytes.size());
    for (const int threads : {1, 3}) {
      simhost::image::ReadOptions options;
      options.threads = threads;
      const auto read = ReadImage(path, {}, options);
      EXPECT_FALSE(read.ok());
      EXPECT_EQ(read.error.rfind(path.string() + ": corrupt or truncated TIFF: ", 0), 0u)
          << read.error;
    }
  }
}

// In a process of its own (gtest's "threadsafe" death tests run the test
// anew), where nothing else has loaded the module: TIFF read and written.
TEST_F(TiffFilesTest, NeitherReadingNorWritingLoadsTheModule) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  for (const ExtraSamplesCase& c : EXTRA_SAMPLES)
    WriteExtraSamples(Path(c.name), c.photometric, c.samples, c.extras);
  EXPECT_EXIT(
      {
        bool all = true;
        for (const ExtraSamplesCase& c : EXTRA_SAMPLES)
          all = all && ReadImage(Path(c.name)).ok();
        for (const Depth depth : {Depth::U8, Depth::U16, Depth::F32}) {
          for (const char* compression : {"zip", "lzw", "packbits", "none"}) {
            WriteOptions options;
            options.compression = compression;
            const fs::path path = Path("written.tif");
            all = all && WriteImage(Noise(depth).AsView(), path, options).ok() &&
                  ReadImage(path).ok();
          }
        }
        std::exit(!all ? 2 : simhost::image::FootageModuleLoaded() ? 1 : 0);
      },
      testing::ExitedWithCode(0), "");
}

}  // namespace
