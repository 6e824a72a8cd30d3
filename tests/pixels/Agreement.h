// Judging transfer_rect's pixels by the reference: each result against the
// reference's value for the same stored inputs, within the tolerance of its
// depth, remembering the worst case and its inputs for the failure message.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "HostApi.h"
#include "tests/pixels/Raster.h"
#include "tests/reference/Reference.h"

namespace pixels_test {

reference::Target TargetOf(Depth depth);

// The reference's pixel for stored channels of a world of that depth.
reference::Pixel FromStored(const Stored& v, Depth depth);

// Tolerances, measured against what single precision can do:
// - 8 and 16 bits: the stored value is the reference's value rounded by the
//   shared rule, exactly, except within a band around a half step, where
//   either neighbour is right: the kernels compute in single precision, the
//   reference in double, and there the last bits decide. At 8 bits the band
//   is 1/64 of a step: a channel's float value is off by up to 2^-25 (255 is
//   no power of two), and a burn of nearly white by a nearly black source
//   divides by 1/255, which makes it about 1/500 of a step. 16-bit values are
//   exact in float; the band, 1/128 of a step, is four units of single
//   precision at white.
// - Float: relative to the larger of 1 and the value, 2^-19, thirty-two
//   units of single precision (the longest chains, the non-separable modes
//   and the dodges of nearly white, come to sixteen).
// - At every depth the source's colour may also be read within 2^-21 of
//   itself: a premultiplied source's straight colour is a quotient that the
//   kernels form in single precision, and where a formula turns (hard mix's
//   threshold) or divides by a tiny difference (a dodge by nearly white)
//   that last bit decides. The reference is evaluated at both ends when the
//   value itself fails, and anything between them passes.
inline constexpr double HALF_STEP_BAND_8 = 1.0 / 64;    // of an 8-bit step
inline constexpr double HALF_STEP_BAND_16 = 1.0 / 128;  // of a 16-bit step
inline constexpr double FLOAT_RELATIVE = 1.0 / (1 << 19);
inline constexpr double SOURCE_RELATIVE = 1.0 / (1 << 21);

class Agreement {
 public:
  explicit Agreement(Depth depth) : depth_(depth) {}

  // Compares one result; src and dst are the stored inputs.
  void Check(const PF_CompositeMode& mode, PF_ModeFlags flags, const Stored& src, const Stored& dst,
             const Stored& got);

  int64_t checked() const { return checked_; }
  int64_t failures() const { return failures_; }
  // Success, or the number of failures with the worst of them and its inputs.
  testing::AssertionResult Verdict() const;

 private:
  Depth depth_;
  int64_t checked_ = 0;
  int64_t failures_ = 0;
  double worst_ = 0;  // how far the worst failure lies beyond the tolerance
  std::string worst_case_;
};

}  // namespace pixels_test
