// The memory budget of a run: how many bytes of pixels it may hold, counted
// at the depth it works in (a world's bytes: 4, 8 or 16 per pixel), so that
// an image is refused from its header before anything is decoded. The image
// readers check each image against it; the command adds what its worlds
// need.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "simhost/image/Samples.h"
#include "simhost/pixels/Pixels.h"

namespace simhost::image {

inline constexpr uint64_t DEFAULT_MAX_MEMORY = uint64_t{4} << 30;
// The longest side an image may have: a float row then stays within the
// host's 32-bit row bytes, and sizes multiply without overflow.
inline constexpr int64_t MAX_IMAGE_SIDE = int64_t{1} << 24;

struct MemoryBudget {
  uint64_t limit = DEFAULT_MAX_MEMORY;      // bytes
  pixels::Depth depth = pixels::Depth::U8;  // the run's
};

// An image as its file declares it: its size, and the depth it decodes to.
struct ImageShape {
  int64_t width = 0;
  int64_t height = 0;
  pixels::Depth depth = pixels::Depth::U8;
  // Decoded whole at `depth` before a conversion to another (an interlaced
  // PNG, which libpng holds whole).
  bool whole_at_own_depth = false;
  // What the file stores, for an output written as its layer is: its
  // samples (those of `depth` for an image given in memory) and its
  // compression as an output names it ("zip", "dwaa:45", "lzw"; empty for a
  // type without a choice).
  std::optional<SampleType> samples = std::nullopt;
  std::string compression = {};
};

// The bytes of width x height pixels at `depth`; sides of at most
// MAX_IMAGE_SIDE.
uint64_t PixelBytes(int64_t width, int64_t height, pixels::Depth depth);
// What reading the image for a run at `depth` holds at its peak: the pixels
// at the run's depth, decoded and converted row by row; an image decoded
// whole at its own depth first holds that too while converting.
uint64_t ReadingBytes(const ImageShape& shape, pixels::Depth depth);

// Empty when the sides are within MAX_IMAGE_SIDE and `needed` within the
// budget; otherwise "too large: ..." with the size, the depth, the bytes
// needed and the limit.
std::string CheckBudget(const ImageShape& shape, uint64_t needed, const MemoryBudget& budget);

// Empty when a file of `size` bytes whose image ends at byte `end` has at
// most the budget's limit after that end; otherwise "too long: ..." with
// the bytes after it. Those bytes are never read, but a file far longer
// than its format needs is refused rather than taken as it is.
std::string CheckFileEnd(uint64_t size, uint64_t end, const MemoryBudget& budget);

// "4294967296", "512M", "4G", "64k": bytes, or K, M, G (binary); nothing,
// and the reason in `error`, for anything else.
std::optional<uint64_t> ParseMemorySize(const std::string& text, std::string& error);
// "4 GiB", "1.5 GiB", "520 KiB", "57 bytes".
std::string BytesText(uint64_t bytes);

}  // namespace simhost::image
