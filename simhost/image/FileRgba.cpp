/*
 * Converts whole images between the host's ARGB and a file's RGBA within one buffer: 16-bit
 * samples are first rescaled where they lie, then each pixel's channels are rotated. Eight-bit
 * samples need only the rotation.
 */
#include "simhost/image/FileRgba.h"

#include <algorithm>
#include <cstdint>

namespace simhost::image {
namespace {

// Adding half the divisor rounds to nearest: 16384 gives 32768, and 32768 gives 65535. Above 32768
// the result no longer fits 16 bits.
uint16_t HostToFile16(uint16_t v) {
  return static_cast<uint16_t>((uint32_t{v} * 65535u + 16384u) / 32768u);
}
uint16_t FileToHost16(uint16_t v) {
  return static_cast<uint16_t>((uint32_t{v} * 32768u + 32767u) / 65535u);
}

// Each pixel's four channels rotated left so that channel `first` leads:
// 3 makes RGBA into ARGB, 1 ARGB into RGBA.
template <class Channel>
void RotateChannels(Channel* p, std::size_t pixels, int first) {
  for (std::size_t i = 0; i < pixels; ++i, p += 4)
    std::rotate(p, p + first, p + 4);
}

std::size_t PixelCount(const Image& image) {
  return static_cast<std::size_t>(image.width) * static_cast<std::size_t>(image.height);
}

}  // namespace

Image ToFileRgba(const pixels::ConstView& view, int bits) {
  Image image =
      Image::Blank(bits == 16 ? pixels::Depth::U16 : pixels::Depth::U8, view.width, view.height);
  const pixels::Rect all{0, 0, view.width, view.height};
  // Copy settles the depth first, so the steps below can work in place and leave the caller's view
  // untouched.
  pixels::Copy(view, all, image.AsView(), all);
  const std::size_t count = PixelCount(image);
  if (bits == 16) {
    auto* p = reinterpret_cast<uint16_t*>(image.bytes.data());
    for (std::size_t i = 0; i < count * 4; ++i)
      p[i] = HostToFile16(p[i]);
    RotateChannels(p, count, 1);
  } else {
    RotateChannels(reinterpret_cast<uint8_t*>(image.bytes.data()), count, 1);
  }
  return image;
}

void FileRgbaToHost(Image& image) {
  // The loops run over the samples as one flat array, so rows must be packed without padding.
  const std::size_t count = PixelCount(image);
  if (image.depth == pixels::Depth::U16) {
    auto* p = reinterpret_cast<uint16_t*>(image.bytes.data());
    for (std::size_t i = 0; i < count * 4; ++i)
      p[i] = FileToHost16(p[i]);
    RotateChannels(p, count, 3);
  } else {
    RotateChannels(reinterpret_cast<uint8_t*>(image.bytes.data()), count, 3);
  }
}

}  // namespace simhost::image
