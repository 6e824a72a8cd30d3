// The simulated host's transfer_rect kernel (pixels::TransferRect) on one
// thread, in megapixels per second, beside a memcpy of the same bytes as the
// memory-bandwidth reference. Each iteration composites onto a fresh copy of
// the destination (restored untimed), so that repeated blending cannot walk
// float values into denormals.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstring>
#include <map>
#include <string>
#include <utility>

#include "HostApi.h"
#include "bench/BenchMain.h"
#include "bench/TestImages.h"
#include "simhost/pixels/Pixels.h"

namespace kx_bench {
namespace {

using simhost::image::Image;
using simhost::pixels::Depth;
using Clock = std::chrono::steady_clock;

struct Size {
  int32_t width;
  int32_t height;
};

constexpr Size SIZES[] = {{1920, 1080}, {3840, 2160}};
constexpr Depth DEPTHS[] = {Depth::U8, Depth::U16, Depth::F32};
constexpr PF_TransferMode MODES[] = {PF_Xfer_IN_FRONT, PF_Xfer_ADD, PF_Xfer_MULTIPLY,
                                     PF_Xfer_OVERLAY,  PF_Xfer_HUE, PF_Xfer_MULTIPLY_ALPHA_LUMA};

// Source, destination and the destination's original pixels of one case.
struct Images {
  Image src;
  Image dst;
  Image original;
};

// Builds the images of a case on first use and keeps them for the whole process. References into a
// std::map stay valid as other cases are added, so callers may hold the result.
Images& ImagesFor(Size size, Depth depth) {
  static std::map<std::tuple<int32_t, int32_t, Depth>, Images> cache;
  auto [it, made] = cache.try_emplace({size.width, size.height, depth});
  if (made) {
    // Streams 1 and 2 differ, so the source is never blended onto a copy of itself.
    it->second.src = NoiseImage(depth, size.width, size.height, 1);
    it->second.original = NoiseImage(depth, size.width, size.height, 2);
    // Copying the original also gives dst its full size, which the memcpy calls in the benchmarks
    // rely on.
    it->second.dst = it->second.original;
  }
  return it->second;
}

// Mean seconds per memcpy of each size and depth, for the ratio counter.
std::map<std::tuple<int32_t, int32_t, Depth>, double>& MemcpySeconds() {
  // Memcpy fills this and Transfer reads it, so the memcpy case of a size and depth has to run
  // first.
  static std::map<std::tuple<int32_t, int32_t, Depth>, double> seconds;
  return seconds;
}

double Elapsed(Clock::time_point since) {
  return std::chrono::duration<double>(Clock::now() - since).count();
}

void SetRates(benchmark::State& state, Size size, std::size_t bytes) {
  const double pixels = static_cast<double>(size.width) * size.height;
  // The library multiplies the value by the iterations and divides by the measured time: 1920x1080
  // is 2.0736 Mpx, so 1 ms per iteration shows as 2073.6 Mpx/s.
  state.counters["Mpx/s"] =
      benchmark::Counter(pixels * 1e-6, benchmark::Counter::kIsIterationInvariantRate);
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * bytes));
}

void Memcpy(benchmark::State& state, Size size, Depth depth) {
  Images& images = ImagesFor(size, depth);
  // One byte count serves all three images, because they share size and depth.
  const std::size_t bytes = images.src.bytes.size();
  double total = 0;
  for (auto _ : state) {
    std::memcpy(images.dst.bytes.data(), images.original.bytes.data(),
                bytes);  // untimed restore, as below
    const Clock::time_point start = Clock::now();
    std::memcpy(images.dst.bytes.data(), images.src.bytes.data(), bytes);
    // Makes the compiler treat the copied memory as read, so that it cannot drop the copy.
    benchmark::ClobberMemory();
    const double seconds = Elapsed(start);
    state.SetIterationTime(seconds);
    total += seconds;
  }
  // The library may call this function several times with growing iteration counts; each call
  // replaces the entry, so the last one stands.
  MemcpySeconds()[{size.width, size.height, depth}] =
      total / static_cast<double>(state.iterations());
  SetRates(state, size, bytes);
}

void Transfer(benchmark::State& state, Size size, Depth depth, PF_TransferMode xfer) {
  Images& images = ImagesFor(size, depth);
  const std::size_t bytes = images.src.bytes.size();
  PF_CompositeMode mode{};
  mode.xfer = xfer;
  // Opacity is full in both fields, 255 on the 8-bit scale and 32768 on the 16-bit one, so one
  // mode serves each depth.
  mode.opacity = 255;
  mode.opacitySu = 32768;
  const simhost::pixels::Rect whole{0, 0, size.width, size.height};
  double total = 0;
  for (auto _ : state) {
    std::memcpy(images.dst.bytes.data(), images.original.bytes.data(), bytes);
    const Clock::time_point start = Clock::now();
    const bool drawn = simhost::pixels::TransferRect(
        images.src.AsView(), whole, images.dst.AsView(), 0, 0, mode, PF_MF_Alpha_STRAIGHT);
    benchmark::ClobberMemory();
    const double seconds = Elapsed(start);
    // Tested after the clock is read, so the check is not timed. A refused mode leaves without
    // setting any rates.
    if (!drawn) {
      state.SkipWithError("transfer mode not implemented");
      return;
    }
    state.SetIterationTime(seconds);
    total += seconds;
  }
  SetRates(state, size, bytes);
  // Uses find, not [], because a benchmark filter can leave out the memcpy case; the counter is
  // then omitted instead of dividing by a zero entry. A mean of 6 ms against a 2 ms memcpy gives
  // 3.
  const auto reference = MemcpySeconds().find({size.width, size.height, depth});
  if (reference != MemcpySeconds().end()) {
    state.counters["x_memcpy"] =
        total / static_cast<double>(state.iterations()) / reference->second;
  }
}

// Gives names such as "memcpy/1920x1080/8-bit", which keep size and depth selectable by a filter.
std::string CaseName(const char* what, Size size, Depth depth) {
  return std::string(what) + "/" + std::to_string(size.width) + "x" + std::to_string(size.height) +
         "/" + DepthLabel(depth);
}

void RegisterAll() {
  for (Size size : SIZES) {
    for (Depth depth : DEPTHS) {
      // Registered ahead of the transfer cases of the same size and depth, so that their reference
      // exists when they run. UseManualTime makes the library count only what SetIterationTime
      // reports, which leaves out the restoring copy.
      benchmark::RegisterBenchmark(CaseName("memcpy", size, depth).c_str(), Memcpy, size, depth)
          ->UseManualTime()
          ->Unit(benchmark::kMillisecond);
      for (PF_TransferMode xfer : MODES) {
        const std::string name =
            std::string("transfer_rect ") + simhost::pixels::TransferModeName(xfer);
        benchmark::RegisterBenchmark(CaseName(name.c_str(), size, depth).c_str(), Transfer, size,
                                     depth, xfer)
            ->UseManualTime()
            ->Unit(benchmark::kMillisecond);
      }
    }
  }
}

}  // namespace
}  // namespace kx_bench

int main(int argc, char** argv) {
  return kx_bench::RunBenchmarks(argc, argv, kx_bench::RegisterAll);
}
