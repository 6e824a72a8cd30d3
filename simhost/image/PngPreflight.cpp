// A PNG's header against the budget and the file, without libpng: IHDR, the
// first chunk, gives the size and format, and the IDAT chunks must hold
// enough compressed data for that many pixels. Deflate expands at most
// 1032 times (zlib's documented bound), so a file with less than 1/1032 of
// the packed samples cannot hold them, however they were compressed.
#include <cstring>

#include "simhost/image/Codecs.h"

namespace simhost::image {
namespace {

constexpr std::size_t SIGNATURE_SIZE = 8;
constexpr uint64_t MAX_DEFLATE_RATIO = 1032;

uint32_t BigEndian32(const std::byte* p) {
  return uint32_t{std::to_integer<uint8_t>(p[0])} << 24 |
         uint32_t{std::to_integer<uint8_t>(p[1])} << 16 |
         uint32_t{std::to_integer<uint8_t>(p[2])} << 8 | uint32_t{std::to_integer<uint8_t>(p[3])};
}

// The bytes of compressed pixel data in the IDAT chunks that the file holds,
// up to the end of the file or IEND.
uint64_t CompressedBytes(std::span<const std::byte> file) {
  uint64_t total = 0;
  std::size_t pos = SIGNATURE_SIZE;
  while (file.size() - pos >= 8) {
    const uint64_t length = BigEndian32(file.data() + pos);
    const bool idat = std::memcmp(file.data() + pos + 4, "IDAT", 4) == 0;
    const bool iend = std::memcmp(file.data() + pos + 4, "IEND", 4) == 0;
    const uint64_t held = std::min<uint64_t>(length, file.size() - pos - 8);
    if (idat)
      total += held;
    if (iend || held < length)
      break;
    pos += 8 + static_cast<std::size_t>(length);
    if (file.size() - pos < 4)
      break;
    pos += 4;  // the CRC
  }
  return total;
}

}  // namespace

int PngSamplesPerPixel(int colour_type) {
  switch (colour_type) {
    case 0:
    case 3:
      return 1;
    case 2:
      return 3;
    case 4:
      return 2;
    case 6:
      return 4;
    default:
      return 0;
  }
}

std::string PreflightPng(std::span<const std::byte> file, const MemoryBudget& budget,
                         ImageShape& shape) {
  constexpr std::size_t IHDR_END = SIGNATURE_SIZE + 8 + 13;
  if (file.size() < IHDR_END)
    return "truncated PNG: the file ends in its header";
  if (BigEndian32(file.data() + 8) != 13 || std::memcmp(file.data() + 12, "IHDR", 4) != 0)
    return "corrupt PNG: the file does not start with its header (IHDR)";
  const std::byte* ihdr = file.data() + 16;
  const int64_t width = BigEndian32(ihdr), height = BigEndian32(ihdr + 4);
  const int bits = std::to_integer<int>(ihdr[8]);
  const int samples = PngSamplesPerPixel(std::to_integer<int>(ihdr[9]));
  if (width == 0 || height == 0 || samples == 0 ||
      (bits != 1 && bits != 2 && bits != 4 && bits != 8 && bits != 16)) {
    return "corrupt PNG header: " + std::to_string(width) + "x" + std::to_string(height) +
           " pixels, " + std::to_string(bits) + " bits, colour type " +
           std::to_string(std::to_integer<int>(ihdr[9]));
  }
  // Both libpng with an interlaced file and the fast reader (every 8 and
  // 16-bit file without a palette) hold the whole image at the file's depth
  // while converting it to another.
  const bool interlaced = std::to_integer<int>(ihdr[12]) != 0;
  const bool fast_kind = (bits == 8 || bits == 16) && std::to_integer<int>(ihdr[9]) != 3;
  const ImageShape declared{width, height, bits == 16 ? pixels::Depth::U16 : pixels::Depth::U8,
                            interlaced || fast_kind};
  if (std::string error = CheckBudget(declared, ReadingBytes(declared, budget.depth), budget);
      !error.empty()) {
    return error;
  }
  // The packed samples alone: filter bytes, row padding and interlacing only add.
  const uint64_t least = static_cast<uint64_t>(width) * static_cast<uint64_t>(height) *
                         static_cast<uint64_t>(samples * bits) / 8 / MAX_DEFLATE_RATIO;
  const uint64_t held = CompressedBytes(file);
  if (held < least) {
    return "truncated PNG: " + std::to_string(width) + "x" + std::to_string(height) +
           " pixels need at least " + std::to_string(least) +
           " bytes of compressed data, and the file holds " + std::to_string(held);
  }
  shape = declared;
  return {};
}

}  // namespace simhost::image
