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
// (ExrChunks.cpp) and written whole here (ExrZipWriter.cpp, whose
// WriteExrChunks also writes the chunks Exr.cpp has the library compress
// one at a time on threads).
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

// The header's numbers of the two compressions, and their lines a chunk.
inline constexpr int EXR_ZIPS = 2;
inline constexpr int EXR_ZIP = 3;
inline constexpr int32_t EXR_ZIPS_LINES = 1;
inline constexpr int32_t EXR_ZIP_LINES = 16;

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

// An OpenEXR file of one part: RGBA scanlines, increasing y, in ZIP or
// ZIPS at half or float, as the library would write it.
struct ExrZipFile {
  int32_t data[4] = {};     // the data window: least x and y, greatest x and y
  int32_t display[4] = {};  // the display window, alike
  float pixel_aspect = 1.0f;
  bool halves = false;  // half samples, else float
  int compression = EXR_ZIP;
};

// A file of one part written whole: its header's bytes, the table of its
// chunks' offsets, and its chunks, each made by `make` (its line and size
// before its bytes) on `threads` threads and written in order.
std::string WriteExrChunks(
    std::span<const std::byte> header, std::size_t chunks, std::size_t threads,
    const std::function<bool(std::size_t worker, std::size_t i, DeflatedBytes& bytes)>& make,
    ByteSink& sink);

// The view (the data window's pixels, straight colour) written whole to
// the sink, premultiplied, its chunks coded on `threads` threads and
// written in order.
std::string EncodeExrZip(const pixels::ConstView& view, const ExrZipFile& file, int threads,
                         ByteSink& sink);

// Where a ZIP or ZIPS file's chunks hold the channels chosen to be read,
// for a file of one part in scanlines whose channels are all sampled at
// every pixel, and those chosen half or float.
struct ExrChunkLayout {
  int32_t lines = EXR_ZIP_LINES;  // a chunk's
  std::size_t line_bytes = 0;     // a line's, of all the file's channels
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
// Nothing where the file is one the library reads itself.
std::optional<ExrChunkLayout> ExrChunksOf(const Imf::InputFile& input, const ExrChannels& chosen);

// Rows first..last of the data window, all its width, from the file's
// chunks into float ARGB rows `rowbytes` apart from `to` (row `first`), on
// `threads` threads, finished as FinishExrPixels does: empty, or what is
// wrong with the file.
std::string ReadExrChunks(Imf::InputFile& input, const ExrChunkLayout& layout, int32_t first,
                          int32_t last, std::byte* to, std::size_t rowbytes, bool grey,
                          int threads);

// Read pixels made the host's: grey copied into green and blue, colour
// divided by alpha.
void FinishExrPixels(PF_PixelFloat* p, std::size_t count, bool grey);

}  // namespace simhost::image
