/*
 * Builds the inputs of the reference tests and runs them through one chosen path. Pairs of channel
 * values are packed into a source and a destination world, a mode record is filled in, and the
 * composited pixels go to an Agreement together with the inputs they came from. The Agreement
 * belongs to the caller, so one verdict can cover many runs.
 */
#include "tests/pixels/Grids.h"

#include <cmath>

namespace pixels_test {

std::vector<PF_TransferMode> ReferenceModes() {
  std::vector<PF_TransferMode> modes;
  // The scan covers -1 to 63 and keeps the numbers that have a name; a mode outside that range
  // would go untested.
  for (PF_TransferMode m = -1; m < 64; ++m) {
    if (reference::ModeName(m))
      modes.push_back(m);
  }
  return modes;
}

std::string ModeLabel(const testing::TestParamInfo<PF_TransferMode>& info) {
  std::string name = reference::ModeName(info.param);
  for (char& c : name)
    c = c == ' ' ? '_' : c;
  return name;
}

std::vector<Pair> AllPairs(const std::vector<double>& sources,
                           const std::vector<double>& destinations) {
  std::vector<Pair> pairs;
  pairs.reserve(sources.size() * destinations.size());
  for (double s : sources)
    for (double d : destinations)
      pairs.emplace_back(s, d);
  return pairs;
}

std::vector<Pair> AllPairs(const std::vector<double>& values) {
  return AllPairs(values, values);
}

Worlds LayOut(Depth depth, const std::vector<Pair>& colours, const std::vector<Pair>& alphas,
              bool premultiplied) {
  const auto n = static_cast<int32_t>(colours.size());
  // Rounded up, so the three channels have room for every pair, and the modulus below fills spare
  // places from the start. Seven pairs give width 3, with pixel 0 holding pairs 0, 3, 6 and pixel
  // 1 holding 1, 4, 0.
  const int32_t width = (n + 2) / 3;
  const auto height = static_cast<int32_t>(alphas.size());
  Worlds w{Raster(depth, width, height), Raster(depth, width, height)};
  const double white = depth == Depth::F32 ? 1.0 : depth == Depth::U8 ? 255.0 : 32768.0;
  auto times_alpha = [&](double c, double a) {
    // Both factors are in stored units, so one white is divided out: 8-bit 200 at alpha 128 gives
    // 100.39, stored as 100.
    const double v = c * a / white;
    return depth == Depth::F32 ? v : std::floor(v + 0.5);
  };
  for (int32_t y = 0; y < height; ++y) {
    const auto [src_alpha, dst_alpha] = alphas[static_cast<std::size_t>(y)];
    for (int32_t x = 0; x < width; ++x) {
      Stored s{src_alpha, 0, 0, 0}, d{dst_alpha, 0, 0, 0};
      for (int c = 0; c < 3; ++c) {
        const auto [sc, dc] = colours[static_cast<std::size_t>((x + c * width) % n)];
        s[static_cast<std::size_t>(c) + 1] = premultiplied ? times_alpha(sc, src_alpha) : sc;
        d[static_cast<std::size_t>(c) + 1] = dc;
      }
      w.src.Set(x, y, s);
      w.dst.Set(x, y, d);
    }
  }
  return w;
}

// Member by member: the host's record may hold more members.
PF_CompositeMode ModeAt(PF_TransferMode xfer, const Opacity& opacity, bool rgb_only) {
  PF_CompositeMode mode{};
  mode.xfer = xfer;
  mode.rand_seed = 32767;
  mode.opacity = opacity.of_255;
  mode.rgb_only = static_cast<PF_Boolean>(rgb_only);
  mode.opacitySu = opacity.of_32768;
  return mode;
}

void CompositeAndCheck(simhost::pixels::Path path, const Worlds& w, const PF_CompositeMode& mode,
                       PF_ModeFlags flags, Agreement& agreement) {
  Raster src = w.src;
  Raster out = w.dst;
  // A failed assertion leaves only this function: no pixel is checked and the caller carries on.
  ASSERT_TRUE(simhost::pixels::TransferRectOn(path, src.view(), {0, 0, src.width(), src.height()},
                                              out.view(), 0, 0, mode, flags));
  for (int32_t y = 0; y < out.height(); ++y)
    for (int32_t x = 0; x < out.width(); ++x)
      agreement.Check(mode, flags, w.src.Get(x, y), w.dst.Get(x, y), out.Get(x, y));
}

}  // namespace pixels_test
