// Where the top layer lands: centre on centre at the render's resolution,
// its width stretched by the ratio of the two pixel aspect ratios. An opaque
// red top layer copied at 100% shows its rectangle in the output exactly.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

#include "simhost/Journal.h"
#include "tests/e2e/E2e.h"

namespace e2e {
namespace {

const Argb RED{1, 1, 0, 0};

struct PlacementCase {
  const char* name;
  int32_t top_width;  // the top layer is top_width x 24, the bottom 64 x 48
  const char* downsample;
  const char* par;
  const char* top_par;
  const char* bbox;
  PF_LRect placed;  // in layer coordinates at the render's resolution
  PF_LRect output;  // likewise
};

void PrintTo(const PlacementCase& c, std::ostream* os) {
  *os << c.name;
}

const PlacementCase PLACEMENTS[] = {
    {"FullResolution", 32, "1", "1/1", "1/1", "layer", {16, 12, 48, 36}, {0, 0, 64, 48}},
    {"HalfResolution", 32, "2", "1/1", "1/1", "layer", {8, 6, 24, 18}, {0, 0, 32, 24}},
    {"HalfWidthOnly", 32, "2,1", "1/1", "1/1", "layer", {8, 12, 24, 36}, {0, 0, 32, 48}},
    {"QuarterHeightOnly", 32, "1,4", "1/1", "1/1", "layer", {16, 3, 48, 9}, {0, 0, 64, 12}},
    {"TopTwiceAsWide", 32, "1", "1/1", "2/1", "layer", {0, 12, 64, 36}, {0, 0, 64, 48}},
    {"TopTwiceAsWideAtHalfResolution", 32, "2", "1/1", "2/1", "layer", {0, 6, 32, 18}, {0, 0, 32, 24}},
    {"TopHalfAsWide", 32, "1", "1/1", "1/2", "layer", {24, 12, 40, 36}, {0, 0, 64, 48}},
    {"SameWideRatioNoStretch", 32, "1", "2/1", "2/1", "layer", {16, 12, 48, 36}, {0, 0, 64, 48}},
    // The effect's frame is its layer's; the union is everything it produces.
    {"TopWiderThanTheLayer", 96, "1", "1/1", "1/1", "layer", {-16, 12, 80, 36}, {0, 0, 64, 48}},
    {"TopWiderThanTheLayerUnion", 96, "1", "1/1", "1/1", "union", {-16, 12, 80, 36},
     {-16, 0, 80, 48}},
    {"TopWiderAtHalfResolution", 96, "2", "1/1", "1/1", "layer", {-8, 6, 40, 18}, {0, 0, 32, 24}},
    {"TopWiderAtHalfResolutionUnion", 96, "2", "1/1", "1/1", "union", {-8, 6, 40, 18},
     {-8, 0, 40, 24}},
    {"SmallerTopUnionIsTheLayer", 32, "1", "1/1", "1/1", "union", {16, 12, 48, 36}, {0, 0, 64, 48}},
};

class PlacementTest : public testing::TestWithParam<PlacementCase> {};

TEST_P(PlacementTest, TopLayerLandsCentreOnCentre) {
  const PlacementCase& c = GetParam();
  Scratch scratch;
  WritePng(Bottom(), scratch / "bottom.png");
  WritePng(Solid(c.top_width, 24, RED), scratch / "top.png");
  const ProgramRun run =
      Render({"--layer", scratch / "bottom.png", "--top", scratch / "top.png", "--mode", "Copy",
              "--rgb-only", "off", "--downsample", c.downsample, "--par", c.par, "--top-par",
              c.top_par, "--bbox", c.bbox, "-o", scratch / "out.png"});
  ASSERT_EQ(run.status, 0) << run.err;

  const PF_LRect& o = c.output;
  const std::string size =
      std::to_string(o.right - o.left) + "x" + std::to_string(o.bottom - o.top);
  EXPECT_NE(run.out.find(size + ", origin (" + std::to_string(o.left) + "," +
                         std::to_string(o.top) + ")"),
            std::string::npos)
      << run.out;
  EXPECT_NE(run.out.find("top layer at " + simhost::RectText(c.placed) + " by host mode 0 (copy)"),
            std::string::npos)
      << run.out;
  const Image out = ReadFile(scratch / "out.png");
  EXPECT_EQ(out.width, o.right - o.left);
  EXPECT_EQ(out.height, o.bottom - o.top);
  const PF_LRect red = RectOf(out, RED);
  EXPECT_EQ(simhost::RectText(red),
            simhost::RectText(PF_LRect{std::max(c.placed.left, o.left) - o.left,
                                       std::max(c.placed.top, o.top) - o.top,
                                       std::min(c.placed.right, o.right) - o.left,
                                       std::min(c.placed.bottom, o.bottom) - o.top}))
      << "the red pixels where the output has them, in its coordinates";
}

INSTANTIATE_TEST_SUITE_P(Cases, PlacementTest, testing::ValuesIn(PLACEMENTS),
                         [](const auto& info) { return std::string(info.param.name); });

// At full resolution the rest of the output is the effect's layer, exactly.
TEST(Placement, OutsideTheTopLayerTheOutputIsTheEffectsLayer) {
  Scratch scratch;
  const Image bottom = Bottom(), top = Solid(32, 24, RED);
  WritePng(bottom, scratch / "bottom.png");
  WritePng(top, scratch / "top.png");
  const ProgramRun run = Render({"--layer", scratch / "bottom.png", "--top", scratch / "top.png",
                                 "--mode", "Copy", "--rgb-only", "off", "-o", scratch / "out.png"});
  ASSERT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(MaxDifference(ReadFile(scratch / "out.png"), Expected(bottom, top, {0, 0, 64, 48}, 16,
                                                                  12, SettingsFor(1, 1.0, false))),
            0.0f);
}

// The stretch keeps the image: a top layer red on its left half and blue on
// its right, at 2/1, is red on the left and blue on the right of 64 columns.
TEST(Placement, TwoToOneTopLayerIsStretchedNotFilled) {
  Scratch scratch;
  WritePng(Bottom(), scratch / "bottom.png");
  WritePng(MakeImage(32, 24,
                     [](int32_t x, int32_t) {
                       return x < 16 ? RED : Argb{1, 0, 0, 1};
                     }),
           scratch / "top.png");
  const ProgramRun run =
      Render({"--layer", scratch / "bottom.png", "--top", scratch / "top.png", "--top-par", "2/1",
              "--mode", "Copy", "--rgb-only", "off", "-o", scratch / "out.png"});
  ASSERT_EQ(run.status, 0) << run.err;
  const Image out = ReadFile(scratch / "out.png");
  const PF_LRect red = RectOf(out, RED), blue = RectOf(out, {1, 0, 0, 1});
  EXPECT_EQ(simhost::RectText(red), "(0,12,31,36)");
  EXPECT_EQ(simhost::RectText(blue), "(33,12,64,36)");
}

// A downsampled render is lent the whole layers resampled, not their
// corners: halves of distinct colours stay halves at half resolution.
TEST(Placement, HalfResolutionLendsBothLayersResampled) {
  Scratch scratch;
  const Argb green{1, 0, 1, 0}, white{1, 1, 1, 1}, blue{1, 0, 0, 1};
  WritePng(MakeImage(64, 48, [&](int32_t x, int32_t) { return x < 32 ? green : white; }),
           scratch / "bottom.png");
  WritePng(MakeImage(32, 24, [&](int32_t x, int32_t) { return x < 16 ? RED : blue; }),
           scratch / "top.png");
  const ProgramRun run = Render({"--layer", scratch / "bottom.png", "--top", scratch / "top.png",
                                 "--mode", "Copy", "--downsample", "2", "-o", scratch / "out.png"});
  ASSERT_EQ(run.status, 0) << run.err;
  const Image out = ReadFile(scratch / "out.png");
  ASSERT_EQ(out.width, 32);
  EXPECT_EQ(simhost::RectText(RectOf(out, RED)), "(8,6,16,18)");
  EXPECT_EQ(simhost::RectText(RectOf(out, blue)), "(16,6,24,18)");
  for (const auto& [x, y, want] :
       {std::tuple{0, 0, green}, {15, 23, green}, {16, 0, white}, {31, 23, white}}) {
    EXPECT_TRUE(Same(PixelAt(out, x, y), want)) << "at " << x << ", " << y;
  }
}

// A region asks for part of the composite: the output is that part, at its
// place in the layer, with the top layer composited where it falls in it.
TEST(Placement, RegionGivesThatPartAtItsOrigin) {
  Scratch scratch;
  const Image bottom = Bottom(), top = Top();
  WritePng(bottom, scratch / "bottom.png");
  WritePng(top, scratch / "top.png");
  const ProgramRun run =
      Render({"--layer", scratch / "bottom.png", "--top", scratch / "top.png", "--opacity", "60",
              "--region", "10,20,40,44", "-o", scratch / "out.png"});
  ASSERT_EQ(run.status, 0) << run.err;
  EXPECT_NE(run.out.find("size 30x24, origin (10,20) in layer coordinates; top layer at (16,12,48,36)"),
            std::string::npos)
      << run.out;
  EXPECT_EQ(MaxDifference(ReadFile(scratch / "out.png"), Expected(bottom, top, {10, 20, 40, 44}, 16,
                                                                  12, SettingsFor(3, 0.6, true))),
            0.0f);
}

// A region of a deeper run than its files converts only the parts of the
// layers it is lent, and gives exactly the pixels of the whole render there.
TEST(Placement, RegionOfADeeperRunIsThatPartOfTheWholeRender) {
  Scratch scratch;
  WritePng(Bottom(), scratch / "bottom.png");
  WritePng(Top(), scratch / "top.png");
  for (const auto& [depth, extension] : {std::pair{"16", ".png"}, std::pair{"32", ".exr"}}) {
    SCOPED_TRACE(depth);
    const std::string whole = scratch / (std::string("whole") + extension);
    const std::string part = scratch / (std::string("part") + extension);
    for (const auto& [out, region] : {std::pair{whole, ""}, std::pair{part, "10,20,40,44"}}) {
      std::vector<std::string> args = {"--layer",   scratch / "bottom.png",
                                       "--top",     scratch / "top.png",
                                       "--opacity", "60",
                                       "--depth",   depth,
                                       "-o",        out};
      if (*region) {
        args.push_back("--region");
        args.push_back(region);
      }
      const ProgramRun run = Render(args);
      ASSERT_EQ(run.status, 0) << run.err;
    }
    const Image all = ReadFile(whole), some = ReadFile(part);
    // OpenEXR records where the output lies: its data window is the region
    // and its display window the layer, which it reads back as,
    // transparent outside the region.
    const bool placed = std::string(extension) == ".exr";
    const int32_t at_x = placed ? 10 : 0, at_y = placed ? 20 : 0;
    ASSERT_EQ(some.width, placed ? all.width : 30);
    ASSERT_EQ(some.height, placed ? all.height : 24);
    const std::size_t bpp = static_cast<std::size_t>(some.rowbytes / some.width);
    const std::size_t row = 30 * bpp;
    for (int32_t y = 0; y < 24; ++y) {
      EXPECT_EQ(std::memcmp(
                    some.bytes.data() +
                        static_cast<std::size_t>(y + at_y) * static_cast<std::size_t>(some.rowbytes) +
                        static_cast<std::size_t>(at_x) * bpp,
                    all.bytes.data() +
                        static_cast<std::size_t>(y + 20) * static_cast<std::size_t>(all.rowbytes) +
                        10 * bpp,
                    row),
                0)
          << "row " << y;
    }
    if (placed) {
      EXPECT_EQ(PixelAt(some, 9, 20).a, 0.0f);
      EXPECT_EQ(PixelAt(some, 40, 43).a, 0.0f);
    }
  }
}

// "RGB Only" keeps the effect layer's alpha; off, the top layer's alpha
// counts too. Both against transfer_rect's own result on the same inputs.
TEST(RgbOnly, OnKeepsTheLayersAlphaOffDoesNot) {
  Scratch scratch;
  const Image bottom = Bottom(), top = Top();
  WritePng(bottom, scratch / "bottom.png");
  WritePng(top, scratch / "top.png");
  for (const bool on : {true, false}) {
    SCOPED_TRACE(on ? "on" : "off");
    const std::string out = scratch / (on ? "on.png" : "off.png");
    const ProgramRun run = Render({"--layer", scratch / "bottom.png", "--top", scratch / "top.png",
                                   "--opacity", "60", "--rgb-only", on ? "on" : "off", "-o", out});
    ASSERT_EQ(run.status, 0) << run.err;
    const Image got = ReadFile(out);
    EXPECT_EQ(
        MaxDifference(got, Expected(bottom, top, {0, 0, 64, 48}, 16, 12, SettingsFor(3, 0.6, on))),
        0.0f);
    float alpha_change = 0;
    for (int32_t y = 0; y < 48; ++y) {
      for (int32_t x = 0; x < 64; ++x) {
        alpha_change =
            std::max(alpha_change, std::fabs(PixelAt(got, x, y).a - PixelAt(bottom, x, y).a));
      }
    }
    if (on) {
      EXPECT_EQ(alpha_change, 0.0f);
    } else {
      EXPECT_GT(alpha_change, 0.1f) << "the top layer shows over the hole";
    }
  }
}

}  // namespace
}  // namespace e2e
