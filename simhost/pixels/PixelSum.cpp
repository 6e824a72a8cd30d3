#include "simhost/pixels/PixelSum.h"

#include <cstddef>
#include <cstring>

namespace simhost::pixels {

uint64_t PixelSum(const ConstView& view) {
  if (!view.data || view.width <= 0 || view.height <= 0)
    return 0;
  const std::size_t row = static_cast<std::size_t>(view.width) * BytesPerPixel(view.depth);
  constexpr std::size_t LANES = 4;
  // Fletcher's sums over 64-bit words, in lanes the compiler can keep in
  // vector registers: the second sum sees where in the row a word changed.
  uint64_t first[LANES] = {}, second[LANES] = {};
  uint64_t tail = 0;
  for (int32_t y = 0; y < view.height; ++y) {
    const auto* bytes =
        static_cast<const std::byte*>(view.data) + static_cast<std::ptrdiff_t>(y) * view.rowbytes;
    const std::size_t words = row / 8;
    std::size_t i = 0;
    for (; i + LANES <= words; i += LANES) {
      uint64_t w[LANES];
      std::memcpy(w, bytes + i * 8, sizeof w);
      for (std::size_t lane = 0; lane < LANES; ++lane) {
        first[lane] += w[lane];
        second[lane] += first[lane];
      }
    }
    for (; i < words; ++i) {
      uint64_t w;
      std::memcpy(&w, bytes + i * 8, 8);
      first[0] += w;
      second[0] += first[0];
    }
    for (std::size_t b = words * 8; b < row; ++b)
      tail = tail * 257 + std::to_integer<uint64_t>(bytes[b]);
  }
  uint64_t sum = tail;
  for (std::size_t lane = 0; lane < LANES; ++lane)
    sum = (sum ^ first[lane]) * 0x100000001B3u ^ second[lane];
  return sum;
}

}  // namespace simhost::pixels
