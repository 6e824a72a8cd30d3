// What pre-render tells render, in the host-held pre-render data handle:
// 24 bytes, little-endian, no gaps.
#pragma once

#include <bit>
#include <cstddef>
#include <cstdint>

namespace kx {

struct PlacementRecord {
  int32_t max_rect_left;       // left of the maximum result rectangle
  int32_t max_rect_top;        // top of the maximum result rectangle
  int32_t top_layer_offset_x;  // placed top layer's left minus max_rect_left
  int32_t top_layer_offset_y;  // placed top layer's top minus max_rect_top
  double top_layer_par;        // the top layer's own pixel aspect ratio
};

static_assert(std::endian::native == std::endian::little, "the record is little-endian");
static_assert(sizeof(PlacementRecord) == 24);
static_assert(offsetof(PlacementRecord, top_layer_offset_y) == 12);
static_assert(offsetof(PlacementRecord, top_layer_par) == 16);

// Checkout ids of the smart-render protocol.
inline constexpr int32_t CHECKOUT_ID_INPUT = 0;
inline constexpr int32_t CHECKOUT_ID_TOP_LAYER = 1;
inline constexpr int32_t CHECKOUT_ID_TOP_LAYER_PROBE = 10000;

}  // namespace kx
