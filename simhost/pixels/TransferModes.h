// The table of the host's transfer modes that TransferRect implements.
#pragma once

#include <cstdint>

#include "simhost/pixels/Block.h"

namespace simhost::pixels {

// Composites one source pixel (straight, its alpha already scaled by the
// opacity) onto one destination pixel (straight); returns the result. The
// opacity itself (0..1) is passed for the rules that weaken by it otherwise.
using PixelFn = Px (*)(const Px& src, const Px& dst, float opacity);
// The same over the first n pixels of a block, the results replacing dst.
using BlockFn = void (*)(const Block& src, Block& dst, int32_t n, float opacity);

struct TransferModeRow {
  PF_TransferMode value;
  const char* name;
  PixelFn pixel;
  BlockFn block;
};

// The row for a mode, or null when it is not implemented.
const TransferModeRow* FindTransferMode(PF_TransferMode mode);

}  // namespace simhost::pixels
