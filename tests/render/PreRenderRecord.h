// Reading the pre-render data as the host holds it: 24 bytes, little-endian,
// decoded byte by byte so that the layout itself is under test.
#pragma once

#include <bit>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <ostream>
#include <vector>

#include "simhost/Host.h"

namespace kx_test {

struct RecordFields {
  int32_t max_rect_left;
  int32_t max_rect_top;
  int32_t top_layer_offset_x;
  int32_t top_layer_offset_y;
  double top_layer_par;
  bool operator==(const RecordFields&) const = default;
};

inline void PrintTo(const RecordFields& r, std::ostream* os) {
  *os << "(" << r.max_rect_left << ", " << r.max_rect_top << ", " << r.top_layer_offset_x << ", "
      << r.top_layer_offset_y << ", " << r.top_layer_par << ")";
}

inline uint64_t LittleEndian(const std::vector<std::byte>& bytes, std::size_t at, int count) {
  uint64_t value = 0;
  for (int i = count - 1; i >= 0; --i) {
    value = (value << 8) | std::to_integer<uint64_t>(bytes[at + static_cast<std::size_t>(i)]);
  }
  return value;
}

// None when the host holds no pre-render data or it is not 24 bytes long.
inline std::optional<RecordFields> RecordOf(const simhost::PreRenderResult& r) {
  if (!r.pre_render_bytes || r.pre_render_bytes->size() != 24)
    return std::nullopt;
  const std::vector<std::byte>& b = *r.pre_render_bytes;
  auto int32_at = [&](std::size_t at) { return static_cast<int32_t>(LittleEndian(b, at, 4)); };
  return RecordFields{int32_at(0), int32_at(4), int32_at(8), int32_at(12),
                      std::bit_cast<double>(LittleEndian(b, 16, 8))};
}

}  // namespace kx_test
