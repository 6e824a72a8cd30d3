// TIFF, JPEG, DPX, Targa and Radiance HDR: a fixture per format and layout
// written by OpenImageIO's own writers from samples this test makes, read
// through simhost's reader and compared with the host's values of those
// samples, worked out here: 8 bits as they are, 16 bits (and DPX's 10)
// scaled to the host's 0..32768, float as it is, grey spread over red,
// green and blue, missing alpha opaque, associated alpha divided out.
// Then what is written: each format read back by OpenImageIO, and the
// geometry written into OpenEXR, PNG and TIFF. TIFF's fixtures are read
// without OpenImageIO's module.
#include <gtest/gtest.h>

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
using simhost::pixels::Depth;

enum class Samples { VARIED, FLAT, POWERS_OF_TWO };

struct FootageCase {
  const char* name;  // also the fixture's file name
  OIIO::TypeDesc type;
  int bits;  // written, where the format packs them (DPX's 10)
  int channels;
  bool associated = false;  // colour premultiplied in the file (TIFF's ExtraSamples)
  int tile = 0;             // tile side; 0: strips or scanlines
  const char* compression = nullptr;
  Samples samples = Samples::VARIED;
  Depth depth = Depth::U8;  // what the reader gives
  double tolerance = 0;     // in the host's units: lossy formats only
};

constexpr int32_t WIDTH = 37, HEIGHT = 21;  // tiles of 16 cut both ways

// Sample c of pixel (x, y) over 0..1 before it is stored: varied values
// with alpha 0, 1 and in between; flat blocks for JPEG; powers of two with
// one exponent a pixel for Radiance's shared exponent.
double Value(const FootageCase& c, int32_t x, int32_t y, int channel) {
  const bool alpha = (c.channels == 2 && channel == 1) || (c.channels == 4 && channel == 3);
  switch (c.samples) {
    case Samples::FLAT:
      return 0.2 + 0.25 * channel;
    case Samples::POWERS_OF_TWO:
      return std::ldexp(1.0, -((x + 2 * y + channel) % 6)) * (x % 3 == 0 ? 4.0 : 1.0);
    case Samples::VARIED:
      break;
  }
  if (alpha)
    return ((x * 7 + y * 3) % 5) / 4.0;  // 0, 0.25 .. 1
  return ((x * 31 + y * 17 + channel * 11) % 97) / 96.0;
}

// The stored sample at the file's type: integers over their full range.
double Stored(const FootageCase& c, double v) {
  if (c.type == OIIO::TypeDesc::FLOAT)
    return v;
  const double full = std::ldexp(1.0, c.bits) - 1.0;
  return std::round(v * full);
}

// The host's value of a stored sample, straight where the file is
// premultiplied.
double HostValue(const FootageCase& c, double stored, double alpha_stored, bool colour) {
  const double full =
      c.type == OIIO::TypeDesc::FLOAT ? 1.0 : std::ldexp(1.0, c.bits) - 1.0;
  if (colour && c.associated && alpha_stored > 0)
    stored = std::min(full, std::floor(stored * full / alpha_stored + 0.5));
  switch (c.depth) {
    case Depth::U8:
      return stored;
    case Depth::U16:
      return std::floor(stored / full * 32768.0 + 0.5);
    case Depth::F32:
      return stored;
  }
  return stored;
}

class FootageTest : public kx::test::ImageFolder,
                    public testing::WithParamInterface<FootageCase> {};

