/*
 * Builds expected images pixel by pixel: Get turns a stored pixel into a Pixel with white at 1.0,
 * and Put turns one back into bytes at the image's depth. Between the two, Composite runs Transfer
 * with the output itself as the destination, so the bottom layer has to be copied in first.
 * SixteenBitsOf is the same Get and Put pair across two depths, without blending.
 */
#include "tests/reference/ReferenceImages.h"

#include <array>
#include <cstring>

#include "tests/reference/Reference.h"

namespace reference {
namespace {

using simhost::pixels::Depth;

Target TargetOf(Depth depth) {
  return depth == Depth::U8 ? Target::U8 : depth == Depth::U16 ? Target::U16 : Target::F32;
}

double WhiteOf(Depth depth) {
  // White answers 32768 for every target but U8, so float takes its own branch and is left
  // unscaled.
  return depth == Depth::F32 ? 1.0 : White(TargetOf(depth));
}

std::byte* At(Image& image, int32_t x, int32_t y) {
  return image.bytes.data() + static_cast<std::size_t>(y) * image.rowbytes +
         static_cast<std::size_t>(x) * simhost::pixels::BytesPerPixel(image.depth);
}
const std::byte* At(const Image& image, int32_t x, int32_t y) {
  return At(const_cast<Image&>(image), x, y);
}

Pixel Get(const Image& image, int32_t x, int32_t y) {
  const std::byte* p = At(image, x, y);
  std::array<double, 4> c{};
  for (std::size_t i = 0; i < 4; ++i) {
    if (image.depth == Depth::U8) {
      c[i] = static_cast<double>(static_cast<uint8_t>(p[i]));
    } else if (image.depth == Depth::U16) {
      uint16_t v;
      // Copied out because the pixels are raw bytes; reading them through a cast pointer would
      // break the aliasing rules.
      std::memcpy(&v, p + 2 * i, 2);
      c[i] = v;
    } else {
      float v;
      std::memcpy(&v, p + 4 * i, 4);
      c[i] = v;
    }
  }
  const double white = WhiteOf(image.depth);
  return {c[0] / white, c[1] / white, c[2] / white, c[3] / white};
}

void Put(Image& image, int32_t x, int32_t y, const Pixel& pixel) {
  std::byte* p = At(image, x, y);
  const double c[4] = {pixel.a, pixel.r, pixel.g, pixel.b};
  for (std::size_t i = 0; i < 4; ++i) {
    if (image.depth == Depth::U8) {
      // Quantise clips to 0..1, so integer channels lose what lies beyond; the float branch stores
      // it unclipped.
      p[i] = static_cast<std::byte>(Quantise(c[i], Target::U8));
    } else if (image.depth == Depth::U16) {
      const auto v = static_cast<uint16_t>(Quantise(c[i], Target::U16));
      std::memcpy(p + 2 * i, &v, 2);
    } else {
      const auto v = static_cast<float>(c[i]);
      std::memcpy(p + 4 * i, &v, 4);
    }
  }
}

bool Inside(const Image& image, int64_t x, int64_t y) {
  return x >= 0 && y >= 0 && x < image.width && y < image.height;
}

}  // namespace

Image Composite(const Image& bottom, const Image& top, const PF_LRect& out, int32_t x, int32_t y,
                const PF_CompositeMode& mode) {
  Image result = Image::Blank(bottom.depth, out.right - out.left, out.bottom - out.top);
  for (int32_t row = 0; row < bottom.height; ++row) {
    for (int32_t column = 0; column < bottom.width; ++column) {
      // Widened before the subtraction so that extreme rectangles cannot overflow; with out.left
      // at -10, column 5 lands at 15.
      const int64_t rx = int64_t{column} - out.left, ry = int64_t{row} - out.top;
      if (Inside(result, rx, ry))
        Put(result, static_cast<int32_t>(rx), static_cast<int32_t>(ry), Get(bottom, column, row));
    }
  }
  // Transfer requires a mode that ModeName knows, so this return must come before the loop below.
  if (!ModeName(mode.xfer))
    return result;
  const Settings settings = SettingsOf(mode, PF_MF_Alpha_STRAIGHT, TargetOf(bottom.depth));
  for (int32_t row = 0; row < top.height; ++row) {
    for (int32_t column = 0; column < top.width; ++column) {
      const int64_t rx = int64_t{x} + column - out.left, ry = int64_t{y} + row - out.top;
      if (!Inside(result, rx, ry))
        continue;
      const auto px = static_cast<int32_t>(rx), py = static_cast<int32_t>(ry);
      Put(result, px, py, Transfer(Get(top, column, row), Get(result, px, py), settings));
    }
  }
  return result;
}

Image SixteenBitsOf(const Image& eight) {
  // For example, 128 of 255 becomes 16448 of 32768 (16448.25 before rounding).
  Image sixteen = Image::Blank(Depth::U16, eight.width, eight.height);
  for (int32_t y = 0; y < eight.height; ++y)
    for (int32_t x = 0; x < eight.width; ++x)
      Put(sixteen, x, y, Get(eight, x, y));
  return sixteen;
}

}  // namespace reference
