// Rows of footage as a library gives them (channels interleaved, at the
// file's depth) into the host's rows: what OpenImageIO's path (Footage.cpp)
// and the formats read by their own libraries (JpegDecoder.cpp) share.
#pragma once

#include <cstddef>
#include <cstdint>

#include "simhost/image/FootageModule.h"
#include "simhost/pixels/Pixels.h"

namespace simhost::image {

// Where a channel of the host's pixel comes from in the file's: colour
// from the first three channels that are not alpha (grey from one).
struct Layout {
  int channels = 0;
  int alpha = -1;                // the alpha channel, or none
  int colour[3] = {-1, -1, -1};  // red, green, blue; -1: black
  bool associated = false;       // colour premultiplied by alpha
};

// Alpha is straight whatever the header says where `straight`.
Layout LayoutOf(const KxFootageInfo& info, bool straight);

// One row of file pixels (the layout's channels at `own`) into a host row
// of ARGB at the same depth: associated alpha divided out, grey spread,
// missing alpha opaque; 16-bit samples to the host's 0..32768 unless
// `file_range` (RowConverter::FileRange).
void RowToHost(pixels::Depth own, const std::byte* in, int32_t width, const Layout& l,
               bool file_range, std::byte* host);

}  // namespace simhost::image
