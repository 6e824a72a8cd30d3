// The chunks are walked as libpng walks them, and a file is handed back to
// libpng (PngFastHandles false) wherever libpng would do something this
// reader does not: a palette, tRNS, an interlaced or packed format, an
// unknown critical chunk, a chunk name that is not four letters, IDAT chunks
// in two runs, a chunk above the size libpng reads. Ancillary chunks are
// skipped unread, their CRCs unchecked, as libpng skips a damaged one with a
// warning; the CRCs of the critical chunks are checked, as libpng does.
#include "simhost/image/PngFast.h"

#include <libdeflate.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <memory>
#include <optional>
#include <vector>

#include "simhost/image/Codecs.h"
#include "simhost/image/FileRows.h"
#include "simhost/image/MemoryBudget.h"
#include "simhost/image/PngFastUnfilter.h"

namespace simhost::image {
namespace {

constexpr std::size_t SIGNATURE_SIZE = 8;
constexpr std::size_t CHUNK_FRAME = 12;  // length, type and CRC
// Above this libpng refuses a chunk other than IDAT (png_set_chunk_malloc_max
// in Png.cpp); IDAT may reach the size of the inflated image.
constexpr uint64_t LIBPNG_CHUNK_LIMIT = uint64_t{8} << 20;
constexpr uint32_t MAX_CHUNK_LENGTH = 0x7FFFFFFFu;

uint32_t BigEndian32(const std::byte* p) {
  return uint32_t{std::to_integer<uint8_t>(p[0])} << 24 |
         uint32_t{std::to_integer<uint8_t>(p[1])} << 16 |
         uint32_t{std::to_integer<uint8_t>(p[2])} << 8 | uint32_t{std::to_integer<uint8_t>(p[3])};
}

bool IsType(const std::byte* type, const char* name) {
  return std::memcmp(type, name, 4) == 0;
}

bool IsLetters(const std::byte* type) {
  for (int i = 0; i < 4; ++i) {
    const auto c = std::to_integer<uint8_t>(type[i]);
    if (!((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z')))
      return false;
  }
  return true;
}

bool IsCritical(const std::byte* type) {
  return (std::to_integer<uint8_t>(type[0]) & 0x20) == 0;
}

// PNG's CRC-32 over a chunk's type and data, stored after them.
bool CrcMatches(const std::byte* type, uint32_t length) {
  return libdeflate_crc32(0, type, std::size_t{length} + 4) == BigEndian32(type + 4 + length);
}

struct Layout {
  uint32_t width = 0;
  uint32_t height = 0;
  int bits = 8;
  int channels = 4;
  std::vector<std::span<const std::byte>> idat;  // the data of the IDAT chunks, in order
  uint64_t compressed = 0;

  std::size_t PixelBytes() const {
    return static_cast<std::size_t>(channels) * static_cast<std::size_t>(bits / 8);
  }
  std::size_t RowBytes() const { return std::size_t{width} * PixelBytes(); }
  // The inflated stream: each row with its filter byte.
  std::size_t InflatedBytes() const { return std::size_t{height} * (1 + RowBytes()); }
  pixels::Depth FileDepth() const { return bits == 16 ? pixels::Depth::U16 : pixels::Depth::U8; }
};

enum class Verdict { HANDLED, DECLINED, CORRUPT };

struct Scan {
  Verdict verdict = Verdict::DECLINED;
  std::string problem;  // when CORRUPT
  Layout layout;
};

Scan Corrupt(std::string problem) {
  return {Verdict::CORRUPT, "corrupt or truncated PNG: " + std::move(problem), {}};
}

bool ReadHeader(std::span<const std::byte> file, Layout& layout) {
  const std::byte* ihdr = file.data() + SIGNATURE_SIZE + 8;
  layout.width = BigEndian32(ihdr);
  layout.height = BigEndian32(ihdr + 4);
  layout.bits = std::to_integer<int>(ihdr[8]);
  const int colour = std::to_integer<int>(ihdr[9]);
  layout.channels = colour == 3 ? 0 : PngSamplesPerPixel(colour);             // no palettes
  const bool methods = ihdr[10] == std::byte{0} && ihdr[11] == std::byte{0};  // deflate, adaptive
  const bool interlaced = ihdr[12] != std::byte{0};
  return methods && !interlaced && layout.channels != 0 &&
         (layout.bits == 8 || layout.bits == 16) && layout.width > 0 && layout.height > 0 &&
         layout.width <= MAX_IMAGE_SIDE && layout.height <= MAX_IMAGE_SIDE;
}

// The walk over the chunks up to IEND, with the CRCs of the critical ones
// checked when `check_crcs`.
Scan ScanPng(std::span<const std::byte> file, bool check_crcs) {
  Scan scan;
  if (file.size() < SIGNATURE_SIZE + CHUNK_FRAME + 13 || !ReadHeader(file, scan.layout))
    return scan;
  const uint64_t idat_limit = std::max<uint64_t>(LIBPNG_CHUNK_LIMIT, scan.layout.InflatedBytes());
  enum { BEFORE, IN_IDAT, AFTER } idat = BEFORE;
  bool first = true;
  std::size_t pos = SIGNATURE_SIZE;
  for (;;) {
    if (file.size() - pos < CHUNK_FRAME)
      return Corrupt("the file ends before its last chunk (IEND)");
    const uint32_t length = BigEndian32(file.data() + pos);
    const std::byte* type = file.data() + pos + 4;
    if (length > MAX_CHUNK_LENGTH || !IsLetters(type))
      return scan;
    if (file.size() - pos - CHUNK_FRAME < length)
      return Corrupt("the file ends inside a chunk");
    const bool is_idat = IsType(type, "IDAT"), is_iend = IsType(type, "IEND");
    if (IsCritical(type)) {
      const bool known = (first && IsType(type, "IHDR")) || is_idat || (is_iend && length == 0);
      if (!known || length > (is_idat ? idat_limit : LIBPNG_CHUNK_LIMIT))
        return scan;
      if (check_crcs && !CrcMatches(type, length)) {
        return Corrupt("CRC error in chunk " + std::string(reinterpret_cast<const char*>(type), 4));
      }
    } else if (IsType(type, "tRNS") || length > LIBPNG_CHUNK_LIMIT) {
      return scan;
    }
    if (is_idat) {
      if (idat == AFTER)
        return scan;
      idat = IN_IDAT;
      scan.layout.idat.emplace_back(type + 4, length);
      scan.layout.compressed += length;
    } else if (idat == IN_IDAT) {
      idat = AFTER;
    }
    if (is_iend) {
      if (idat == BEFORE)
        return Corrupt("no image data (IDAT) before IEND");
      scan.verdict = Verdict::HANDLED;
      return scan;
    }
    first = false;
    pos += CHUNK_FRAME + length;
  }
}

struct FreeDecompressor {
  void operator()(libdeflate_decompressor* d) const { libdeflate_free_decompressor(d); }
};

// The data of all IDAT chunks as one zlib stream, into `to`, exactly
// `size` bytes.
std::string Inflate(const Layout& layout, std::byte* to, std::size_t size) {
  std::unique_ptr<std::byte[]> joined;
  std::span<const std::byte> stream;
  if (layout.idat.size() == 1) {
    stream = layout.idat.front();
  } else {
    joined =
        std::make_unique_for_overwrite<std::byte[]>(static_cast<std::size_t>(layout.compressed));
    std::size_t at = 0;
    for (const auto& part : layout.idat) {
      if (!part.empty())
        std::memcpy(joined.get() + at, part.data(), part.size());
      at += part.size();
    }
    stream = {joined.get(), at};
  }
  const std::unique_ptr<libdeflate_decompressor, FreeDecompressor> decompressor(
      libdeflate_alloc_decompressor());
  if (!decompressor)
    return "out of memory";
  std::size_t used = 0;
  switch (libdeflate_zlib_decompress_ex(decompressor.get(), stream.data(), stream.size(), to, size,
                                        &used, nullptr)) {
    case LIBDEFLATE_SUCCESS:
      return {};
    case LIBDEFLATE_SHORT_OUTPUT:
      return "corrupt or truncated PNG: the image data ends before the last row";
    case LIBDEFLATE_INSUFFICIENT_SPACE:
      return "corrupt or truncated PNG: the image data is longer than the image";
    default:
      return "corrupt or truncated PNG: the image data is damaged (zlib stream or its Adler-32)";
  }
}

// A file row of grey, grey and alpha or RGB as RGBA, SAMPLE bytes per
// sample; a missing alpha is opaque.
template <std::size_t SAMPLE, int CHANNELS>
void ExpandRow(const std::byte* __restrict from, std::size_t pixels, std::byte* __restrict to) {
  for (std::size_t i = 0; i < pixels; ++i) {
    const std::byte* p = from + i * CHANNELS * SAMPLE;
    std::byte* q = to + i * 4 * SAMPLE;
    for (std::size_t k = 0; k < SAMPLE; ++k) {
      const std::byte grey_or_red = p[k];
      q[k] = grey_or_red;
      q[SAMPLE + k] = CHANNELS >= 3 ? p[SAMPLE + k] : grey_or_red;
      q[2 * SAMPLE + k] = CHANNELS >= 3 ? p[2 * SAMPLE + k] : grey_or_red;
      q[3 * SAMPLE + k] = CHANNELS == 2 ? p[SAMPLE + k] : std::byte{0xFF};
    }
  }
}

void ExpandToRgba(const std::byte* from, const Layout& layout, std::byte* to) {
  const std::size_t pixels = layout.width;
  const bool wide = layout.bits == 16;
  switch (layout.channels) {
    case 1:
      return wide ? ExpandRow<2, 1>(from, pixels, to) : ExpandRow<1, 1>(from, pixels, to);
    case 2:
      return wide ? ExpandRow<2, 2>(from, pixels, to) : ExpandRow<1, 2>(from, pixels, to);
    default:
      return wide ? ExpandRow<2, 3>(from, pixels, to) : ExpandRow<1, 3>(from, pixels, to);
  }
}

}  // namespace

bool PngFastHandles(std::span<const std::byte> file) {
  return ScanPng(file, false).verdict != Verdict::DECLINED;
}

std::string DecodePngFast(std::span<const std::byte> file, pixels::Depth depth, Image& out,
                          PngUnfilter unfilter) {
  Scan scan = ScanPng(file, true);
  if (scan.verdict == Verdict::DECLINED)
    return "a PNG of a kind the fast reader does not read (libpng reads it)";
  if (scan.verdict == Verdict::CORRUPT)
    return scan.problem;
  const Layout& layout = scan.layout;
  const std::size_t row_bytes = layout.RowBytes();
  const std::size_t inflated_bytes = layout.InflatedBytes();
  const pixels::Depth file_depth = layout.FileDepth();

  Image image;
  image.depth = depth;
  image.width = static_cast<int32_t>(layout.width);
  image.height = static_cast<int32_t>(layout.height);
  image.rowbytes = static_cast<int32_t>(std::size_t{layout.width} * pixels::BytesPerPixel(depth));
  const std::size_t image_bytes =
      std::size_t{layout.height} * static_cast<std::size_t>(image.rowbytes);
  // In place, row y of the image ends before row y + 1 of the inflated stream
  // begins, so that writing a row never overwrites one still to be read.
  const bool in_place = depth == file_depth && layout.channels == 4;
  std::unique_ptr<std::byte[]> separate;
  std::byte* inflated = nullptr;
  if (in_place) {
    image.bytes.resize(std::max(inflated_bytes, image_bytes));
    inflated = image.bytes.data();
  } else {
    image.bytes.resize(image_bytes);
    separate = std::make_unique_for_overwrite<std::byte[]>(inflated_bytes);
    inflated = separate.get();
  }
  if (std::string error = Inflate(layout, inflated, inflated_bytes); !error.empty())
    return error;

  // The unfiltered file rows (this one and the one above), the row as RGBA
  // when the file has fewer channels, the host row at the file's depth when
  // the image is at another.
  std::vector<std::byte> rows(2 * row_bytes);
  std::byte* above = rows.data();
  std::byte* current = rows.data() + row_bytes;
  std::vector<std::byte> rgba(layout.channels == 4 ? 0 : FileRowBytes(image.width, layout.bits));
  std::optional<RowConverter> converter;
  if (depth != file_depth)
    converter.emplace(file_depth, image);
  for (uint32_t y = 0; y < layout.height; ++y) {
    const std::byte* from = inflated + std::size_t{y} * (1 + row_bytes);
    const int filter = std::to_integer<int>(from[0]);
    if (!UnfilterRow(unfilter, filter, from + 1, above, current, row_bytes, layout.PixelBytes())) {
      return "corrupt or truncated PNG: unknown filter type " + std::to_string(filter) +
             " in row " + std::to_string(y);
    }
    const std::byte* file_row = current;
    if (!rgba.empty()) {
      ExpandToRgba(current, layout, rgba.data());
      file_row = rgba.data();
    }
    std::byte* to =
        converter ? converter->row()
                  : image.bytes.data() + std::size_t{y} * static_cast<std::size_t>(image.rowbytes);
    FileRowToHost(file_row, image.width, layout.bits, to);
    if (converter)
      converter->Put(static_cast<int32_t>(y));
    std::swap(above, current);
  }
  image.bytes.resize(image_bytes);  // a shrink: the buffer stays where it is
  out = std::move(image);
  return {};
}

}  // namespace simhost::image
