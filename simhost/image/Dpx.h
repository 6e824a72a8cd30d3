// DPX's common layouts, read and written here by hand so that such a file
// never needs the OpenImageIO module (Footage.cpp keeps it for the rest):
// an RGB (descriptor 50), RGBA (51) or luma (6) element of unsigned
// samples, not run-length coded, of 8 or 16 bits, or of 10 or 12 bits
// packed into 32-bit words or filled (method A: 10 bits three to a 32-bit
// word, 12 in 16-bit words), in either byte order. Samples widen to 16
// bits as OpenImageIO widens them, so that a file reads to the same pixels
// by either path.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "simhost/image/Codecs.h"
#include "simhost/image/FootageHeaders.h"
#include "simhost/image/FootageModule.h"

namespace simhost::image {

// True where the element's rows are read here, not by the library.
bool ReadsDpxDirectly(const DpxElement& element);

// The element as the library would describe it: its channels, 8-bit
// samples or samples widened to 16, no tiles.
KxFootageInfo DpxInfo(const DpxElement& element);

// The rows of an element ReadsDpxDirectly takes.
class DpxRows {
 public:
  DpxRows(ByteSource& file, const DpxElement& element);
  // Rows [ybegin, yend) of every channel, interleaved, as the samples of
  // DpxInfo (16-bit ones in the machine's order); empty, or why not.
  std::string Read(int32_t ybegin, int32_t yend, std::byte* data);
  // Read in two steps, for threads that share the source: the lines'
  // stored bytes loaded (empty, or why not), then unpacked into `data`.
  std::string Load(int32_t ybegin, int32_t yend);
  void Unpack(std::byte* data) const;

 private:
  template <bool BIG>
  void UnpackLines(std::byte* data) const;

  ByteSource& file_;
  DpxElement element_;
  std::size_t samples_;            // in a line
  std::size_t line_bytes_;         // a line's stored bytes, without its padding
  std::vector<std::byte> stored_;  // the lines loaded
  std::size_t lines_ = 0;
};

// RGBA at 8, 10, 12 or 16 bits, laid out as OpenImageIO's writer lays it
// out (little-endian; 10 bits filled, 12 packed), the pixel aspect ratio
// of options.geometry recorded.
std::string EncodeDpx(const pixels::ConstView& view, int bits, const WriteOptions& options,
                      ByteSink& sink);

}  // namespace simhost::image
