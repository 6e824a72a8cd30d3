// Frames of the effect against virtual worlds, for counting instructions
// under callgrind (bench/count-instructions): collection is switched on for
// CountedFrames alone, so set-up, warm-up and exit stay out of the count.
#include <cstdio>
#include <cstdlib>

#include "bench/EffectScene.h"

namespace kx_bench {

constexpr int32_t WIDTH = 1920;
constexpr int32_t HEIGHT = 1080;

__attribute__((noinline)) int CountedFrames(simhost::Frame& frame, int frames) {
  int failures = 0;
  for (int i = 0; i < frames; ++i)
    failures += !RenderFrame(frame, WIDTH, HEIGHT).empty();
  return failures;
}

}  // namespace kx_bench

int main(int argc, char** argv) {
  const int frames = argc > 1 ? std::atoi(argv[1]) : 100;
  std::string error;
  std::unique_ptr<simhost::Host> host = kx_bench::LoadEffect(error);
  if (!host || frames <= 0) {
    std::fprintf(stderr, "bench_effect_count: %s\n",
                 host ? "frames must be positive" : error.c_str());
    return 2;
  }
  kx_bench::SetScene(*host, simhost::PixelMemory::VIRTUAL, simhost::pixels::Depth::U8,
                     kx_bench::WIDTH, kx_bench::HEIGHT);
  simhost::Frame frame = host->NewFrame();
  const std::string failure =
      kx_bench::RenderFrame(frame, kx_bench::WIDTH, kx_bench::HEIGHT);  // warm-up
  if (!failure.empty()) {
    std::fprintf(stderr, "bench_effect_count: %s\n", failure.c_str());
    return 1;
  }
  if (kx_bench::CountedFrames(frame, frames) != 0) {
    std::fprintf(stderr, "bench_effect_count: a counted frame failed\n");
    return 1;
  }
  std::printf("frames %d\n", frames);
  return 0;
}
