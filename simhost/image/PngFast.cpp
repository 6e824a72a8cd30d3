// The chunks are walked as libpng walks them, and a file is handed back to
// libpng (PngFastHandles false) wherever libpng would do something this
// reader does not: a palette, tRNS, an interlaced or packed format, an
// unknown critical chunk, a chunk name that is not four letters, IDAT chunks
// in two runs, a chunk above the size libpng reads. Ancillary chunks are
// skipped unread, their CRCs unchecked, as libpng skips a damaged one with a
// warning; the CRCs of the critical chunks are checked, as libpng does, on
// the bytes as they pass. The inflater was chosen by measurement
// (bench/InflateBench.cpp): streaming igzip inflates the grain and noise
// footage of the benchmarks faster than libdeflate does whole buffers, and
// twice as fast as zlib.
#include "simhost/image/PngFast.h"

#include <isa-l/crc.h>
#include <isa-l/igzip_lib.h>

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
#include "simhost/image/SourceReader.h"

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

// PNG's CRC-32 (that of gzip and zlib), continued over more bytes.
uint32_t Crc32(uint32_t crc, std::span<const std::byte> bytes) {
  return crc32_gzip_refl(crc, reinterpret_cast<const unsigned char*>(bytes.data()),
                         bytes.size());
}

struct Layout {
  uint32_t width = 0;
  uint32_t height = 0;
  int bits = 8;
  int channels = 4;

  std::size_t PixelBytes() const {
    return static_cast<std::size_t>(channels) * static_cast<std::size_t>(bits / 8);
  }
  std::size_t RowBytes() const { return std::size_t{width} * PixelBytes(); }
  // The inflated stream: each row with its filter byte.
  uint64_t InflatedBytes() const { return uint64_t{height} * (1 + RowBytes()); }
  pixels::Depth FileDepth() const { return bits == 16 ? pixels::Depth::U16 : pixels::Depth::U8; }
};

enum class Verdict { HANDLED, DECLINED, CORRUPT };

struct Scan {
  Verdict verdict = Verdict::DECLINED;
  std::string problem;  // when CORRUPT
};

const char* const CORRUPT = "corrupt or truncated PNG: ";

Scan Corrupt(const std::string& problem) {
  return {Verdict::CORRUPT, CORRUPT + problem};
}

