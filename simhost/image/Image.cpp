#include "simhost/image/Image.h"

namespace simhost::image {

Image Image::Blank(pixels::Depth depth, int32_t width, int32_t height) {
  Image image;
  image.depth = depth;
  if (width <= 0 || height <= 0)
    return image;
  image.width = width;
  image.height = height;
  image.rowbytes =
      static_cast<int32_t>(static_cast<std::size_t>(width) * pixels::BytesPerPixel(depth));
  image.bytes.assign(static_cast<std::size_t>(image.rowbytes) * static_cast<std::size_t>(height),
                     std::byte{0});
  return image;
}

pixels::View Image::AsView() {
  return {bytes.empty() ? nullptr : bytes.data(), width, height, rowbytes, depth};
}

pixels::ConstView Image::AsView() const {
  return {bytes.empty() ? nullptr : bytes.data(), width, height, rowbytes, depth};
}

Image ConvertDepth(const Image& image, pixels::Depth depth) {
  Image out = Image::Blank(depth, image.width, image.height);
  const pixels::Rect all{0, 0, image.width, image.height};
  pixels::Copy(image.AsView(), all, out.AsView(), all);
  return out;
}

}  // namespace simhost::image
