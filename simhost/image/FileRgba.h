// Pixels as integer file formats store them (PNG, PAM): RGBA order, 8 or 16
// bits per channel, 16-bit samples over the full 0..65535 in the machine's
// byte order, colour straight. The host's 16-bit range is 0..32768; the
// two are mapped by rounding to nearest, so a round trip from the host's
// range is exact.
#pragma once

#include "simhost/image/Image.h"

namespace simhost::image {

// The view at `bits` (8 or 16; converted from its own depth as needed), as
// packed RGBA rows. The result's depth is U8 or U16 but its channels are in
// file order and range: it is a buffer to encode, not a host image.
Image ToFileRgba(const pixels::ConstView& view, int bits);

// In place, the reverse: packed RGBA rows of an U8 or U16 image, as
// ToFileRgba makes them, become the host's ARGB at that depth.
void FileRgbaToHost(Image& image);

}  // namespace simhost::image
