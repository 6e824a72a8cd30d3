// PNG writing for speed: the rows are converted, filtered and deflated band
// by band, bands shared among the threads, and the bands' raw deflate
// streams joined into the one zlib stream of the IDAT chunks, as parallel
// gzip tools do: each band's stream starts with the last 32K of the bytes
// before it as its dictionary (so that it compresses nearly as well as one
// stream would; the decoder has those bytes), every band but the last ends
// in a sync flush (an empty stored block, byte-aligned), so that their
// concatenation is one valid deflate stream (RFC 1951), and the zlib
// trailer's Adler-32 is combined from the bands' own.
// The bands are written in order as they are done, into IDAT chunks as
// large as PNG allows (any split of the stream across IDAT chunks is
// valid). The bands depend on the image's size alone, so that the file's
// bytes do not depend on the number of threads.
#include <zlib.h>

#include <algorithm>
#include <array>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <memory>
#include <span>

#include "simhost/image/Codecs.h"
#include "simhost/image/FileRows.h"
#include "simhost/image/PiecesInOrder.h"
#include "simhost/image/RawDeflate.h"

namespace simhost::image {
namespace {

// About this many bytes of rows per band: enough that restarting the
// dictionary costs little, few enough that the bands of one 4K frame keep
// 15 threads busy.
constexpr std::size_t BAND_BYTES = std::size_t{512} << 10;
constexpr int32_t MIN_BAND_ROWS = 8;

enum : uint8_t { FILTER_NONE = 0, FILTER_SUB = 1, FILTER_UP = 2 };

void PutBigEndian32(std::vector<std::byte>& out, uint32_t v) {
  for (int shift = 24; shift >= 0; shift -= 8)
    out.push_back(static_cast<std::byte>(v >> shift));
}

// A chunk (length, type, data, CRC of type and data) appended to out.
void PutChunk(std::vector<std::byte>& out, const char type[4], std::span<const std::byte> data) {
  PutBigEndian32(out, static_cast<uint32_t>(data.size()));
  const std::size_t at = out.size();
  out.insert(out.end(), reinterpret_cast<const std::byte*>(type),
             reinterpret_cast<const std::byte*>(type) + 4);
  uLong crc = crc32(0L, reinterpret_cast<const Bytef*>(out.data() + at), 4);
  if (!data.empty()) {
    out.insert(out.end(), data.begin(), data.end());
    crc = crc32_z(crc, reinterpret_cast<const Bytef*>(data.data()), data.size());
  }
  PutBigEndian32(out, static_cast<uint32_t>(crc));
}

// IHDR's data: the size, the bit depth, colour type 6 (RGBA), deflate,
// adaptive filtering, no interlace.
std::vector<std::byte> ImageHeader(const pixels::ConstView& view, int bits) {
  std::vector<std::byte> header;
  PutBigEndian32(header, static_cast<uint32_t>(view.width));
  PutBigEndian32(header, static_cast<uint32_t>(view.height));
  for (uint8_t b : {static_cast<uint8_t>(bits), uint8_t{6}, uint8_t{0}, uint8_t{0}, uint8_t{0}})
    header.push_back(static_cast<std::byte>(b));
  return header;
}

// The bands' deflated bytes as IDAT chunks, written as they come. A chunk
// holds as many whole bands as its 31-bit length allows, its CRC combined
// from theirs; its length, known when it is closed, is written then over
// the place kept for it.
class ChunkWriter {
 public:
  explicit ChunkWriter(ByteSink& sink) : sink_(sink) {}
  bool Put(std::span<const std::byte> bytes) { return sink_.Write(bytes); }
  bool Band(std::span<const std::byte> data, uLong crc) {
    constexpr std::size_t MAX_CHUNK = (std::size_t{1} << 31) - 1;
    if (open_ && MAX_CHUNK - length_ < data.size() && !Close())
      return false;
    if (!open_ && !Open())
      return false;
    length_ += data.size();
    crc_ = crc32_combine(crc_, crc, static_cast<z_off_t>(data.size()));
    return sink_.Write(data);
  }
  // Ends the open chunk, if there is one.
  bool Close() {
    if (!open_)
      return true;
    open_ = false;
    std::vector<std::byte> crc, length;
    PutBigEndian32(crc, static_cast<uint32_t>(crc_));
    PutBigEndian32(length, static_cast<uint32_t>(length_));
    if (!sink_.Write(crc))
      return false;
    const uint64_t end = sink_.Position();
    return sink_.Seek(start_) && sink_.Write(length) && sink_.Seek(end);
  }