// The fixture, through OpenImageIO's writer for the name's extension.
void WriteFixture(const FootageCase& c, const fs::path& path) {
  OIIO::ImageSpec layout(WIDTH, HEIGHT, c.channels, c.type);
  if (c.bits != static_cast<int>(c.type.size() * 8))
    layout.attribute("oiio:BitsPerSample", c.bits);
  if (c.tile) {
    layout.tile_width = layout.tile_height = c.tile;
  }
  if (c.compression)
    layout.attribute("compression", c.compression);
  if (c.channels <= 2)
    layout.channelnames = c.channels == 1 ? std::vector<std::string>{"Y"}
                                          : std::vector<std::string>{"Y", "A"};
  if (c.channels == 2 || c.channels == 4) {
    layout.alpha_channel = c.channels - 1;
    layout.attribute("oiio:UnassociatedAlpha", c.associated ? 0 : 1);
  }
  if (c.samples == Samples::FLAT)
    layout.attribute("CompressionQuality", 100);
  std::vector<float> samples;
  for (int32_t y = 0; y < HEIGHT; ++y) {
    for (int32_t x = 0; x < WIDTH; ++x) {
      const bool alpha_last = c.channels == 2 || c.channels == 4;
      const double alpha = alpha_last ? Value(c, x, y, c.channels - 1) : 1.0;
      for (int ch = 0; ch < c.channels; ++ch) {
        double v = Value(c, x, y, ch);
        if (c.associated && !(alpha_last && ch == c.channels - 1))
          v *= alpha;
        // Floats as they are; integers at their exact stored value.
        const double full =
            c.type == OIIO::TypeDesc::FLOAT ? 1.0 : std::ldexp(1.0, c.bits) - 1.0;
        samples.push_back(static_cast<float>(Stored(c, v) / full));
      }
    }
  }
  auto out = OIIO::ImageOutput::create(path.string());
  ASSERT_TRUE(out) << OIIO::geterror();
  ASSERT_TRUE(out->open(path.string(), layout)) << out->geterror();
  if (c.tile) {
    ASSERT_TRUE(out->write_image(OIIO::TypeDesc::FLOAT, samples.data())) << out->geterror();
  } else {
    ASSERT_TRUE(out->write_scanlines(0, HEIGHT, 0, OIIO::TypeDesc::FLOAT, samples.data()))
        << out->geterror();
  }
  ASSERT_TRUE(out->close()) << out->geterror();
}

double Channel(const Image& image, int32_t x, int32_t y, int c) {
  const std::byte* row = image.bytes.data() + static_cast<std::size_t>(y) * image.rowbytes;
  const std::size_t i = static_cast<std::size_t>(x) * 4 + static_cast<std::size_t>(c);
  switch (image.depth) {
    case Depth::U8:
      return std::to_integer<int>(row[i]);
    case Depth::U16: {
      uint16_t v;
      std::memcpy(&v, row + 2 * i, 2);
      return v;
    }
    case Depth::F32: {
      float v;
      std::memcpy(&v, row + 4 * i, 4);
      return v;
    }
  }
  return 0;
}

TEST_P(FootageTest, ReadsTheFixturesSamplesAsTheHostsValues) {
  const FootageCase& c = GetParam();
  const fs::path path = Path(c.name);
  WriteFixture(c, path);
  const auto read = ReadImage(path);
  ASSERT_TRUE(read.ok()) << read.error;
  ASSERT_EQ(read.image.depth, c.depth);
  ASSERT_EQ(read.image.width, WIDTH);
  ASSERT_EQ(read.image.height, HEIGHT);
  const bool has_alpha = c.channels == 2 || c.channels == 4;
  const bool grey = c.channels <= 2;
  const double opaque = c.depth == Depth::U8 ? 255 : c.depth == Depth::U16 ? 32768 : 1;
  int wrong = 0;
  for (int32_t y = 0; y < HEIGHT; ++y) {
    for (int32_t x = 0; x < WIDTH; ++x) {
      const double alpha_stored = has_alpha ? Stored(c, Value(c, x, y, c.channels - 1)) : 0;
      const double alpha_value = has_alpha ? Value(c, x, y, c.channels - 1) : 1.0;
      double want[4];
      want[0] = has_alpha ? HostValue(c, alpha_stored, alpha_stored, false) : opaque;
      for (int k = 1; k < 4; ++k) {
        const int ch = grey ? 0 : k - 1;
        double v = Value(c, x, y, ch);
        if (c.associated)
          v *= alpha_value;
        want[k] = HostValue(c, Stored(c, v), alpha_stored, true);
        if (c.associated && c.type == OIIO::TypeDesc::FLOAT && alpha_value > 0)
          want[k] = Stored(c, v) / alpha_value;
      }
      for (int k = 0; k < 4; ++k) {
        const double got = Channel(read.image, x, y, k);
        const double slack = c.depth == Depth::F32 ? std::max(c.tolerance, 1e-6) : c.tolerance;
        if (std::abs(got - want[k]) > slack && ++wrong <= 5)
          ADD_FAILURE() << "pixel " << x << "," << y << " channel " << k << ": " << got
                        << ", not " << want[k];
      }
    }
  }
  EXPECT_EQ(wrong, 0);
}

using FootageHeaderTest = kx::test::ImageFolder;

void Little(std::string& out, uint32_t v, int bytes) {
  for (int i = 0; i < bytes; ++i)
    out += static_cast<char>((v >> (8 * i)) & 0xFF);
}

