// The host's 16.16 fixed-point values from doubles, rounded to nearest with
// halves away from zero, in the same way on every platform: the C runtimes
// do not agree (the Windows one's lround takes 0.49999999999999994 to 1,
// glibc's to 0), so no runtime function is called.
#pragma once

#include <cstdint>

namespace simhost {

// x within the int32 range (callers check their inputs first). The
// remainder after truncation is exact: a double's fractional part always is.
constexpr int32_t RoundHalfAway(double x) {
  const auto whole = static_cast<int32_t>(x);  // truncates toward zero
  const double rest = x - whole;
  if (rest >= 0.5)
    return whole + 1;
  if (rest <= -0.5)
    return whole - 1;
  return whole;
}

// A percentage as the host keeps "Opacity": percent times 65536.
constexpr int32_t OpacityFixed(double percent) {
  return RoundHalfAway(percent * 65536.0);
}

}  // namespace simhost
