// simhost::Composition over the real effect, its layers given in memory:
// what a frame's result says as values (geometry, host mode, where the top
// layer landed, what the host refused), and which setting an error names.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "simhost/Composition.h"

namespace simhost {
namespace {

using Kind = Error::Kind;

constexpr A_long IN_FRONT = 3;  // the menu entry; host mode 2

std::shared_ptr<const image::Image> Blank(int32_t width, int32_t height,
                                          pixels::Depth depth = pixels::Depth::U8) {
  return std::make_shared<const image::Image>(image::Image::Blank(depth, width, height));
}

// A 64 x 48 layer and a 32 x 24 top layer, placed centre on centre.
CompositionSettings Pair() {
  CompositionSettings s;
  s.effect = KX_EFFECT_MODULE;
  s.layer = {Blank(64, 48)};
  s.top = LayerSettings{Blank(32, 24)};
  return s;
}

struct GeometryCase {
  const char* name;
  PF_RationalScale downsample{1, 1};
  PF_RationalScale par{1, 1};
  std::optional<PF_LRect> region;
  PF_LRect rect;        // the output's, in layer coordinates
  PF_LRect top_landed;  // likewise
  PF_RationalScale down{0, 0};    // the downsampling down, where not as across
  PF_RationalScale pixels{0, 0};  // the output's pixel aspect ratio, where not `par`
};

const GeometryCase GEOMETRY[] = {
    {"Whole", {1, 1}, {1, 1}, std::nullopt, {0, 0, 64, 48}, {16, 12, 48, 36}},
    {"HalfResolution", {1, 2}, {1, 1}, std::nullopt, {0, 0, 32, 24}, {8, 6, 24, 18}},
    // The top layer's square pixels are half as wide as the layer's.
    {"WidePixels", {1, 1}, {2, 1}, std::nullopt, {0, 0, 64, 48}, {24, 12, 40, 36}},
    // The top layer lands where it would, the output holding only the region.
    {"Region", {1, 1}, {1, 1}, PF_LRect{10, 4, 30, 20}, {10, 4, 30, 20}, {16, 12, 48, 36}},
    // A pixel of a quarter across and a half down spans four of the
    // layer's across and two down: twice as wide as high.
    {"QuarterAcrossHalfDown",
     {1, 4},
     {1, 1},
     std::nullopt,
     {0, 0, 16, 24},
     {4, 6, 12, 18},
     {1, 2},
     {2, 1}},
    {"HalfDownOnly", {1, 1}, {1, 1}, std::nullopt, {0, 0, 64, 24}, {16, 6, 48, 18}, {1, 2}, {1, 2}},
};

class CompositionGeometry : public testing::TestWithParam<GeometryCase> {};

TEST_P(CompositionGeometry, TheFrameSaysWhereItsOutputAndTheTopLayerAre) {
  const GeometryCase& c = GetParam();
  CompositionSettings s = Pair();
  s.downsample_x = s.downsample_y = c.downsample;
  if (c.down.den != 0)
    s.downsample_y = c.down;
  s.layer.par = c.par;
  s.region = c.region;
  Error error;
  const auto composition = Composition::Open(s, error);
  ASSERT_TRUE(composition) << error.message;
  const FrameResult frame = composition->Render({100.0, IN_FRONT, 0});
  ASSERT_FALSE(frame.error) << frame.error->message;
  EXPECT_EQ(frame.geometry.rect.left, c.rect.left);
  EXPECT_EQ(frame.geometry.rect.top, c.rect.top);
  EXPECT_EQ(frame.geometry.width(), c.rect.right - c.rect.left);
  EXPECT_EQ(frame.geometry.height(), c.rect.bottom - c.rect.top);
  const PF_RationalScale pixels = c.pixels.den != 0 ? c.pixels : c.par;
  EXPECT_EQ(frame.geometry.par.num, pixels.num);
  EXPECT_EQ(frame.geometry.par.den, pixels.den);
  EXPECT_EQ(frame.image.width, frame.geometry.width());
  EXPECT_EQ(frame.image.height, frame.geometry.height());
  ASSERT_TRUE(frame.top_landed);
  EXPECT_EQ(frame.top_landed->left, c.top_landed.left);
  EXPECT_EQ(frame.top_landed->top, c.top_landed.top);
  EXPECT_EQ(frame.top_landed->right, c.top_landed.right);
  EXPECT_EQ(frame.top_landed->bottom, c.top_landed.bottom);
  EXPECT_EQ(frame.host_mode, std::optional<PF_TransferMode>(2));
  EXPECT_TRUE(frame.refused.empty());
  EXPECT_GT(frame.render_time, frame.pixel_time) << "the frame's time holds its drawing's";
}

INSTANTIATE_TEST_SUITE_P(Cases, CompositionGeometry, testing::ValuesIn(GEOMETRY),
                         [](const auto& info) { return std::string(info.param.name); });

// A layer given at another depth than the project's is converted to it.
TEST(Composition, LayersAreConvertedToTheProjectsDepth) {
  CompositionSettings s = Pair();
  s.depth = pixels::Depth::F32;
  s.top = LayerSettings{Blank(32, 24, pixels::Depth::U16)};
  Error error;
  const auto composition = Composition::Open(s, error);
  ASSERT_TRUE(composition) << error.message;
  const FrameResult frame = composition->Render({50.0, IN_FRONT, 0});
  ASSERT_FALSE(frame.error) << frame.error->message;
  EXPECT_EQ(frame.image.depth, pixels::Depth::F32);
}

struct ErrorCase {
  const char* name;
  void (*change)(CompositionSettings&);
  bool on_open;  // else on the frame
  Kind kind;
  Setting setting;
  PF_Err err;
  const char* starts;  // the message's start
};

const ErrorCase ERRORS[] = {
    {"NoModule", [](CompositionSettings& s) { s.effect = "/nonexistent/Composite.so"; }, true,
     Kind::BAD_INPUT, Setting::EFFECT, PF_Err_NONE, "/nonexistent/Composite.so"},
    // 64 x 48 x 4 bytes held and as large an output, 12288 bytes each, and
    // the top layer's 3072.
    {"LayerOverTheBudget", [](CompositionSettings& s) { s.max_memory = 27647; }, true,
     Kind::BAD_INPUT, Setting::LAYER, PF_Err_NONE,
     "the image given: too large: 64x48 pixels at 8 bits per channel need 27 KiB (27648 bytes), "
     "over the memory limit of 27.0 KiB for the run"},
    {"TopLargerOverTheBudget",
     [](CompositionSettings& s) {
       s.top = LayerSettings{Blank(128, 96)};
       s.max_memory = 1000;
     },
     true, Kind::BAD_INPUT, Setting::TOP, PF_Err_NONE, "the image given: too large: 128x96"},
    {"RegionMeetsNothing",
     [](CompositionSettings& s) {
       s.region = PF_LRect{100, 100, 110, 110};
     },
     false, Kind::BAD_INPUT, Setting::REGION, PF_Err_NONE,
     "(100,100,110,110) meets nothing of what the effect produces"},
    {"OutputLargerThanTheHostLends",
     [](CompositionSettings& s) {
       s.top->par = {100000, 1};
       s.bbox = CompositionSettings::Bbox::UNION;
     },
     false, Kind::EFFECT_FAILED, Setting::NONE, PF_Err_OUT_OF_MEMORY,
     "the output, both layers' union, would be 3,200,000×48 pixels, more than the host lends "
     "(256 MiB a world); the effect's smart render returned 4"},
};

class CompositionErrors : public testing::TestWithParam<ErrorCase> {};

TEST_P(CompositionErrors, NameTheSettingAndTheKind) {
  const ErrorCase& c = GetParam();
  CompositionSettings s = Pair();
  c.change(s);
  Error error;
  const auto composition = Composition::Open(s, error);
  if (!c.on_open) {
    ASSERT_TRUE(composition) << error.message;
    const FrameResult frame = composition->Render({100.0, IN_FRONT, 0});
    ASSERT_TRUE(frame.error);
    error = *frame.error;
  } else {
    ASSERT_FALSE(composition);
  }
  EXPECT_EQ(error.kind, c.kind);
  EXPECT_EQ(error.setting, c.setting);
  EXPECT_EQ(error.err, c.err);
  EXPECT_EQ(error.message.rfind(c.starts, 0), 0u) << error.message;
}

INSTANTIATE_TEST_SUITE_P(Cases, CompositionErrors, testing::ValuesIn(ERRORS),
                         [](const auto& info) { return std::string(info.param.name); });

// What the host refused comes back as values: the program words it, or a
// tool acts on it, without reading the journal.
TEST(Composition, TheRefusedWorldIsAValue) {
  CompositionSettings s = Pair();
  s.top->par = {100000, 1};
  s.region = PF_LRect{0, 0, 64, 48};
  Error error;
  const auto composition = Composition::Open(s, error);
  ASSERT_TRUE(composition) << error.message;
  const FrameResult frame = composition->Render({100.0, IN_FRONT, 0});
  ASSERT_TRUE(frame.error);
  ASSERT_EQ(frame.refused.size(), 1u);
  EXPECT_EQ(frame.refused[0].kind, RefusedWorld::Kind::NEW);
  EXPECT_EQ(frame.refused[0].width, 3200000);
  EXPECT_EQ(frame.refused[0].height, 24);
  EXPECT_EQ(frame.error->message.rfind("the stretched top layer would be 3,200,000×24 pixels", 0),
            0u)
      << frame.error->message;
}

}  // namespace
}  // namespace simhost
