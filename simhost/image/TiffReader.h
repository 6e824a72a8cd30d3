// TIFF read with libtiff itself, without OpenImageIO's module, for the
// layouts footage has: the first directory, samples contiguous, 8 or
// 16-bit unsigned integers or 32-bit floats, grey or RGB with any samples
// beside (alpha told as OpenImageIO tells it), in strips or tiles, in any
// compression of TIFF_COMPRESSIONS with any predictor. The rest (palettes,
// YCbCr, CMYK, other bits, planes apart, two alpha samples, ...) is left to
// OpenImageIO.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <mutex>
#include <span>
#include <string>
#include <vector>

#include "simhost/image/ByteSource.h"
#include "simhost/image/FootageHeaders.h"
#include "simhost/image/FootageModule.h"
#include "simhost/image/LockedSource.h"
#include "simhost/image/TiffHandle.h"
#include "simhost/image/TiffLzwDecoder.h"

namespace simhost::image {

class TiffReader {
 public:
  // The reader, and `info` as the module would give it (alpha
  // association, samples, tiles, compression named as OpenImageIO names
  // it); or null where libtiff cannot open the file or the layout is not
  // one read here. A file the header check (CheckFootageHeader) has passed,
  // with its `header`: libtiff allocates no more than `max_allocation` for
  // any one thing.
  static std::unique_ptr<TiffReader> Open(ByteSource& file, const FootageHeader& header,
                                          uint64_t max_allocation, KxFootageInfo& info);

  // Rows [ybegin, yend) of every channel at the file's samples, in the
  // machine's byte order, into `data`; empty, or libtiff's message. Holds
  // one strip or tile decoded at a time.
  std::string Read(int32_t ybegin, int32_t yend, std::byte* data);

 private:
  TiffReader(std::unique_ptr<TiffHandle> handle, ByteSource& file, const KxFootageInfo& info);
  std::string ReadStrips(int32_t ybegin, int32_t yend, std::byte* data);
  std::string ReadTiles(int32_t ybegin, int32_t yend, std::byte* data);
  // Strip `strip` of `bytes` bytes into chunk_, by libtiff or by lzw_.
  std::string DecodeStrip(uint32_t strip, std::size_t bytes);
  // Rows of chunk_ into `data`, their differencing undone where lzw_
  // decoded them.
  void CopyRows(const std::byte* rows, std::size_t count, std::byte* data) const;
  std::string Failed(const char* what) const;

  std::unique_ptr<TiffHandle> handle_;
  ByteSource& file_;
  int32_t width_, height_;
  int32_t chunk_width_, chunk_height_;  // a tile's, or a strip's (the image's width)
  bool tiled_;
  std::size_t pixel_bytes_;  // every channel's
  // Strips of LZW, of bytes in the machine's order, whose predictor (none,
  // or horizontal differencing of 8 or 16-bit samples) is undone here as
  // the rows are copied out: decoded by lzw_, not by libtiff.
  bool own_lzw_ = false;
  bool differenced_ = false;
  int sample_bytes_ = 1;
  int samples_ = 1;  // a pixel's
  LzwDecoder lzw_;
  std::vector<std::byte> raw_;  // a strip's bytes, for lzw_
  std::vector<std::byte> chunk_;
  int64_t chunk_held_ = -1;         // the strip in chunk_, or none
  bool chunk_differenced_ = false;  // its predictor still to undo
};

}  // namespace simhost::image
