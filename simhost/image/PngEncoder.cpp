// PNG writing for speed: the rows are converted, filtered and deflated band
// by band, bands shared among the threads, and the bands' raw deflate
// streams joined into the one zlib stream of the IDAT chunks, as parallel
// gzip tools do: each band's stream starts with the last 32K of the bytes
// before it as its dictionary (so that it compresses nearly as well as one
// stream would; the decoder has those bytes), every band but the last ends
// in a sync flush (an empty stored block, byte-aligned), so that their
// concatenation is one valid deflate stream (RFC 1951), and the zlib
// trailer's Adler-32 is combined from the bands' own.
// Each band becomes its own IDAT chunk, which PNG allows (any split of the
// stream across IDAT chunks is valid). The bands depend on the image's size
// alone, so that the file's bytes do not depend on the number of threads.
#include <zlib.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <cstdlib>
#include <cstring>
#include <thread>

#include "simhost/image/Codecs.h"
#include "simhost/image/FileRows.h"

namespace simhost::image {
namespace {

// About this many bytes of rows per band: enough that restarting the
// dictionary costs little, few enough that the bands of one 4K frame keep
// 15 threads busy.
constexpr std::size_t BAND_BYTES = std::size_t{512} << 10;
constexpr int32_t MIN_BAND_ROWS = 8;
constexpr std::size_t OUTPUT_STEP = std::size_t{1} << 16;

enum : uint8_t { FILTER_NONE = 0, FILTER_SUB = 1, FILTER_UP = 2 };

void PutBigEndian32(std::vector<std::byte>& out, uint32_t v) {
  for (int shift = 24; shift >= 0; shift -= 8)
    out.push_back(static_cast<std::byte>(v >> shift));
}

// A chunk (length, type, data, CRC of type and data) appended to out.
void PutChunk(std::vector<std::byte>& out, const char type[4], const std::byte* data,
              std::size_t size) {
  PutBigEndian32(out, static_cast<uint32_t>(size));
  const std::size_t at = out.size();
  out.insert(out.end(), reinterpret_cast<const std::byte*>(type),
             reinterpret_cast<const std::byte*>(type) + 4);
  uLong crc = crc32(0L, reinterpret_cast<const Bytef*>(out.data() + at), 4);
  if (size > 0) {
    out.insert(out.end(), data, data + size);
    crc = crc32_z(crc, reinterpret_cast<const Bytef*>(data), size);
  }
  PutBigEndian32(out, static_cast<uint32_t>(crc));
}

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
  std::vector<std::byte> data;  // deflated
  uLong adler = 1;              // of the bytes before deflate
  uLong crc = 0;                // of data
  std::size_t length = 0;       // bytes before deflate
  bool ok = false;
};

// Owner of a raw deflate stream.
class Deflater {
 public:
  // Level 1 looks for runs only (zlib's Z_RLE: the byte before repeated),
  // which on filtered rows of a smooth image are most of what a search for
  // matches finds, in a fraction of its time.
  explicit Deflater(int level) {
    const int strategy = level == 1 ? Z_RLE : Z_DEFAULT_STRATEGY;
    ok_ = deflateInit2(&z_, level, Z_DEFLATED, -15, 8, strategy) == Z_OK;
  }
  bool SetDictionary(const std::vector<std::byte>& bytes) {
    return ok_ && deflateSetDictionary(&z_, reinterpret_cast<const Bytef*>(bytes.data()),
                                       static_cast<uInt>(bytes.size())) == Z_OK;
  }
  ~Deflater() {
    if (ok_)
      deflateEnd(&z_);
  }
  Deflater(const Deflater&) = delete;
  Deflater& operator=(const Deflater&) = delete;

  // Deflates `size` bytes into out (grown as needed) with the given flush.
  bool Put(const std::byte* data, std::size_t size, int flush, std::vector<std::byte>& out) {
    if (!ok_)
      return false;
    z_.next_in = reinterpret_cast<Bytef*>(const_cast<std::byte*>(data));
    z_.avail_in = static_cast<uInt>(size);
    for (;;) {
      if (out.capacity() - out.size() < 64)
        out.reserve(out.capacity() + std::max(OUTPUT_STEP, out.capacity() / 2));
      const std::size_t at = out.size();
      const std::size_t room = out.capacity() - at;
      out.resize(out.capacity());
      z_.next_out = reinterpret_cast<Bytef*>(out.data() + at);
      z_.avail_out = static_cast<uInt>(room);
      const int result = deflate(&z_, flush);
      out.resize(at + (room - z_.avail_out));
      if (result == Z_STREAM_ERROR)
        return false;
      if (flush == Z_FINISH ? result == Z_STREAM_END : z_.avail_out != 0 && z_.avail_in == 0)
        return true;
    }
  }

