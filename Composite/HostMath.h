// Arithmetic on values that come from the host: signed 32-bit with
// wrap-around (done in unsigned, so it is defined), and the only ways a
// double becomes an integer (refusing values an int32 cannot hold).
#pragma once

#include <cmath>
#include <cstdint>
#include <optional>

namespace kx {

constexpr int32_t WrapAdd(int32_t a, int32_t b) {
  return static_cast<int32_t>(static_cast<uint32_t>(a) + static_cast<uint32_t>(b));
}
constexpr int32_t WrapSub(int32_t a, int32_t b) {
  return static_cast<int32_t>(static_cast<uint32_t>(a) - static_cast<uint32_t>(b));
}

// A double that already holds an integer, as int32; nothing for NaN,
// infinities and values outside the int32 range.
inline std::optional<int32_t> ToInt32(double integral) {
  if (!(integral >= -2147483648.0 && integral <= 2147483647.0))
    return std::nullopt;
  return static_cast<int32_t>(integral);
}

inline std::optional<int32_t> RoundToInt32(double x) {
  return ToInt32(std::round(x));
}
inline std::optional<int32_t> TruncToInt32(double x) {
  return ToInt32(std::trunc(x));
}

// A host rational (signed numerator, unsigned denominator) as a double.
template <typename Rational>
double RatioOf(const Rational& r) {
  return static_cast<double>(r.num) / static_cast<double>(r.den);
}

}  // namespace kx
