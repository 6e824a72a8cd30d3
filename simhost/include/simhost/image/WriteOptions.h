// How image files are written, beyond their type and depth.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "simhost/image/Samples.h"

namespace simhost::image {

// Deflate levels on zlib's scale: 0 stores, 1 is the fastest (ISA-L's
// igzip deflates at it), 2 to 9 are zlib's own, 9 the smallest.
inline constexpr int MIN_PNG_COMPRESSION = 0;
inline constexpr int MAX_PNG_COMPRESSION = 9;
inline constexpr int DEFAULT_PNG_COMPRESSION = 1;

// Where an output lies, for the formats that record it: OpenEXR (pixel
// aspect ratio, data window, display window), PNG (pHYs: the ratio) and
// TIFF (its resolutions: the ratio).
struct Geometry {
  int32_t par_num = 1;  // a pixel's width over its height
  int32_t par_den = 1;
  int32_t x = 0;  // the output's top-left corner in the layer's coordinates
  int32_t y = 0;
  int32_t layer_width = 0;  // the layer, the display window; 0: the output's own size
  int32_t layer_height = 0;
};

// Ways of writing a file that only a test takes, to reach what an ordinary
// run cannot show on demand; both off unless a test program sets them.
struct WriteSeams {
  // Every write stops after its first piece, with that piece in the file,
  // and waits to be ended by a signal: the signal always comes mid-write.
  bool hold_writes = false;
  // Every write takes the way of a file system without unnamed files
  // (O_TMPFILE): a hidden name in the folder.
  bool hidden_names = false;
};

struct WriteOptions {
  int png_compression = DEFAULT_PNG_COMPRESSION;
  int threads = 1;                   // for encoding one image
  std::optional<Geometry> geometry;  // nothing: none is recorded
  // Nothing: the shallowest the type is written with that keep the image's
  // depth (WriteImage).
  std::optional<SampleType> samples;
  // OpenEXR's ("piz", "dwaa:45") or TIFF's ("lzw"); empty: zip.
  std::string compression;
  WriteSeams seams;
};

inline WriteOptions PngWriteOptions(int compression, int threads = 1, WriteSeams seams = {}) {
  WriteOptions options;
  options.png_compression = compression;
  options.threads = threads;
  options.seams = seams;
  return options;
}

}  // namespace simhost::image
