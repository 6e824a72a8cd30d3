/*
 * Works out what decoding an image costs in memory and turns sizes over a limit into messages. A
 * preflight such as PreflightPam passes the result of ReadingBytes to CheckBudget, then gives
 * CheckFileEnd the offset where the pixels stop. Both checks return an empty string to accept.
 * Nothing here keeps state between calls.
 */
#include "simhost/image/MemoryBudget.h"

#include <charconv>
#include <cstdio>
#include <limits>

namespace simhost::image {
namespace {

std::string SizeText(const ImageShape& shape) {
  return std::to_string(shape.width) + "x" + std::to_string(shape.height);
}

}  // namespace

uint64_t PixelBytes(int64_t width, int64_t height, pixels::Depth depth) {
  if (width <= 0 || height <= 0)
    return 0;
  return static_cast<uint64_t>(width) * static_cast<uint64_t>(height) *
         pixels::BytesPerPixel(depth);
}

// An image decoded whole at its own depth and then converted exists twice for a while, so both
// copies count. Otherwise only the result does.
uint64_t ReadingBytes(const ImageShape& shape, pixels::Depth depth) {
  const uint64_t run = PixelBytes(shape.width, shape.height, depth);
  if (!shape.whole_at_own_depth || shape.depth == depth)
    return run;
  return run + PixelBytes(shape.width, shape.height, shape.depth);
}

std::string CheckBudget(const ImageShape& shape, uint64_t needed, const MemoryBudget& budget) {
  // The side limit holds whatever the budget, so a long thin image that would fit in memory is
  // still refused.
  if (shape.width > MAX_IMAGE_SIDE || shape.height > MAX_IMAGE_SIDE) {
    return "too large: " + SizeText(shape) + " pixels, and a side may have at most " +
           std::to_string(MAX_IMAGE_SIDE);
  }
  if (needed <= budget.limit)
    return {};
  return "too large: " + SizeText(shape) + " pixels at " +
         std::to_string(pixels::FactsOf(budget.depth).bits) + " bits per channel need " +
         BytesText(needed) + (needed < 1024 ? "" : " (" + std::to_string(needed) + " bytes)") +
         ", over the memory limit of " + BytesText(budget.limit);
}

std::string CheckFileEnd(uint64_t size, uint64_t end, const MemoryBudget& budget) {
  // Stops at 0 when the file is shorter than `end`, where the unsigned difference would wrap to a
  // huge count.
  const uint64_t after = size > end ? size - end : 0;
  if (after <= budget.limit)
    return {};
  return "too long: " + BytesText(after) + " (" + std::to_string(after) +
         " bytes) after the end of its image, over the memory limit of " +
         BytesText(budget.limit);
}

std::optional<uint64_t> ParseMemorySize(const std::string& text, std::string& error) {
  uint64_t value = 0;
  const char* end = text.data() + text.size();
  const auto [at, ec] = std::from_chars(text.data(), end, value);
  int shift = -1;
  if (!text.empty() && ec == std::errc{}) {
    const std::string suffix(at, end);
    shift = suffix.empty()                   ? 0
            : suffix == "K" || suffix == "k" ? 10
            : suffix == "M" || suffix == "m" ? 20
            : suffix == "G" || suffix == "g" ? 30
                                             : -1;
  }
  // The order matters: shifting by -1 would be undefined. The last test refuses values whose high
  // bits the shift would lose: with G, 2^34 - 1 passes and 2^34 does not.
  if (shift < 0 || value == 0 || value > (std::numeric_limits<uint64_t>::max() >> shift)) {
    error =
        "a memory size is a whole number of bytes, or of K, M or G (1024, 1024^2, 1024^3), "
        "not \"" +
        text + "\"";
    return std::nullopt;
  }
  return value << shift;
}

std::string BytesText(uint64_t bytes) {
  const char* units[] = {"KiB", "MiB", "GiB", "TiB", "PiB", "EiB"};
  if (bytes < 1024)
    return std::to_string(bytes) + " bytes";
  double value = static_cast<double>(bytes) / 1024.0;
  int unit = 0;
  // Stops at EiB, the last unit; the largest uint64_t is about 16 EiB.
  while (value >= 1024.0 && unit < 5) {
    value /= 1024.0;
    ++unit;
  }
  char text[32];
  // Whole values drop the decimal: 2048 gives "2 KiB", 1536 gives "1.5 KiB".
  std::snprintf(text, sizeof text,
                value == static_cast<double>(static_cast<uint64_t>(value)) ? "%.0f %s" : "%.1f %s",
                value, units[unit]);
  return text;
}

}  // namespace simhost::image
