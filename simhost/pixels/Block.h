// Runs of pixels in float, one array per channel, so that the per-pixel rules
// of the transfer modes compile to vector code. Transfers work through these.
#pragma once

#include <cstdint>

#include "simhost/pixels/Convert.h"

namespace simhost::pixels {

inline constexpr int32_t BLOCK = 64;

struct Block {
  alignas(16) float a[BLOCK];
  alignas(16) float r[BLOCK];
  alignas(16) float g[BLOCK];
  alignas(16) float b[BLOCK];

  Px Get(int32_t i) const { return {a[i], r[i], g[i], b[i]}; }
  void Set(int32_t i, const Px& p) {
    a[i] = p.a;
    r[i] = p.r;
    g[i] = p.g;
    b[i] = p.b;
  }
};

// n (at most BLOCK) pixels of row y from column x.
void LoadBlock(const ConstView& v, int32_t x, int32_t y, int32_t n, Block& out);
// n pixels onto row y from column x, converted as Store does; rgb_only
// leaves alpha alone.
void StoreBlock(const View& v, int32_t x, int32_t y, int32_t n, const Block& in, bool rgb_only);

}  // namespace simhost::pixels
