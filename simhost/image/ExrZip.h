// OpenEXR's ZIP and ZIPS chunks (16 lines and 1) coded by libdeflate, not
// by the zlib the OpenEXR library compresses with: the same format, which
// any reader reads alike, in a third of zlib's time to deflate and half its
// time to inflate. A chunk's uncompressed bytes are its lines one after
// another, each the file's channels in the header's order, a line of
// samples each, little-endian; ZIP stores them split into the even bytes
// and then the odd ones, each byte the difference from the byte before
// plus 128, deflated as a zlib stream. A chunk that would not shrink is
// stored as it is, which a reader tells by its size.
//
// Files of these compressions are read through the library's raw chunks
// (ExrChunks.cpp, whose ReadRawExrChunks also hands Exr.cpp the chunks it
// has the library decode one at a time on threads) and written by
// ExrZipWriter.cpp after the header the library writes (WriteExrChunks,
// which also writes the chunks Exr.cpp has the library compress).
#pragma once

#include <ImfForward.h>

#include <cstddef>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "simhost/image/Codecs.h"
#include "simhost/image/RawDeflate.h"

struct libdeflate_compressor;
struct libdeflate_decompressor;

namespace simhost::image {

// The header's numbers of the two compressions, and the lines a chunk
// holds by the header's number of its compression.
inline constexpr int EXR_ZIPS = 2;
inline constexpr int EXR_ZIP = 3;
inline constexpr int32_t EXR_CHUNK_LINES[] = {1, 1, 1, 16, 32, 16, 32, 32, 32, 256};

// One thread's coder of chunks, its buffers kept from chunk to chunk.
class ExrZipCoder {
 public:
  ExrZipCoder();
  ~ExrZipCoder();
  ExrZipCoder(const ExrZipCoder&) = delete;
  ExrZipCoder& operator=(const ExrZipCoder&) = delete;

  // `raw` (a chunk's uncompressed bytes) as the file stores it, appended to
  // `out`; false when out of memory.
  bool Pack(std::span<const std::byte> raw, DeflatedBytes& out);
  // A chunk as the file stores it into `raw`, the chunk's uncompressed size:
  // false when it does not inflate to exactly that many bytes.
  bool Unpack(std::span<const std::byte> stored, std::span<std::byte> raw);

 private:
  struct Compressor {
    void operator()(libdeflate_compressor* c) const;
  };
  struct Decompressor {
    void operator()(libdeflate_decompressor* d) const;
  };
  std::unique_ptr<libdeflate_compressor, Compressor> compressor_;
  std::unique_ptr<libdeflate_decompressor, Decompressor> decompressor_;
  std::vector<std::byte> split_;  // the bytes reordered and differenced
};

// One thread's maker of a ZIP or ZIPS file's chunks of `lines` lines,
// from the view (the data window's pixels, straight colour; its first
// line the file's `first_line`): each chunk's rows converted to float,
// premultiplied and laid out a channel at a time (A, B, G, R, the order of
// the header's names) at half or float, then coded, after the chunk's
// first line and size.
class ExrZipChunks {
 public:
  ExrZipChunks(const pixels::ConstView& view, bool halves, int32_t lines, int32_t first_line);
  bool Make(std::size_t chunk, DeflatedBytes& out);
  const std::string& error() const { return error_; }  // why Make failed

 private:
  template <typename T>
  static void Planes(const PF_PixelFloat* p, std::size_t width, std::byte* to);

  pixels::ConstView view_;
  bool halves_;
  int32_t lines_, first_line_;
  Image floats_;
  std::vector<std::byte> raw_;
  ExrZipCoder coder_;
  std::string error_;
};

// A file of one part written whole: its header's bytes (as the library
// writes them), the table of its chunks' offsets, and its chunks, each
// made by `make` (its line and size before its bytes) on `threads` threads
// and written in order.
std::string WriteExrChunks(
    std::span<const std::byte> header, std::size_t chunks, std::size_t threads,
    const std::function<bool(std::size_t worker, std::size_t i, DeflatedBytes& bytes)>& make,
    ByteSink& sink);

// Where a ZIP or ZIPS file's chunks hold the channels chosen to be read,
// for a file whose channels are all sampled at every pixel, and those
// chosen half or float.
struct ExrChunkLayout {
  int32_t lines = 16;          // a chunk's
  std::size_t line_bytes = 0;  // a line's, of all the file's channels
  // The host's A, R (or Y, for grey), G and B: where in a line their
  // samples start (-1: the file lacks it, `fill` instead), or skipped
  // (grey's G and B, copied from R).
  struct Slot {
    std::ptrdiff_t at = -1;
    bool half = false;
    float fill = 0.0f;
    bool skip = false;
  } slots[4];
};
// Of a scanline file of one part; nothing where the library reads it.
std::optional<ExrChunkLayout> ExrChunksOf(const Imf::Header& header, const ExrChannels& chosen);

// A chunk decoded: rows from..until of the chunk whose lines are
// top..bottom, from the bytes the file stores of it, into float ARGB rows
// `rowbytes` apart from `row` (row `from`), on worker `worker`. Empty, or
// what is wrong with the chunk; an exception is taken as one.
using ExrChunkDecoder = std::function<std::string(
    std::size_t worker, std::span<const std::byte> stored, int32_t top, int32_t bottom,
    int32_t from, int32_t until, std::byte* row, std::size_t rowbytes)>;

// Rows first..last of the data window, all its width, from the file's
// chunks of `lines` lines into float ARGB rows `rowbytes` apart from `to`
// (row `first`), on workers 0..threads-1: each chunk taken raw from the
// file's reader (one at a time: the library hands every raw chunk out of
// one buffer), decoded by `decode` and its rows finished as
// FinishExrPixels does. Empty, or what is wrong with the file.
std::string ReadRawExrChunks(Imf::InputFile& input, int32_t lines, int32_t first, int32_t last,
                             std::byte* to, std::size_t rowbytes, bool grey, int threads,
                             const ExrChunkDecoder& decode);

// The same for a ZIP or ZIPS file, its chunks inflated here.
std::string ReadExrChunks(Imf::InputFile& input, const ExrChunkLayout& layout, int32_t first,
                          int32_t last, std::byte* to, std::size_t rowbytes, bool grey,
                          int threads);

// Read pixels made the host's: grey copied into green and blue, colour
// divided by alpha.
void FinishExrPixels(PF_PixelFloat* p, std::size_t count, bool grey);

}  // namespace simhost::image
