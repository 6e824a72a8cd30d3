// "Opacity" as the command line gives it to the effect: percent times 65536,
// rounded the same on every platform. The rows just below a half are where
// the C runtimes differ: the Windows lround takes 0.49999999999999994 to 1.
#include "simhost/composition/FixedPoint.h"

#include <gtest/gtest.h>

namespace simhost {
namespace {

struct RoundCase {
  double x;
  int32_t expected;
};

constexpr RoundCase ROUND_CASES[] = {
    {0.0, 0},
    {0x1.fffffffffffffp-2, 0},  // 0.49999999999999994, the largest double below a half
    {0.5, 1},
    {-0x1.fffffffffffffp-2, 0},
    {-0.5, -1},
    {1.5, 2},  // halves away from zero, not to even
    {2.5, 3},
    {-2.5, -3},
    {0x1.fffffffffffffp+0, 2},            // just below 2
    {0x1.fffffffdfffffp+30, 2147483647},  // one step below 2147483647.5
    {2147483646.5, 2147483647},
    {-2147483647.5, -2147483647 - 1},
};

TEST(FixedPointTest, RoundsToNearestWithHalvesAwayFromZero) {
  for (const RoundCase& c : ROUND_CASES)
    EXPECT_EQ(RoundHalfAway(c.x), c.expected) << std::hexfloat << c.x;
}

struct OpacityCase {
  double percent;
  int32_t expected;
};

constexpr OpacityCase OPACITY_CASES[] = {
    {0.0, 0},
    {100.0, 6553600},
    {50.0, 3276800},
    {0x1.fffffffffffffp-18, 0},    // times 65536: 0.49999999999999994
    {0x1p-17, 1},                  // times 65536: exactly a half
    {0x1.8p-16, 2},                // 1.5
    {99.99999237060547, 6553600},  // 6553599.5 exactly
    {80.0, 5242880},
};

TEST(FixedPointTest, OpacityIsPercentTimes65536Rounded) {
  for (const OpacityCase& c : OPACITY_CASES)
    EXPECT_EQ(OpacityFixed(c.percent), c.expected) << std::hexfloat << c.percent;
}

}  // namespace
}  // namespace simhost