// From the signature and IHDR's data, the first SIGNATURE_SIZE + 8 + 13
// bytes; false for a file of a kind this reader leaves to libpng.
bool ReadHeader(const std::byte* start, Layout& layout) {
  const std::byte* ihdr = start + SIGNATURE_SIZE + 8;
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

// The header read from the front of the file; false as ReadHeader, or when
// the file is too short to hold it.
bool ReadLayout(ByteSource& file, Layout& layout) {
  constexpr std::size_t START = SIGNATURE_SIZE + 8 + 13;
  std::byte start[START];
  return file.Size() >= SIGNATURE_SIZE + CHUNK_FRAME + 13 && ReadFully(file, 0, start) == START &&
         ReadHeader(start, layout);
}

// Pieces of an IDAT's data as they are read; empty, or the problem.
using IdatData = std::string (*)(void* context, std::span<const std::byte> piece);

// The walk over the chunks up to IEND, from just after the signature. With
// `check_crcs`, every critical chunk's bytes are read and its CRC checked;
// with `idat`, the IDAT chunks' data goes to it as it is read; everything
// else is passed over unread.
Scan WalkChunks(SourceReader& reader, const Layout& layout, bool check_crcs, IdatData idat_data,
                void* context) {
  constexpr std::size_t PIECE = SourceReader::DEFAULT_BUFFER;
  const uint64_t idat_limit = std::max<uint64_t>(LIBPNG_CHUNK_LIMIT, layout.InflatedBytes());
  enum { BEFORE, IN_IDAT, AFTER } idat = BEFORE;
  bool first = true;
  reader.Seek(SIGNATURE_SIZE);
  for (;;) {
    std::byte frame[8];
    if (reader.Left() < CHUNK_FRAME || !reader.Read(frame))
      return Corrupt("the file ends before its last chunk (IEND)");
    const uint32_t length = BigEndian32(frame);
    const std::byte* type = frame + 4;
    if (length > MAX_CHUNK_LENGTH || !IsLetters(type))
      return {};
    if (reader.Left() - 4 < length)
      return Corrupt("the file ends inside a chunk");
    const bool is_idat = IsType(type, "IDAT"), is_iend = IsType(type, "IEND");
    bool check = false;
    if (IsCritical(type)) {
      const bool known = (first && IsType(type, "IHDR")) || is_idat || (is_iend && length == 0);
      if (!known || length > (is_idat ? idat_limit : LIBPNG_CHUNK_LIMIT))
        return {};
      check = check_crcs;
    } else if (IsType(type, "tRNS") || length > LIBPNG_CHUNK_LIMIT) {
      return {};
    }
    if (is_idat) {
      if (idat == AFTER)
        return {};
      idat = IN_IDAT;
    } else if (idat == IN_IDAT) {
      idat = AFTER;
    }
    const bool feed = is_idat && idat_data;
    uint32_t crc = Crc32(0, {type, 4});
    if (check || feed) {
      for (uint64_t left = length; left > 0;) {
        const std::span<const std::byte> piece =
            reader.Next(static_cast<std::size_t>(std::min<uint64_t>(left, PIECE)));
        if (piece.empty())
          return Corrupt("the file ends inside a chunk");
        if (check)
          crc = Crc32(crc, piece);
        if (feed) {
          if (std::string problem = idat_data(context, piece); !problem.empty())
            return Corrupt(problem);
        }
        left -= piece.size();
      }
    } else {
      reader.Skip(length);
    }
    std::byte stored[4];
    if (!reader.Read(stored))
      return Corrupt("the file ends inside a chunk");
    if (check && crc != BigEndian32(stored))
      return Corrupt("CRC error in chunk " + std::string(reinterpret_cast<const char*>(type), 4));
    if (is_iend) {
      if (idat == BEFORE)
        return Corrupt("no image data (IDAT) before IEND");
      return {Verdict::HANDLED, {}};
    }
    first = false;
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

// zlib's own test of a stream's first two bytes (RFC 1950): deflate, a
// window of at most 32 KiB, the check bits, no preset dictionary. igzip is
// more lenient than zlib here, and libpng's verdict must stand.
bool IsZlibHeader(const std::byte* header) {
  const auto cmf = std::to_integer<unsigned>(header[0]), flg = std::to_integer<unsigned>(header[1]);
  return (cmf & 0x0F) == 8 && (cmf >> 4) <= 7 && (cmf << 8 | flg) % 31 == 0 && (flg & 0x20) == 0;
}

// The IDAT stream inflated into a window of whole rows, each row
// unfiltered and converted into the image as soon as the window is full or
// the stream ends. About this many bytes of rows in the window: a few rows,
// in the cache while they are unfiltered.
constexpr std::size_t WINDOW_BYTES = std::size_t{256} << 10;

class RowInflater {
 public:
  RowInflater(const Layout& layout, Image& image, PngUnfilter unfilter)
      : layout_(layout),
        image_(image),
        unfilter_(unfilter),
        row_bytes_(layout.RowBytes()),
        stride_(1 + row_bytes_),
        window_rows_(std::clamp<std::size_t>(WINDOW_BYTES / stride_, 1, layout.height)),
        window_(std::make_unique_for_overwrite<std::byte[]>(window_rows_ * stride_)),
        state_(std::make_unique_for_overwrite<inflate_state>()),
        rows_(2 * row_bytes_),
        rgba_(layout.channels == 4 ? 0 : FileRowBytes(image.width, layout.bits)) {
    isal_inflate_init(state_.get());
    state_->crc_flag = ISAL_ZLIB;  // the zlib header read and the Adler-32 checked
    if (image.depth != layout.FileDepth())
      converter_.emplace(layout.FileDepth(), image);
  }

  static std::string Feed(void* self, std::span<const std::byte> piece) {
    return static_cast<RowInflater*>(self)->Feed(piece);
  }

  // Once the file's IDAT chunks have all been fed: empty when the stream
  // has ended with every row.
  std::string Finish() const {
    if (ended_)
      return {};
    return produced_ < layout_.InflatedBytes()
               ? "the image data ends before the last row"
               : "the image data ends before its zlib stream does (its Adler-32)";
  }

 private:
  std::string Feed(std::span<const std::byte> piece) {
    if (ended_)
      return {};  // data after the stream, which libpng ignores too
    for (std::size_t i = 0; header_seen_ < 2 && i < piece.size(); ++i)
      header_[header_seen_++] = piece[i];
    if (header_seen_ == 2 && !IsZlibHeader(header_))
      return DAMAGED;
    state_->next_in = reinterpret_cast<uint8_t*>(const_cast<std::byte*>(piece.data()));
    state_->avail_in = static_cast<uint32_t>(piece.size());
    const uint64_t total = layout_.InflatedBytes();
    while (state_->avail_in > 0 && !ended_) {
      // Once every row is out, only the stream's end may follow: any byte
      // more is too much.
      const bool all_out = produced_ == total;
      const std::size_t window = window_rows_ * stride_;
      std::byte* to = all_out ? spare_ : window_.get() + filled_;
      const auto room = static_cast<uint32_t>(
          all_out ? sizeof spare_ : std::min<uint64_t>(window - filled_, total - produced_));
      state_->next_out = reinterpret_cast<uint8_t*>(to);
      state_->avail_out = room;
      const uint32_t in_before = state_->avail_in;
      if (isal_inflate(state_.get()) != ISAL_DECOMP_OK)
        return DAMAGED;
      const std::size_t got = room - state_->avail_out;
      if (all_out && got > 0)
        return "the image data is longer than the image";
      if (got == 0 && state_->avail_in == in_before && state_->block_state != ISAL_BLOCK_FINISH)
        return DAMAGED;  // no progress: never so for a sound stream
      filled_ += got;
      produced_ += got;
      if (state_->block_state == ISAL_BLOCK_FINISH) {
        ended_ = true;
        if (produced_ < total)
          return "the image data ends before the last row";
      }
      if (filled_ == window || (produced_ == total && filled_ > 0)) {
        if (std::string problem = PutRows(filled_ / stride_); !problem.empty())
          return problem;
        filled_ = 0;
      }
    }
    return {};
  }

  // The window's first `count` rows unfiltered and put into the image.
  std::string PutRows(std::size_t count) {
    const std::size_t pixel = layout_.PixelBytes();
    for (std::size_t i = 0; i < count; ++i, ++y_) {
      const std::byte* from = window_.get() + i * stride_;
      const int filter = std::to_integer<int>(from[0]);
      std::byte* above = rows_.data() + (y_ % 2 ? row_bytes_ : 0);
      std::byte* current = rows_.data() + (y_ % 2 ? 0 : row_bytes_);
      if (!UnfilterRow(unfilter_, filter, from + 1, above, current, row_bytes_, pixel)) {
        return "unknown filter type " + std::to_string(filter) + " in row " + std::to_string(y_);
      }
      const std::byte* file_row = current;
      if (!rgba_.empty()) {
        ExpandToRgba(current, layout_, rgba_.data());
        file_row = rgba_.data();
      }
      std::byte* target = converter_ ? converter_->row()
                                     : image_.bytes.data() + static_cast<std::size_t>(y_) *
                                                                 static_cast<std::size_t>(
                                                                     image_.rowbytes);
      FileRowToHost(file_row, image_.width, layout_.bits, target,
                    converter_ && converter_->FileRange());
      if (converter_)
        converter_->Put(static_cast<int32_t>(y_));
    }
    return {};
  }

  static constexpr const char* DAMAGED =
      "the image data is damaged (zlib stream or its Adler-32)";

  const Layout& layout_;
  Image& image_;
  PngUnfilter unfilter_;
  std::size_t row_bytes_, stride_, window_rows_;
  std::unique_ptr<std::byte[]> window_;
  std::size_t filled_ = 0;     // bytes of the window inflated and not yet put
  uint64_t produced_ = 0;      // bytes inflated in all
  uint32_t y_ = 0;             // the next row to put
  std::unique_ptr<inflate_state> state_;
  std::byte header_[2] = {};
  std::size_t header_seen_ = 0;
  bool ended_ = false;
  std::byte spare_[64] = {};
  // The unfiltered file rows, this one and the one above (zeros above the
  // first row); the row as RGBA when the file has fewer channels; the
  // converter of rows at the file's depth when the image is at another.
  std::vector<std::byte> rows_;
  std::vector<std::byte> rgba_;
  std::optional<RowConverter> converter_;
};

const char* const DECLINED =
    "a PNG of a kind the fast reader does not read (libpng reads it)";

}  // namespace

bool PngFastHandles(std::span<const std::byte> file) {
  MemorySource source(file);
  Layout layout;
  if (!ReadLayout(source, layout))
    return false;
  SourceReader reader(source);
  return WalkChunks(reader, layout, false, nullptr, nullptr).verdict != Verdict::DECLINED;
}

std::string DecodePngFast(ByteSource& file, pixels::Depth depth, Image& out,
                          PngUnfilter unfilter) {
  Layout layout;
  if (!ReadLayout(file, layout))
    return DECLINED;
  Image image = Image::Uninitialised(depth, static_cast<int32_t>(layout.width),
                                     static_cast<int32_t>(layout.height));
  RowInflater inflater(layout, image, unfilter);
  SourceReader reader(file);
  const Scan scan = WalkChunks(reader, layout, true, RowInflater::Feed, &inflater);
  if (scan.verdict == Verdict::DECLINED)
    return DECLINED;
  if (scan.verdict == Verdict::CORRUPT)
    return scan.problem;
  if (std::string problem = inflater.Finish(); !problem.empty())
    return CORRUPT + problem;
  out = std::move(image);
  return {};
}

std::string DecodePngFast(std::span<const std::byte> file, pixels::Depth depth, Image& out,
                          PngUnfilter unfilter) {
  MemorySource source(file);
  return DecodePngFast(source, depth, out, unfilter);
}

}  // namespace simhost::image