 private:
  bool Open() {
    static constexpr std::byte LENGTH_AND_TYPE[8] = {std::byte{0},   std::byte{0},   std::byte{0},
                                                     std::byte{0},   std::byte{'I'}, std::byte{'D'},
                                                     std::byte{'A'}, std::byte{'T'}};
    start_ = sink_.Position();
    open_ = true;
    length_ = 0;
    crc_ = crc32(0L, reinterpret_cast<const Bytef*>(LENGTH_AND_TYPE + 4), 4);
    return sink_.Write(LENGTH_AND_TYPE);
  }

  ByteSink& sink_;
  bool open_ = false;
  uint64_t start_ = 0;
  std::size_t length_ = 0;
  uLong crc_ = 0;
};

// The sum of the bytes' magnitudes read as signed: libpng's measure of how
// well a filtered row will compress.
uint64_t Magnitude(const uint8_t* bytes, std::size_t size) {
  uint64_t sum = 0;
  for (std::size_t i = 0; i < size; ++i)
    sum += static_cast<uint64_t>(std::abs(static_cast<int>(static_cast<int8_t>(bytes[i]))));
  return sum;
}

// A row filtered into `out` (its type byte first). Unless `adaptive`, no
// filter (for storing). Otherwise that one of None, Sub and Up with the
// smallest Magnitude, ties to the lower type: libpng's heuristic over the
// filters that cost one subtraction per byte (Average and Paeth cost more
// than they save at the fast levels). `candidates` holds two rows.
void Filter(bool adaptive, const uint8_t* __restrict row, const uint8_t* __restrict above,
            std::size_t size, std::size_t pixel, uint8_t* __restrict candidates,
            uint8_t* __restrict out) {
  const uint8_t* chosen = row;
  uint8_t type = FILTER_NONE;
  if (adaptive) {
    uint8_t* sub = candidates;
    uint8_t* up = candidates + size;
    for (std::size_t i = 0; i < pixel; ++i)
      sub[i] = row[i];
    for (std::size_t i = pixel; i < size; ++i)
      sub[i] = static_cast<uint8_t>(row[i] - row[i - pixel]);
    uint64_t best = Magnitude(row, size);
    if (const uint64_t m = Magnitude(sub, size); m < best) {
      best = m;
      chosen = sub;
      type = FILTER_SUB;
    }
    if (above) {
      for (std::size_t i = 0; i < size; ++i)
        up[i] = static_cast<uint8_t>(row[i] - above[i]);
      if (Magnitude(up, size) < best) {
        chosen = up;
        type = FILTER_UP;
      }
    }
  }
  out[0] = type;
  std::memcpy(out + 1, chosen, size);
}

struct Band {
  int32_t first = 0, end = 0;  // rows
  bool last = false;
  uLong adler = 1;         // of the bytes before deflate
  uLong crc = 0;           // of the deflated bytes
  std::size_t length = 0;  // bytes before deflate
};

// Rows converted and filtered in order, from any row on.
class FilteredRows {
 public:
  FilteredRows(const pixels::ConstView& view, int bits, bool adaptive, int32_t first)
      : convert_(view, bits),
        size_(FileRowBytes(view.width, bits)),
        pixel_(FileRowBytes(1, bits)),
        adaptive_(adaptive),
        rows_(2 * size_),
        candidates_(adaptive ? 2 * size_ : 0),
        filtered_(size_ + 1),
        next_(first) {
    if (first > 0)
      convert_.Row(first - 1, above());
  }
  std::size_t size() const { return size_ + 1; }
  // The next row, filtered; valid until the next call.
  const std::byte* Next() {
    convert_.Row(next_, row());
    Filter(adaptive_, Bytes(row()), next_ > 0 ? Bytes(above()) : nullptr, size_, pixel_,
           Bytes(candidates_.data()), Bytes(filtered_.data()));
    above_first_ = !above_first_;
    ++next_;
    return filtered_.data();
  }

