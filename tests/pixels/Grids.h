// Inputs for the reference tests: pairs of (source, destination) channel
// values laid out as worlds, and the transfer_rect settings to run them at.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "HostApi.h"
#include "simhost/pixels/Paths.h"
#include "tests/pixels/Agreement.h"
#include "tests/pixels/Raster.h"

namespace pixels_test {

// The modes the reference defines, and their names as test names
// ("in_front").
std::vector<PF_TransferMode> ReferenceModes();
std::string ModeLabel(const testing::TestParamInfo<PF_TransferMode>& info);

// (source, destination), as stored.
using Pair = std::pair<double, double>;

// Every pair of two lists.
std::vector<Pair> AllPairs(const std::vector<double>& sources,
                           const std::vector<double>& destinations);
std::vector<Pair> AllPairs(const std::vector<double>& values);

// Source and destination worlds of the same size: row k holds alpha pair k,
// and the colour pairs go three to a pixel, channel c of pixel p holding
// pair (p + c n / 3) mod n of the n pairs, so that each pixel's channels
// differ (the non-separable modes see colours, not greys). A premultiplied
// source holds each colour times its alpha, rounded as the depth stores it.
struct Worlds {
  Raster src;
  Raster dst;
};
Worlds LayOut(Depth depth, const std::vector<Pair>& colours, const std::vector<Pair>& alphas,
              bool premultiplied);

// The opacities to run at, as the effect would hand them: none, one step,
// half, full (8-bit and 16-bit forms together).
struct Opacity {
  A_u_char of_255;
  A_u_short of_32768;
};
inline constexpr Opacity OPACITIES[] = {{0, 0}, {1, 1}, {128, 16384}, {255, 32768}};

PF_CompositeMode ModeAt(PF_TransferMode xfer, const Opacity& opacity, bool rgb_only);

// Composites the whole of w.src onto a copy of w.dst at (0, 0) through the
// path and checks every pixel against the reference.
void CompositeAndCheck(simhost::pixels::Path path, const Worlds& w, const PF_CompositeMode& mode,
                       PF_ModeFlags flags, Agreement& agreement);

}  // namespace pixels_test
