/*
 * Fills the clipped area row by row, leaving row padding untouched. Without a colour it clears
 * bytes; otherwise it converts the colour once and repeats the resulting bytes.
 */
#include <cstring>

#include "simhost/pixels/Convert.h"

namespace simhost::pixels {

void Fill(const View& dst, const Rect* rect, const PF_Pixel* colour) {
  const Rect area = Intersect(rect ? *rect : Bounds(dst), Bounds(dst));
  if (IsEmpty(area) || !dst.data)
    return;
  const std::size_t bpp = BytesPerPixel(dst.depth);
  const std::size_t row_bytes = bpp * static_cast<std::size_t>(area.right - area.left);

  if (!colour) {  // transparent black is all-zero bits in every depth
    for (int32_t y = area.top; y < area.bottom; ++y)
      std::memset(RowAt(dst, area.left, y), 0, row_bytes);
    return;
  }
  alignas(16) std::byte one[sizeof(PF_PixelFloat)];
  // A 1 x 1 view over the local buffer lets StoreRow do the depth conversion, so the loop below
  // copies bpp bytes per pixel.
  const View one_view{one, 1, 1, static_cast<int32_t>(bpp), dst.depth};
  const Px value = Load(*colour);
  StoreRow(one_view, 0, 0, 1, &value, false);
  for (int32_t y = area.top; y < area.bottom; ++y) {
    std::byte* p = RowAt(dst, area.left, y);
    for (std::size_t i = 0; i < row_bytes; i += bpp)
      std::memcpy(p + i, one, bpp);
  }
}

}  // namespace simhost::pixels
