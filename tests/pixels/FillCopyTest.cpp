// Fill and Copy: clearing, colour conversion, exact equal-size copies,
// bilinear scaling on premultiplied colour, and clipping to both worlds.
#include <gtest/gtest.h>

#include <cstring>

#include "simhost/pixels/Pixels.h"
#include "tests/pixels/PixelBuffer.h"

namespace {

using namespace pixels_test;
using simhost::pixels::Copy;
using simhost::pixels::Fill;
using simhost::pixels::Rect;

// The parameter is the depth. Expected values are written as fractions of white, so one table of
// cases serves all three depths.
class FillCopyTest : public testing::TestWithParam<Depth> {};

float Step(Depth depth) {
  return depth == Depth::U8 ? 1 / 255.0f : depth == Depth::U16 ? 1 / 32768.0f : 1e-6f;
}

// Rounding of the result, plus in 16 bits the rounding of inputs that are
// multiples of 1/255.
float ScaleTolerance(Depth depth) {
  // The added 2e-6 leaves room for single-precision arithmetic. It matters mostly for float, whose
  // whole tolerance is 2.5e-6; half an 8-bit step is already about 0.002.
  return (depth == Depth::U16 ? 1.0f : 0.5f) * Step(depth) + 2e-6f;
}

bool Inside(int32_t x, int32_t y, const Rect& r) {
  // Right and bottom are exclusive, so an empty or inverted rectangle holds no pixel.
  return x >= r.left && x < r.right && y >= r.top && y < r.bottom;
}

TEST_P(FillCopyTest, FillWithoutColourOrRectangleClearsEverything) {
  PixelBuffer w(GetParam(), 3, 2);
  w.SetAll({1, 0.2f, 0.4f, 0.6f});
  Fill(w.view(), nullptr, nullptr);
  for (int32_t y = 0; y < 2; ++y)
    for (int32_t x = 0; x < 3; ++x)
      EXPECT_LE(Distance(w.Get(x, y), {0, 0, 0, 0}, GetParam()), 0);
  EXPECT_TRUE(w.PaddingIntact());
}

TEST_P(FillCopyTest, FillsTheRectangleClippedWithTheColourInTheDepth) {
  const Depth depth = GetParam();
  // filled is rect cut to the 4 x 3 world, worked out by hand: {-5, 1, 2, 9} leaves columns 0..1
  // of rows 1..2. The third rectangle starts at the right edge and the fourth has right before
  // left, so both must leave the world as it was.
  const struct {
    Rect rect;
    Rect filled;
  } cases[] = {{{1, 0, 3, 2}, {1, 0, 3, 2}},
               {{-5, 1, 2, 9}, {0, 1, 2, 3}},
               {{4, 0, 9, 9}, {}},
               {{2, 2, 1, 3}, {}}};
  const PF_Pixel colour{255, 128, 51, 0};
  const Argb want{1, 128 / 255.0f, 0.2f, 0};
  for (const auto& c : cases) {
    PixelBuffer w(depth, 4, 3);
    const Argb before{0.2f, 0.4f, 0.6f, 0.8f};
    w.SetAll(before);
    Fill(w.view(), &c.rect, &colour);
    for (int32_t y = 0; y < 3; ++y) {
      for (int32_t x = 0; x < 4; ++x) {
        // Half a step is the most that rounding to nearest can be off: in 16 bits 0.2 is 6553.6
        // steps, stored as 6554.
        EXPECT_LE(Distance(w.Get(x, y), Inside(x, y, c.filled) ? want : before, depth),
                  Step(depth) / 2)
            << x << ", " << y;
      }
    }
    EXPECT_TRUE(w.PaddingIntact());
  }
}

TEST(Fill16, ConvertsTheColourToTheHostRange) {
  PixelBuffer w(Depth::U16, 1, 1);
  const PF_Pixel colour{255, 128, 1, 0};
  Fill(w.view(), nullptr, &colour);
  uint16_t channels[4];
  // Reads the stored integers themselves, so the conversion is checked exactly and not through a
  // tolerance.
  std::memcpy(channels, w.At(0, 0), sizeof channels);
  EXPECT_EQ(channels[0], 32768);
  EXPECT_EQ(channels[1], 16448);  // 128 * 32768 / 255 = 16448.25
  EXPECT_EQ(channels[2], 129);    // 128.5, halves upward
  EXPECT_EQ(channels[3], 0);
}

TEST_P(FillCopyTest, EqualSizeCopyIsExactAndClippedToBothWorlds) {
  const Depth depth = GetParam();
  const struct {
    const char* what;
    Rect src_rect;
    Rect dst_rect;
  } cases[] = {
      {"whole", {0, 0, 4, 3}, {0, 0, 4, 3}},
      {"moved", {1, 1, 3, 3}, {2, 0, 4, 2}},
      {"past the destination's edges", {0, 0, 4, 3}, {-1, 2, 3, 5}},
      {"past the source's edges", {-2, -1, 2, 2}, {0, 0, 4, 3}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    PixelBuffer s(depth, 4, 3), d(depth, 4, 3);
    for (int32_t y = 0; y < 3; ++y)
      for (int32_t x = 0; x < 4; ++x)
        s.Set(x, y, {(x + 1) / 5.0f, y / 3.0f, 0.7f, (x * y) / 7.0f});
    const Argb untouched{0.1f, 0.2f, 0.3f, 0.4f};
    d.SetAll(untouched);
    const PixelBuffer before = d;
    Copy(s.view(), c.src_rect, d.view(), c.dst_rect);
    // Offset from a destination pixel to its source pixel. In "moved" it is (-1, 1), so
    // destination (2, 0) must hold source (1, 1).
    const int32_t dx = c.src_rect.left - c.dst_rect.left, dy = c.src_rect.top - c.dst_rect.top;
    for (int32_t y = 0; y < 3; ++y) {
      for (int32_t x = 0; x < 4; ++x) {
        const int32_t sx = x + dx, sy = y + dy;
        // The loops already stay inside the destination world, so only the rectangles and the
        // source world are tested. In the last case the offset is (-2, -1), which leaves columns
        // 2..3 of rows 1..2 to be written.
        const bool written =
            Inside(x, y, c.dst_rect) && Inside(sx, sy, c.src_rect) && Inside(sx, sy, {0, 0, 4, 3});
        const std::size_t n = simhost::pixels::BytesPerPixel(depth);
        // The source is addressed only for written pixels, since sx and sy may lie outside it.
        const std::byte* want = written ? s.At(sx, sy) : before.At(x, y);
        EXPECT_EQ(std::memcmp(d.At(x, y), want, n), 0)
            << x << ", " << y << (written ? " written" : "");
      }
    }
    EXPECT_TRUE(d.PaddingIntact());
  }
}

// Rows of a source and the row a scaled copy must make of it, worked out by
// hand: destination centre (x + 0.5) maps to source position
// (x + 0.5) * src_width / dst_width - 0.5, edges held.
struct ScaleCase {
  const char* what;
  std::vector<Argb> src;
  int32_t dst_width;
  std::vector<Argb> want;
};

// Colours here are straight, while the blend works on colour times alpha. In the last case the one
// column samples position 0.5 * 2 / 1 - 0.5 = 0.5, halfway between the pixels: alpha is (0.4 +
// 0.8) / 2 = 0.6, red (0.4 + 0) / 2 = 0.2 and blue (0 + 0.8) / 2 = 0.4. Dividing by alpha gives
// 1/3 and 2/3.
const ScaleCase SCALE_CASES[] = {
    {"doubling blends neighbours 3:1",
     {{1, 0, 0, 0}, {1, 1, 1, 1}},
     4,
     {{1, 0, 0, 0}, {1, 0.25f, 0.25f, 0.25f}, {1, 0.75f, 0.75f, 0.75f}, {1, 1, 1, 1}}},
    {"halving averages pairs",
     {{1, 0, 0, 0}, {1, 0.4f, 0.4f, 0.4f}, {1, 0.6f, 0.6f, 0.6f}, {1, 1, 1, 1}},
     2,
     {{1, 0.2f, 0.2f, 0.2f}, {1, 0.8f, 0.8f, 0.8f}}},
    {"a transparent pixel's colour does not bleed in",
     {{0, 1, 0, 0}, {1, 0, 0, 1}},
     4,
     {{0, 0, 0, 0}, {0.25f, 0, 0, 1}, {0.75f, 0, 0, 1}, {1, 0, 0, 1}}},
    {"half-transparent neighbours weight colour by alpha",
     {{0.4f, 1, 0, 0}, {0.8f, 0, 0, 1}},
     1,
     {{0.6f, 1 / 3.0f, 0, 2 / 3.0f}}},
};

TEST_P(FillCopyTest, ScaledCopyIsBilinearOnPremultipliedColour) {
  const Depth depth = GetParam();
  for (const ScaleCase& c : SCALE_CASES) {
    SCOPED_TRACE(c.what);
    const auto sw = static_cast<int32_t>(c.src.size());
    PixelBuffer s(depth, sw, 2), d(depth, c.dst_width, 1);
    for (int32_t x = 0; x < sw; ++x) {
      s.Set(x, 0, c.src[static_cast<std::size_t>(x)]);
      // Two rows shrink to one, sampled halfway between them. Equal rows keep the vertical blend
      // from changing the values worked out for one row.
      s.Set(x, 1, c.src[static_cast<std::size_t>(x)]);
    }
    Copy(s.view(), {0, 0, sw, 2}, d.view(), {0, 0, c.dst_width, 1});
    for (int32_t x = 0; x < c.dst_width; ++x) {
      const Argb& want = c.want[static_cast<std::size_t>(x)];
      EXPECT_LE(Distance(d.Get(x, 0), want, depth), ScaleTolerance(depth))
          << "at " << x << ": got " << d.Get(x, 0) << " want " << want;
    }
    EXPECT_TRUE(d.PaddingIntact());
  }
}

TEST_P(FillCopyTest, ScaledCopyClipsWithoutShiftingTheMapping) {
  const Depth depth = GetParam();
  // 2 x 1 black | white stretched over destination columns -2..6 of a 4 x 1
  // world: only columns 0..3 exist, and they keep the values they have in the
  // unclipped stretch (8 columns: 0, 0, 0.125, 0.375, 0.625, 0.875, 1, 1).
  PixelBuffer s(depth, 2, 1), d(depth, 4, 1);
  s.Set(0, 0, {1, 0, 0, 0});
  s.Set(1, 0, {1, 1, 1, 1});
  d.SetAll({0, 0, 0, 0});
  Copy(s.view(), {0, 0, 2, 1}, d.view(), {-2, 0, 6, 1});
  // World column 0 is column 2 of the stretch: 2.5 * 2 / 8 - 0.5 = 0.125. Mapping from the clipped
  // rectangle instead would give other values.
  const float want[] = {0.125f, 0.375f, 0.625f, 0.875f};
  for (int32_t x = 0; x < 4; ++x) {
    EXPECT_LE(Distance(d.Get(x, 0), {1, want[x], want[x], want[x]}, depth), ScaleTolerance(depth))
        << x;
  }
  // A source rectangle reaching past the source: destination pixels that
  // would sample outside it are not written.
  PixelBuffer d2(depth, 4, 1);
  const Argb untouched{0.2f, 0.2f, 0.2f, 0.2f};
  d2.SetAll(untouched);
  const PixelBuffer before = d2;
  // Column 0 samples position 0.5 * 4 / 2 - 0.5 = 0.5, the mean of black and white. Column 1
  // samples 2.5, past the last source column 1, and columns 2 and 3 lie outside the destination
  // rectangle.
  Copy(s.view(), {0, 0, 4, 1}, d2.view(), {0, 0, 2, 1});  // each column samples 2 source columns
  EXPECT_LE(Distance(d2.Get(0, 0), {1, 0.5f, 0.5f, 0.5f}, depth), ScaleTolerance(depth));
  for (int32_t x = 1; x < 4; ++x) {
    EXPECT_EQ(std::memcmp(d2.At(x, 0), before.At(x, 0), simhost::pixels::BytesPerPixel(depth)), 0)
        << x;
  }
}

TEST(Copy, ConvertsBetweenDepths) {
  PixelBuffer s(Depth::U8, 2, 1), d(Depth::U16, 2, 1), f(Depth::F32, 2, 1);
  s.Set(0, 0, {1, 128 / 255.0f, 1 / 255.0f, 0});
  s.Set(1, 0, {0.2f, 0.4f, 0.6f, 0.8f});
  Copy(s.view(), {0, 0, 2, 1}, d.view(), {0, 0, 2, 1});
  Copy(s.view(), {0, 0, 2, 1}, f.view(), {0, 0, 2, 1});
  uint16_t channels[4];
  std::memcpy(channels, d.At(0, 0), sizeof channels);
  EXPECT_EQ(channels[0], 32768);
  EXPECT_EQ(channels[1], 16448);
  EXPECT_EQ(channels[2], 129);
  EXPECT_EQ(channels[3], 0);
  // The 8-bit channels are exactly 51, 102, 153 and 204, so only float rounding is left to allow
  // for.
  EXPECT_LE(Distance(f.Get(1, 0), {0.2f, 0.4f, 0.6f, 0.8f}, Depth::F32), 1e-7f);
}

INSTANTIATE_TEST_SUITE_P(Depths, FillCopyTest, testing::Values(Depth::U8, Depth::U16, Depth::F32),
                         [](const testing::TestParamInfo<Depth>& info) {
                           // GoogleTest needs these names to be unique and made of letters, digits
                           // and underscores.
                           return DepthName(info.param);
                         });

}  // namespace
