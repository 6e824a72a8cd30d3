// Every host transfer mode against the reference at the three depths, with
// and without "RGB Only", straight and premultiplied sources, at opacities
// 0, one step, half and full. 8 bits: every pair of channel values at full
// opacity (the formulas), a sub-grid at every setting; 16 bits and float: a
// grid of the values where the formulas turn. Through the path TransferRect
// takes on this machine; FastPathsTest forces the others.
//
// Heavy by design: about 3.6 million channels per mode at 8 bits, split one
// test case per mode and depth so that they run in parallel.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "HostApi.h"
#include "simhost/pixels/Paths.h"
#include "tests/pixels/Agreement.h"
#include "tests/pixels/Grids.h"

namespace pixels_test {
namespace {

using simhost::pixels::FastestPath;

std::vector<double> Range(int from, int to) {
  std::vector<double> values;
  for (int v = from; v <= to; ++v)
    values.push_back(v);
  return values;
}

// 0, 1, one step from each, and around the halfway points the formulas
// branch on (8 bits has no exact half: 127 and 128 straddle it).
const std::vector<double> SUB_GRID_8 = {0, 1, 2, 63, 64, 127, 128, 129, 191, 192, 253, 254, 255};
const std::vector<double> ALPHAS_8 = {0, 1, 128, 254, 255};

// 16 bits: 0, 1, one step from each, the half (16384) and soft light's
// quarter (8192) with their neighbours, thirds, and tiny values, which make
// the denominators of dodge, burn and the colour clips tiny.
const std::vector<double> GRID_16 = {0,     1,     2,     3,     4096,  8191,  8192,  8193,  10923,
                                     16383, 16384, 16385, 21845, 24576, 32765, 32766, 32767, 32768};
const std::vector<double> ALPHAS_16 = {0, 1, 16384, 32767, 32768};

// Float: the same turning points at single precision's finest steps near
// them, tiny values, and values below 0 and above 1.
const double TINY = std::ldexp(1.0, -20);
const std::vector<double> GRID_F32 = {
    -1,   -0.5,       -TINY, 0,          TINY, std::ldexp(1.0, -15),
    0.25, 0.5 - TINY, 0.5,   0.5 + TINY, 0.75, 1 - TINY,
    1,    1 + TINY,   1.5,   2,          4};
const std::vector<double> ALPHAS_F32 = {0, std::ldexp(1.0, -15), 0.5, 1 - TINY, 1};

class ReferenceModes8 : public testing::TestWithParam<PF_TransferMode> {};
class ReferenceModes16 : public testing::TestWithParam<PF_TransferMode> {};
class ReferenceModesFloat : public testing::TestWithParam<PF_TransferMode> {};

TEST_P(ReferenceModes8, EveryPairOfValuesAtFullOpacity) {
  Agreement agreement(Depth::U8);
  const Worlds w = LayOut(Depth::U8, AllPairs(Range(0, 255)), AllPairs(ALPHAS_8), false);
  CompositeAndCheck(FastestPath(), w, ModeAt(GetParam(), OPACITIES[3], false), PF_MF_Alpha_STRAIGHT,
                    agreement);
  EXPECT_TRUE(agreement.Verdict());
}

// Every setting on a grid: the opacities, "RGB Only" and premultiplied
// sources.
void EverySetting(Depth depth, PF_TransferMode xfer, const std::vector<double>& values,
                  const std::vector<double>& alphas) {
  Agreement agreement(depth);
  for (const bool premultiplied : {false, true}) {
    const Worlds w = LayOut(depth, AllPairs(values), AllPairs(alphas), premultiplied);
    const PF_ModeFlags flags = premultiplied ? PF_MF_Alpha_PREMUL : PF_MF_Alpha_STRAIGHT;
    for (const Opacity& opacity : OPACITIES) {
      for (const bool rgb_only : {false, true})
        CompositeAndCheck(FastestPath(), w, ModeAt(xfer, opacity, rgb_only), flags, agreement);
    }
  }
  EXPECT_TRUE(agreement.Verdict());
}

TEST_P(ReferenceModes8, SubGridAtEverySetting) {
  EverySetting(Depth::U8, GetParam(), SUB_GRID_8, ALPHAS_8);
}

TEST_P(ReferenceModes16, GridAtEverySetting) {
  EverySetting(Depth::U16, GetParam(), GRID_16, ALPHAS_16);
}

TEST_P(ReferenceModesFloat, GridAtEverySetting) {
  EverySetting(Depth::F32, GetParam(), GRID_F32, ALPHAS_F32);
}

INSTANTIATE_TEST_SUITE_P(Modes, ReferenceModes8, testing::ValuesIn(ReferenceModes()), ModeLabel);
INSTANTIATE_TEST_SUITE_P(Modes, ReferenceModes16, testing::ValuesIn(ReferenceModes()), ModeLabel);
INSTANTIATE_TEST_SUITE_P(Modes, ReferenceModesFloat, testing::ValuesIn(ReferenceModes()),
                         ModeLabel);

// The reference and the host agree on which modes exist.
TEST(ReferenceModes, TheHostImplementsExactlyTheModesTheReferenceDefines) {
  for (PF_TransferMode m = -1; m < 64; ++m) {
    EXPECT_EQ(simhost::pixels::TransferModeName(m) != nullptr, reference::ModeName(m) != nullptr)
        << "mode " << m;
  }
}

}  // namespace
}  // namespace pixels_test
