// The table of the host's transfer modes that TransferRect implements.
#pragma once

#include <cstdint>
#include <limits>

#include "simhost/pixels/Block.h"

namespace simhost::pixels {

// What a rule takes beyond the two pixels.
struct RuleParams {
  // The opacity itself (0..1), for the rules that weaken by it otherwise
  // than through the source's alpha.
  float opacity = 1.0f;
  // Blend results B(Cb, Cs) are held within these before source-over: 0..1
  // for an integer destination, which holds nothing beyond white; float
  // keeps what the blend gives.
  float blend_lo = -std::numeric_limits<float>::infinity();
  float blend_hi = std::numeric_limits<float>::infinity();
};

// Composites one source pixel (straight, its alpha already scaled by the
// opacity) onto one destination pixel (straight); returns the result.
using PixelFn = Px (*)(const Px& src, const Px& dst, const RuleParams& params);
// The same over the first n pixels of a block, the results replacing dst.
using BlockFn = void (*)(const Block& src, Block& dst, int32_t n, const RuleParams& params);

struct TransferModeRow {
  PF_TransferMode value;
  const char* name;
  const char* rule;    // for people: how it combines the two layers and how opacity enters
  PixelFn pixel;       // the scalar path's, called per pixel
  BlockFn block;       // the block loop of the build's baseline
  BlockFn block_avx2;  // the same loop built for AVX2
};

// The row for a mode, or null when it is not implemented.
const TransferModeRow* FindTransferMode(PF_TransferMode mode);

}  // namespace simhost::pixels
