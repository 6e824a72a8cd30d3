#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <vector>

#include "simhost/pixels/Convert.h"

namespace simhost::pixels {
namespace {

// The two source samples that one destination column (or row) blends.
struct Tap {
  int32_t i0 = 0;
  int32_t i1 = 0;
  float w1 = 0;  // weight of i1
};

// Taps for destination positions [lo, hi) when [d0, d1) maps onto [s0, s1):
// position d samples the source at the image of its centre, which must lie in
// the clipped source [c0, c1); taps are clamped to it. The valid positions
// form one run, returned as [first, end).
struct Axis {
  std::vector<Tap> taps;  // indexed by position - lo
  int32_t first = 0;
  int32_t end = 0;
};

Axis MakeAxis(int32_t s0, int32_t s1, int32_t d0, int32_t d1, int32_t c0, int32_t c1, int32_t lo,
              int32_t hi) {
  Axis axis;
  axis.taps.resize(static_cast<std::size_t>(hi > lo ? hi - lo : 0));
  axis.first = hi;
  axis.end = lo;
  // In double: rectangles may span more than an int32 difference holds.
  const double scale = (static_cast<double>(s1) - s0) / (static_cast<double>(d1) - d0);
  for (int32_t d = lo; d < hi; ++d) {
    const double u = s0 + (static_cast<double>(d) - d0 + 0.5) * scale;
    if (u < c0 || u >= c1)
      continue;
    const double p = u - 0.5;
    const double i0 = std::floor(p);
    Tap& t = axis.taps[static_cast<std::size_t>(d - lo)];
    t.i0 = std::max(c0, static_cast<int32_t>(i0));
    t.i1 = std::min(c1 - 1, static_cast<int32_t>(i0) + 1);
    t.w1 = static_cast<float>(p - i0);
    if (d < axis.first)
      axis.first = d;
    axis.end = d + 1;
  }
  return axis;
}

void Premultiply(std::vector<Px>& row) {
  for (Px& p : row) {
    p.r *= p.a;
    p.g *= p.a;
    p.b *= p.a;
  }
}

Px Mix(const Px& p, const Px& q, float w) {
  return {p.a + (q.a - p.a) * w, p.r + (q.r - p.r) * w, p.g + (q.g - p.g) * w,
          p.b + (q.b - p.b) * w};
}

void CopySameSize(const ConstView& src, const Rect& src_clip, const View& dst, Rect dst_clip,
                  int64_t dx64, int64_t dy64) {
  // Destination pixel (x, y) takes source pixel (x + dx, y + dy). The shifted
  // source is clamped to the int32 range, beyond which no destination lies.
  auto shifted = [](int32_t v, int64_t by) {
    return static_cast<int32_t>(std::clamp<int64_t>(v - by, INT32_MIN, INT32_MAX));
  };
  dst_clip = Intersect(dst_clip, {shifted(src_clip.left, dx64), shifted(src_clip.top, dy64),
                                  shifted(src_clip.right, dx64), shifted(src_clip.bottom, dy64)});
  if (IsEmpty(dst_clip))
    return;
  // Both clips lie in their worlds now, so the offsets fit an int32.
  const auto dx = static_cast<int32_t>(dx64);
  const auto dy = static_cast<int32_t>(dy64);
  const int32_t n = dst_clip.right - dst_clip.left;
  std::vector<Px> row(src.depth == dst.depth ? 0 : static_cast<std::size_t>(n));
  for (int32_t y = dst_clip.top; y < dst_clip.bottom; ++y) {
    if (src.depth == dst.depth) {
      std::memmove(RowAt(dst, dst_clip.left, y), RowAt(src, dst_clip.left + dx, y + dy),
                   static_cast<std::size_t>(n) * BytesPerPixel(dst.depth));
    } else {
      LoadRow(src, dst_clip.left + dx, y + dy, n, row.data());
      StoreRow(dst, dst_clip.left, y, n, row.data(), false);
    }
  }
}

void CopyScaled(const ConstView& src, const Rect& s, const Rect& src_clip, const View& dst,
                const Rect& d, const Rect& dst_clip) {
  const Axis xs = MakeAxis(s.left, s.right, d.left, d.right, src_clip.left, src_clip.right,
                           dst_clip.left, dst_clip.right);
  const Axis ys = MakeAxis(s.top, s.bottom, d.top, d.bottom, src_clip.top, src_clip.bottom,
                           dst_clip.top, dst_clip.bottom);
  if (xs.first >= xs.end || ys.first >= ys.end)
    return;
  const int32_t x_lo = xs.taps[static_cast<std::size_t>(xs.first - dst_clip.left)].i0;
  const int32_t x_hi = xs.taps[static_cast<std::size_t>(xs.end - 1 - dst_clip.left)].i1 + 1;
  const auto span = static_cast<std::size_t>(x_hi - x_lo);
  std::vector<Px> row0(span), row1(span), out(static_cast<std::size_t>(xs.end - xs.first));

  for (int32_t y = ys.first; y < ys.end; ++y) {
    const Tap& ty = ys.taps[static_cast<std::size_t>(y - dst_clip.top)];
    LoadRow(src, x_lo, ty.i0, x_hi - x_lo, row0.data());
    LoadRow(src, x_lo, ty.i1, x_hi - x_lo, row1.data());
    Premultiply(row0);
    Premultiply(row1);
    for (int32_t x = xs.first; x < xs.end; ++x) {
      const Tap& tx = xs.taps[static_cast<std::size_t>(x - dst_clip.left)];
      const auto i0 = static_cast<std::size_t>(tx.i0 - x_lo);
      const auto i1 = static_cast<std::size_t>(tx.i1 - x_lo);
      Px p = Mix(Mix(row0[i0], row0[i1], tx.w1), Mix(row1[i0], row1[i1], tx.w1), ty.w1);
      const float k = p.a > 0.0f ? 1.0f / p.a : 0.0f;
      p.r *= k;
      p.g *= k;
      p.b *= k;
      out[static_cast<std::size_t>(x - xs.first)] = p;
    }
    StoreRow(dst, xs.first, y, xs.end - xs.first, out.data(), false);
  }
}

}  // namespace

void Copy(const ConstView& src, const Rect& src_rect, const View& dst, const Rect& dst_rect) {
  if (!src.data || !dst.data || IsEmpty(src_rect) || IsEmpty(dst_rect))
    return;
  const Rect src_clip = Intersect(src_rect, Bounds(src));
  const Rect dst_clip = Intersect(dst_rect, Bounds(dst));
  if (IsEmpty(src_clip) || IsEmpty(dst_clip))
    return;
  auto span = [](int32_t from, int32_t to) { return int64_t{to} - from; };
  const bool same_size =
      span(src_rect.left, src_rect.right) == span(dst_rect.left, dst_rect.right) &&
      span(src_rect.top, src_rect.bottom) == span(dst_rect.top, dst_rect.bottom);
  if (same_size) {
    CopySameSize(src, src_clip, dst, dst_clip, int64_t{src_rect.left} - dst_rect.left,
                 int64_t{src_rect.top} - dst_rect.top);
  } else {
    CopyScaled(src, src_rect, src_clip, dst, dst_rect, dst_clip);
  }
}

}  // namespace simhost::pixels
