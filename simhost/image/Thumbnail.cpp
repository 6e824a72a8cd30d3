/*
 * Shrinks an image to 8-bit RGBA, at most `width` pixels wide, by averaging the block of source
 * pixels under each output pixel. Source rows pass through one reused float row, so the whole
 * image is not held as floats. Colour is weighted by alpha while it is summed and divided by the
 * summed alpha afterwards, which leaves the result straight.
 */
#include <algorithm>
#include <cmath>
#include <vector>

#include "simhost/image/Image.h"

namespace simhost::image {

Image Thumbnail(const Image& image, int32_t width) {
  if (!image.HasPixels() || width <= 0)
    return Image::Blank(pixels::Depth::U8, 0, 0);
  const int32_t w = std::min(width, image.width);
  // Rounded to nearest and at least 1: 1000x333 at width 100 gives 33800 / 1000 = 33 rows, and
  // 1000x4 gives 0, raised to 1.
  const auto h = static_cast<int32_t>(
      std::max<int64_t>(1, (int64_t{image.height} * w + image.width / 2) / image.width));
  Image out = Image::Uninitialised(pixels::Depth::U8, w, h);
  Image row = Image::Uninitialised(pixels::Depth::F32, image.width, 1);
  // Each output row sums the premultiplied colour and the alpha of the
  // source pixels it covers, a source row at a time.
  std::vector<double> sums(static_cast<std::size_t>(w) * 4);
  const auto* from = reinterpret_cast<const PF_PixelFloat*>(row.bytes.data());
  for (int32_t oy = 0; oy < h; ++oy) {
    // The spans meet without gap or overlap: 10 source rows over 3 output rows are 0 to 3, 3 to 6
    // and 6 to 10.
    const int32_t y0 = static_cast<int32_t>(int64_t{oy} * image.height / h);
    const int32_t y1 = std::max(y0 + 1, static_cast<int32_t>(int64_t{oy + 1} * image.height / h));
    std::fill(sums.begin(), sums.end(), 0.0);
    for (int32_t y = y0; y < y1; ++y) {
      pixels::Copy(image.AsView(), {0, y, image.width, y + 1}, row.AsView(),
                   {0, 0, image.width, 1});
      for (int32_t ox = 0; ox < w; ++ox) {
        const int32_t x0 = static_cast<int32_t>(int64_t{ox} * image.width / w);
        const int32_t x1 =
            std::max(x0 + 1, static_cast<int32_t>(int64_t{ox + 1} * image.width / w));
        double* s = &sums[static_cast<std::size_t>(ox) * 4];
        for (int32_t x = x0; x < x1; ++x) {
          const PF_PixelFloat& p = from[x];
          const double a = std::clamp(p.alpha, 0.0f, 1.0f);
          s[0] += a;
          s[1] += a * std::clamp(p.red, 0.0f, 1.0f);
          s[2] += a * std::clamp(p.green, 0.0f, 1.0f);
          s[3] += a * std::clamp(p.blue, 0.0f, 1.0f);
        }
      }
    }
    auto* to = reinterpret_cast<PF_Pixel*>(
        out.bytes.data() + static_cast<std::size_t>(oy) * static_cast<std::size_t>(out.rowbytes));
    for (int32_t ox = 0; ox < w; ++ox) {
      const int32_t x0 = static_cast<int32_t>(int64_t{ox} * image.width / w);
      const int32_t x1 = std::max(x0 + 1, static_cast<int32_t>(int64_t{ox + 1} * image.width / w));
      const double count = static_cast<double>(x1 - x0) * (y1 - y0);
      const double* s = &sums[static_cast<std::size_t>(ox) * 4];
      auto byte = [](double v) { return static_cast<A_u_char>(std::lround(v * 255.0)); };
      to[ox].alpha = byte(s[0] / count);
      // One opaque red pixel and one transparent one sum to alpha 1 and red 1 over a count of 2:
      // alpha is stored as 128 and red stays 255. A block with no alpha would divide by zero, so
      // it is black.
      to[ox].red = s[0] > 0 ? byte(s[1] / s[0]) : 0;
      to[ox].green = s[0] > 0 ? byte(s[2] / s[0]) : 0;
      to[ox].blue = s[0] > 0 ? byte(s[3] / s[0]) : 0;
    }
  }
  return out;
}

}  // namespace simhost::image
