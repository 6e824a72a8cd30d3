// The effect's cost per frame: pre-render plus render through the loaded
// module, against a host whose pixel services return at once (virtual
// worlds), so that what remains is the effect's work and the host's
// bookkeeping. Instructions per frame, split between the two, come from
// `make bench-count`; the heap allocations of each command are counted
// here, charged to the effect or the host by bench/AllocationHook.h.
#include <benchmark/benchmark.h>

#include "bench/AllocationHook.h"
#include "bench/BenchMain.h"
#include "bench/EffectScene.h"
#include "bench/TestImages.h"

namespace kx_bench {
namespace {

using simhost::pixels::Depth;

constexpr int32_t WIDTH = 1920;
constexpr int32_t HEIGHT = 1080;

std::unique_ptr<simhost::Host> VirtualScene(benchmark::State& state, Depth depth) {
  std::string error;
  std::unique_ptr<simhost::Host> host = LoadEffect(error);
  if (!host) {
    state.SkipWithError(error.c_str());
    return nullptr;
  }
  SetScene(*host, simhost::PixelMemory::VIRTUAL, depth, WIDTH, HEIGHT);
  return host;
}

void EffectFrame(benchmark::State& state, Depth depth) {
  std::unique_ptr<simhost::Host> host = VirtualScene(state, depth);
  if (!host)
    return;
  simhost::Frame frame = host->NewFrame();
  if (const std::string failure = RenderFrame(frame, WIDTH, HEIGHT); !failure.empty()) {
    state.SkipWithError(failure.c_str());
    return;
  }
  for (auto _ : state) {
    frame.PreRender({0, 0, WIDTH, HEIGHT});
    benchmark::DoNotOptimize(frame.Render().err);
  }
  state.SetItemsProcessed(state.iterations());
}

// A command in which the effect raises a host error (no basic suite) must
// show at least one allocation charged to it: the exception object. Without
// that, a count of zero would prove nothing about the hook.
std::string CheckAttribution(simhost::Host& host) {
  simhost::Frame frame = host.NewFrame();
  frame.settings().inputs.null_basic_suite = true;
  AttributeAllocations attribute;
  frame.PreRender({0, 0, WIDTH, HEIGHT});
  if (attribute.Counts().effect == 0)
    return "the allocation hook charged nothing to the effect when it threw";
  return {};
}

void EffectAllocations(benchmark::State& state, Depth depth) {
  std::unique_ptr<simhost::Host> host = VirtualScene(state, depth);
  if (!host)
    return;
  SetEffectModule(EffectMainEntry());
  if (const std::string failure = CheckAttribution(*host); !failure.empty()) {
    state.SkipWithError(failure.c_str());
    return;
  }
  simhost::Frame frame = host->NewFrame();
  AllocationCounts pre_render, render;
  for (auto _ : state) {
    {
      AttributeAllocations attribute;
      frame.PreRender({0, 0, WIDTH, HEIGHT});
      const AllocationCounts c = attribute.Counts();
      pre_render = {pre_render.effect + c.effect, pre_render.host + c.host,
                    pre_render.other + c.other};
    }
    AttributeAllocations attribute;
    frame.Render();
    const AllocationCounts c = attribute.Counts();
    render = {render.effect + c.effect, render.host + c.host, render.other + c.other};
  }
  const auto per_frame = [&](int64_t n) {
    return benchmark::Counter(static_cast<double>(n), benchmark::Counter::kAvgIterations);
  };
  state.counters["effect_allocs_pre_render"] = per_frame(pre_render.effect);
  state.counters["effect_allocs_render"] = per_frame(render.effect);
  state.counters["host_allocs_frame"] =
      per_frame(pre_render.host + render.host + pre_render.other + render.other);
}

void RegisterAll() {
  for (Depth depth : {Depth::U8, Depth::F32}) {
    const std::string size =
        std::to_string(WIDTH) + "x" + std::to_string(HEIGHT) + "/" + DepthLabel(depth);
    benchmark::RegisterBenchmark(("effect frame/" + size).c_str(), EffectFrame, depth);
    benchmark::RegisterBenchmark(("effect allocations/" + size).c_str(), EffectAllocations, depth)
        ->Iterations(200);
  }
}

}  // namespace
}  // namespace kx_bench

int main(int argc, char** argv) {
  return kx_bench::RunBenchmarks(argc, argv, kx_bench::RegisterAll);
}
