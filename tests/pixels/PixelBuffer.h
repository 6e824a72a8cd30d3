// A small owned world for the pixel tests: any depth, rows padded beyond the
// pixels so that row bytes are honoured, with channel access in float.
#pragma once

#include <cmath>
#include <cstddef>
#include <cstring>
#include <ostream>
#include <vector>

#include "simhost/pixels/Pixels.h"

namespace pixels_test {

using simhost::pixels::Depth;

// Straight colour, channels in the host's order, 1.0 as white.
struct Argb {
  float a = 0;
  float r = 0;
  float g = 0;
  float b = 0;
};

inline std::ostream& operator<<(std::ostream& os, const Argb& p) {
  return os << "(a " << p.a << ", r " << p.r << ", g " << p.g << ", b " << p.b << ")";
}

inline const char* DepthName(Depth depth) {
  switch (depth) {
    case Depth::U8:
      return "U8";
    case Depth::U16:
      return "U16";
    case Depth::F32:
      return "F32";
  }
  return "?";
}

class PixelBuffer {
 public:
  static constexpr int32_t PADDING = 24;  // bytes after each row, never written

  PixelBuffer(Depth depth, int32_t width, int32_t height)
      : depth_(depth),
        width_(width),
        height_(height),
        rowbytes_(static_cast<int32_t>(width * simhost::pixels::BytesPerPixel(depth)) + PADDING),
        bytes_(static_cast<std::size_t>(rowbytes_) * height, std::byte{0xA5}) {}

  simhost::pixels::View view() { return {bytes_.data(), width_, height_, rowbytes_, depth_}; }

  // The channel scale of the depth: 8-bit 255, 16-bit 32768, float 1.
  float Scale() const {
    return depth_ == Depth::U8 ? 255.0f : depth_ == Depth::U16 ? 32768.0f : 1.0f;
  }

  // Stores v, rounded to the nearest step of an integer depth (not clamped:
  // callers keep integer depths within 0..1).
  void Set(int32_t x, int32_t y, const Argb& v) {
    const float c[4] = {v.a, v.r, v.g, v.b};
    std::byte* p = At(x, y);
    for (int i = 0; i < 4; ++i) {
      if (depth_ == Depth::U8) {
        const auto q = static_cast<uint8_t>(std::lround(c[i] * 255.0f));
        std::memcpy(p + i, &q, 1);
      } else if (depth_ == Depth::U16) {
        const auto q = static_cast<uint16_t>(std::lround(c[i] * 32768.0f));
        std::memcpy(p + 2 * i, &q, 2);
      } else {
        std::memcpy(p + 4 * i, &c[i], 4);
      }
    }
  }

  Argb Get(int32_t x, int32_t y) const {
    float c[4];
    const std::byte* p = At(x, y);
    for (int i = 0; i < 4; ++i) {
      if (depth_ == Depth::U8) {
        uint8_t q;
        std::memcpy(&q, p + i, 1);
        c[i] = q / 255.0f;
      } else if (depth_ == Depth::U16) {
        uint16_t q;
        std::memcpy(&q, p + 2 * i, 2);
        c[i] = q / 32768.0f;
      } else {
        std::memcpy(&c[i], p + 4 * i, 4);
      }
    }
    return {c[0], c[1], c[2], c[3]};
  }

  void SetAll(const Argb& v) {
    for (int32_t y = 0; y < height_; ++y)
      for (int32_t x = 0; x < width_; ++x)
        Set(x, y, v);
  }

  // True when no padding byte was touched.
  bool PaddingIntact() const {
    for (int32_t y = 0; y < height_; ++y) {
      const std::byte* pad =
          bytes_.data() + static_cast<std::size_t>(y) * rowbytes_ + rowbytes_ - PADDING;
      for (int32_t i = 0; i < PADDING; ++i)
        if (pad[i] != std::byte{0xA5})
          return false;
    }
    return true;
  }

  std::byte* At(int32_t x, int32_t y) {
    return bytes_.data() + static_cast<std::size_t>(y) * rowbytes_ +
           static_cast<std::size_t>(x) * simhost::pixels::BytesPerPixel(depth_);
  }
  const std::byte* At(int32_t x, int32_t y) const {
    return const_cast<PixelBuffer*>(this)->At(x, y);
  }

 private:
  Depth depth_;
  int32_t width_;
  int32_t height_;
  int32_t rowbytes_;
  std::vector<std::byte> bytes_;
};

// Largest channel difference; integer depths compare against the expected
// value clamped to 0..1, as they store it.
inline float Distance(const Argb& got, Argb want, Depth depth) {
  if (depth != Depth::F32) {
    auto c = [](float v) { return std::fmin(1.0f, std::fmax(0.0f, v)); };
    want = {c(want.a), c(want.r), c(want.g), c(want.b)};
  }
  return std::fmax(std::fmax(std::fabs(got.a - want.a), std::fabs(got.r - want.r)),
                   std::fmax(std::fabs(got.g - want.g), std::fabs(got.b - want.b)));
}

}  // namespace pixels_test
