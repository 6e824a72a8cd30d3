// The implementations of the transfer loops, for the tests that force each
// one. TransferRect takes the fastest the machine has; every path gives the
// same result bit for bit.
#pragma once

#include "simhost/pixels/Pixels.h"

namespace simhost::pixels {

enum class Path {
  SCALAR,  // plain C++: the mode's rule called per pixel, no hand-written vector code, no shortcuts
  SSE2,    // the block loops of the build's baseline (SSE2 on x86-64), with the shortcuts
  AVX2,    // the same loops built for AVX2
};

inline constexpr Path PATHS[] = {Path::SCALAR, Path::SSE2, Path::AVX2};

const char* PathName(Path path);
// False for a path this build or machine cannot take.
bool PathAvailable(Path path);
Path FastestPath();

// TransferRect through the given path, which must be available.
bool TransferRectOn(Path path, const ConstView& src, const Rect& src_rect, const View& dst,
                    int32_t x, int32_t y, const PF_CompositeMode& mode, PF_ModeFlags flags);

}  // namespace simhost::pixels
