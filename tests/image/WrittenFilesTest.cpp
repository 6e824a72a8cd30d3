// What WriteImage writes for each type, read back by OpenImageIO (not by
// simhost's readers): the samples at the type's depth, the depths a type
// cannot hold refused before anything is written, and the geometry that
// goes into OpenEXR, PNG and TIFF.
#include <gtest/gtest.h>

#include <OpenImageIO/imageio.h>

#include <cmath>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "simhost/Error.h"
#include "simhost/image/ImageFiles.h"
#include "tests/image/ImageFolder.h"

namespace {

namespace fs = std::filesystem;
using simhost::image::Image;
using simhost::pixels::Depth;

using WrittenFilesTest = kx::test::ImageFolder;

// An image of `depth` whose pixel (x, y) has straight colour and alpha from
// a small table: alpha 1 where `opaque`, every pixel alike where `flat`.
Image Pattern(Depth depth, bool opaque, bool flat = false) {
  constexpr int32_t W = 5, H = 3;
  Image f = Image::Blank(Depth::F32, W, H);
  auto* p = reinterpret_cast<PF_PixelFloat*>(f.bytes.data());
  for (int32_t at = 0; at < W * H; ++at) {
    const int32_t i = flat ? 5 : at;
    p[at].alpha = opaque ? 1.0f : static_cast<float>(i % 5) / 4.0f;
    p[at].red = static_cast<float>(i % 4) / 4.0f;
    p[at].green = static_cast<float>((i * 3) % 8) / 8.0f;
    p[at].blue = 1.0f - static_cast<float>(i % 2) / 2.0f;
  }
  return depth == Depth::F32 ? f : simhost::image::ConvertDepth(f, depth);
}

struct Read {
  OIIO::ImageSpec layout;
  std::vector<float> samples;  // OpenImageIO's, as stored (RGBA or RGB), over 0..1
};

Read ReadWithOpenImageIo(const fs::path& path) {
  Read r;
  OIIO::ImageSpec config;
  config.attribute("oiio:UnassociatedAlpha", 1);
  auto in = OIIO::ImageInput::create(path.string());
  if (!in || !in->open(path.string(), r.layout, config)) {
    ADD_FAILURE() << (in ? in->geterror() : OIIO::geterror());
    return r;
  }
  r.samples.resize(static_cast<std::size_t>(r.layout.image_pixels()) *
                   static_cast<std::size_t>(r.layout.nchannels));
  EXPECT_TRUE(in->read_image(0, 0, 0, r.layout.nchannels, OIIO::TypeDesc::FLOAT, r.samples.data()))
      << in->geterror();
  return r;
}

TEST_F(WrittenFilesTest, EachTypeHoldsTheSamplesAtItsDepth) {
  const struct {
    const char* name;
    Depth depth;
    OIIO::TypeDesc stored;
    int channels;       // RGBA, or RGB where the type has no alpha
    bool premultiplied;  // OpenEXR stores colour so
    double tolerance;   // of 0..1: lossy types only, beyond half a step of the stored type
    bool flat = false;  // every pixel alike: JPEG's colour is lossy
  } cases[] = {
      {"rgba8.tif", Depth::U8, OIIO::TypeDesc::UINT8, 4, false, 0},
      {"rgba16.tif", Depth::U16, OIIO::TypeDesc::UINT16, 4, false, 0},
      {"float.tif", Depth::F32, OIIO::TypeDesc::FLOAT, 4, false, 0},
      {"rgba8.dpx", Depth::U8, OIIO::TypeDesc::UINT8, 4, false, 0},
      {"rgba16.dpx", Depth::U16, OIIO::TypeDesc::UINT16, 4, false, 0},
      {"rgba8.tga", Depth::U8, OIIO::TypeDesc::UINT8, 4, false, 0},
      {"rgb8.jpg", Depth::U8, OIIO::TypeDesc::UINT8, 3, false, 0.01, true},
      {"float.hdr", Depth::F32, OIIO::TypeDesc::FLOAT, 3, false, 0.01},
      {"float.exr", Depth::F32, OIIO::TypeDesc::FLOAT, 4, true, 0},
      {"rgba16.png", Depth::U16, OIIO::TypeDesc::UINT16, 4, false, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // No alpha in JPEG and Radiance HDR: opaque images.
    const Image image = Pattern(c.depth, c.channels == 3, c.flat);
    const auto written = simhost::image::WriteImage(image.AsView(), Path(c.name));
    ASSERT_TRUE(written.ok()) << written.error;
    const Read r = ReadWithOpenImageIo(Path(c.name));
    ASSERT_EQ(r.layout.width, image.width);
    ASSERT_EQ(r.layout.height, image.height);
    ASSERT_EQ(r.layout.nchannels, c.channels);
    EXPECT_EQ(r.layout.format, c.stored);
    const Image want = simhost::image::ConvertDepth(image, Depth::F32);
    const double step = c.stored == OIIO::TypeDesc::UINT8    ? 0.5 / 255
                        : c.stored == OIIO::TypeDesc::UINT16 ? 0.5 / 65535
                                                             : 0;
    const auto* p = reinterpret_cast<const PF_PixelFloat*>(want.bytes.data());
    for (std::size_t i = 0; i < static_cast<std::size_t>(image.width * image.height); ++i) {
      const float a = p[i].alpha;
      const float rgba[4] = {p[i].red, p[i].green, p[i].blue, a};
      for (std::size_t k = 0; k < static_cast<std::size_t>(c.channels); ++k) {
        const double expected = c.premultiplied && k < 3 ? rgba[k] * a : rgba[k];
        EXPECT_NEAR(r.samples[i * static_cast<std::size_t>(c.channels) + k], expected,
                    c.tolerance + step + 1e-6)
            << "pixel " << i << " channel " << k;
      }
    }
  }
}

TEST_F(WrittenFilesTest, ADepthTheTypeCannotHoldIsRefusedBeforeWriting) {
  const struct {
    const char* name;
    Depth depth;
    const char* message;
  } cases[] = {
      {"float.png", Depth::F32,
       "PNG holds 8 bits and 16 bits per channel, not 32-bit float (--depth 32): --depth 8 or 16 "
       "writes it; the types that hold 32-bit float are OpenEXR (.exr), TIFF (.tif), Radiance HDR (.hdr)"},
      {"float.pam", Depth::F32, "PAM holds 8 bits and 16 bits per channel, not 32-bit float"},
      {"deep.jpg", Depth::U16,
       "JPEG holds 8 bits per channel, not 16 bits (--depth 16): --depth 8 writes it; the types "
       "that hold 16 bits are "
       "PNG (.png), OpenEXR (.exr), TIFF (.tif), DPX (.dpx), PAM (.pam)"},
      {"deep.tga", Depth::U16, "Targa holds 8 bits per channel, not 16 bits"},
      {"float.dpx", Depth::F32, "DPX holds 8 bits and 16 bits per channel, not 32-bit float"},
      {"eight.hdr", Depth::U8,
       "Radiance HDR holds float per channel, not 8 bits (--depth 8): --depth 32 writes it"},
      {"out.bmp", Depth::U8,
       "unknown image type '.bmp' (the types written are .png, .exr, .tif, .tiff, .jpg, .jpeg, "
       ".dpx, .hdr, .pam, .tga)"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const Image image = Pattern(c.depth, false);
    const auto written = simhost::image::WriteImage(image.AsView(), Path(c.name));
    EXPECT_FALSE(written.ok());
    // The depth's setting, as the program spells it.
    const std::string said = simhost::SpellMentions(written.error, [](simhost::Setting s) {
      return "--" + std::string(simhost::SettingName(s));
    });
    EXPECT_NE(said.find(c.message), std::string::npos) << written.error;
    EXPECT_EQ(simhost::image::CheckOutputType(Path(c.name), c.depth),
              written.error.substr(Path(c.name).string().size() + 2));
  }
  EXPECT_TRUE(Entries().empty());
  // A depth the type holds, and the type alone, pass.
  EXPECT_EQ(simhost::image::CheckOutputType(Path("x.tif"), Depth::F32), "");
  EXPECT_EQ(simhost::image::CheckOutputType(Path("x.exr"), Depth::U8), "");
  EXPECT_EQ(simhost::image::CheckOutputType(Path("x.png")), "");
}

// --par 2/1 and an output at (-3, 4) in a layer of 20x10: OpenEXR's data
// window is the output where it lies, its display window the layer, its
// pixelAspectRatio the ratio; PNG's pHYs and TIFF's resolutions say the
// ratio (pixels per unit down over across).
TEST_F(WrittenFilesTest, TheGeometryGoesIntoTheFile) {
  simhost::image::WriteOptions options;
  options.geometry = simhost::image::Geometry{2, 1, -3, 4, 20, 10};
  const Image f = Pattern(Depth::F32, false);
  ASSERT_TRUE(simhost::image::WriteImage(f.AsView(), Path("g.exr"), options).ok());
  const Read exr = ReadWithOpenImageIo(Path("g.exr"));
  EXPECT_EQ(exr.layout.x, -3);
  EXPECT_EQ(exr.layout.y, 4);
  EXPECT_EQ(exr.layout.width, f.width);
  EXPECT_EQ(exr.layout.full_x, 0);
  EXPECT_EQ(exr.layout.full_y, 0);
  EXPECT_EQ(exr.layout.full_width, 20);
  EXPECT_EQ(exr.layout.full_height, 10);
  EXPECT_FLOAT_EQ(exr.layout.get_float_attribute("PixelAspectRatio"), 2.0f);
  // Read back by simhost: the layer, the output in it.
  const auto back = simhost::image::ReadImage(Path("g.exr"));
  ASSERT_TRUE(back.ok()) << back.error;
  EXPECT_EQ(back.image.width, 20);
  EXPECT_EQ(back.image.height, 10);

  for (const char* name : {"g.png", "g.tif"}) {
    SCOPED_TRACE(name);
    const Image image = Pattern(Depth::U8, false);
    ASSERT_TRUE(simhost::image::WriteImage(image.AsView(), Path(name), options).ok());
    const Read r = ReadWithOpenImageIo(Path(name));
    EXPECT_FLOAT_EQ(r.layout.get_float_attribute("XResolution"), 1.0f);
    EXPECT_FLOAT_EQ(r.layout.get_float_attribute("YResolution"), 2.0f);
    EXPECT_FLOAT_EQ(r.layout.get_float_attribute("PixelAspectRatio"), 2.0f);
    // simhost's own reader takes the file with its new chunk or tags.
    kx::test::ExpectReadsBackExactly(Path(name), image);
  }
}

}  // namespace
