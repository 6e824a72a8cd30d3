// How image files are written, beyond their type and depth.
#pragma once

namespace simhost::image {

// zlib's levels: 0 stores, 1 is the fastest, 9 the smallest.
inline constexpr int MIN_PNG_COMPRESSION = 0;
inline constexpr int MAX_PNG_COMPRESSION = 9;
inline constexpr int DEFAULT_PNG_COMPRESSION = 1;

struct WriteOptions {
  int png_compression = DEFAULT_PNG_COMPRESSION;
  int threads = 1;  // for encoding one image
};

}  // namespace simhost::image
