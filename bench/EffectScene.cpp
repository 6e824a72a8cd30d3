/*
 * Brings up the effect in a simulated host and runs single frames of it. LoadEffect comes first,
 * since SetScene fills in the scene of the host it returns and RenderFrame takes a frame made from
 * such a host. Failures travel as text, an empty string meaning success.
 */
#include "bench/EffectScene.h"

#include <dlfcn.h>

#include "bench/TestImages.h"

namespace kx_bench {
namespace {

std::string Failure(const simhost::CommandResult& result) {
  return result.ok() ? std::string() : result.ToString();
}

}  // namespace

std::unique_ptr<simhost::Host> LoadEffect(std::string& error) {
  std::unique_ptr<simhost::Host> host = simhost::Host::Load(KX_COMPOSITE_MODULE, error);
  if (!host)
    return nullptr;
  // The braced list runs all three commands in order before the loop looks at a result, so `error`
  // gets the first failure among them.
  for (const simhost::CommandResult& result :
       {host->Register(), host->GlobalSetup(), host->ParamsSetup()}) {
    error = Failure(result);
    if (!error.empty())
      return nullptr;
  }
  return host;
}

const void* EffectMainEntry() {
  // RTLD_NOLOAD finds the module only if it is already loaded, so this gives null before
  // LoadEffect.
  void* module = dlopen(KX_COMPOSITE_MODULE, RTLD_NOW | RTLD_NOLOAD);
  if (module == nullptr)
    return nullptr;
  const void* entry = dlsym(module, "MainEntry");
  dlclose(module);  // only drops the reference RTLD_NOLOAD took
  return entry;
}

void SetScene(simhost::Host& host, simhost::PixelMemory memory, simhost::pixels::Depth depth,
              int32_t width, int32_t height) {
  simhost::Scene& scene = host.scene();
  scene.memory = memory;
  scene.depth = depth;
  scene.effect_layer = simhost::Layer{};
  scene.effect_layer.ref_width = width;
  scene.effect_layer.ref_height = height;
  // Copied before the images are set, so both layers share their size, and with VIRTUAL memory
  // neither gets an image.
  simhost::Layer top = scene.effect_layer;
  if (memory == simhost::PixelMemory::REAL) {
    scene.effect_layer.image =
        std::make_shared<const simhost::image::Image>(NoiseImage(depth, width, height, 2));
    top.image = std::make_shared<const simhost::image::Image>(NoiseImage(depth, width, height, 1));
  }
  scene.top_layer = top;
}

std::string RenderFrame(simhost::Frame& frame, int32_t width, int32_t height) {
  std::string failure = Failure(frame.PreRender({0, 0, width, height}));
  if (!failure.empty())
    return failure;
  return Failure(frame.Render());
}

}  // namespace kx_bench
