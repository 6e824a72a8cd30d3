// Where the top layer lands over the effect's layer: centre on centre at the
// current downsampling, its width stretched by the ratio of the two layers'
// pixel aspect ratios. Pure arithmetic; the rounding is part of the result.
#pragma once

#include <cstdint>
#include <optional>

#include "HostApi.h"

namespace kx {

struct LayerGeometry {
  PF_LRect max_rect;     // maximum result rectangle of the layer's checkout
  PF_RationalScale par;  // pixel aspect ratio
  int32_t ref_width;     // reference size, before downsampling
  int32_t ref_height;
};

struct Placement {
  PF_LRect placed;       // the top layer's rectangle in the effect layer's coordinates
  PF_LRect union_rect;   // both layers: the most the effect can produce
  double top_layer_par;  // the top layer's own pixel aspect ratio
};

constexpr bool IsEmpty(const PF_LRect& r) {
  return r.left >= r.right || r.top >= r.bottom;
}

// Set member by member: the host's rectangle may hold more than these four.
constexpr PF_LRect RectOf(A_long left, A_long top, A_long right, A_long bottom) {
  PF_LRect r{};
  r.left = left;
  r.top = top;
  r.right = right;
  r.bottom = bottom;
  return r;
}

// Nothing when the host's values (a zero ratio or downsample field, extreme
// rectangles) would turn a non-finite or out-of-range double into an integer.
std::optional<Placement> PlaceTopLayer(const LayerGeometry& effect_layer,
                                       const LayerGeometry& top_layer,
                                       PF_RationalScale downsample_x,
                                       PF_RationalScale downsample_y);

// The union clipped edge by edge to the request; an empty request is
// returned as it is.
PF_LRect ClipToRequest(const PF_LRect& union_rect, const PF_LRect& request);

}  // namespace kx
