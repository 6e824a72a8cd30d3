/*
 * Turns raw bytes into integers, rectangles and ratios. Each reader ends in Byte, which alone
 * moves at_, so the order of calls decides what a byte means. Adding or removing a read shifts the
 * meaning of everything after it in a saved input.
 */
#include "fuzz/FuzzInput.h"

#include <array>
#include <limits>

namespace kx_fuzz {
namespace {

constexpr int32_t MIN = std::numeric_limits<int32_t>::min();
constexpr int32_t MAX = std::numeric_limits<int32_t>::max();

// 46341 is the smallest positive integer whose square, 2147488281, no longer fits in int32_t.
constexpr std::array<int32_t, 16> EXTREMES = {
    MIN,        MAX,   MIN + 1, MAX - 1, 0,      -1,          1,        1 << 30,
    -(1 << 30), 65535, 65536,   46341,   -46341, MAX / 2 + 1, 0x640000, 0x7FFF};

struct Ratio {
  int32_t num;
  uint32_t den;
};
constexpr std::array<Ratio, 14> RATIOS = {{{1, 1},
                                           {2, 1},
                                           {10, 11},
                                           {0, 1},
                                           {1, 0},
                                           {0, 0},
                                           {MAX, 1},
                                           {MIN, 1},
                                           {1, 0xFFFFFFFFu},
                                           {-1, 1},
                                           {4, 2},
                                           {1, 2},
                                           {1, 4},
                                           {MAX, 0xFFFFFFFFu}}};

}  // namespace

// The first byte is the lowest: 0x34 then 0x12 gives 0x1234.
uint32_t FuzzInput::Raw(int bytes) {
  uint32_t value = 0;
  for (int i = 0; i < bytes; ++i)
    value |= static_cast<uint32_t>(Byte()) << (8 * i);
  return value;
}

uint8_t FuzzInput::Byte() {
  return at_ < size_ ? data_[at_++] : 0;
}

int32_t FuzzInput::Int() {
  const uint8_t tag = Byte();
  switch (tag % 4) {
    case 0:
      return static_cast<int8_t>(Byte());
    case 1:
      // The narrow cast extends the sign, so 0xFFFF becomes -1.
      return static_cast<int16_t>(Raw(2));
    case 2:
      return static_cast<int32_t>(Raw(4));
    default:
      return EXTREMES[Byte() % EXTREMES.size()];
  }
}

PF_LRect FuzzInput::Rect() {
  PF_LRect r{};
  r.left = Int();
  r.top = Int();
  r.right = Int();
  r.bottom = Int();
  return r;
}

PF_RationalScale FuzzInput::Rational() {
  const uint8_t tag = Byte();
  // Tags 0 to 239 pick from the table, and an exhausted input gives 1/1; the other 16 tags read
  // free numbers.
  if (tag < 0xF0) {
    const Ratio& r = RATIOS[tag % RATIOS.size()];
    return PF_RationalScale{r.num, r.den};
  }
  const int32_t num = Int();
  return PF_RationalScale{num, Unsigned()};
}

}  // namespace kx_fuzz
