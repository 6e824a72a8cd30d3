// Images for the compositing benchmarks: every channel, alpha included,
// drawn from a fixed-seed generator, so that no run of pixels is opaque or
// transparent and the per-run shortcuts of 8-bit "in front" never apply.
// That is the kernels' general path: the slowest case, not a typical layer.
#pragma once

#include <cstdint>

#include "simhost/image/Image.h"

namespace kx_bench {

inline constexpr uint32_t IMAGE_SEED = 0x6b78;  // fixed: every run composites the same pixels

// width × height at `depth`; `stream` picks an independent image of the seed.
simhost::image::Image NoiseImage(simhost::pixels::Depth depth, int32_t width, int32_t height,
                                 uint32_t stream);

const char* DepthLabel(simhost::pixels::Depth depth);

}  // namespace kx_bench
