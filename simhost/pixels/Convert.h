// Conversion between the host's pixel layouts and the float pixels that every
// service computes in. The one place where pixel depth is dispatched.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>

#include "simhost/pixels/Pixels.h"

namespace simhost::pixels {

// One pixel in float, straight colour, channels in the host's memory order.
struct Px {
  float a = 0;
  float r = 0;
  float g = 0;
  float b = 0;
};

// The largest 16-bit channel value: the host's 16-bit white.
inline constexpr float WHITE_16 = 32768.0f;

// By multiplication, as the vector loads of Block.cpp do, so that every path
// converts alike.
inline float ToFloat(uint8_t v) {
  return static_cast<float>(v) * (1.0f / 255.0f);
}
inline float ToFloat(uint16_t v) {
  return static_cast<float>(v) * (1.0f / WHITE_16);
}
inline float ToFloat(float v) {
  return v;
}

// Round to nearest, halves upward; NaN becomes 0. Branch-free, as these run
// once per channel.
inline uint8_t ToU8(float v) {
  return static_cast<uint8_t>(std::min(1.0f, std::max(0.0f, v)) * 255.0f + 0.5f);
}
inline uint16_t ToU16(float v) {
  return static_cast<uint16_t>(std::min(1.0f, std::max(0.0f, v)) * WHITE_16 + 0.5f);
}

inline void Put(float v, uint8_t& channel) {
  channel = ToU8(v);
}
inline void Put(float v, uint16_t& channel) {
  channel = ToU16(v);
}
inline void Put(float v, float& channel) {
  channel = v;
}

template <class P>
Px Load(const P& p) {
  return {ToFloat(p.alpha), ToFloat(p.red), ToFloat(p.green), ToFloat(p.blue)};
}

template <class P>
void Store(const Px& v, P& p, bool rgb_only) {
  if (!rgb_only)
    Put(v.a, p.alpha);
  Put(v.r, p.red);
  Put(v.g, p.green);
  Put(v.b, p.blue);
}

// Calls f with a value of the view's pixel type: the one switch over depths.
template <class F>
decltype(auto) WithPixelType(Depth depth, F&& f) {
  switch (depth) {
    case Depth::U16:
      return f(PF_Pixel16{});
    case Depth::F32:
      return f(PF_PixelFloat{});
    case Depth::U8:
      break;
  }
  return f(PF_Pixel{});
}

template <class P>
const P* PixelAt(const ConstView& v, int32_t x, int32_t y) {
  return reinterpret_cast<const P*>(static_cast<const std::byte*>(v.data) +
                                    static_cast<std::ptrdiff_t>(y) * v.rowbytes) +
         x;
}
template <class P>
P* PixelAt(const View& v, int32_t x, int32_t y) {
  return reinterpret_cast<P*>(static_cast<std::byte*>(v.data) +
                              static_cast<std::ptrdiff_t>(y) * v.rowbytes) +
         x;
}

// A pixel is at most 16 bytes: its size is a signed step in a pointer offset.
inline std::ptrdiff_t PixelStep(Depth depth) {
  return static_cast<std::ptrdiff_t>(BytesPerPixel(depth));
}

inline std::byte* RowAt(const View& v, int32_t x, int32_t y) {
  return static_cast<std::byte*>(v.data) + static_cast<std::ptrdiff_t>(y) * v.rowbytes +
         static_cast<std::ptrdiff_t>(x) * PixelStep(v.depth);
}
inline const std::byte* RowAt(const ConstView& v, int32_t x, int32_t y) {
  return static_cast<const std::byte*>(v.data) + static_cast<std::ptrdiff_t>(y) * v.rowbytes +
         static_cast<std::ptrdiff_t>(x) * PixelStep(v.depth);
}

// n pixels of row y from column x, into out.
inline void LoadRow(const ConstView& v, int32_t x, int32_t y, int32_t n, Px* out) {
  WithPixelType(v.depth, [&](auto pixel) {
    const auto* p = PixelAt<decltype(pixel)>(v, x, y);
    for (int32_t i = 0; i < n; ++i)
      out[i] = Load(p[i]);
  });
}

// n pixels from in onto row y from column x; rgb_only leaves alpha alone.
inline void StoreRow(const View& v, int32_t x, int32_t y, int32_t n, const Px* in, bool rgb_only) {
  WithPixelType(v.depth, [&](auto pixel) {
    auto* p = PixelAt<decltype(pixel)>(v, x, y);
    for (int32_t i = 0; i < n; ++i)
      Store(in[i], p[i], rgb_only);
  });
}

inline Rect Intersect(const Rect& a, const Rect& b) {
  return {a.left > b.left ? a.left : b.left, a.top > b.top ? a.top : b.top,
          a.right < b.right ? a.right : b.right, a.bottom < b.bottom ? a.bottom : b.bottom};
}
inline bool IsEmpty(const Rect& r) {
  return r.left >= r.right || r.top >= r.bottom;
}
inline Rect Bounds(const ConstView& v) {
  return {0, 0, v.width, v.height};
}

}  // namespace simhost::pixels
