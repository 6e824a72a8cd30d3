// Arithmetic on values that come from the host: signed 32-bit with
// wrap-around (done in unsigned, so it is defined), and the only ways a
// double becomes an integer (refusing values an int32 cannot hold).
//
// Truncation and rounding are written here rather than taken from the C
// runtime: they must give the same result on every compiler and runtime,
// and the Windows runtime's round rounds the largest double below one half
// up to 1. They use nothing but comparisons, the language's own conversion
// to int64 and exact double operations.
#pragma once

#include <cstdint>
#include <optional>

namespace kx {

constexpr int32_t WrapAdd(int32_t a, int32_t b) {
  return static_cast<int32_t>(static_cast<uint32_t>(a) + static_cast<uint32_t>(b));
}
constexpr int32_t WrapSub(int32_t a, int32_t b) {
  return static_cast<int32_t>(static_cast<uint32_t>(a) - static_cast<uint32_t>(b));
}

// 2^52: every double of this magnitude or more is an integer already.
inline constexpr double FIRST_INTEGRAL_ONLY = 4503599627370496.0;

// x toward zero, for every double: NaN, infinities and integers come back
// as they are, and a zero result keeps the sign of x (trunc(-0.4) is -0).
constexpr double Trunc(double x) {
  if (!(x > -FIRST_INTEGRAL_ONLY && x < FIRST_INTEGRAL_ONLY))
    return x;
  const double t = static_cast<double>(static_cast<int64_t>(x));
  return t == 0.0 ? x * 0.0 : t;
}

// The nearest integer, halfway cases away from zero (2.5 gives 3, -2.5
// gives -3), for every double, with trunc's handling of NaN, infinities
// and the sign of zero (round(-0.4) is -0). Below 2^52 the fraction
// x - trunc(x) is exact, so it is compared with one half exactly; adding
// 0.5 first instead would round 0.49999999999999994 up to 1.
constexpr double Round(double x) {
  if (!(x > -FIRST_INTEGRAL_ONLY && x < FIRST_INTEGRAL_ONLY))
    return x;
  const double t = Trunc(x);
  const double fraction = x - t;
  if (fraction >= 0.5)
    return t + 1.0;
  if (fraction <= -0.5)
    return t - 1.0;
  return t;
}

// A double that already holds an integer, as int32; nothing for NaN,
// infinities and values outside the int32 range.
constexpr std::optional<int32_t> ToInt32(double integral) {
  if (!(integral >= -2147483648.0 && integral <= 2147483647.0))
    return std::nullopt;
  return static_cast<int32_t>(integral);
}

constexpr std::optional<int32_t> RoundToInt32(double x) {
  return ToInt32(Round(x));
}
constexpr std::optional<int32_t> TruncToInt32(double x) {
  return ToInt32(Trunc(x));
}

// A host rational (signed numerator, unsigned denominator) as a double.
template <typename Rational>
double RatioOf(const Rational& r) {
  return static_cast<double>(r.num) / static_cast<double>(r.den);
}

}  // namespace kx
