/*
 * Makes repeatable noise by filling an 8-bit image with random bytes and converting it, so each
 * depth starts from the same picture for a given size and stream.
 */
#include "bench/TestImages.h"

#include <random>

namespace kx_bench {

simhost::image::Image NoiseImage(simhost::pixels::Depth depth, int32_t width, int32_t height,
                                 uint32_t stream) {
  simhost::image::Image bytes =
      simhost::image::Image::Blank(simhost::pixels::Depth::U8, width, height);
  // The stream shifts the seed, so streams 1 and 2 give different pixels.
  std::mt19937 random(IMAGE_SEED + stream);
  for (std::byte& b : bytes.bytes)
    b = static_cast<std::byte>(random() & 0xFF);
  return depth == simhost::pixels::Depth::U8 ? bytes : simhost::image::ConvertDepth(bytes, depth);
}

const char* DepthLabel(simhost::pixels::Depth depth) {
  switch (depth) {
    case simhost::pixels::Depth::U8:
      return "8-bit";
    case simhost::pixels::Depth::U16:
      return "16-bit";
    case simhost::pixels::Depth::F32:
      return "float";
  }
  return "?";
}

}  // namespace kx_bench
