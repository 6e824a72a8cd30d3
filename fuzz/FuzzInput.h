// Reads a fuzzer's bytes as a scene: little-endian fields from the front,
// zero once the input runs out. Each number starts with a tag byte that
// chooses its width or one of the values where arithmetic breaks, so that
// mutations reach the extremes quickly.
#pragma once

#include <cstddef>
#include <cstdint>

#include "HostApi.h"

namespace kx_fuzz {

class FuzzInput {
 public:
  FuzzInput(const uint8_t* data, std::size_t size) : data_(data), size_(size) {}

  uint8_t Byte();
  bool Bit() { return (Byte() & 1) != 0; }
  // Tag % 4: 0 a small signed value, 1 a 16-bit one, 2 any 32-bit value,
  // 3 one of the extremes.
  int32_t Int();
  uint32_t Unsigned() { return static_cast<uint32_t>(Int()); }
  PF_LRect Rect();
  // 1/1, 2/1, 10/11, 0/1, 1/0, 0/0, extremes, or any numerator and denominator.
  PF_RationalScale Rational();

 private:
  uint32_t Raw(int bytes);

  const uint8_t* data_;
  std::size_t size_;
  std::size_t at_ = 0;
};

}  // namespace kx_fuzz
