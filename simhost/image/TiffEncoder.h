// TIFF written with libtiff itself, without OpenImageIO's module: baseline
// RGBA in strips of STRIP_ROWS rows, samples contiguous, alpha marked
// unassociated (the host's colour is straight), 8 or 16-bit unsigned
// integers or 32-bit floats, compressed as TIFF_COMPRESSIONS name them.
// Deflate ("zip", the default) and LZW strips are predicted (horizontal
// differencing for integers, the floating-point predictor for floats, as
// OpenImageIO writes them) and compressed on the threads of the options,
// by libdeflate at libtiff's default level and by TiffLzw.h, and written
// in order as they are made; PackBits and uncompressed strips are libtiff's
// own, on one thread. The geometry's pixel aspect ratio is written as the
// resolutions (pixels per unit across and down, of no unit).
#pragma once

#include <string>

#include "simhost/image/ByteSink.h"
#include "simhost/image/WriteOptions.h"
#include "simhost/pixels/Pixels.h"

namespace simhost::image {

inline constexpr int32_t TIFF_STRIP_ROWS = 32;

// `bits`: 8, 16 or 32 (float).
std::string EncodeTiff(const pixels::ConstView& view, int bits, const WriteOptions& options,
                       ByteSink& sink);

}  // namespace simhost::image
