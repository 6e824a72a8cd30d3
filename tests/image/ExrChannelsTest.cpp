// OpenEXR's channel sets, layers and windows: fixtures written by
// OpenImageIO's OpenEXR writer with the channels named as renderers and
// compositors name them, read through simhost's reader and compared with
// the samples written (colour divided by alpha, as the format stores it
// premultiplied).
#include <gtest/gtest.h>

#include <OpenImageIO/imageio.h>

#include <cstring>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "simhost/image/ImageFiles.h"
#include "tests/image/ImageFolder.h"

namespace {

namespace fs = std::filesystem;
using simhost::image::Image;
using simhost::image::ReadImage;
using simhost::image::ReadOptions;

// The reading tests write small float OpenEXR files, read them back through simhost and compare
// the result with values worked out again from the same formula, so no reference images are kept.
// WriteExr and the expectations both call Sample over BASE with the file's own pixel coordinates,
// which ties a value to its channel and its place. The expectations then divide colour by alpha
// and fetch what was read through Pixel, which needs a 32-bit float image. ReadWritten joins
// writing and reading where only the channels or the layer vary; the window test calls WriteExr
// itself, since it varies the windows and the depth.
struct Window {
  int x, y, width, height;
};

// Channel `name` of data-window pixel (x, y): its base value, plus a step
// per pixel so that a pixel read from the wrong place shows.
float Sample(const std::map<std::string, float>& base, const std::string& name, int x, int y) {
  // G at (2, 1) is 0.2 + 0.001 * 12 = 0.212. The factor 10 keeps neighbouring positions apart only
  // while a row is at most ten pixels wide. Coordinates may be negative, and at() throws for a
  // channel that BASE lacks.
  return base.at(name) + 0.001f * static_cast<float>(x + 10 * y);
}

// A failed ASSERT returns from this function only: the failure is recorded, but the caller goes on
// to read whatever file is there.
void WriteExr(const fs::path& path, const std::vector<std::string>& names,
              const std::map<std::string, float>& base, Window data, Window display) {
  OIIO::ImageSpec layout(data.width, data.height, static_cast<int>(names.size()),
                         OIIO::TypeDesc::FLOAT);
  // The data window, where pixels are stored, is x, y and the constructor's size; the full_ fields
  // are the display window. Either may start away from the origin.
  layout.x = data.x;
  layout.y = data.y;
  layout.full_x = display.x;
  layout.full_y = display.y;
  layout.full_width = display.width;
  layout.full_height = display.height;
  layout.channelnames = names;
  // No channel is declared as alpha by its index, so in these fixtures the channel names alone
  // tell what a sample means.
  layout.alpha_channel = -1;
  std::vector<float> samples;
  // The loops run over file coordinates, not from zero, so a sample depends on its place in the
  // file. Rows, then pixels, then channels in the order of names is the packed layout that
  // write_image takes by default.
  for (int y = data.y; y < data.y + data.height; ++y) {
    for (int x = data.x; x < data.x + data.width; ++x) {
      for (const std::string& name : names)
        samples.push_back(Sample(base, name, x, y));
    }
  }
  auto out = OIIO::ImageOutput::create(path.string());
  ASSERT_TRUE(out) << OIIO::geterror();
  ASSERT_TRUE(out->open(path.string(), layout)) << out->geterror();
  ASSERT_TRUE(out->write_image(OIIO::TypeDesc::FLOAT, samples.data())) << out->geterror();
  // Closing completes the file, and the callers read it straight after, so its result is checked
  // too.
  ASSERT_TRUE(out->close()) << out->geterror();
}

// The image must be Depth::F32, with (x, y) counted from its top left corner. Nothing checks the
// bounds here, so the tests assert width and height first. Stepping by rowbytes stays right if
// rows are padded.
PF_PixelFloat Pixel(const Image& image, int x, int y) {
  PF_PixelFloat p;
  std::memcpy(&p,
              image.bytes.data() + static_cast<std::size_t>(y) * image.rowbytes +
                  static_cast<std::size_t>(x) * sizeof p,
              sizeof p);
  return p;
}

// The three alphas differ (0.5, 0.25 and 1.0), so dividing by another layer's alpha shows. They
// are also well above zero, which keeps the expected colours defined.
const std::map<std::string, float> BASE = {
    {"R", 0.1f},           {"G", 0.2f},          {"B", 0.3f},           {"A", 0.5f},
    {"Y", 0.25f},          {"Z", 7.0f},          {"diffuse.R", 0.11f},  {"diffuse.G", 0.12f},
    {"diffuse.B", 0.13f},  {"diffuse.A", 0.25f}, {"specular.R", 0.21f}, {"specular.G", 0.22f},
    {"specular.B", 0.23f}, {"specular.A", 1.0f}, {"depth.Z", 3.0f}};

class ExrChannelsTest : public kx::test::ImageFolder {
 protected:
  // A fixture of 3x2 pixels with these channels, read with `layer` chosen.
  simhost::image::ReadResult ReadWritten(const std::string& name,
                                         const std::vector<std::string>& channels,
                                         const std::string& layer) {
    const fs::path path = Path(name + ".exr");
    // The two windows coincide, leaving the choice of channels as the only thing that varies.
    WriteExr(path, channels, BASE, {0, 0, 3, 2}, {0, 0, 3, 2});
    ReadOptions options;
    options.layer = layer;
    // This is the text the reader quotes when it asks for a choice; the refusal test looks for it
    // in the message.
    options.layer_option = "--layer-channels";
    return ReadImage(path, {}, options);
  }
};


// With no layer chosen, unprefixed colour channels win over layers, and a single layer with colour
// is taken unasked: depth.Z does not count as a rival to diffuse. A chosen layer wins even over
// unprefixed channels.
TEST_F(ExrChannelsTest, ReadsEachChannelSetAndTheLayerChosen) {
  const struct {
    const char* name;
    std::vector<std::string> channels;
    std::string layer;  // chosen; empty: none
    // Where each of A, R, G, B comes from; "" for opaque (A) or black.
    const char* from[4];
  } cases[] = {
      {"y", {"Y"}, "", {"", "Y", "Y", "Y"}},
      {"ya", {"Y", "A"}, "", {"A", "Y", "Y", "Y"}},
      {"rgb", {"R", "G", "B"}, "", {"", "R", "G", "B"}},
      {"rgba-z", {"R", "G", "B", "A", "Z"}, "", {"A", "R", "G", "B"}},
      {"rg", {"R", "G"}, "", {"", "R", "G", ""}},
      {"layer", {"diffuse.R", "diffuse.G", "diffuse.B", "diffuse.A", "depth.Z"}, "",
       {"diffuse.A", "diffuse.R", "diffuse.G", "diffuse.B"}},
      {"unnamed-and-layers", {"R", "G", "B", "A", "diffuse.R", "diffuse.G", "diffuse.B"}, "",
       {"A", "R", "G", "B"}},
      {"chosen", {"diffuse.R", "diffuse.G", "diffuse.B", "diffuse.A", "specular.R", "specular.G",
                  "specular.B", "specular.A"}, "specular",
       {"specular.A", "specular.R", "specular.G", "specular.B"}},
      {"chosen-over-unnamed", {"R", "G", "B", "diffuse.R", "diffuse.G", "diffuse.B",
                               "diffuse.A"}, "diffuse",
       {"diffuse.A", "diffuse.R", "diffuse.G", "diffuse.B"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const auto read = ReadWritten(c.name, c.channels, c.layer);
    ASSERT_TRUE(read.ok()) << read.error;
    ASSERT_EQ(read.image.width, 3);
    ASSERT_EQ(read.image.height, 2);
    for (int y = 0; y < 2; ++y) {
      for (int x = 0; x < 3; ++x) {
        const float alpha = *c.from[0] ? Sample(BASE, c.from[0], x, y) : 1.0f;
        float want[4] = {alpha, 0, 0, 0};
        // Colour is divided by the alpha of the same pixel: for "rgba-z" at (1, 0), red is 0.101 /
        // 0.501, about 0.2016. Without an alpha channel the divisor is 1.
        for (int k = 1; k < 4; ++k)
          want[k] = *c.from[k] ? Sample(BASE, c.from[k], x, y) / alpha : 0.0f;
        const PF_PixelFloat got = Pixel(read.image, x, y);
        // The comparison allows four units in the last place, which leaves room for rounding in
        // the division.
        EXPECT_FLOAT_EQ(got.alpha, want[0]) << x << "," << y;
        EXPECT_FLOAT_EQ(got.red, want[1]) << x << "," << y;
        EXPECT_FLOAT_EQ(got.green, want[2]) << x << "," << y;
        EXPECT_FLOAT_EQ(got.blue, want[3]) << x << "," << y;
      }
    }
  }
}

TEST_F(ExrChannelsTest, FilesWithoutOneLayerToReadAreRefusedListingTheirLayers) {
  const struct {
    const char* name;
    std::vector<std::string> channels;
    std::string layer;
    const char* message;
  } cases[] = {
      {"two-layers", {"diffuse.R", "diffuse.G", "diffuse.B", "specular.R", "specular.G",
                      "specular.B"}, "",
       "OpenEXR of 2 layers, diffuse, specular: choose one with --layer-channels NAME"},
      {"missing-layer", {"diffuse.R", "diffuse.G", "diffuse.B"}, "beauty",
       "OpenEXR without a layer 'beauty' of colour channels; its layers are diffuse"},
      {"no-colour", {"Z", "depth.Z"}, "",
       "OpenEXR without colour channels (R, G, B, Y or A); its channels are "},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const auto read = ReadWritten(c.name, c.channels, c.layer);
    EXPECT_FALSE(read.ok());
    // Only a fragment has to match, so the "no-colour" case can stop before the list of channels
    // and leave its wording open.
    EXPECT_NE(read.error.find(c.message), std::string::npos) << read.error;
    EXPECT_NE(read.error.find(Path(std::string(c.name) + ".exr").string()), std::string::npos)
        << read.error;
  }
}

// The image is the display window; the data window's pixels land at their
// place in it, the rest is transparent, and what lies outside it is not read.
TEST_F(ExrChannelsTest, TheDataWindowIsPlacedInsideTheDisplayWindow) {
  // In "overhanging" the data covers x -1 to 2 and y -2 to 1, so only columns 0 to 2 and rows 0 to
  // 1 of the image are filled. In "display-offset" file pixel (10, 20) lands at image pixel (1,
  // 1). In "apart" the windows do not meet and the whole image is transparent.
  const struct {
    const char* name;
    Window data, display;
  } cases[] = {
      {"inside", {2, 1, 2, 2}, {0, 0, 6, 4}},
      {"overhanging", {-1, -2, 4, 4}, {0, 0, 5, 3}},
      {"display-offset", {10, 20, 3, 2}, {9, 19, 5, 4}},
      {"apart", {20, 20, 2, 2}, {0, 0, 3, 3}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const fs::path path = Path(std::string(c.name) + ".exr");
    WriteExr(path, {"R", "G", "B", "A"}, BASE, c.data, c.display);
    for (const auto depth : {simhost::pixels::Depth::F32, simhost::pixels::Depth::U16}) {
      simhost::image::OpenedImage file = simhost::image::OpenImage(path, {});
      const auto read = simhost::image::DecodeImage(file, depth);
      ASSERT_TRUE(read.ok()) << read.error;
      ASSERT_EQ(read.image.width, c.display.width);
      ASSERT_EQ(read.image.height, c.display.height);
      // The 16-bit result is brought back to float so that Pixel and one set of expectations serve
      // both depths.
      const Image image =
          depth == simhost::pixels::Depth::F32
              ? read.image
              : simhost::image::ConvertDepth(read.image, simhost::pixels::Depth::F32);
      // One 16-bit step is 1/32768, about 0.00003, so rounding to the nearest step stays within
      // the slack.
      const float slack = depth == simhost::pixels::Depth::F32 ? 1e-6f : 1.0f / 32768.0f;
      for (int y = 0; y < c.display.height; ++y) {
        for (int x = 0; x < c.display.width; ++x) {
          const int fx = c.display.x + x, fy = c.display.y + y;  // in the file's coordinates
          const bool inside = fx >= c.data.x && fx < c.data.x + c.data.width && fy >= c.data.y &&
                              fy < c.data.y + c.data.height;
          const float a = inside ? Sample(BASE, "A", fx, fy) : 0.0f;
          const PF_PixelFloat got = Pixel(image, x, y);
          EXPECT_NEAR(got.alpha, a, slack) << x << "," << y;
          // Outside the data window a is 0, and the conditional keeps the division from being
          // evaluated.
          EXPECT_NEAR(got.red, inside ? Sample(BASE, "R", fx, fy) / a : 0.0f, slack)
              << x << "," << y;
          EXPECT_NEAR(got.blue, inside ? Sample(BASE, "B", fx, fy) / a : 0.0f, slack)
              << x << "," << y;
        }
      }
    }
  }
}

}  // namespace