 private:
  z_stream z_{};
  bool ok_ = false;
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

void EncodeBand(const pixels::ConstView& view, int bits, int level, Band& band) {
  const bool adaptive = level > 0;
  Deflater deflater(level);
  if (band.first > 0 && !deflater.SetDictionary(DictionaryBefore(view, bits, adaptive, band.first)))
    return;
  FilteredRows rows(view, bits, adaptive, band.first);
  const std::size_t size = rows.size();
  band.data.reserve(size * static_cast<std::size_t>(band.end - band.first) / 2);
  for (int32_t y = band.first; y < band.end; ++y) {
    const std::byte* filtered = rows.Next();
    band.adler = adler32_z(band.adler, reinterpret_cast<const Bytef*>(filtered), size);
    const int flush = y + 1 < band.end ? Z_NO_FLUSH : band.last ? Z_FINISH : Z_SYNC_FLUSH;
    if (!deflater.Put(filtered, size, flush, band.data))
      return;
  }
  band.length = size * static_cast<std::size_t>(band.end - band.first);
  band.crc = crc32_z(0L, reinterpret_cast<const Bytef*>(band.data.data()), band.data.size());
  band.ok = true;
}

}  // namespace

std::string EncodePng(const pixels::ConstView& view, int bits, const WriteOptions& options,
                      std::vector<std::byte>& out) {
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
  std::atomic<std::size_t> next{0};
  auto work = [&] {
    for (std::size_t i; (i = next++) < bands.size();)
      EncodeBand(view, bits, options.png_compression, bands[i]);
  };
  {
    std::vector<std::jthread> workers;
    for (int32_t t = 1; t < std::min(options.threads, count); ++t)
      workers.emplace_back(work);
    work();
  }
  if (!std::all_of(bands.begin(), bands.end(), [](const Band& b) { return b.ok; }))
    return "cannot encode PNG: out of memory";

  uLong adler = 1;
  std::size_t size = 0;
  for (const Band& band : bands) {
    adler = adler32_combine(adler, band.adler, static_cast<z_off_t>(band.length));
    size += band.data.size();
  }
  out.clear();
  out.reserve(size + 64);
  constexpr std::array<uint8_t, 8> SIGNATURE{0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
  for (uint8_t b : SIGNATURE)
    out.push_back(static_cast<std::byte>(b));
  std::vector<std::byte> header;
  PutBigEndian32(header, static_cast<uint32_t>(view.width));
  PutBigEndian32(header, static_cast<uint32_t>(view.height));
  // Bit depth, colour type 6 (RGBA), deflate, adaptive filtering, no interlace.
  for (uint8_t b : {static_cast<uint8_t>(bits), uint8_t{6}, uint8_t{0}, uint8_t{0}, uint8_t{0}})
    header.push_back(static_cast<std::byte>(b));
  PutChunk(out, "IHDR", header.data(), header.size());
  // The zlib stream: its header (deflate, 32K window, no dictionary, the
  // level's class; RFC 1950), the bands, the trailer. One IDAT chunk holds
  // as many whole bands as its 31-bit length allows, its CRC combined from
  // theirs.
  const int level = options.png_compression;
  const uint8_t flags = level < 2 ? 0x01 : level < 6 ? 0x5E : level == 6 ? 0x9C : 0xDA;
  const std::byte zlib_header[2] = {std::byte{0x78}, static_cast<std::byte>(flags)};
  PutChunk(out, "IDAT", zlib_header, 2);
  constexpr std::size_t MAX_CHUNK = (std::size_t{1} << 31) - 1;
  for (std::size_t i = 0; i < bands.size();) {
    std::size_t length = 0, end = i;
    while (end < bands.size() && MAX_CHUNK - length >= bands[end].data.size())
      length += bands[end++].data.size();
    PutBigEndian32(out, static_cast<uint32_t>(length));
    constexpr std::byte IDAT[4] = {std::byte{'I'}, std::byte{'D'}, std::byte{'A'}, std::byte{'T'}};
    out.insert(out.end(), IDAT, IDAT + 4);
    uLong crc = crc32(0L, reinterpret_cast<const Bytef*>(IDAT), 4);
    for (; i < end; ++i) {
      Band& band = bands[i];
      out.insert(out.end(), band.data.begin(), band.data.end());
      crc = crc32_combine(crc, band.crc, static_cast<z_off_t>(band.data.size()));
      band.data = {};
    }
    PutBigEndian32(out, static_cast<uint32_t>(crc));
  }
  std::vector<std::byte> trailer;
  PutBigEndian32(trailer, static_cast<uint32_t>(adler));
  PutChunk(out, "IDAT", trailer.data(), trailer.size());
  PutChunk(out, "IEND", nullptr, 0);
  return {};
}

}  // namespace simhost::image
