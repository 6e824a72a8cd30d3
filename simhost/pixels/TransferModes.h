// The table of the host's transfer modes that TransferRect implements.
#pragma once

#include <cstdint>

#include "simhost/pixels/Convert.h"

namespace simhost::pixels {

// Composites one source pixel (straight, its alpha already scaled by the
// opacity) onto one destination pixel (straight); returns the result.
using PixelFn = Px (*)(const Px& src, const Px& dst);
// The same over n pixels, the results replacing dst.
using RowFn = void (*)(const Px* src, Px* dst, int32_t n);

struct TransferModeRow {
  PF_TransferMode value;
  const char* name;
  PixelFn pixel;
  RowFn row;
};

// The row for a mode, or null when it is not implemented.
const TransferModeRow* FindTransferMode(PF_TransferMode mode);

}  // namespace simhost::pixels
