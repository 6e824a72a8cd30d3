// Rows as integer file formats store them (PNG, PAM): RGBA order, 8 or 16
// bits per channel, 16-bit samples over the full 0..65535 and big-endian,
// colour straight. The host's 16-bit range is 0..32768; the two are mapped
// by rounding to nearest, so a round trip from the host's range is exact.
// Each row is converted in one pass (order, range and byte order together),
// so that a codec works row by row and never holds a converted image.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <vector>

#include "simhost/pixels/Pixels.h"

namespace simhost::image {

// The bytes of one file row of `width` pixels at `bits` (8 or 16).
std::size_t FileRowBytes(int32_t width, int bits);

// Rows of a host view at any depth as file rows at `bits`. One per thread:
// a view at another depth than `bits` is converted through a row of its own.
class FileRowsOf {
 public:
  FileRowsOf(const pixels::ConstView& view, int bits);
  // Row y of the view into `out`, FileRowBytes(view.width, bits) long.
  void Row(int32_t y, std::byte* out);

 private:
  pixels::ConstView view_;
  int bits_;
  std::vector<std::byte> scratch_;  // one host row at the file's depth
};

// Rows of a host view as RGBA samples in the machine's byte order, for
// libraries that take them so: 8 or 16-bit (over the file's 0..65535, as
// FileRowsOf maps them) or 32-bit floats as they are. One per thread.
class SampleRowsOf {
 public:
  SampleRowsOf(const pixels::ConstView& view, int bits);
  // Row y into `out`, view.width * 4 samples of `bits`.
  void Row(int32_t y, std::byte* out);

 private:
  pixels::ConstView view_;
  int bits_;
  std::optional<FileRowsOf> integers_;
  std::vector<std::byte> floats_;  // one host row at float
};

// One file row (big-endian when 16-bit) into a host row at the same depth;
// with `file_range`, 16-bit samples keep the file's 0..65535 (for
// RowConverter::FileRange).
void FileRowToHost(const std::byte* file, int32_t width, int bits, std::byte* host,
                   bool file_range = false);

// In place, ARGB samples in the machine's byte order over the file's range
// 0..65535 become the host's 0..32768: for a decoder that gives that order.
void FileRangeToHost16(uint16_t* samples, std::size_t count);

}  // namespace simhost::image
