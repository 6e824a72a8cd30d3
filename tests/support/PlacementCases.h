// The top layer's placement where the rounding of its shift is at a
// floating-point corner: next to a half, halves, halves that only appear
// after the downsample factor or the stretch, and the int32 maximum. The
// placement arithmetic and the built module are both judged by these rows;
// the shifts are written beside each row.
#pragma once

#include <array>

#include "HostApi.h"

namespace kx_test {

struct CornerLayer {
  PF_LRect max_rect;     // the layer's checkout at the command's downsampling
  PF_RationalScale par;  // pixel aspect ratio
  A_long ref_width;      // reference size, before downsampling
  A_long ref_height;
};

struct RoundingCorner {
  const char* name;
  CornerLayer effect_layer;
  CornerLayer top_layer;
  PF_RationalScale dsx, dsy;
  PF_LRect request;
  PF_LRect placed;       // the top layer in the effect layer's coordinates
  PF_LRect union_rect;   // both layers: the pre-render's maximum result
  PF_LRect result_rect;  // the union clipped to the request
  double top_layer_par;
};

inline constexpr std::array<RoundingCorner, 8> ROUNDING_CORNERS = {{
    // At 1/3, layers 5 and 2 wide and high: (1/3 x 2.5) - (1/3 x 1) is
    // 0.49999999999999994, the largest double below one half: shift 0.
    {"JustBelowHalfAtOneThird",
     {{0, 0, 2, 2}, {1, 1}, 5, 5},
     {{0, 0, 1, 1}, {1, 1}, 2, 2},
     {1, 3},
     {1, 3},
     {0, 0, 2, 2},
     {0, 0, 1, 1},
     {0, 0, 2, 2},
     {0, 0, 2, 2},
     1.0},
    // The same layers swapped: -0.49999999999999994, shift 0.
    {"JustAboveMinusHalfAtOneThird",
     {{0, 0, 1, 1}, {1, 1}, 2, 2},
     {{0, 0, 2, 2}, {1, 1}, 5, 5},
     {1, 3},
     {1, 3},
     {0, 0, 1, 1},
     {0, 0, 2, 2},
     {0, 0, 2, 2},
     {0, 0, 1, 1},
     1.0},
    // gx = 0.5, gy = 1.5: shifts 1 and 2.
    {"HalfAndOneAndAHalf",
     {{0, 0, 5, 7}, {1, 1}, 5, 7},
     {{0, 0, 4, 4}, {1, 1}, 4, 4},
     {1, 1},
     {1, 1},
     {0, 0, 5, 7},
     {1, 2, 5, 6},
     {0, 0, 5, 7},
     {0, 0, 5, 7},
     1.0},
    // gx = -0.5, gy = -1.5: shifts -1 and -2.
    {"MinusHalfAndMinusOneAndAHalf",
     {{0, 0, 4, 4}, {1, 1}, 4, 4},
     {{0, 0, 5, 7}, {1, 1}, 5, 7},
     {1, 1},
     {1, 1},
     {0, 0, 4, 4},
     {-1, -2, 4, 5},
     {-1, -2, 4, 5},
     {0, 0, 4, 4},
     1.0},
    // gx = 2.5, gy = -2.5: shifts 3 and -3.
    {"TwoAndAHalfEitherWay",
     {{0, 0, 8, 3}, {1, 1}, 8, 3},
     {{0, 0, 3, 8}, {1, 1}, 3, 8},
     {1, 1},
     {1, 1},
     {0, 0, 8, 3},
     {3, -3, 6, 5},
     {0, -3, 8, 5},
     {0, 0, 8, 3},
     1.0},
    // At 1/4: gx = 0.25 - 2.75 = -2.5, gy = 1.5 - 1 = 0.5: shifts -3 and 1.
    {"HalvesAfterAQuarter",
     {{0, 0, 1, 3}, {1, 1}, 2, 12},
     {{0, 0, 6, 2}, {1, 1}, 22, 8},
     {1, 4},
     {1, 4},
     {0, 0, 1, 3},
     {-3, 1, 3, 3},
     {-3, 0, 3, 3},
     {0, 0, 1, 3},
     1.0},
    // At 1/2 with the top layer 3/2 wide: gx = 1.25 - 0.75 = 0.5 and
    // gy = 1.5 - 1 = 0.5, shifts 1; the right edge trunc(1 + 1.5) = 2.
    {"HalvesAfterHalfResolutionAndStretch",
     {{0, 0, 3, 3}, {1, 1}, 5, 6},
     {{0, 0, 1, 2}, {3, 2}, 2, 4},
     {1, 2},
     {1, 2},
     {0, 0, 3, 3},
     {1, 1, 2, 3},
     {0, 0, 3, 3},
     {0, 0, 3, 3},
     1.5},
    // gy = 9241 x 232386.5 = 2147483646.5, half below the int32 maximum:
    // shift 2147483647.
    {"HalfBelowTheInt32Maximum",
     {{0, 0, 10, 10}, {1, 1}, 10, 464773},
     {{0, -10, 10, -5}, {1, 1}, 10, 0},
     {1, 1},
     {9241, 1},
     {0, 0, 10, 10},
     {0, 2147483637, 10, 2147483642},
     {0, 0, 10, 2147483642},
     {0, 0, 10, 10},
     1.0},
}};

}  // namespace kx_test