 private:
  static uint8_t* Bytes(std::byte* p) { return reinterpret_cast<uint8_t*>(p); }
  std::byte* row() { return rows_.data() + (above_first_ ? size_ : 0); }
  std::byte* above() { return rows_.data() + (above_first_ ? 0 : size_); }

  FileRowsOf convert_;
  std::size_t size_, pixel_;
  bool adaptive_;
  std::vector<std::byte> rows_, candidates_, filtered_;
  bool above_first_ = false;
  int32_t next_;
};

constexpr std::size_t WINDOW = std::size_t{1} << 15;

// The last WINDOW bytes of the filtered rows before `first`.
std::vector<std::byte> DictionaryBefore(const pixels::ConstView& view, int bits, bool adaptive,
                                        int32_t first) {
  const std::size_t row = FileRowBytes(view.width, bits) + 1;
  const auto rows = static_cast<int32_t>(
      std::min<std::size_t>(static_cast<std::size_t>(first), (WINDOW + row - 1) / row));
  FilteredRows source(view, bits, adaptive, first - rows);
  std::vector<std::byte> bytes;
  bytes.reserve(static_cast<std::size_t>(rows) * row);
  for (int32_t i = 0; i < rows; ++i) {
    const std::byte* filtered = source.Next();
    bytes.insert(bytes.end(), filtered, filtered + row);
  }
  if (bytes.size() > WINDOW)
    bytes.erase(bytes.begin(), bytes.end() - static_cast<std::ptrdiff_t>(WINDOW));
  return bytes;
}

// The band deflated into `data` (empty); false when out of memory.
bool EncodeBand(const pixels::ConstView& view, int bits, bool adaptive, RawDeflater& deflater,
                Band& band, DeflatedBytes& data) {
  if (!deflater.Start(band.first > 0 ? DictionaryBefore(view, bits, adaptive, band.first)
                                     : std::vector<std::byte>()))
    return false;
  FilteredRows rows(view, bits, adaptive, band.first);
  const std::size_t size = rows.size();
  band.length = size * static_cast<std::size_t>(band.end - band.first);
  // Room for the rows stored, which filtered rows of footage come near.
  if (!data.Reserve(band.length + band.length / 64 + 1024))
    return false;
  for (int32_t y = band.first; y < band.end; ++y) {
    const std::byte* filtered = rows.Next();
    band.adler = adler32_z(band.adler, reinterpret_cast<const Bytef*>(filtered), size);
    const DeflateEnd end = y + 1 < band.end ? DeflateEnd::NONE
                           : band.last      ? DeflateEnd::FINISH
                                            : DeflateEnd::SYNC;
    if (!deflater.Put({filtered, size}, end, data))
      return false;
  }
  const auto deflated = data.bytes();
  band.crc = crc32_z(0L, reinterpret_cast<const Bytef*>(deflated.data()), deflated.size());
  return true;
}

// Deflates the bands on the threads given (MakePiecesInOrder), each with a
// deflater of its own for all its bands, and hands each to `write` in order.
std::string DeflateInOrder(const pixels::ConstView& view, int bits, const WriteOptions& options,
                           std::vector<Band>& bands,
                           const std::function<bool(Band&, std::span<const std::byte>)>& write) {
  const std::size_t threads = std::clamp<std::size_t>(
      static_cast<std::size_t>(std::max(options.threads, 1)), 1, bands.size());
  const int level = options.png_compression;
  const bool adaptive = level > 0;
  std::vector<std::unique_ptr<RawDeflater>> deflaters;
  for (std::size_t t = 0; t < threads; ++t)
    deflaters.push_back(std::make_unique<RawDeflater>(level));
  const PiecesEnd end = MakePiecesInOrder(
      bands.size(), threads,
      [&](std::size_t worker, std::size_t i, DeflatedBytes& data) {
        return EncodeBand(view, bits, adaptive, *deflaters[worker], bands[i], data);
      },
      [&](std::size_t i, std::span<const std::byte> data) { return write(bands[i], data); });
  return end == PiecesEnd::DONE           ? std::string()
         : end == PiecesEnd::WRITE_FAILED ? std::string(SINK_FAILED)
                                          : std::string("cannot encode PNG: out of memory");
}

}  // namespace

std::string EncodePng(const pixels::ConstView& view, int bits, const WriteOptions& options,
                      ByteSink& sink) {
  if (bits != 8 && bits != 16)
    return "PNG takes 8 or 16 bits per channel, not " + std::to_string(bits);
  if (!view.data || view.width <= 0 || view.height <= 0)
    return "no pixels to write";
  if (options.png_compression < MIN_PNG_COMPRESSION ||
      options.png_compression > MAX_PNG_COMPRESSION) {
    return "PNG compression " + std::to_string(options.png_compression) + " is not 0..9";
  }
  const std::size_t row_bytes = FileRowBytes(view.width, bits) + 1;
  const auto band_rows = static_cast<int32_t>(std::clamp<std::size_t>(
      BAND_BYTES / row_bytes, MIN_BAND_ROWS, static_cast<std::size_t>(view.height)));
  const int32_t count = (view.height + band_rows - 1) / band_rows;
  std::vector<Band> bands(static_cast<std::size_t>(count));
  for (int32_t i = 0; i < count; ++i) {
    Band& band = bands[static_cast<std::size_t>(i)];
    band.first = i * band_rows;
    band.end = std::min(view.height, band.first + band_rows);
    band.last = i + 1 == count;
  }

  ChunkWriter out(sink);
  constexpr std::array<uint8_t, 8> SIGNATURE{0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
  std::vector<std::byte> header(SIGNATURE.size());
  std::memcpy(header.data(), SIGNATURE.data(), SIGNATURE.size());
  PutChunk(header, "IHDR", ImageHeader(view, bits));
  if (options.geometry) {
    // pHYs: pixels per unit across, then down, of no stated unit (0): a
    // pixel's width over its height is the one over the other.
    std::vector<std::byte> physical;
    PutBigEndian32(physical, static_cast<uint32_t>(options.geometry->par_den));
    PutBigEndian32(physical, static_cast<uint32_t>(options.geometry->par_num));
    physical.push_back(std::byte{0});
    PutChunk(header, "pHYs", physical);
  }
  // The zlib stream: its header (deflate, 32K window, no dictionary, the
  // level's class; RFC 1950) in a chunk of its own, the bands, the trailer.
  const int level = options.png_compression;
  const uint8_t flags = level < 2 ? 0x01 : level < 6 ? 0x5E : level == 6 ? 0x9C : 0xDA;
  const std::byte zlib_header[2] = {std::byte{0x78}, static_cast<std::byte>(flags)};
  PutChunk(header, "IDAT", zlib_header);
  if (!out.Put(header))
    return SINK_FAILED;

  uLong adler = 1;
  const std::string error =
      DeflateInOrder(view, bits, options, bands, [&](Band& band, std::span<const std::byte> data) {
        adler = adler32_combine(adler, band.adler, static_cast<z_off_t>(band.length));
        return out.Band(data, band.crc);
      });
  if (!error.empty())
    return error;
  std::vector<std::byte> end;
  std::vector<std::byte> trailer;
  PutBigEndian32(trailer, static_cast<uint32_t>(adler));
  PutChunk(end, "IDAT", trailer);
  PutChunk(end, "IEND", {});
  return out.Close() && out.Put(end) ? std::string() : std::string(SINK_FAILED);
}

}  // namespace simhost::image
