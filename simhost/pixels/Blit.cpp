/*
 * Clips the shifted source against both views, then either copies whole rows as bytes or, when the
 * depths differ, hands the same clipped area to Copy, which converts. The bounds x0..y1 are
 * positions in `to`; adding from_x and from_y gives the matching position in `from`.
 */
#include "simhost/pixels/Blit.h"

#include <algorithm>
#include <cstddef>
#include <cstring>

namespace simhost::pixels {

void Blit(const ConstView& from, int32_t from_x, int32_t from_y, const View& to) {
  if (!from.data || !to.data)
    return;
  // In 64 bits, so negating or subtracting an extreme offset cannot overflow. With from_x 4,
  // from.width 10 and to.width 8, columns 0..6 are written.
  const int64_t x0 = std::max<int64_t>(0, -int64_t{from_x});
  const int64_t x1 = std::min<int64_t>(to.width, int64_t{from.width} - from_x);
  const int64_t y0 = std::max<int64_t>(0, -int64_t{from_y});
  const int64_t y1 = std::min<int64_t>(to.height, int64_t{from.height} - from_y);
  if (x0 >= x1 || y0 >= y1)
    return;
  if (from.depth != to.depth) {
    // Within both images now, so every coordinate fits the host's rectangle.
    auto rect = [](int64_t l, int64_t t, int64_t r, int64_t b) {
      return Rect{static_cast<A_long>(l), static_cast<A_long>(t), static_cast<A_long>(r),
                  static_cast<A_long>(b)};
    };
    // Both rectangles have equal sizes, so Copy does not scale.
    Copy(from, rect(x0 + from_x, y0 + from_y, x1 + from_x, y1 + from_y), to, rect(x0, y0, x1, y1));
    return;
  }
  const std::size_t bpp = BytesPerPixel(to.depth);
  auto at = [bpp](int32_t rowbytes, int64_t x, int64_t y) {
    return static_cast<std::size_t>(y) * static_cast<std::size_t>(rowbytes) +
           static_cast<std::size_t>(x) * bpp;
  };
  for (int64_t y = y0; y < y1; ++y) {
    std::memcpy(
        static_cast<std::byte*>(to.data) + at(to.rowbytes, x0, y),
        static_cast<const std::byte*>(from.data) + at(from.rowbytes, x0 + from_x, y + from_y),
        static_cast<std::size_t>(x1 - x0) * bpp);
  }
}

}  // namespace simhost::pixels
