// An owned image in the host's pixel layout (ARGB, straight colour) at one of
// its three depths, and conversion between the depths.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "simhost/pixels/Pixels.h"

namespace simhost::image {

struct Image {
  pixels::Depth depth = pixels::Depth::U8;
  int32_t width = 0;
  int32_t height = 0;
  int32_t rowbytes = 0;
  std::vector<std::byte> bytes;  // height rows of rowbytes; empty for an image without pixels

  // Transparent black, rows packed. A width or height of 0 (or less) gives
  // an image without pixels.
  static Image Blank(pixels::Depth depth, int32_t width, int32_t height);

  bool HasPixels() const { return !bytes.empty(); }
  pixels::View AsView();
  pixels::ConstView AsView() const;
};

// The same pixels at another depth: 8-bit 0..255, 16-bit 0..32768, float
// 0..1, rounded to nearest; float values outside 0..1 are clipped when the
// target is an integer depth.
Image ConvertDepth(const Image& image, pixels::Depth depth);

}  // namespace simhost::image
