// Every path of transfer_rect forced (scalar, SSE2, AVX2): rows 1 to 67
// pixels wide (the vector loops take 4 and 8 at a time, blocks 64), the
// first pixel at every distance from a 32-byte boundary that the pixel
// type allows, several row strides. The paths agree bit for bit, bytes
// around the pixels included, and with the reference within its
// tolerance.
#include <gtest/gtest.h>

#include <cstdint>
#include <random>
#include <string>
#include <vector>

#include "HostApi.h"
#include "simhost/pixels/Paths.h"
#include "tests/pixels/Agreement.h"
#include "tests/pixels/Grids.h"
#include "tests/pixels/Raster.h"

namespace pixels_test {
namespace {

using simhost::pixels::Path;
using simhost::pixels::PathAvailable;
using simhost::pixels::PathName;

constexpr int32_t MAX_WIDTH = 67;
constexpr int32_t ROWS = 2;
constexpr Depth DEPTHS[] = {Depth::U8, Depth::U16, Depth::F32};

const char* DepthName(Depth depth) {
  return depth == Depth::U8 ? "8-bit" : depth == Depth::U16 ? "16-bit" : "float";
}

int32_t Bpp(Depth depth) {
  return static_cast<int32_t>(simhost::pixels::BytesPerPixel(depth));
}

std::vector<Path> AvailablePaths() {
  std::vector<Path> paths;
  for (Path path : simhost::pixels::PATHS) {
    if (PathAvailable(path))
      paths.push_back(path);
  }
  return paths;
}

// The first pixel's distances from a 32-byte boundary, one pixel apart.
std::vector<std::size_t> Shifts(Depth depth) {
  std::vector<std::size_t> shifts;
  for (int32_t s = 0; s < 32; s += Bpp(depth))
    shifts.push_back(static_cast<std::size_t>(s));
  return shifts;
}

// Bytes after each row's pixels: none, one pixel, 52 (no whole number of
// pixels of the wider types).
std::vector<int32_t> Paddings(Depth depth) {
  return {0, Bpp(depth), 52};
}

// What the rows hold: mixed pixels, an opaque source or a transparent one
// (the runs the 8-bit source-over shortcut skips or copies).
enum class Pattern { MIXED, OPAQUE_SOURCE, CLEAR_SOURCE };
constexpr Pattern PATTERNS[] = {Pattern::MIXED, Pattern::OPAQUE_SOURCE, Pattern::CLEAR_SOURCE};

// Opacity, "RGB Only" and straight or premultiplied sources: 16 settings.
struct Setting {
  Opacity opacity;
  bool rgb_only;
  bool premultiplied;
};
Setting SettingNumber(int32_t k) {
  return {OPACITIES[k % 4], (k / 4) % 2 == 1, (k / 8) % 2 == 1};
}

struct Geometry {
  int32_t width;
  std::size_t dst_shift;
  std::size_t src_shift;
  int32_t padding;
};

// Channel values, as stored, from a fixed sequence: alphas among the ones
// that matter, colours anywhere (float a little beyond 0..1 too).
class Values {
 public:
  explicit Values(Depth depth, uint32_t seed) : depth_(depth), random_(seed) {}
  double Alpha() {
    static constexpr double ALPHAS[] = {0, 1.0 / 255, 128.0 / 255, 254.0 / 255, 1, 1, 0.75};
    return Scaled(ALPHAS[Next(7)]);
  }
  double Colour() {
    if (depth_ == Depth::F32)
      return -0.25 + 1.5 * Next(1 << 16) / 65536.0;
    return depth_ == Depth::U8 ? Next(256) : Next(32769);
  }
  double White() const { return depth_ == Depth::F32 ? 1 : depth_ == Depth::U8 ? 255 : 32768; }

 private:
  double Scaled(double v) const {
    return depth_ == Depth::F32 ? v : static_cast<double>(static_cast<int64_t>(v * White() + 0.5));
  }
  uint32_t Next(uint32_t n) { return static_cast<uint32_t>(random_() % n); }

