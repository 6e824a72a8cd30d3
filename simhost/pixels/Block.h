// Runs of pixels in float, one array per channel, so that the per-pixel rules
// of the transfer modes compile to vector code. Transfers work through these.
#pragma once

#include <cstdint>

#include "simhost/pixels/Convert.h"
#include "simhost/pixels/Paths.h"

namespace simhost::pixels {

inline constexpr int32_t BLOCK = 64;

// The block loops come in two versions on x86-64: the build's baseline (SSE2)
// and AVX2, chosen per call by what the machine has. The AVX2 versions do
// the same operations in wider registers (no fused multiply-add), so their
// results are the same bit for bit.
#if defined(__x86_64__) && (defined(__GNUC__) || defined(__clang__))
#define SIMHOST_PIXELS_AVX2 __attribute__((target("avx2")))
inline bool HasAvx2() {
  return __builtin_cpu_supports("avx2");
}
#else
#define SIMHOST_PIXELS_AVX2
inline bool HasAvx2() {
  return false;
}
#endif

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

// n (at most BLOCK) pixels of row y from column x, through the path's
// conversions (8-bit pixels have vector ones; the scalar path converts one
// channel at a time).
void LoadBlock(Path path, const ConstView& v, int32_t x, int32_t y, int32_t n, Block& out);
// n pixels onto row y from column x, converted as Store does; rgb_only
// leaves alpha alone.
void StoreBlock(Path path, const View& v, int32_t x, int32_t y, int32_t n, const Block& in,
                bool rgb_only);

}  // namespace simhost::pixels
