// Footage through the whole program: each committed fixture of
// tests/e2e/footage/ (written by OpenImageIO's oiiotool, make_footage.sh)
// rendered as the effect's layer under a fully transparent top layer, in
// float, and the output compared with the colour the fixture was made
// from; an OpenEXR of several layers refused, listing them, and read from
// the one --layer-channels or --top-channels names; the output's geometry
// in the files written.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>

#include "simhost/image/ImageFiles.h"
#include "tests/e2e/E2e.h"

namespace e2e {
namespace {

struct FootageRender {
  const char* file;
  int32_t width, height;  // the layer's, and so the output's
  Argb colour;            // straight, where the fixture has pixels
  float tolerance;        // of the file's quantisation (or loss)
  // The part of the layer with pixels (OpenEXR's data window); all of it
  // when empty: transparent elsewhere.
  PF_LRect data{0, 0, 0, 0};
};

void PrintTo(const FootageRender& c, std::ostream* os) {
  *os << c.file;
}

const Argb SOME{0.8f, 0.2f, 0.4f, 0.6f};
// Associated 8-bit alpha divides colours rounded to 1/255 by 204/255.
constexpr float EIGHT_BITS_DIVIDED = 2.5f / 255;

const FootageRender FOOTAGE[] = {
    {"rgba8_associated.tif", 6, 4, SOME, EIGHT_BITS_DIVIDED},
    {"rgba16_tiles.tif", 40, 20, SOME, 1.0f / 32768},
    {"rgba_float.tif", 6, 4, SOME, 1e-6f},
    {"grey16.tif", 6, 4, {1, 0.4f, 0.4f, 0.4f}, 1.0f / 32768},
    {"rgb.jpg", 16, 16, {1, 0.2f, 0.4f, 0.6f}, 3.0f / 255},
    {"cmyk.jpg", 16, 16, {1, 0.2f, 0.4f, 0.6f}, 3.0f / 255},
    {"rgb10.dpx", 6, 4, {1, 0.2f, 0.4f, 0.6f}, 1.0f / 1023},
    {"rgba8.tga", 6, 4, SOME, EIGHT_BITS_DIVIDED},
    {"rgb.hdr", 6, 4, {1, 0.25f, 0.5f, 1.0f}, 1e-6f},
    {"grey.pgm", 6, 4, {1, 0.4f, 0.4f, 0.4f}, 0.5f / 255},
    {"rgb16.ppm", 6, 4, {1, 0.2f, 0.4f, 0.6f}, 1.0f / 32768},
    {"y.exr", 6, 4, {1, 0.4f, 0.4f, 0.4f}, 1e-6f},
    {"ya.exr", 6, 4, {0.8f, 0.4f, 0.4f, 0.4f}, 1e-6f},
    {"layer.exr", 6, 4, SOME, 1e-6f},
    {"window.exr", 8, 6, SOME, 1e-6f, {2, 1, 6, 4}},
};

class FootageRenderTest : public testing::TestWithParam<FootageRender> {};

TEST_P(FootageRenderTest, TheLayerUnderATransparentTopIsTheFixturesColour) {
  const FootageRender& c = GetParam();
  Scratch scratch;
  WritePng(Solid(1, 1, {0, 0, 0, 0}), scratch / "clear.png");
  const std::string fixture = std::string(KX_SOURCE_DIR) + "/tests/e2e/footage/" + c.file;
  const ProgramRun run = Render({"--layer", fixture, "--top", scratch / "clear.png", "--depth",
                                 "32", "-o", scratch / "out.exr"});
  ASSERT_EQ(run.status, 0) << run.err;
  const Image out = ReadFile(scratch / "out.exr");
  ASSERT_EQ(out.width, c.width);
  ASSERT_EQ(out.height, c.height);
  const bool whole = c.data.right == 0;
  for (int32_t y = 0; y < c.height; ++y) {
    for (int32_t x = 0; x < c.width; ++x) {
      const bool inside =
          whole || (x >= c.data.left && x < c.data.right && y >= c.data.top && y < c.data.bottom);
      const Argb want = inside ? c.colour : Argb{};
      const Argb got = PixelAt(out, x, y);
      ASSERT_NEAR(got.a, want.a, c.tolerance) << x << "," << y;
      if (want.a > 0) {
        ASSERT_NEAR(got.r, want.r, c.tolerance) << x << "," << y;
        ASSERT_NEAR(got.g, want.g, c.tolerance) << x << "," << y;
        ASSERT_NEAR(got.b, want.b, c.tolerance) << x << "," << y;
      }
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Fixtures, FootageRenderTest, testing::ValuesIn(FOOTAGE),
                         [](const auto& info) {
                           std::string name = info.param.file;
                           for (char& ch : name) {
                             if (!std::isalnum(static_cast<unsigned char>(ch)))
                               ch = '_';
                           }
                           return name;
                         });

std::string Fixture(const std::string& name) {
  return std::string(KX_SOURCE_DIR) + "/tests/e2e/footage/" + name;
}

std::string Bytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

TEST(FootageLayers, SeveralLayersAreRefusedUnlessOneIsNamed) {
  Scratch scratch;
  WritePng(Solid(1, 1, {0, 0, 0, 0}), scratch / "clear.png");
  const ProgramRun refused = Render({"--layer", Fixture("two_layers.exr"), "--top",
                                     scratch / "clear.png", "-o", scratch / "out.exr"});
  EXPECT_EQ(refused.status, 2);
  EXPECT_NE(refused.err.find("--layer: " + Fixture("two_layers.exr") +
                             ": OpenEXR of 2 layers, diffuse, specular: choose one with "
                             "--layer-channels NAME"),
            std::string::npos)
      << refused.err;
  EXPECT_EQ(scratch.Files(), std::vector<std::string>{"clear.png"});
  const ProgramRun top = Render({"--layer", scratch / "clear.png", "--top",
                                 Fixture("two_layers.exr"), "-o", scratch / "out.exr"});
  EXPECT_NE(top.err.find("choose one with --top-channels NAME"), std::string::npos) << top.err;

  // Named: specular, opaque, as the layer; diffuse as the top, In front of it.
  const ProgramRun run =
      Render({"--layer", Fixture("two_layers.exr"), "--layer-channels", "specular", "--top",
              Fixture("two_layers.exr"), "--top-channels", "diffuse", "--opacity", "0", "--depth",
              "32", "-o", scratch / "out.exr"});
  ASSERT_EQ(run.status, 0) << run.err;
  const Argb got = PixelAt(ReadFile(scratch / "out.exr"), 2, 2);
  EXPECT_FLOAT_EQ(got.a, 1.0f);
  EXPECT_FLOAT_EQ(got.r, 0.5f);
  EXPECT_FLOAT_EQ(got.g, 0.25f);
  EXPECT_FLOAT_EQ(got.b, 1.0f);
}

// --par 2/1 and a region: OpenEXR's pixelAspectRatio 2 and its data window
// the region in a display window of the layer; PNG's pHYs 1 across, 2 down.
TEST(FootageGeometry, TheOutputsGeometryIsInTheFile) {
  Scratch scratch;
  WritePng(Bottom(), scratch / "bottom.png");  // 64 x 48
  for (const char* name : {"out.exr", "out.png"}) {
    SCOPED_TRACE(name);
    const ProgramRun run =
        Render({"--layer", scratch / "bottom.png", "--par", "2/1", "--region", "10,20,40,44",
                "--depth", std::string(name) == "out.exr" ? "32" : "8", "-o", scratch / name});
    ASSERT_EQ(run.status, 0) << run.err;
  }
  auto little = [](int32_t v) { return std::string(reinterpret_cast<const char*>(&v), 4); };
  const std::string exr = Bytes(scratch / "out.exr");
  const float two = 2.0f;
  EXPECT_NE(exr.find(std::string("pixelAspectRatio\0float\0", 23) + little(4) +
                     std::string(reinterpret_cast<const char*>(&two), 4)),
            std::string::npos);
  EXPECT_NE(exr.find(std::string("dataWindow\0box2i\0", 17) + little(16) + little(10) +
                     little(20) + little(39) + little(43)),
            std::string::npos);
  EXPECT_NE(exr.find(std::string("displayWindow\0box2i\0", 20) + little(16) + little(0) +
                     little(0) + little(63) + little(47)),
            std::string::npos);
  const std::string png = Bytes(scratch / "out.png");
  EXPECT_NE(png.find(std::string("pHYs\0\0\0\x01\0\0\0\x02\0", 13)), std::string::npos);
}

// Without --depth a run takes the deepest of its layers' samples that the
// output's type holds, says so, and writes the effect layer's own samples
// where the type holds them and they are of that depth.
TEST(FootageDefaults, TheDepthAndSamplesFollowTheFootage) {
  using simhost::image::SampleType;
  Scratch scratch;
  WritePng(Solid(1, 1, {0, 0, 0, 0}), scratch / "clear.png");
  simhost::image::WriteOptions half;
  half.samples = SampleType::HALF;
  half.compression = "piz";
  const Image plate = Solid(6, 4, {1, 0.5f, 0.25f, 0.125f});
  ASSERT_TRUE(simhost::image::WriteImage(
                  simhost::image::ConvertDepth(plate, simhost::pixels::Depth::F32).AsView(),
                  scratch / "half.exr", half)
                  .ok());
  const std::string made = scratch / "half.exr";
  const struct {
    std::string layer;
    const char* output;
    int depth;
    SampleType samples;
    const char* compression;  // "": not checked
    const char* note;         // a part of it; "": none
  } cases[] = {
      {Fixture("rgba8_associated.tif"), "out.tif", 8, SampleType::UINT8, "", ""},
      {Fixture("rgba16_tiles.tif"), "out.tif", 16, SampleType::UINT16, "", ""},
      {Fixture("rgba_float.tif"), "out.tif", 32, SampleType::FLOAT, "", ""},
      {Fixture("grey16.tif"), "out.png", 16, SampleType::UINT16, "", ""},
      {Fixture("rgb.jpg"), "out.jpg", 8, SampleType::UINT8, "", ""},
      {Fixture("rgb.jpg"), "out.exr", 8, SampleType::HALF, "zip", ""},
      {Fixture("rgb10.dpx"), "out.dpx", 16, SampleType::UINT10, "", ""},
      {Fixture("rgb10.dpx"), "out.exr", 16, SampleType::FLOAT, "zip", ""},
      {Fixture("rgba8.tga"), "out.tga", 8, SampleType::UINT8, "", ""},
      {Fixture("rgb.hdr"), "out.hdr", 32, SampleType::FLOAT, "", ""},
      {Fixture("grey.pgm"), "out.png", 8, SampleType::UINT8, "", ""},
      {Fixture("rgb16.ppm"), "out.pam", 16, SampleType::UINT16, "", ""},
      {Fixture("layer.exr"), "out.exr", 32, SampleType::FLOAT, "", ""},
      {Fixture("layer.exr"), "out.png", 16, SampleType::UINT16, "",
       "a layer's float samples are cut to 16 bits (PNG holds no float); --depth 32 with an "
       "output of OpenEXR (.exr)"},
      {made, "out.exr", 32, SampleType::HALF, "piz", ""},
      {made, "out.tif", 32, SampleType::FLOAT, "", ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.layer + " to " + c.output);
    const std::string out = scratch / c.output;
    const ProgramRun run = Render({"--layer", c.layer, "--top", scratch / "clear.png", "-o", out});
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_NE(run.out.find("depth: " + std::to_string(c.depth) + " bits per channel"),
              std::string::npos)
        << run.out;
    if (*c.note)
      EXPECT_NE(run.out.find("note: " + std::string(c.note)), std::string::npos) << run.out;
    else
      EXPECT_EQ(run.out.find("note:"), std::string::npos) << run.out;
    const simhost::image::OpenedImage written = simhost::image::OpenImage(out, {});
    ASSERT_TRUE(written.ok()) << written.error;
    EXPECT_EQ(written.shape.samples, c.samples);
    if (*c.compression) {
      EXPECT_EQ(written.shape.compression, c.compression);
    }
  }
}

}  // namespace
}  // namespace e2e
