/*
 * Reduces each rendered image to a digest string, then compares the strings to list, for each
 * sheet entry, the others with the same pixels.
 */
#include "simhost/composition/SamePixels.h"

#include <cstdint>
#include <cstring>

namespace simhost {
namespace {

// FNV-1a over 64 bits, and the same walk with another basis and prime.
struct Hashes {
  uint64_t a = 14695981039346656037ull;
  uint64_t b = 0x9e3779b97f4a7c15ull;
  void Add(const std::byte* bytes, std::size_t size) {
    for (std::size_t i = 0; i < size; ++i) {
      const auto v = static_cast<uint64_t>(bytes[i]);
      a = (a ^ v) * 1099511628211ull;
      b = (b ^ v) * 0x100000001b3ull * 0xff51afd7ed558ccdull;
    }
  }
  template <typename T>
  void Add(const T& value) {
    Add(reinterpret_cast<const std::byte*>(&value), sizeof value);
  }
};

}  // namespace

std::string PixelDigest(const pixels::ConstView& image) {
  Hashes h;
  // Size and depth go in first, so a 2 by 3 image and a 3 by 2 one with the same bytes hash
  // different input.
  h.Add(image.width);
  h.Add(image.height);
  h.Add(image.depth);
  const auto row = static_cast<std::size_t>(image.width) * pixels::BytesPerPixel(image.depth);
  const auto* bytes = static_cast<const std::byte*>(image.data);
  for (int32_t y = 0; y < image.height; ++y)
    h.Add(bytes + static_cast<std::ptrdiff_t>(y) * image.rowbytes, row);
  return std::to_string(h.a) + ":" + std::to_string(h.b);
}

// `digests` must be as long as `entries`. Digests A, B, A make entries 1 and 3 name each other and
// leave entry 2 with none; lists from an earlier call are cleared.
void MarkSamePixels(std::vector<SheetEntry>& entries, const std::vector<std::string>& digests) {
  for (std::size_t i = 0; i < entries.size(); ++i) {
    entries[i].same_pixels_as.clear();
    if (entries[i].separator || digests[i].empty())
      continue;
    for (std::size_t j = 0; j < entries.size(); ++j) {
      if (j != i && !entries[j].separator && digests[j] == digests[i])
        entries[i].same_pixels_as.push_back(entries[j].number);
    }
  }
}

}  // namespace simhost
