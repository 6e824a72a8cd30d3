// The effect's own truncation and rounding, and its two ways from a double
// to an int32, over the floating-point corners: values next to a half, the
// halves themselves, the end of the doubles that have a fraction (2^52), the
// int32 limits, zeros of either sign, subnormals, infinities and NaN. The
// same table runs against the Windows build under Wine, whose C runtime
// rounds some of these differently.
#include "Composite/HostMath.h"

#include <gtest/gtest.h>

#include <bit>
#include <cstdint>
#include <iomanip>
#include <limits>
#include <optional>
#include <ostream>

namespace kx {
namespace {

constexpr double INF = std::numeric_limits<double>::infinity();
constexpr double NAN_VALUE = std::numeric_limits<double>::quiet_NaN();
constexpr double BELOW_HALF = 0.49999999999999994;  // the largest double below 0.5
constexpr double ABOVE_HALF = 0.50000000000000011;  // the smallest double above 0.5
constexpr double TWO_52 = 4503599627370496.0;
constexpr double TWO_53 = 9007199254740992.0;
constexpr double SMALLEST_SUBNORMAL = 4.9406564584124654e-324;
constexpr int32_t MAX = std::numeric_limits<int32_t>::max();
constexpr int32_t MIN = std::numeric_limits<int32_t>::min();
constexpr std::optional<int32_t> NONE = std::nullopt;

struct MathCase {
  double x;
  double trunc, round;  // compared bit for bit: the sign of a zero counts
  std::optional<int32_t> trunc_int32, round_int32;
};

void PrintTo(const MathCase& c, std::ostream* os) {
  *os << std::setprecision(17) << c.x;
}

// The double's bits, so that -0 differs from 0 and NaN equals NaN.
uint64_t Bits(double x) {
  return x != x ? std::bit_cast<uint64_t>(NAN_VALUE) : std::bit_cast<uint64_t>(x);
}

class HostMathTest : public testing::TestWithParam<MathCase> {};

TEST_P(HostMathTest, TruncatesAndRoundsExactly) {
  const MathCase& c = GetParam();
  EXPECT_EQ(Bits(Trunc(c.x)), Bits(c.trunc)) << "Trunc gave " << Trunc(c.x);
  EXPECT_EQ(Bits(Round(c.x)), Bits(c.round)) << "Round gave " << Round(c.x);
  EXPECT_EQ(TruncToInt32(c.x), c.trunc_int32);
  EXPECT_EQ(RoundToInt32(c.x), c.round_int32);
}

INSTANTIATE_TEST_SUITE_P(
    Corners, HostMathTest,
    testing::Values(
        // Next to a half: adding 0.5 and truncating would give 1 for BELOW_HALF.
        MathCase{BELOW_HALF, 0.0, 0.0, 0, 0}, MathCase{-BELOW_HALF, -0.0, -0.0, 0, 0},
        MathCase{ABOVE_HALF, 0.0, 1.0, 0, 1}, MathCase{-ABOVE_HALF, -0.0, -1.0, 0, -1},
        MathCase{1.4999999999999998, 1.0, 1.0, 1, 1},
        MathCase{-1.4999999999999998, -1.0, -1.0, -1, -1},
        // Halves go away from zero.
        MathCase{0.5, 0.0, 1.0, 0, 1}, MathCase{-0.5, -0.0, -1.0, 0, -1},
        MathCase{1.5, 1.0, 2.0, 1, 2}, MathCase{-1.5, -1.0, -2.0, -1, -2},
        MathCase{2.5, 2.0, 3.0, 2, 3}, MathCase{-2.5, -2.0, -3.0, -2, -3},
        // Zeros keep their sign, fractions below one give a zero of theirs.
        MathCase{0.0, 0.0, 0.0, 0, 0}, MathCase{-0.0, -0.0, -0.0, 0, 0},
        MathCase{-0.4, -0.0, -0.0, 0, 0}, MathCase{0.4, 0.0, 0.0, 0, 0},
        MathCase{SMALLEST_SUBNORMAL, 0.0, 0.0, 0, 0},
        MathCase{-SMALLEST_SUBNORMAL, -0.0, -0.0, 0, 0}, MathCase{-0.7, -0.0, -1.0, 0, -1},
        // The last doubles with a fraction, and the first without; 2^52 + 1
        // plus 0.5 would round to 2^52 + 2.
        MathCase{TWO_52 - 0.5, TWO_52 - 1.0, TWO_52, NONE, NONE},
        MathCase{-(TWO_52 - 0.5), -(TWO_52 - 1.0), -TWO_52, NONE, NONE},
        MathCase{TWO_52 - 1.5, TWO_52 - 2.0, TWO_52 - 1.0, NONE, NONE},
        MathCase{TWO_52, TWO_52, TWO_52, NONE, NONE},
        MathCase{TWO_52 + 1.0, TWO_52 + 1.0, TWO_52 + 1.0, NONE, NONE},
        MathCase{-(TWO_52 + 1.0), -(TWO_52 + 1.0), -(TWO_52 + 1.0), NONE, NONE},
        MathCase{TWO_53 + 2.0, TWO_53 + 2.0, TWO_53 + 2.0, NONE, NONE},
        // The int32 limits, a half inside and a half outside.
        MathCase{2147483646.5, 2147483646.0, 2147483647.0, 2147483646, MAX},
        MathCase{2147483647.0, 2147483647.0, 2147483647.0, MAX, MAX},
        MathCase{2147483647.5, 2147483647.0, 2147483648.0, MAX, NONE},
        MathCase{2147483648.0, 2147483648.0, 2147483648.0, NONE, NONE},
        MathCase{-2147483647.5, -2147483647.0, -2147483648.0, -2147483647, MIN},
        MathCase{-2147483648.0, -2147483648.0, -2147483648.0, MIN, MIN},
        MathCase{-2147483648.5, -2147483648.0, -2147483649.0, MIN, NONE},
        MathCase{-2147483649.0, -2147483649.0, -2147483649.0, NONE, NONE},
        // What has no integer.
        MathCase{std::numeric_limits<double>::max(), std::numeric_limits<double>::max(),
                 std::numeric_limits<double>::max(), NONE, NONE},
        MathCase{INF, INF, INF, NONE, NONE}, MathCase{-INF, -INF, -INF, NONE, NONE},
        MathCase{NAN_VALUE, NAN_VALUE, NAN_VALUE, NONE, NONE}));

}  // namespace
}  // namespace kx
