// A world for the reference tests: any depth, channels read and written as
// stored (0..255, 0..32768 or float), any row stride, the first pixel at a
// chosen distance from a 64-byte boundary.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

#include "simhost/pixels/Pixels.h"

namespace pixels_test {

using simhost::pixels::Depth;

// a, r, g, b as stored.
using Stored = std::array<double, 4>;

class Raster {
 public:
  static constexpr std::size_t ALIGN = 64;
  static constexpr std::size_t GUARD = 64;  // bytes after the last row, never written

  // rowbytes 0 packs the rows; shift is the first pixel's distance in bytes
  // past a 64-byte boundary.
  Raster(Depth depth, int32_t width, int32_t height, int32_t rowbytes = 0, std::size_t shift = 0)
      : depth_(depth),
        width_(width),
        height_(height),
        rowbytes_(rowbytes ? rowbytes : width * static_cast<int32_t>(Bpp())),
        shift_(shift),
        bytes_(Used() + ALIGN, std::byte{0x5A}) {
    const auto address = reinterpret_cast<std::uintptr_t>(bytes_.data());
    base_ = (ALIGN - address % ALIGN) % ALIGN;
  }
  // The copy's first pixel lies at the same distance from a boundary.
  Raster(const Raster& other)
      : Raster(other.depth_, other.width_, other.height_, other.rowbytes_, other.shift_) {
    std::memcpy(bytes_.data() + base_, other.bytes_.data() + other.base_, Used());
  }
  Raster(Raster&&) = default;  // the buffer moves, boundary and all
  Raster& operator=(const Raster&) = delete;

  Depth depth() const { return depth_; }
  int32_t width() const { return width_; }
  int32_t height() const { return height_; }
  simhost::pixels::View view() {
    return {bytes_.data() + base_ + shift_, width_, height_, rowbytes_, depth_};
  }
  // Every byte from the boundary to the guard's end: the ones before the
  // first pixel, between rows and after the last included.
  std::vector<std::byte> Contents() const {
    const auto from = bytes_.begin() + static_cast<std::ptrdiff_t>(base_);
    return {from, from + static_cast<std::ptrdiff_t>(Used())};
  }

  void Set(int32_t x, int32_t y, const Stored& v) {
    std::byte* p = At(x, y);
    for (std::size_t i = 0; i < 4; ++i) {
      if (depth_ == Depth::U8) {
        const auto q = static_cast<uint8_t>(v[i]);
        std::memcpy(p + i, &q, 1);
      } else if (depth_ == Depth::U16) {
        const auto q = static_cast<uint16_t>(v[i]);
        std::memcpy(p + 2 * i, &q, 2);
      } else {
        const auto q = static_cast<float>(v[i]);
        std::memcpy(p + 4 * i, &q, 4);
      }
    }
  }

  Stored Get(int32_t x, int32_t y) const {
    Stored v{};
    const std::byte* p = const_cast<Raster*>(this)->At(x, y);
    for (std::size_t i = 0; i < 4; ++i) {
      if (depth_ == Depth::U8) {
        uint8_t q;
        std::memcpy(&q, p + i, 1);
        v[i] = q;
      } else if (depth_ == Depth::U16) {
        uint16_t q;
        std::memcpy(&q, p + 2 * i, 2);
        v[i] = q;
      } else {
        float q;
        std::memcpy(&q, p + 4 * i, 4);
        v[i] = q;
      }
    }
    return v;
  }

 private:
  std::size_t Bpp() const { return simhost::pixels::BytesPerPixel(depth_); }
  std::size_t Used() const {
    return shift_ + static_cast<std::size_t>(rowbytes_) * static_cast<std::size_t>(height_) + GUARD;
  }
  std::byte* At(int32_t x, int32_t y) {
    return bytes_.data() + base_ + shift_ + static_cast<std::size_t>(y) * rowbytes_ +
           static_cast<std::size_t>(x) * Bpp();
  }

  Depth depth_;
  int32_t width_;
  int32_t height_;
  int32_t rowbytes_;
  std::size_t shift_;
  std::vector<std::byte> bytes_;
  std::size_t base_ = 0;  // the first 64-byte boundary in bytes_
};

}  // namespace pixels_test
