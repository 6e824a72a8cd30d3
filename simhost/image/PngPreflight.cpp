// A PNG's header against the budget and the file, without libpng: IHDR, the
// first chunk, gives the size and format, and the IDAT chunks must hold
// enough compressed data for that many pixels. Deflate expands at most
// 1032 times (zlib's documented bound), so a file with less than 1/1032 of
// the packed samples cannot hold them, however they were compressed. Bytes
// after IEND are never read, and there may be no more of them than the
// budget (CheckFileEnd).
#include <algorithm>
#include <cstring>

#include "simhost/image/Codecs.h"
#include "simhost/image/SourceReader.h"

namespace simhost::image {
namespace {

constexpr std::size_t SIGNATURE_SIZE = 8;
constexpr uint64_t MAX_DEFLATE_RATIO = 1032;

uint32_t BigEndian32(const std::byte* p) {
  return uint32_t{std::to_integer<uint8_t>(p[0])} << 24 |
         uint32_t{std::to_integer<uint8_t>(p[1])} << 16 |
         uint32_t{std::to_integer<uint8_t>(p[2])} << 8 | uint32_t{std::to_integer<uint8_t>(p[3])};
}

// The chunks' headers walked from the first on, their data skipped unread:
// to the end of the file or IEND, or until the IDAT chunks hold `enough`.
struct ChunkWalk {
  uint64_t compressed = 0;  // bytes of pixel data in the IDAT chunks that the file holds
  uint64_t end = 0;         // just after IEND; 0 when the walk did not reach it
  bool stopped = false;     // at `enough`, before IEND or the file's end
};

ChunkWalk WalkChunks(ByteSource& file, uint64_t enough) {
  // A small buffer: small chunks are passed over within it, and each large
  // one costs one read of its header.
  constexpr std::size_t WINDOW = 4096;
  SourceReader reader(file, SIGNATURE_SIZE, WINDOW);
  ChunkWalk walk;
  std::byte header[8];
  while (reader.Left() >= 8 && reader.Read(header)) {
    const uint64_t length = BigEndian32(header);
    const bool idat = std::memcmp(header + 4, "IDAT", 4) == 0;
    const bool iend = std::memcmp(header + 4, "IEND", 4) == 0;
    const uint64_t held = std::min<uint64_t>(length, reader.Left());
    if (idat)
      walk.compressed += held;
    if (held < length)
      break;
    reader.Skip(length);
    if (reader.Left() < 4)
      break;
    reader.Skip(4);  // the CRC
    if (iend) {
      walk.end = reader.Position();
      break;
    }
    if (walk.compressed >= enough) {
      walk.stopped = true;
      break;
    }
  }
  return walk;
}

// True when the file's last 12 bytes are an IEND chunk, as a PNG ends that
// has nothing after its image: then no walk to IEND is needed to know it.
bool EndsInIend(ByteSource& file) {
  static constexpr unsigned char IEND[12] = {0, 0, 0, 0, 'I', 'E', 'N', 'D', 0xAE, 0x42, 0x60, 0x82};
  std::byte last[12];
  return file.Size() >= SIGNATURE_SIZE + sizeof last &&
         ReadFully(file, file.Size() - sizeof last, last) == sizeof last &&
         std::memcmp(last, IEND, sizeof last) == 0;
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

std::string PreflightPng(ByteSource& file, const MemoryBudget& budget, ImageShape& shape) {
  constexpr std::size_t IHDR_END = SIGNATURE_SIZE + 8 + 13;
  std::byte start[IHDR_END];
  if (ReadFully(file, 0, start) < IHDR_END)
    return "truncated PNG: the file ends in its header";
  if (BigEndian32(start + 8) != 13 || std::memcmp(start + 12, "IHDR", 4) != 0)
    return "corrupt PNG: the file does not start with its header (IHDR)";
  const std::byte* ihdr = start + 16;
  const int64_t width = BigEndian32(ihdr), height = BigEndian32(ihdr + 4);
  const int bits = std::to_integer<int>(ihdr[8]);
  const int samples = PngSamplesPerPixel(std::to_integer<int>(ihdr[9]));
  if (width == 0 || height == 0 || samples == 0 ||
      (bits != 1 && bits != 2 && bits != 4 && bits != 8 && bits != 16)) {
    return "corrupt PNG header: " + std::to_string(width) + "x" + std::to_string(height) +
           " pixels, " + std::to_string(bits) + " bits, colour type " +
           std::to_string(std::to_integer<int>(ihdr[9]));
  }
  // libpng holds an interlaced image whole at the file's depth while
  // converting it to another; every other file is read row by row.
  const bool interlaced = std::to_integer<int>(ihdr[12]) != 0;
  const ImageShape declared{width, height, bits == 16 ? pixels::Depth::U16 : pixels::Depth::U8,
                            interlaced};
  if (std::string error = CheckBudget(declared, ReadingBytes(declared, budget.depth), budget);
      !error.empty()) {
    return error;
  }
  // The packed samples alone: filter bytes, row padding and interlacing only add.
  const uint64_t least = static_cast<uint64_t>(width) * static_cast<uint64_t>(height) *
                         static_cast<uint64_t>(samples * bits) / 8 / MAX_DEFLATE_RATIO;
  // The walk stops once the IDAT chunks hold enough; where the file ends in
  // IEND (as nearly every one does), nothing follows its image, and
  // otherwise the walk goes on to find where the image ends.
  ChunkWalk walk = WalkChunks(file, std::max<uint64_t>(least, 1));
  if (walk.stopped && !EndsInIend(file))
    walk = WalkChunks(file, UINT64_MAX);
  if (!file.Failure().empty())
    return file.Failure();
  if (walk.compressed < least) {
    return "truncated PNG: " + std::to_string(width) + "x" + std::to_string(height) +
           " pixels need at least " + std::to_string(least) +
           " bytes of compressed data, and the file holds " + std::to_string(walk.compressed);
  }
  if (walk.end != 0) {
    if (std::string error = CheckFileEnd(file.Size(), walk.end, budget); !error.empty())
      return error;
  }
  shape = declared;
  return {};
}

std::string PreflightPng(std::span<const std::byte> file, const MemoryBudget& budget,
                         ImageShape& shape) {
  MemorySource source(file);
  return PreflightPng(source, budget, shape);
}

}  // namespace simhost::image
