#include <algorithm>
#include <cstring>
#include <vector>

#include "hostapi/PF_Constants.h"
#include "simhost/pixels/TransferModes.h"

namespace simhost::pixels {
namespace {

// The source pixels as the mode rules take them: straight, alpha scaled by
// the opacity.
void PrepareSource(Px* s, int32_t n, bool straight, float opacity) {
  for (int32_t i = 0; i < n; ++i) {
    Px& p = s[i];
    if (!straight) {
      const float k = p.a > 0.0f ? 1.0f / p.a : 0.0f;
      p.r *= k;
      p.g *= k;
      p.b *= k;
    }
    p.a *= opacity;
  }
}

// 8-bit source over: opaque pixels are copied and transparent ones skipped
// without conversion; the rest take the general rule, so results are the same.
void InFront8(const ConstView& src, int32_t sx, int32_t sy, const View& dst, const Rect& d,
              uint8_t opacity, PixelFn rule) {
  const float op = ToFloat(opacity);
  for (int32_t y = d.top; y < d.bottom; ++y) {
    const PF_Pixel* s = PixelAt<PF_Pixel>(src, sx, sy + (y - d.top));
    PF_Pixel* p = PixelAt<PF_Pixel>(dst, d.left, y);
    for (int32_t i = 0; i < d.right - d.left; ++i) {
      if (s[i].alpha == 0 || opacity == 0) continue;
      if (s[i].alpha == 255 && opacity == 255) {
        p[i] = s[i];
        continue;
      }
      Px sp = Load(s[i]);
      sp.a *= op;
      Store(rule(sp, Load(p[i])), p[i], false);
    }
  }
}

}  // namespace

bool TransferRect(const ConstView& src, const Rect& src_rect, const View& dst, int32_t x, int32_t y,
                  const PF_CompositeMode& mode, PF_ModeFlags flags) {
  const TransferModeRow* rule = FindTransferMode(mode.xfer);
  if (!rule) return false;
  if (!src.data || !dst.data) return true;

  // Clip the source rectangle to the source, then its image (moved by
  // (x, y) - its corner, in 64 bits so no shift overflows) to the destination.
  const Rect s = Intersect(src_rect, Bounds(src));
  if (IsEmpty(s)) return true;
  const int64_t dx = int64_t{x} - src_rect.left;
  const int64_t dy = int64_t{y} - src_rect.top;
  auto clip = [](int64_t v, int32_t hi) {
    return static_cast<int32_t>(std::clamp<int64_t>(v, 0, hi));
  };
  const Rect d{clip(s.left + dx, dst.width), clip(s.top + dy, dst.height),
               clip(s.right + dx, dst.width), clip(s.bottom + dy, dst.height)};
  if (IsEmpty(d)) return true;
  const auto sx = static_cast<int32_t>(d.left - dx);
  const auto sy = static_cast<int32_t>(d.top - dy);
  const int32_t n = d.right - d.left;

  const bool straight = (flags & PF_MF_Alpha_STRAIGHT) != 0;
  const bool rgb_only = mode.rgb_only != 0;
  const bool eight = dst.depth == Depth::U8;
  const float opacity = eight ? ToFloat(mode.opacity)
                              : std::min<float>(mode.opacitySu, WHITE_16) / WHITE_16;
  const bool whole = eight ? mode.opacity == 255 : mode.opacitySu >= 32768;

  if (straight && !rgb_only && eight && src.depth == Depth::U8 && mode.xfer == PF_Xfer_IN_FRONT) {
    InFront8(src, sx, sy, dst, d, mode.opacity, rule->pixel);
    return true;
  }
  if (straight && !rgb_only && whole && src.depth == dst.depth && mode.xfer == PF_Xfer_COPY) {
    for (int32_t row = d.top; row < d.bottom; ++row) {
      std::memmove(RowAt(dst, d.left, row), RowAt(src, sx, sy + (row - d.top)),
                   static_cast<std::size_t>(n) * BytesPerPixel(dst.depth));
    }
    return true;
  }

  std::vector<Px> source(static_cast<std::size_t>(n)), target(static_cast<std::size_t>(n));
  for (int32_t row = d.top; row < d.bottom; ++row) {
    LoadRow(src, sx, sy + (row - d.top), n, source.data());
    PrepareSource(source.data(), n, straight, opacity);
    LoadRow(dst, d.left, row, n, target.data());
    rule->row(source.data(), target.data(), n);
    StoreRow(dst, d.left, row, n, target.data(), rgb_only);
  }
  return true;
}

}  // namespace simhost::pixels
