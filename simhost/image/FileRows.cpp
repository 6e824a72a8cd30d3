#include "simhost/image/FileRows.h"

#include <algorithm>
#include <bit>
#include <cstring>
#include <utility>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace simhost::image {
namespace {

uint16_t HostToFile16(uint32_t v) {
  return static_cast<uint16_t>((v * 65535u + 16384u) >> 15);
}
uint16_t FileToHost16(uint32_t v) {
  return static_cast<uint16_t>((v * 32768u + 32767u) / 65535u);
}
uint16_t Swapped(uint16_t v) {
  return static_cast<uint16_t>(v << 8 | v >> 8);
}

uint16_t HostToFileSample(uint16_t v) {
  return Swapped(HostToFile16(v));
}
uint16_t FileToHostSample(uint16_t v) {
  return FileToHost16(Swapped(v));
}
template <class T>
T Same(T v) {
  return v;
}

// Each pixel's channels reordered and mapped: output channel c is input
// channel Fc through `Sample`. Written for the compiler to vectorise: fixed
// lanes, no aliasing between source and destination, no branches.
template <class T, T (*Sample)(T), std::size_t F0, std::size_t F1, std::size_t F2, std::size_t F3>
void Reorder(const T* __restrict from, std::size_t pixels, T* __restrict to) {
  for (std::size_t i = 0; i < pixels; ++i) {
    to[4 * i + 0] = Sample(from[4 * i + F0]);
    to[4 * i + 1] = Sample(from[4 * i + F1]);
    to[4 * i + 2] = Sample(from[4 * i + F2]);
    to[4 * i + 3] = Sample(from[4 * i + F3]);
  }
}
// ARGB to RGBA and back are rotations of each pixel's four bytes (read as
// one little-endian word, right by 8 bits and left by 8): with SSE2, which
// every x86-64 has, four pixels at a time.
template <int RIGHT>
void Rotate8(const std::byte* __restrict from, std::size_t pixels, std::byte* __restrict to) {
  std::size_t i = 0;
#if defined(__SSE2__)
  for (; i + 4 <= pixels; i += 4) {
    const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(from + 4 * i));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(to + 4 * i),
                     _mm_or_si128(_mm_srli_epi32(v, RIGHT), _mm_slli_epi32(v, 32 - RIGHT)));
  }
#endif
  if constexpr (std::endian::native == std::endian::little) {
    for (; i < pixels; ++i) {
      uint32_t pixel;
      std::memcpy(&pixel, from + 4 * i, 4);
      pixel = std::rotr(pixel, RIGHT);
      std::memcpy(to + 4 * i, &pixel, 4);
    }
  } else if constexpr (RIGHT == 8) {
    Reorder<std::byte, Same<std::byte>, 1, 2, 3, 0>(from, pixels, to);
  } else {
    Reorder<std::byte, Same<std::byte>, 3, 0, 1, 2>(from, pixels, to);
  }
}
constexpr auto ArgbToRgba8 = Rotate8<8>;
constexpr auto RgbaToArgb8 = Rotate8<24>;
constexpr auto HostToFileRow16 = Reorder<uint16_t, HostToFileSample, 1, 2, 3, 0>;
constexpr auto FileToHostRow16 = Reorder<uint16_t, FileToHostSample, 3, 0, 1, 2>;
constexpr auto FileToArgbRow16 = Reorder<uint16_t, Swapped, 3, 0, 1, 2>;

// A 16-bit row kernel over rows of bytes, through aligned buffers of its
// own (a row's bytes carry no alignment).
void Convert16(const std::byte* from, std::size_t pixels, std::byte* to,
               void (*kernel)(const uint16_t*, std::size_t, uint16_t*)) {
  constexpr std::size_t STEP = 256;
  uint16_t in[4 * STEP], out[4 * STEP];
  for (std::size_t done = 0; done < pixels; done += STEP) {
    const std::size_t n = std::min(STEP, pixels - done);
    std::memcpy(in, from + done * 8, n * 8);
    kernel(in, n, out);
    std::memcpy(to + done * 8, out, n * 8);
  }
}

pixels::Depth FileDepth(int bits) {
  return bits == 16 ? pixels::Depth::U16 : pixels::Depth::U8;
}

}  // namespace

std::size_t FileRowBytes(int32_t width, int bits) {
  return static_cast<std::size_t>(width) * 4u * static_cast<std::size_t>(bits / 8);
}

FileRowsOf::FileRowsOf(const pixels::ConstView& view, int bits) : view_(view), bits_(bits) {
  if (view.depth != FileDepth(bits))
    scratch_.resize(static_cast<std::size_t>(view.width) * pixels::BytesPerPixel(FileDepth(bits)));
}

void FileRowsOf::Row(int32_t y, std::byte* out) {
  const std::byte* row =
      static_cast<const std::byte*>(view_.data) + static_cast<std::ptrdiff_t>(y) * view_.rowbytes;
  if (!scratch_.empty()) {
    // The depth conversion of the host's own Copy, so that a file holds
    // exactly what converting the image would give.
    const pixels::View to{scratch_.data(), view_.width, 1, static_cast<int32_t>(scratch_.size()),
                          FileDepth(bits_)};
    pixels::Copy(view_, {0, y, view_.width, y + 1}, to, {0, 0, view_.width, 1});
    row = scratch_.data();
  }
  const auto pixels = static_cast<std::size_t>(view_.width);
  if (bits_ == 16) {
    Convert16(row, pixels, out, HostToFileRow16);
  } else {
    ArgbToRgba8(row, pixels, out);
  }
}

SampleRowsOf::SampleRowsOf(const pixels::ConstView& view, int bits) : view_(view), bits_(bits) {
  if (bits == 32) {
    floats_.resize(static_cast<std::size_t>(view.width) * pixels::BytesPerPixel(pixels::Depth::F32));
  } else {
    integers_.emplace(view, bits);
  }
}

void SampleRowsOf::Row(int32_t y, std::byte* out) {
  const auto width = static_cast<std::size_t>(view_.width);
  if (integers_) {
    integers_->Row(y, out);
    if (bits_ == 16 && std::endian::native == std::endian::little) {
      for (std::size_t i = 0; i < width * 8; i += 2)
        std::swap(out[i], out[i + 1]);
    }
    return;
  }
  const pixels::View to{floats_.data(), view_.width, 1, static_cast<int32_t>(floats_.size()),
                        pixels::Depth::F32};
  pixels::Copy(view_, {0, y, view_.width, y + 1}, to, {0, 0, view_.width, 1});
  // ARGB to RGBA.
  const auto* argb = reinterpret_cast<const float*>(floats_.data());
  float rgba[4];
  for (std::size_t x = 0; x < width; ++x) {
    for (std::size_t c = 0; c < 4; ++c)
      rgba[c] = argb[4 * x + (c + 1) % 4];
    std::memcpy(out + 16 * x, rgba, sizeof rgba);
  }
}

void FileRowToHost(const std::byte* file, int32_t width, int bits, std::byte* host,
                   bool file_range) {
  const auto pixels = static_cast<std::size_t>(width);
  if (bits == 16) {
    Convert16(file, pixels, host, file_range ? FileToArgbRow16 : FileToHostRow16);
  } else {
    RgbaToArgb8(file, pixels, host);
  }
}

void FileRangeToHost16(uint16_t* samples, std::size_t count) {
  for (std::size_t i = 0; i < count; ++i)
    samples[i] = FileToHost16(samples[i]);
}

}  // namespace simhost::image
