#include <algorithm>
#include <cstring>

#include "HostApi.h"
#include "simhost/pixels/Block.h"
#include "simhost/pixels/Paths.h"
#include "simhost/pixels/TransferModes.h"

namespace simhost::pixels {
namespace {

// The source pixels as the mode rules take them: straight, alpha scaled by
// the opacity.
void PrepareSource(Block& s, int32_t n, bool straight, float opacity) {
  if (!straight) {
    for (int32_t i = 0; i < n; ++i) {
      const float k = s.a[i] > 0.0f ? 1.0f / s.a[i] : 0.0f;
      s.r[i] *= k;
      s.g[i] *= k;
      s.b[i] *= k;
    }
  }
  for (int32_t i = 0; i < n; ++i)
    s.a[i] *= opacity;
}

// What an 8-bit source over can skip: a transparent run leaves the
// destination (but for its transparent pixels, which the general rule makes
// transparent black), and at full opacity an opaque run is the source
// itself, as the general rule gives them once rounded.
enum class Run { OPAQUE, TRANSPARENT, MIXED };

Run Classify(const PF_Pixel* s, int32_t n) {
  // Whole pixels as words, alpha in their first byte, so that the loop
  // vectorises; the other bytes are masked off afterwards.
  uint32_t all = ~0u, any = 0;
  for (int32_t i = 0; i < n; ++i) {
    uint32_t word;
    std::memcpy(&word, s + i, sizeof word);
    all &= word;
    any |= word;
  }
  const PF_Pixel opaque_black{0xFF, 0, 0, 0};
  uint32_t alpha;  // the alpha byte's place in a word, whatever the byte order
  std::memcpy(&alpha, &opaque_black, sizeof alpha);
  return (all & alpha) == alpha ? Run::OPAQUE : (any & alpha) == 0 ? Run::TRANSPARENT : Run::MIXED;
}

void ClearTransparent(PF_Pixel* p, int32_t n) {
  for (int32_t i = 0; i < n; ++i) {
    if (p[i].alpha == 0)
      p[i] = PF_Pixel{0, 0, 0, 0};
  }
}

void ApplyRule(Path path, const TransferModeRow& rule, const Block& s, Block& d, int32_t n,
               const RuleParams& params) {
  switch (path) {
    case Path::SCALAR:
      for (int32_t i = 0; i < n; ++i)
        d.Set(i, rule.pixel(s.Get(i), d.Get(i), params));
      return;
    case Path::SSE2:
      rule.block(s, d, n, params);
      return;
    case Path::AVX2:
      rule.block_avx2(s, d, n, params);
      return;
  }
}

}  // namespace

bool TransferRect(const ConstView& src, const Rect& src_rect, const View& dst, int32_t x, int32_t y,
                  const PF_CompositeMode& mode, PF_ModeFlags flags) {
  return TransferRectOn(FastestPath(), src, src_rect, dst, x, y, mode, flags);
}

bool TransferRectOn(Path path, const ConstView& src, const Rect& src_rect, const View& dst,
                    int32_t x, int32_t y, const PF_CompositeMode& mode, PF_ModeFlags flags) {
  const TransferModeRow* rule = FindTransferMode(mode.xfer);
  if (!rule)
    return false;
  if (!src.data || !dst.data)
    return true;

  // Clip the source rectangle to the source, then its image (moved by
  // (x, y) - its corner, in 64 bits so no shift overflows) to the destination.
  const Rect s = Intersect(src_rect, Bounds(src));
  if (IsEmpty(s))
    return true;
  const int64_t dx = int64_t{x} - src_rect.left;
  const int64_t dy = int64_t{y} - src_rect.top;
  auto clip = [](int64_t v, int32_t hi) {
    return static_cast<int32_t>(std::clamp<int64_t>(v, 0, hi));
  };
  const Rect d{clip(s.left + dx, dst.width), clip(s.top + dy, dst.height),
               clip(s.right + dx, dst.width), clip(s.bottom + dy, dst.height)};
  if (IsEmpty(d))
    return true;
  const auto sx = static_cast<int32_t>(d.left - dx);
  const auto sy = static_cast<int32_t>(d.top - dy);
  const int32_t n = d.right - d.left;

  const bool straight = (flags & PF_MF_Alpha_STRAIGHT) != 0;
  const bool rgb_only = mode.rgb_only != 0;
  const bool eight = dst.depth == Depth::U8;
  const float opacity =
      eight ? ToFloat(mode.opacity) : std::min<float>(mode.opacitySu, WHITE_16) / WHITE_16;
  const bool whole = eight ? mode.opacity == 255 : mode.opacitySu >= 32768;
  RuleParams params;
  params.opacity = opacity;
  if (dst.depth != Depth::F32) {
    params.blend_lo = 0.0f;
    params.blend_hi = 1.0f;
  }

  const bool same_depth = src.depth == dst.depth;
  const bool shortcuts = path != Path::SCALAR;
  if (shortcuts && straight && !rgb_only && whole && same_depth && mode.xfer == PF_Xfer_COPY) {
    for (int32_t row = d.top; row < d.bottom; ++row) {
      std::memmove(RowAt(dst, d.left, row), RowAt(src, sx, sy + (row - d.top)),
                   static_cast<std::size_t>(n) * BytesPerPixel(dst.depth));
    }
    return true;
  }
  const bool shortcut =
      shortcuts && straight && !rgb_only && eight && same_depth && mode.xfer == PF_Xfer_IN_FRONT;

  Block source, target;
  for (int32_t row = d.top; row < d.bottom; ++row) {
    const int32_t from_row = sy + (row - d.top);
    for (int32_t i = 0; i < n; i += BLOCK) {
      const int32_t count = std::min(BLOCK, n - i);
      if (shortcut) {
        const Run run = Classify(PixelAt<PF_Pixel>(src, sx + i, from_row), count);
        if (run == Run::TRANSPARENT) {
          ClearTransparent(PixelAt<PF_Pixel>(dst, d.left + i, row), count);
          continue;
        }
        if (run == Run::OPAQUE && whole) {
          std::memcpy(RowAt(dst, d.left + i, row), RowAt(src, sx + i, from_row),
                      static_cast<std::size_t>(count) * sizeof(PF_Pixel));
          continue;
        }
      }
      LoadBlock(path, src, sx + i, from_row, count, source);
      PrepareSource(source, count, straight, opacity);
      LoadBlock(path, dst, d.left + i, row, count, target);
      ApplyRule(path, *rule, source, target, count, params);
      StoreBlock(path, dst, d.left + i, row, count, target, rgb_only);
    }
  }
  return true;
}

}  // namespace simhost::pixels
