/*
 * Turns the host's ratios into a horizontal stretch and a shift, moves the top layer's rectangle
 * by them and joins it with the effect layer's. PlaceTopLayer works in doubles and converts to
 * int32 only through the checked helpers, giving up if a value does not fit. ClipToRequest then
 * limits the union to the area the host wants.
 */
#include "Composite/Placement.h"

#include <algorithm>

#include "Composite/HostMath.h"

namespace kx {
namespace {

PF_LRect Union(const PF_LRect& effect_rect, const PF_LRect& placed) {
  // An empty rectangle must stay out of the minimum and maximum: 0,0,0,0 joined with 50,50,80,80
  // would otherwise give 0,0,80,80.
  if (IsEmpty(effect_rect))
    return placed;
  if (IsEmpty(placed))
    return effect_rect;
  return RectOf(std::min(effect_rect.left, placed.left), std::min(effect_rect.top, placed.top),
                std::max(effect_rect.right, placed.right),
                std::max(effect_rect.bottom, placed.bottom));
}

int32_t Clamp(int32_t v, int32_t lo, int32_t hi) {
  return v < lo ? lo : (v > hi ? hi : v);
}

}  // namespace

std::optional<Placement> PlaceTopLayer(const LayerGeometry& effect_layer,
                                       const LayerGeometry& top_layer,
                                       PF_RationalScale downsample_x,
                                       PF_RationalScale downsample_y) {
  // Each operation is rounded to double in the order written; the build
  // forbids contraction into fused multiply-adds.
  const double dsx = RatioOf(downsample_x);
  const double dsy = RatioOf(downsample_y);
  const double par0 = RatioOf(effect_layer.par);
  const double par1 = RatioOf(top_layer.par);
  const PF_LRect& m1 = top_layer.max_rect;

  const double scale = par1 / par0;
  const double a = dsx * (effect_layer.ref_width * 0.5);
  const double b = (dsx * (top_layer.ref_width * 0.5)) * scale;
  // The first term makes the left edge stretch with the width. With scale 2, left 10, a 100 and b
  // 50, gx is 10 + 50 = 60 and the placed left is 70, which is 2 * 10 + 50.
  const double gx = ((scale - 1.0) * m1.left) + (a - b);
  const double gy = (dsy * (effect_layer.ref_height * 0.5)) - (dsy * (top_layer.ref_height * 0.5));

  // The shift is rounded on its own before it is added to the edge.
  const std::optional<int32_t> dx = RoundToInt32(gx);
  const std::optional<int32_t> dy = RoundToInt32(gy);
  // A zero denominator in a downsample ratio makes the shift infinite or NaN and ends here.
  if (!dx || !dy)
    return std::nullopt;

  PF_LRect placed{};
  placed.left = WrapAdd(m1.left, *dx);
  placed.top = WrapAdd(m1.top, *dy);
  const double stretched_width = static_cast<double>(WrapSub(m1.right, m1.left)) * scale;
  // Left 10 and width 5 at scale 1.5 give 17.5, so right is 17.
  const std::optional<int32_t> right =
      TruncToInt32(static_cast<double>(placed.left) + stretched_width);
  if (!right)
    return std::nullopt;
  placed.right = *right;
  placed.bottom = WrapAdd(m1.bottom, *dy);

  return Placement{placed, Union(effect_layer.max_rect, placed), par1};
}

PF_LRect ClipToRequest(const PF_LRect& union_rect, const PF_LRect& request) {
  if (IsEmpty(request))
    return request;
  // A union wholly outside the request collapses to an empty rectangle: 0 to 50 against 60 to 100
  // gives 60 to 60.
  return RectOf(Clamp(union_rect.left, request.left, request.right),
                Clamp(union_rect.top, request.top, request.bottom),
                Clamp(union_rect.right, request.left, request.right),
                Clamp(union_rect.bottom, request.top, request.bottom));
}

}  // namespace kx