// A grey 8-bit TIFF of one strip whose header claims width x height, laid
// out by hand: the header, then one directory of nine entries.
std::string TiffClaiming(uint32_t width, uint32_t height) {
  std::string t = "II*";
  t += '\0';
  Little(t, 8, 4);
  const uint32_t data = 8 + 2 + 9 * 12 + 4;
  const uint32_t entries[][3] = {{256, 4, width}, {257, 4, height}, {258, 3, 8},
                                 {259, 3, 1},     {262, 3, 1},      {273, 4, data},
                                 {277, 3, 1},     {278, 4, height}, {279, 4, width * height}};
  Little(t, 9, 2);
  for (const auto& e : entries) {
    Little(t, e[0], 2);
    Little(t, e[1], 2);  // 3 SHORT, 4 LONG
    Little(t, 1, 4);
    Little(t, e[2], 4);
  }
  Little(t, 0, 4);
  return t + std::string(16, '\x40');
}

// An uncompressed 32-bit Targa with its version 2 footer.
std::string TargaClaiming(uint32_t width, uint32_t height) {
  std::string t(2, '\0');
  t += '\x02';
  t += std::string(9, '\0');
  Little(t, width, 2);
  Little(t, height, 2);
  t += '\x20';
  t += '\x08';
  t += std::string(16, '\x40');
  t += std::string(8, '\0');
  t += "TRUEVISION-XFILE.";
  t += '\0';
  return t;
}

// A DPX's headers (2048 bytes, big-endian) whose file header gives its
// pixels' offset and its user data's size.
std::string DpxWith(uint32_t pixels_at, uint32_t user_size) {
  std::string d(2048, '\0');
  d.replace(0, 4, "SDPX");
  for (int i = 0; i < 4; ++i) {
    d[static_cast<std::size_t>(4 + i)] = static_cast<char>(pixels_at >> (24 - 8 * i));
    d[static_cast<std::size_t>(32 + i)] = static_cast<char>(user_size >> (24 - 8 * i));
  }
  return d;
}

// A header claiming 65535 x 65535 pixels with next to no data: refused
// from its header at once, within a budget that would take the pixels,
// naming the file; never read as black.
TEST_F(FootageHeaderTest, HeadersClaimingMoreThanTheFileHoldsAreRefusedAtOnce) {
  const struct {
    const char* name;
    std::string bytes;
    const char* message;
  } cases[] = {
      {"huge.tif", TiffClaiming(65535, 65535),
       "truncated TIFF: 65535x65535 pixels need at least 4294836225 bytes"},
      {"huge.tga", TargaClaiming(65535, 65535), "truncated Targa: 65535x65535 pixels need"},
      {"huge.hdr", "#?RADIANCE\nFORMAT=32-bit_rle_rgbe\n\n-Y 65535 +X 65535\n" +
                       std::string(64, '\x02'),
       "truncated Radiance HDR: 65535x65535 pixels need"},
  };
  const simhost::image::MemoryBudget budget{uint64_t{1} << 40, Depth::U8};
  // What the library would allocate for at once, before any size is known
  // (found by footage_fuzz: user data of 1.9 GB).
  const struct {
    const char* name;
    std::string bytes;
    const char* message;
  } before_the_library[] = {
      {"user.dpx", DpxWith(2048, 0x746E6975),
       "truncated DPX: its header places its user data beyond the file's 2048 bytes"},
      {"pixels.dpx", DpxWith(1u << 31, 0),
       "truncated DPX: its header places its pixels beyond the file's 2048 bytes"},
  };
  for (const auto& c : before_the_library) {
    SCOPED_TRACE(c.name);
    WriteBytes(Path(c.name), c.bytes.data(), c.bytes.size());
    const auto read = ReadImage(Path(c.name), budget);
    EXPECT_NE(read.error.find(c.message), std::string::npos) << read.error;
  }
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    WriteBytes(Path(c.name), c.bytes.data(), c.bytes.size());
    const auto read = ReadImage(Path(c.name), budget);
    EXPECT_FALSE(read.ok());
    EXPECT_NE(read.error.find(c.message), std::string::npos) << read.error;
    EXPECT_NE(read.error.find(Path(c.name).string()), std::string::npos) << read.error;
    // Within the default budget, the size is refused first.
    const auto default_budget = ReadImage(Path(c.name));
    EXPECT_NE(default_budget.error.find("too large: 65535x65535 pixels"), std::string::npos)
        << default_budget.error;
  }
  // The same TIFF that holds its pixels is read.
  const std::string small = TiffClaiming(4, 4);
  WriteBytes(Path("small.tif"), small.data(), small.size());
  const auto read = ReadImage(Path("small.tif"));
  ASSERT_TRUE(read.ok()) << read.error;
  EXPECT_EQ(read.image.width, 4);
  EXPECT_EQ(std::to_integer<int>(read.image.bytes[1]), 0x40);
}

