// TIFF's LZW decoded (the codes TiffLzw.h writes, as libtiff reads them:
// most significant bit first, the width one code early), for a strip read
// whole. Each code's string is kept as where it was written in the output
// and its length, so that a string is copied, 16 bytes at a time, from the
// output itself instead of walked byte by byte through the table. The old
// LZW of libtiff before TIFF 6.0 (bits least significant first) is not
// read here: IsOldLzw tells it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

namespace simhost::image {

class LzwDecoder {
 public:
  // Bytes past the decoded ones that Decode may overwrite.
  static constexpr std::size_t SLACK = 16;

  LzwDecoder();
  // `coded` decoded into out[0, size) of a buffer of size + SLACK bytes:
  // empty, or why the strip is refused (a code the table does not hold,
  // the codes ending before `size` bytes). Codes past `size` bytes, and a
  // string running past it, are not read, as libtiff reads a strip.
  std::string Decode(std::span<const std::byte> coded, std::byte* out, std::size_t size);

 private:
  // Of each code from 258: its string's first byte in the output, and its
  // length.
  std::vector<const std::byte*> starts_;
  std::vector<uint16_t> lengths_;
};

// Whether `coded` starts as the old LZW does (no Clear code first, as the
// new one always writes).
bool IsOldLzw(std::span<const std::byte> coded);

}  // namespace simhost::image