  Depth depth_;
  std::minstd_rand random_;
};

Worlds Scene(Depth depth, const Geometry& g, Pattern pattern, bool premultiplied, uint32_t seed) {
  Values values(depth, seed);
  const int32_t rowbytes = g.width * Bpp(depth) + g.padding;
  Worlds w{Raster(depth, g.width, ROWS, rowbytes, g.src_shift),
           Raster(depth, g.width, ROWS, rowbytes, g.dst_shift)};
  for (int32_t y = 0; y < ROWS; ++y) {
    for (int32_t x = 0; x < g.width; ++x) {
      Stored s{}, d{};
      s[0] = pattern == Pattern::OPAQUE_SOURCE  ? values.White()
             : pattern == Pattern::CLEAR_SOURCE ? 0
                                                : values.Alpha();
      d[0] = values.Alpha();
      for (std::size_t c = 1; c < 4; ++c) {
        const double colour = values.Colour();
        s[c] = premultiplied ? colour * s[0] / values.White() : colour;
        if (premultiplied && depth != Depth::F32)
          s[c] = static_cast<double>(static_cast<int64_t>(s[c] + 0.5));
        d[c] = values.Colour();
      }
      w.src.Set(x, y, s);
      w.dst.Set(x, y, d);
    }
  }
  return w;
}

std::string Describe(Depth depth, const Geometry& g, Pattern pattern, const PF_CompositeMode& mode,
                     PF_ModeFlags flags) {
  return std::string(DepthName(depth)) + ", width " + std::to_string(g.width) + ", first pixel " +
         std::to_string(g.dst_shift) + " (source " + std::to_string(g.src_shift) +
         ") bytes past a boundary, " + std::to_string(g.padding) + " bytes after each row, " +
         "pattern " + std::to_string(static_cast<int>(pattern)) + ", mode " +
         std::to_string(mode.xfer) + ", opacity " + std::to_string(mode.opacity) + "/" +
         std::to_string(mode.opacitySu) + (mode.rgb_only ? ", rgb_only" : "") +
         ((flags & PF_MF_Alpha_STRAIGHT) ? "" : ", premultiplied");
}

// Composites through every available path; the results must be the same
// bytes, and the first path's pixels the reference's.
void EveryPathAgrees(Depth depth, const Geometry& g, Pattern pattern, PF_TransferMode xfer,
                     const Setting& setting, uint32_t seed, Agreement& agreement) {
  const Worlds w = Scene(depth, g, pattern, setting.premultiplied, seed);
  const PF_CompositeMode mode = ModeAt(xfer, setting.opacity, setting.rgb_only);
  const PF_ModeFlags flags = setting.premultiplied ? PF_MF_Alpha_PREMUL : PF_MF_Alpha_STRAIGHT;
  std::vector<std::byte> first;
  for (Path path : AvailablePaths()) {
    Raster src = w.src;
    Raster out = w.dst;
    ASSERT_TRUE(simhost::pixels::TransferRectOn(path, src.view(), {0, 0, g.width, ROWS}, out.view(),
                                                0, 0, mode, flags));
    if (first.empty()) {
      first = out.Contents();
      for (int32_t y = 0; y < ROWS; ++y)
        for (int32_t x = 0; x < g.width; ++x)
          agreement.Check(mode, flags, w.src.Get(x, y), w.dst.Get(x, y), out.Get(x, y));
      continue;
    }
    // Not EXPECT_EQ on the vectors: it would print thousands of bytes.
    EXPECT_TRUE(out.Contents() == first)
        << PathName(path) << " differs from " << PathName(AvailablePaths().front()) << ": "
        << Describe(depth, g, pattern, mode, flags);
  }
}

// The conversions and the shortcuts (copy's rows, source-over's opaque and
// transparent runs) at every geometry: every width, start and stride, with
// the settings and patterns taking turns.
class FastPathsGeometry : public testing::TestWithParam<Depth> {};

TEST_P(FastPathsGeometry, EveryWidthStartAndStride) {
  const Depth depth = GetParam();
  Agreement agreement(depth);
  int32_t k = 0;
  for (PF_TransferMode xfer : {PF_Xfer_COPY, PF_Xfer_IN_FRONT, PF_Xfer_MULTIPLY}) {
    for (int32_t width = 1; width <= MAX_WIDTH; ++width) {
      for (std::size_t shift : Shifts(depth)) {
        for (int32_t padding : Paddings(depth)) {
          const Geometry g{width, shift, (shift + 12) % 32, padding};
          EveryPathAgrees(depth, g, PATTERNS[k % 3], xfer, SettingNumber(k % 16),
                          static_cast<uint32_t>(k + 1), agreement);
          ++k;
        }
      }
    }
  }
  EXPECT_TRUE(agreement.Verdict());
}

INSTANTIATE_TEST_SUITE_P(Depths, FastPathsGeometry, testing::ValuesIn(DEPTHS),
                         [](const testing::TestParamInfo<Depth>& info) {
                           return std::string(info.param == Depth::U8    ? "U8"
                                              : info.param == Depth::U16 ? "U16"
                                                                         : "F32");
                         });

// Every mode's own loops at every width, at the three depths, the start,
// stride, pattern and setting taking turns.
class FastPathsModes : public testing::TestWithParam<PF_TransferMode> {};

TEST_P(FastPathsModes, EveryWidth) {
  for (Depth depth : DEPTHS) {
    Agreement agreement(depth);
    const std::vector<std::size_t> shifts = Shifts(depth);
    const std::vector<int32_t> paddings = Paddings(depth);
    for (int32_t width = 1; width <= MAX_WIDTH; ++width) {
      for (int32_t turn = 0; turn < 2; ++turn) {
        const int32_t k = 2 * width + turn;
        const std::size_t shift = shifts[static_cast<std::size_t>(k) % shifts.size()];
        const Geometry g{width, shift, (shift + 20) % 32,
                         paddings[static_cast<std::size_t>(k) % paddings.size()]};
        EveryPathAgrees(depth, g, PATTERNS[k % 3], GetParam(),
                        SettingNumber((width + 8 * turn) % 16), static_cast<uint32_t>(k),
                        agreement);
      }
    }
    EXPECT_TRUE(agreement.Verdict()) << DepthName(depth);
  }
}

INSTANTIATE_TEST_SUITE_P(Modes, FastPathsModes, testing::ValuesIn(ReferenceModes()), ModeLabel);

// The paths above ran: scalar and SSE2 always (x86-64), AVX2 where the CPU
// has it, which is then the path TransferRect takes.
TEST(FastPaths, EveryPathOfThisMachineRuns) {
  EXPECT_TRUE(PathAvailable(Path::SCALAR));
#if defined(__x86_64__) || defined(_M_X64)
  EXPECT_TRUE(PathAvailable(Path::SSE2));
#endif
  if (!PathAvailable(Path::AVX2))
    GTEST_SKIP() << "this CPU has no AVX2: the AVX2 path was not run";
  EXPECT_EQ(simhost::pixels::FastestPath(), Path::AVX2);
}

}  // namespace
}  // namespace pixels_test