const OIIO::TypeDesc U8 = OIIO::TypeDesc::UINT8, U16 = OIIO::TypeDesc::UINT16,
                     F32 = OIIO::TypeDesc::FLOAT;

const FootageCase CASES[] = {
    FootageCase{"rgba8.tif", U8, 8, 4},
    FootageCase{"rgb8.tif", U8, 8, 3},
    FootageCase{"grey16.tif", U16, 16, 1, false, 0, nullptr, Samples::VARIED, Depth::U16},
    FootageCase{"grey-alpha16.tif", U16, 16, 2, false, 0, nullptr, Samples::VARIED, Depth::U16},
    FootageCase{"rgba16-tiles.tif", U16, 16, 4, false, 16, nullptr, Samples::VARIED, Depth::U16},
    FootageCase{"rgba-float-tiles.tif", F32, 32, 4, false, 16, nullptr, Samples::VARIED,
                Depth::F32},
    FootageCase{"rgb-float.tif", F32, 32, 3, false, 0, nullptr, Samples::VARIED, Depth::F32},
    FootageCase{"rgba8-associated.tif", U8, 8, 4, true},
    FootageCase{"rgba16-associated.tif", U16, 16, 4, true, 0, nullptr, Samples::VARIED, Depth::U16},
    FootageCase{"rgba-float-associated.tif", F32, 32, 4, true, 0, nullptr, Samples::VARIED,
                Depth::F32},
    FootageCase{"rgba8-lzw.tif", U8, 8, 4, false, 0, "lzw"},
    FootageCase{"rgba8-packbits.tif", U8, 8, 4, false, 0, "packbits"},
    FootageCase{"rgb-flat.jpg", U8, 8, 3, false, 0, nullptr, Samples::FLAT, Depth::U8, 2},
    FootageCase{"grey-flat.jpg", U8, 8, 1, false, 0, nullptr, Samples::FLAT, Depth::U8, 2},
    // The library widens 10 bits to 16 before the host's scaling: within 1.
    FootageCase{"rgb10.dpx", U16, 10, 3, false, 0, nullptr, Samples::VARIED, Depth::U16, 1},
    FootageCase{"rgba16.dpx", U16, 16, 4, false, 0, nullptr, Samples::VARIED, Depth::U16},
    FootageCase{"rgba8.tga", U8, 8, 4},
    FootageCase{"rgb8.tga", U8, 8, 3},
    FootageCase{"rgba8-rle.tga", U8, 8, 4, false, 0, "rle"},
    FootageCase{"rgb.hdr", F32, 32, 3, false, 0, nullptr, Samples::POWERS_OF_TWO, Depth::F32},
};

INSTANTIATE_TEST_SUITE_P(Formats, FootageTest, testing::ValuesIn(CASES),
                         [](const testing::TestParamInfo<FootageCase>& info) {
                           std::string name = info.param.name;
                           for (char& ch : name) {
                             if (!std::isalnum(static_cast<unsigned char>(ch)))
                               ch = '_';
                           }
                           return name;
                         });

// The TIFF fixtures are read by libtiff without OpenImageIO's module: in a
// process of its own (gtest's "threadsafe" death tests run the test anew),
// where nothing else has loaded it.
using FootageModuleTest = kx::test::ImageFolder;

TEST_F(FootageModuleTest, TheTiffFixturesAreReadWithoutTheModule) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  std::vector<fs::path> tiffs;
  for (const FootageCase& c : CASES) {
    if (fs::path(c.name).extension() == ".tif") {
      tiffs.push_back(Path(c.name));
      WriteFixture(c, tiffs.back());
    }
  }
  ASSERT_GT(tiffs.size(), 10u);
  EXPECT_EXIT(
      {
        bool all = true;
        for (const fs::path& path : tiffs)
          all = all && ReadImage(path).ok();
        std::exit(!all ? 2 : simhost::image::FootageModuleLoaded() ? 1 : 0);
      },
      testing::ExitedWithCode(0), "");
}

}  // namespace
