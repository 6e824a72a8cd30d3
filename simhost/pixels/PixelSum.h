// A fast checksum of a view's pixels: what tells the host that pixels the
// effect may only read have changed.
#pragma once

#include <cstdint>

#include "simhost/pixels/Pixels.h"

namespace simhost::pixels {

// Over the rows' bytes, not the padding between them; 0 for a view without
// pixels.
uint64_t PixelSum(const ConstView& view);

}  // namespace simhost::pixels
