// TransferRect against pixels worked out by hand from the published formulas
// (W3C Compositing and Blending Level 1 and the usual definitions), in all
// three depths at one opacity, 60%: 153 of 255, 19661 of 32768.
#include <gtest/gtest.h>

#include <limits>
#include <optional>
#include <vector>

#include "HostApi.h"
#include "simhost/pixels/Pixels.h"
#include "tests/pixels/PixelBuffer.h"

namespace {

using namespace pixels_test;
using simhost::pixels::TransferRect;

constexpr A_u_char OPACITY_8 = 153;
constexpr A_u_short OPACITY_SU = 19661;

// Inputs are multiples of 1/255, exact in 8 bits. In 16 bits they are up to
// 1.5e-5 off, and 19661/32768 is 6e-6 above 0.6; the most sensitive mode
// (classic difference) turns that into 2.6e-5, so 16-bit allows two steps.
float Tolerance(Depth depth) {
  switch (depth) {
    case Depth::U8:
      return 0.5f / 255.0f + 1e-5f;
    case Depth::U16:
      return 2.0f / 32768.0f;
    case Depth::F32:
      return 3e-5f;
  }
  return 0;
}

// Set member by member: the host's record may hold more members.
PF_CompositeMode Mode(PF_TransferMode xfer, A_u_char opacity, A_u_short opacity_su,
                      bool rgb_only = false) {
  PF_CompositeMode mode{};
  mode.xfer = xfer;
  mode.rand_seed = 0;
  mode.opacity = opacity;
  mode.rgb_only = static_cast<PF_Boolean>(rgb_only);
  mode.opacitySu = opacity_su;
  return mode;
}

PF_CompositeMode Settings(PF_TransferMode xfer, bool rgb_only = false) {
  return Mode(xfer, OPACITY_8, OPACITY_SU, rgb_only);
}

// Composites a row of copies of one source pixel onto a row of copies of one
// destination pixel, wide enough for both the vector loop (runs of four) and
// its scalar tail; returns the row.
std::vector<Argb> CompositeRow(Depth depth, const Argb& src, const Argb& dst,
                               const PF_CompositeMode& mode, PF_ModeFlags flags) {
  constexpr int32_t WIDTH = 7;
  PixelBuffer s(depth, WIDTH, 1), d(depth, WIDTH, 1);
  s.SetAll(src);
  d.SetAll(dst);
  EXPECT_TRUE(TransferRect(s.view(), {0, 0, WIDTH, 1}, d.view(), 0, 0, mode, flags));
  EXPECT_TRUE(d.PaddingIntact());
  std::vector<Argb> row;
  for (int32_t x = 0; x < WIDTH; ++x)
    row.push_back(d.Get(x, 0));
  return row;
}

void ExpectRow(const std::vector<Argb>& row, const Argb& want, Depth depth) {
  for (std::size_t x = 0; x < row.size(); ++x) {
    EXPECT_LE(Distance(row[x], want, depth), Tolerance(depth))
        << "at " << x << ": got " << row[x] << " want " << want;
  }
}

class TransferRectTest : public testing::TestWithParam<Depth> {};

struct EveryModeCase {
  PF_TransferMode xfer;
  Argb want;
  std::optional<Argb> integer_want = std::nullopt;  // where 8 and 16 bits differ from float
};

// Source (0.6; 0.2, 0.6, 1.0) at 60% over destination (0.8; 0.4, 0.8, 0.2):
// as = 0.36, ab = 0.8, ao = as + ab (1 - as) = 0.872 for source-over modes.
// Add, luminescent premul and linear dodge agree here by definition: source
// over of Cb + Cs is the sum of premultiplied colours. Stencils scale ab by
// 1 - 0.6 + 0.6 m, silhouettes by 1 - 0.6 m: m = 0.6 (alpha) or
// 0.6 luma = 0.6 (0.3 * 0.2 + 0.59 * 0.6 + 0.11) = 0.3144. Linear light's
// blue blend, 0.2 + 2 - 1 = 1.2, is held at 1 by integer depths before
// source-over: 0.36 + 0.64 * 0.8 * 0.2 = 0.4624, over 0.872.
const EveryModeCase EVERY_MODE[] = {
    {PF_Xfer_COPY, {0.36f, 0.2f, 0.6f, 1.0f}},
    {PF_Xfer_BEHIND, {0.872f, 0.383486f, 0.783486f, 0.266055f}},
    {PF_Xfer_IN_FRONT, {0.872f, 0.317431f, 0.717431f, 0.530275f}},
    {PF_Xfer_ADD, {0.872f, 0.449541f, 0.981651f, 0.596330f}},
    {PF_Xfer_MULTIPLY, {0.872f, 0.277798f, 0.677798f, 0.266055f}},
    {PF_Xfer_SCREEN, {0.872f, 0.423119f, 0.823119f, 0.530275f}},
    {PF_Xfer_OVERLAY, {0.872f, 0.304220f, 0.796697f, 0.332110f}},
    {PF_Xfer_SOFT_LIGHT, {0.872f, 0.335927f, 0.789724f, 0.347963f}},
    {PF_Xfer_HARD_LIGHT, {0.872f, 0.304220f, 0.796697f, 0.530275f}},
    {PF_Xfer_DARKEN, {0.872f, 0.317431f, 0.717431f, 0.266055f}},
    {PF_Xfer_LIGHTEN, {0.872f, 0.383486f, 0.783486f, 0.530275f}},
    {PF_Xfer_DIFFERENCE, {0.872f, 0.284404f, 0.486239f, 0.229358f}},
    {PF_Xfer_HUE, {0.872f, 0.373908f, 0.740881f, 0.520697f}},
    {PF_Xfer_SATURATION, {0.872f, 0.359927f, 0.803963f, 0.220477f}},
    {PF_Xfer_COLOR, {0.872f, 0.367389f, 0.742410f, 0.530275f}},
    {PF_Xfer_LUMINOSITY, {0.872f, 0.353761f, 0.753761f, 0.236330f}},
    {PF_Xfer_MULTIPLY_ALPHA, {0.608f, 0.4f, 0.8f, 0.2f}},
    {PF_Xfer_MULTIPLY_ALPHA_LUMA, {0.470912f, 0.4f, 0.8f, 0.2f}},
    {PF_Xfer_MULTIPLY_NOT_ALPHA, {0.512f, 0.4f, 0.8f, 0.2f}},
    {PF_Xfer_MULTIPLY_NOT_ALPHA_LUMA, {0.649088f, 0.4f, 0.8f, 0.2f}},
    {PF_Xfer_ADDITIVE_PREMUL, {0.872f, 0.449541f, 0.981651f, 0.596330f}},
    {PF_Xfer_ALPHA_ADD, {1.0f, 0.392f, 0.856f, 0.52f}},
    {PF_Xfer_COLOR_DODGE, {0.872f, 0.416514f, 0.849541f, 0.530275f}},
    {PF_Xfer_COLOR_BURN, {0.872f, 0.251376f, 0.739450f, 0.266055f}},
    {PF_Xfer_EXCLUSION, {0.872f, 0.396697f, 0.664587f, 0.464220f}},
    {PF_Xfer_DIFFERENCE2, {0.872f, 0.317431f, 0.585321f, 0.464220f}},
    {PF_Xfer_COLOR_DODGE2, {0.872f, 0.416514f, 0.849541f, 0.530275f}},
    {PF_Xfer_COLOR_BURN2, {0.872f, 0.251376f, 0.739450f, 0.266055f}},
    {PF_Xfer_LINEAR_DODGE, {0.872f, 0.449541f, 0.981651f, 0.596330f}},
    {PF_Xfer_LINEAR_BURN, {0.872f, 0.251376f, 0.651376f, 0.266055f}},
    {PF_Xfer_LINEAR_LIGHT,
     {0.872f, 0.251376f, 0.849541f, 0.596330f},
     Argb{0.872f, 0.251376f, 0.849541f, 0.530275f}},
    {PF_Xfer_VIVID_LIGHT, {0.872f, 0.251376f, 0.849541f, 0.530275f}},
    {PF_Xfer_PIN_LIGHT, {0.872f, 0.383486f, 0.783486f, 0.530275f}},
    {PF_Xfer_HARD_MIX, {0.872f, 0.251376f, 0.849541f, 0.530275f}},
};

TEST_P(TransferRectTest, EveryModeOnAPartlyTransparentPair) {
  const Depth depth = GetParam();
  for (const EveryModeCase& c : EVERY_MODE) {
    SCOPED_TRACE(testing::Message() << "mode " << c.xfer);
    const Argb want = depth != Depth::F32 && c.integer_want ? *c.integer_want : c.want;
    ExpectRow(CompositeRow(depth, {0.6f, 0.2f, 0.6f, 1.0f}, {0.8f, 0.4f, 0.8f, 0.2f},
                           Settings(c.xfer), PF_MF_Alpha_STRAIGHT),
              want, depth);
  }
}

TEST(TransferModes, EveryTabledModeIsImplementedAndOthersAreRefused) {
  std::vector<bool> tabled(64, false);
  for (const EveryModeCase& c : EVERY_MODE)
    tabled[static_cast<std::size_t>(c.xfer)] = true;
  for (PF_TransferMode m = -1; m < 64; ++m) {
    const bool known = m >= 0 && tabled[static_cast<std::size_t>(m)];
    EXPECT_EQ(simhost::pixels::TransferModeName(m) != nullptr, known) << "mode " << m;
    PixelBuffer s(Depth::U8, 1, 1), d(Depth::U8, 1, 1);
    s.Set(0, 0, {1, 1, 1, 1});
    d.Set(0, 0, {1, 0, 0, 0});
    EXPECT_EQ(
        TransferRect(s.view(), {0, 0, 1, 1}, d.view(), 0, 0, Settings(m), PF_MF_Alpha_STRAIGHT),
        known);
    if (!known) {
      EXPECT_EQ(d.Get(0, 0).r, 0.0f) << "mode " << m << " drew";
    }
  }
}

struct PixelCase {
  const char* what;
  PF_TransferMode xfer;
  Argb src;
  Argb dst;
  Argb want;
  PF_ModeFlags flags = PF_MF_Alpha_STRAIGHT;
  bool rgb_only = false;
  bool float_only = false;  // values above 1
};

const PixelCase PIXEL_CASES[] = {
    // Where the classic and W3C definitions part.
    {"classic dodge: white over black lights it",
     PF_Xfer_COLOR_DODGE,
     {1, 1, 1, 1},
     {1, 0, 0, 0},
     {1, 0.6f, 0.6f, 0.6f}},
    {"W3C color-dodge keeps black", PF_Xfer_COLOR_DODGE2, {1, 1, 1, 1}, {1, 0, 0, 0}, {1, 0, 0, 0}},
    {"classic burn: black over white darkens it",
     PF_Xfer_COLOR_BURN,
     {1, 0, 0, 0},
     {1, 1, 1, 1},
     {1, 0.4f, 0.4f, 0.4f}},
    {"W3C color-burn keeps white", PF_Xfer_COLOR_BURN2, {1, 0, 0, 0}, {1, 1, 1, 1}, {1, 1, 1, 1}},
    {"pin light takes min(Cb, 2 Cs) for a dark source",
     PF_Xfer_PIN_LIGHT,
     {1, 0.2f, 0.2f, 0.2f},
     {1, 0.8f, 0.8f, 0.8f},
     {1, 0.56f, 0.56f, 0.56f}},
    {"vivid light dodges by 2 Cs - 1",
     PF_Xfer_VIVID_LIGHT,
     {1, 0.6f, 0.6f, 0.6f},
     {1, 0.2f, 0.2f, 0.2f},
     {1, 0.23f, 0.23f, 0.23f}},
    {"hard mix: Cb + Cs below 1 gives 0",
     PF_Xfer_HARD_MIX,
     {1, 0.6f, 0.6f, 0.6f},
     {1, 0.2f, 0.2f, 0.2f},
     {1, 0.08f, 0.08f, 0.08f}},
    // Transparent pixels.
    {"a transparent source leaves the destination",
     PF_Xfer_IN_FRONT,
     {0, 0.2f, 0.6f, 1},
     {0.8f, 0.4f, 0.8f, 0.2f},
     {0.8f, 0.4f, 0.8f, 0.2f}},
    {"a transparent source leaves the destination (multiply)",
     PF_Xfer_MULTIPLY,
     {0, 0.2f, 0.6f, 1},
     {0.8f, 0.4f, 0.8f, 0.2f},
     {0.8f, 0.4f, 0.8f, 0.2f}},
    {"over a transparent destination the blend does not apply",
     PF_Xfer_MULTIPLY,
     {0.6f, 0.2f, 0.6f, 1},
     {0, 0, 0, 0},
     {0.36f, 0.2f, 0.6f, 1}},
    {"stencil by a transparent source at 60% keeps 40% of alpha",
     PF_Xfer_MULTIPLY_ALPHA,
     {0, 0.2f, 0.6f, 1},
     {0.8f, 0.4f, 0.8f, 0.2f},
     {0.32f, 0.4f, 0.8f, 0.2f}},
    {"stencil luma by black at 60% keeps 40% of alpha",
     PF_Xfer_MULTIPLY_ALPHA_LUMA,
     {1, 0, 0, 0},
     {0.8f, 0.4f, 0.8f, 0.2f},
     {0.32f, 0.4f, 0.8f, 0.2f}},
    {"silhouette by an opaque source at 60%",
     PF_Xfer_MULTIPLY_NOT_ALPHA,
     {1, 0.2f, 0.6f, 1},
     {1, 0.4f, 0.8f, 0.2f},
     {0.4f, 0.4f, 0.8f, 0.2f}},
    {"alpha add makes complementary mattes whole",
     PF_Xfer_ALPHA_ADD,
     {1, 1, 0, 0},
     {0.4f, 0, 0, 1},
     {1, 0.6f, 0, 0.4f}},
    {"luminescent premul adds past white (clipped in integers)",
     PF_Xfer_ADDITIVE_PREMUL,
     {1, 0.8f, 0.8f, 0.8f},
     {1, 0.6f, 0.6f, 0.6f},
     {1, 1.08f, 1.08f, 1.08f}},
    // rgb_only and premultiplied sources.
    {"rgb_only writes colour and keeps alpha",
     PF_Xfer_IN_FRONT,
     {0.6f, 0.2f, 0.6f, 1},
     {0.8f, 0.4f, 0.8f, 0.2f},
     {0.8f, 0.317431f, 0.717431f, 0.530275f},
     PF_MF_Alpha_STRAIGHT,
     true},
    {"rgb_only stencil changes nothing",
     PF_Xfer_MULTIPLY_ALPHA,
     {0.6f, 0.2f, 0.6f, 1},
     {0.8f, 0.4f, 0.8f, 0.2f},
     {0.8f, 0.4f, 0.8f, 0.2f},
     PF_MF_Alpha_STRAIGHT,
     true},
    {"rgb_only copy",
     PF_Xfer_COPY,
     {0.6f, 0.2f, 0.6f, 1},
     {0.8f, 0.4f, 0.8f, 0.2f},
     {0.8f, 0.2f, 0.6f, 1},
     PF_MF_Alpha_STRAIGHT,
     true},
    {"premultiplied source is divided by its alpha",
     PF_Xfer_IN_FRONT,
     {0.6f, 0.2f, 0.4f, 0.6f},
     {0.8f, 0.4f, 0.8f, 0.2f},
     {0.872f, 0.372477f, 0.744954f, 0.530275f},
     PF_MF_Alpha_PREMUL},
    {"premultiplied copy comes out straight",
     PF_Xfer_COPY,
     {0.6f, 0.2f, 0.4f, 0.6f},
     {0.8f, 0.4f, 0.8f, 0.2f},
     {0.36f, 1 / 3.0f, 2 / 3.0f, 1},
     PF_MF_Alpha_PREMUL},
    {"premultiplied transparent source leaves the destination",
     PF_Xfer_IN_FRONT,
     {0, 0, 0, 0},
     {0.8f, 0.4f, 0.8f, 0.2f},
     {0.8f, 0.4f, 0.8f, 0.2f},
     PF_MF_Alpha_PREMUL},
    // Float values above 1 are kept.
    {"add above white",
     PF_Xfer_ADD,
     {1, 2, 0.5f, 1.5f},
     {1, 0.5f, 1.5f, 0.25f},
     {1, 1.7f, 1.8f, 1.15f},
     PF_MF_Alpha_STRAIGHT,
     false,
     true},
    {"multiply above white",
     PF_Xfer_MULTIPLY,
     {1, 2, 0.5f, 1.5f},
     {1, 0.5f, 1.5f, 0.25f},
     {1, 0.8f, 1.05f, 0.325f},
     PF_MF_Alpha_STRAIGHT,
     false,
     true},
    {"screen above white",
     PF_Xfer_SCREEN,
     {1, 2, 0.5f, 1.5f},
     {1, 0.5f, 1.5f, 0.25f},
     {1, 1.1f, 1.35f, 0.925f},
     PF_MF_Alpha_STRAIGHT,
     false,
     true},
    {"in front over nothing keeps the source above white",
     PF_Xfer_IN_FRONT,
     {1, 2, 0.5f, 1.5f},
     {0, 0, 0, 0},
     {0.6f, 2, 0.5f, 1.5f},
     PF_MF_Alpha_STRAIGHT,
     false,
     true},
    {"hue of a backdrop brighter than white",
     PF_Xfer_HUE,
     {1, 2, 0.5f, 1.5f},
     {1, 0.5f, 1.5f, 0.25f},
     {1, 1.3075f, 0.9575f, 0.9575f},
     PF_MF_Alpha_STRAIGHT,
     false,
     true},
};

TEST_P(TransferRectTest, HandComputedPixels) {
  const Depth depth = GetParam();
  for (const PixelCase& c : PIXEL_CASES) {
    if (c.float_only && depth != Depth::F32)
      continue;
    SCOPED_TRACE(c.what);
    ExpectRow(CompositeRow(depth, c.src, c.dst, Settings(c.xfer, c.rgb_only), c.flags), c.want,
              depth);
  }
}

// The mattes at the ends of the opacity range: nothing at 0%, the plain
// stencil (ab as, ab luma) or silhouette (ab (1 - as), ab (1 - luma)) at
// 100%. Source (0.8; 0.6, 0.6, 0.6): alpha 0.8, luma 0.48; destination alpha 0.8.
TEST_P(TransferRectTest, StencilsAndSilhouettesRangeFromNothingToThePlainMatte) {
  const Depth depth = GetParam();
  const Argb src{0.8f, 0.6f, 0.6f, 0.6f}, dst{0.8f, 0.4f, 0.8f, 0.2f};
  struct Case {
    PF_TransferMode xfer;
    float alpha_at_full;
  };
  for (const Case& c :
       {Case{PF_Xfer_MULTIPLY_ALPHA, 0.64f}, Case{PF_Xfer_MULTIPLY_ALPHA_LUMA, 0.384f},
        Case{PF_Xfer_MULTIPLY_NOT_ALPHA, 0.16f}, Case{PF_Xfer_MULTIPLY_NOT_ALPHA_LUMA, 0.416f}}) {
    SCOPED_TRACE(testing::Message() << "mode " << c.xfer);
    const PF_CompositeMode none = Mode(c.xfer, 0, 0);
    const PF_CompositeMode full = Mode(c.xfer, 255, 32768);
    ExpectRow(CompositeRow(depth, src, dst, none, PF_MF_Alpha_STRAIGHT), dst, depth);
    ExpectRow(CompositeRow(depth, src, dst, full, PF_MF_Alpha_STRAIGHT),
              {c.alpha_at_full, 0.4f, 0.8f, 0.2f}, depth);
  }
}

TEST_P(TransferRectTest, OpacityZeroLeavesAndFullOpacityCoversTheDestination) {
  const Depth depth = GetParam();
  const Argb src{1, 0.2f, 0.6f, 1}, dst{0.8f, 0.4f, 0.8f, 0.2f};
  const PF_CompositeMode none = Mode(PF_Xfer_IN_FRONT, 0, 0);
  const PF_CompositeMode full = Mode(PF_Xfer_IN_FRONT, 255, 32768);
  ExpectRow(CompositeRow(depth, src, dst, none, PF_MF_Alpha_STRAIGHT), dst, depth);
  ExpectRow(CompositeRow(depth, src, dst, full, PF_MF_Alpha_STRAIGHT), src, depth);
}

// Clipping: a 4 x 3 source whose pixel (x, y) has red x/5 and green y/5,
// composited opaquely (copy at full opacity, and source over at 60% of an
// opaque source) onto a 5 x 4 transparent destination.
struct ClipCase {
  const char* what;
  simhost::pixels::Rect src_rect;
  int32_t x;
  int32_t y;
  simhost::pixels::Rect written;  // in the destination
};

const ClipCase CLIP_CASES[] = {
    {"inside", {0, 0, 4, 3}, 1, 1, {1, 1, 5, 4}},
    {"past the left and top edges", {0, 0, 4, 3}, -2, -1, {0, 0, 2, 2}},
    {"past the right and bottom edges", {0, 0, 4, 3}, 3, 2, {3, 2, 5, 4}},
    {"sub-rectangle", {1, 1, 3, 3}, 0, 0, {0, 0, 2, 2}},
    {"source rectangle beyond the source", {2, 1, 9, 9}, 0, 0, {0, 0, 2, 2}},
    {"source rectangle before the source", {-2, -1, 2, 2}, 0, 0, {2, 1, 4, 3}},
    {"entirely outside", {0, 0, 4, 3}, 5, 0, {0, 0, 0, 0}},
    {"far outside", {0, 0, 4, 3}, INT32_MAX - 1, INT32_MIN + 1, {0, 0, 0, 0}},
};

TEST_P(TransferRectTest, ClipsToBothWorlds) {
  const Depth depth = GetParam();
  for (const PF_CompositeMode mode : {Mode(PF_Xfer_COPY, 255, 32768), Settings(PF_Xfer_IN_FRONT)}) {
    for (const ClipCase& c : CLIP_CASES) {
      SCOPED_TRACE(testing::Message() << c.what << ", mode " << mode.xfer);
      PixelBuffer s(depth, 4, 3), d(depth, 5, 4);
      for (int32_t y = 0; y < 3; ++y)
        for (int32_t x = 0; x < 4; ++x)
          s.Set(x, y, {1, x / 5.0f, y / 5.0f, 1});
      d.SetAll({0, 0, 0, 0});
      ASSERT_TRUE(
          TransferRect(s.view(), c.src_rect, d.view(), c.x, c.y, mode, PF_MF_Alpha_STRAIGHT));
      EXPECT_TRUE(d.PaddingIntact());
      const float alpha = mode.xfer == PF_Xfer_COPY ? 1.0f : 0.6f;
      for (int32_t y = 0; y < 4; ++y) {
        for (int32_t x = 0; x < 5; ++x) {
          const bool in = x >= c.written.left && x < c.written.right && y >= c.written.top &&
                          y < c.written.bottom;
          const int64_t sx = int64_t{x} - c.x + c.src_rect.left,
                        sy = int64_t{y} - c.y + c.src_rect.top;
          const Argb want =
              in ? Argb{alpha, static_cast<float>(sx) / 5.0f, static_cast<float>(sy) / 5.0f, 1}
                 : Argb{0, 0, 0, 0};
          EXPECT_LE(Distance(d.Get(x, y), want, depth), Tolerance(depth))
              << "at " << x << ", " << y;
        }
      }
    }
  }
}

// The 8-bit source-over shortcut must agree with the float rule it skips.
TEST(TransferRect8, InFrontShortcutAgreesWithTheGeneralRule) {
  PixelBuffer s(Depth::U8, 3, 1), via_float(Depth::F32, 3, 1), d(Depth::U8, 3, 1);
  const Argb src[] = {{1, 0.2f, 0.4f, 0.6f}, {0, 1, 1, 1}, {0.6f, 0.8f, 0.2f, 0.4f}};
  for (int32_t x = 0; x < 3; ++x) {
    s.Set(x, 0, src[x]);
    d.Set(x, 0, {0.8f, 0.4f, 0.8f, 0.2f});
    via_float.Set(x, 0, {0.8f, 0.4f, 0.8f, 0.2f});
  }
  for (const A_u_char opacity : {A_u_char{255}, A_u_char{153}, A_u_char{0}}) {
    PixelBuffer d8 = d, df = via_float;
    const PF_CompositeMode m = Mode(PF_Xfer_IN_FRONT, opacity, 0);
    const PF_CompositeMode mf =
        Mode(PF_Xfer_IN_FRONT, 0, static_cast<A_u_short>(opacity * 32768 / 255));
    ASSERT_TRUE(TransferRect(s.view(), {0, 0, 3, 1}, d8.view(), 0, 0, m, PF_MF_Alpha_STRAIGHT));
    ASSERT_TRUE(TransferRect(s.view(), {0, 0, 3, 1}, df.view(), 0, 0, mf, PF_MF_Alpha_STRAIGHT));
    for (int32_t x = 0; x < 3; ++x) {
      EXPECT_LE(Distance(d8.Get(x, 0), df.Get(x, 0), Depth::U8), 0.5f / 255.0f + 2e-4f)
          << "opacity " << int{opacity} << " at " << x;
    }
  }
}

// 8-bit corners where the rules once went wrong, at full opacity; bytes.
struct CornerCase {
  const char* what;
  PF_TransferMode xfer;
  PF_Pixel src;
  PF_Pixel dst;
  PF_Pixel want;
};

const CornerCase CORNER_CASES[] = {
    // Vivid light's lower half is a colour burn, which keeps white white.
    {"vivid light of black over white",
     PF_Xfer_VIVID_LIGHT,
     {255, 0, 0, 0},
     {255, 255, 255, 255},
     {255, 255, 255, 255}},
    // B = 128/255 + 2 * 254/255 - 1 is held at 1 before source-over:
    // (0.498 * 0.996 + 0.502) * 0.502 + 0.498 * 0.502 * 0.502, over 0.752.
    {"linear light holds its blend within white",
     PF_Xfer_LINEAR_LIGHT,
     {128, 254, 254, 254},
     {128, 128, 128, 128},
     {192, 212, 212, 212}},
    // W3C's colour clip of a colour with white's luminosity is white.
    {"color over white",
     PF_Xfer_COLOR,
     {255, 0, 128, 255},
     {255, 255, 255, 255},
     {255, 255, 255, 255}},
    // The skipped transparent run: source over nothing is nothing.
    {"in front of a transparent source over a transparent destination",
     PF_Xfer_IN_FRONT,
     {0, 10, 20, 30},
     {0, 200, 100, 50},
     {0, 0, 0, 0}},
};

TEST(TransferRect8, CornersOfTheRules) {
  auto argb = [](const PF_Pixel& p) {
    return Argb{p.alpha / 255.0f, p.red / 255.0f, p.green / 255.0f, p.blue / 255.0f};
  };
  for (const CornerCase& c : CORNER_CASES) {
    SCOPED_TRACE(c.what);
    ExpectRow(CompositeRow(Depth::U8, argb(c.src), argb(c.dst), Mode(c.xfer, 255, 32768),
                           PF_MF_Alpha_STRAIGHT),
              argb(c.want), Depth::U8);
  }
}

// Depths may differ: a float source onto integer worlds clips what they
// cannot hold (NaN to 0), in the vector loop as in its tail.
TEST(TransferRectMixedDepths, FloatBeyondTheIntegerRangeIsClipped) {
  const float huge = 1e30f, nan = std::numeric_limits<float>::quiet_NaN();
  for (const Depth depth : {Depth::U8, Depth::U16}) {
    SCOPED_TRACE(DepthName(depth));
    PixelBuffer s(Depth::F32, 7, 1), d(depth, 7, 1);
    s.SetAll({1, huge, -huge, nan});
    d.SetAll({0, 0, 0, 0});
    ASSERT_TRUE(TransferRect(s.view(), {0, 0, 7, 1}, d.view(), 0, 0, Mode(PF_Xfer_COPY, 255, 32768),
                             PF_MF_Alpha_STRAIGHT));
    ExpectRow({d.Get(0, 0), d.Get(3, 0), d.Get(6, 0)}, {1, 1, 0, 0}, depth);
  }
}

INSTANTIATE_TEST_SUITE_P(Depths, TransferRectTest,
                         testing::Values(Depth::U8, Depth::U16, Depth::F32),
                         [](const testing::TestParamInfo<Depth>& info) {
                           return DepthName(info.param);
                         });

}  // namespace
