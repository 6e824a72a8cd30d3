/*
 * Allocates packed host images, converts whole images between depths through pixels::Copy, and
 * converts single rows into a larger image. A RowConverter owns one row at the source depth and
 * refers to the target, which must outlive it. The caller fills that row, then Put(y) writes it to
 * row y of the target, so the same buffer serves each row in turn.
 */
#include "simhost/image/Image.h"

#include <algorithm>

namespace simhost::image {

Image Image::Uninitialised(pixels::Depth depth, int32_t width, int32_t height) {
  Image image;
  image.depth = depth;
  if (width <= 0 || height <= 0)
    return image;
  image.width = width;
  image.height = height;
  image.rowbytes =
      static_cast<int32_t>(static_cast<std::size_t>(width) * pixels::BytesPerPixel(depth));
  image.bytes.resize(static_cast<std::size_t>(image.rowbytes) * static_cast<std::size_t>(height));
  return image;
}

Image Image::Blank(pixels::Depth depth, int32_t width, int32_t height) {
  Image image = Uninitialised(depth, width, height);
  if (!PixelMemoryComesZeroed(image.bytes.size()))
    std::fill(image.bytes.begin(), image.bytes.end(), std::byte{0});
  return image;
}

pixels::View Image::AsView() {
  return {bytes.empty() ? nullptr : bytes.data(), width, height, rowbytes, depth};
}

pixels::ConstView Image::AsView() const {
  return {bytes.empty() ? nullptr : bytes.data(), width, height, rowbytes, depth};
}

Image ConvertDepth(const Image& image, pixels::Depth depth) {
  Image out = Image::Uninitialised(depth, image.width, image.height);
  const pixels::Rect all{0, 0, image.width, image.height};
  pixels::Copy(image.AsView(), all, out.AsView(), all);
  return out;
}

RowConverter::RowConverter(pixels::Depth from, Image& to)
    : row_(Image::Uninitialised(from, to.width, 1)), to_(to) {}

void RowConverter::Put(int32_t y) {
  // Here the row holds 16-bit samples over the file's 0..65535, so full scale is 65535 and not the
  // host's 32768: 65535 becomes 1.0 and 32768 about 0.5. Passing such a row to pixels::Copy would
  // read it on the wrong scale.
  if (FileRange()) {
    const auto* from = reinterpret_cast<const uint16_t*>(row_.bytes.data());
    auto* to = reinterpret_cast<float*>(
        to_.bytes.data() + static_cast<std::size_t>(y) * static_cast<std::size_t>(to_.rowbytes));
    for (std::size_t i = 0; i < static_cast<std::size_t>(to_.width) * 4; ++i)
      to[i] = static_cast<float>(from[i]) / 65535.0f;
    return;
  }
  const pixels::Rect line{0, 0, to_.width, 1};
  const pixels::View target{
      to_.bytes.data() + static_cast<std::size_t>(y) * static_cast<std::size_t>(to_.rowbytes),
      to_.width, 1, to_.rowbytes, to_.depth};
  pixels::Copy(row_.AsView(), line, target, line);
}

}  // namespace simhost::image
