// One composite of two image files through the loaded effect, for
// bench/vs-imagemagick: prints the seconds the simulated host spent in its
// pixel services (fill, copy, transfer_rect) during the render, the median
// over the runs, leaving out file decoding and the layers' lending.
//
// usage: bench_composite_files BOTTOM TOP "MENU NAME" [RUNS]
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "Composite/TransferModes.h"
#include "bench/EffectScene.h"
#include "simhost/image/ImageFiles.h"

namespace {

constexpr PF_ParamIndex TRANSFER_MODE_PARAM = 3;

// The value is the table index plus one, so a match in the first row gives 1 and 0 is free to mean
// that no row matched. A row whose mode is TRANSFER_MODE_NONE is passed over even if its name
// matches.
int MenuEntry(std::string_view name) {
  for (std::size_t i = 0; i < kx::TRANSFER_MODE_MENU.size(); ++i) {
    if (kx::TRANSFER_MODE_MENU[i].name == name &&
        kx::TRANSFER_MODE_MENU[i].mode != kx::TRANSFER_MODE_NONE) {
      return static_cast<int>(i + 1);
    }
  }
  return 0;
}

// Null with `error` set when the file cannot be read; on success `error` is left as it was.
std::shared_ptr<const simhost::image::Image> Load(const char* path, std::string& error) {
  simhost::image::ReadResult read = simhost::image::ReadImage(path);
  if (!read.ok()) {
    error = read.error;
    return nullptr;
  }
  return std::make_shared<const simhost::image::Image>(std::move(read.image));
}

int Fail(const std::string& why) {
  std::fprintf(stderr, "bench_composite_files: %s\n", why.c_str());
  return 2;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 4 || argc > 5)
    return Fail("usage: bench_composite_files BOTTOM TOP \"MENU NAME\" [RUNS]");
  const int entry = MenuEntry(argv[3]);
  // Text that does not start with a number gives 0 here, which the check on RUNS below turns away.
  const int runs = argc == 5 ? std::atoi(argv[4]) : 1;
  if (entry == 0)
    return Fail(std::string("no menu entry named \"") + argv[3] + "\"");
  if (runs <= 0)
    return Fail("RUNS must be positive");
  std::string error;
  std::unique_ptr<simhost::Host> host = kx_bench::LoadEffect(error);
  // Each load runs only if the step before it succeeded, so a null `top` stands for a failure of
  // any of the three, and `error` still holds the text of the one that failed.
  const auto bottom = host ? Load(argv[1], error) : nullptr;
  const auto top = bottom ? Load(argv[2], error) : nullptr;
  if (!top)
    return Fail(error);
  if (bottom->depth != simhost::pixels::Depth::U8 || top->depth != bottom->depth) {
    return Fail("the images must be 8-bit PNG files");
  }

  simhost::Scene& scene = host->scene();
  // The scene has a single depth for both layers, hence the check above that the two images agree.
  scene.depth = bottom->depth;
  scene.effect_layer.ref_width = bottom->width;
  scene.effect_layer.ref_height = bottom->height;
  scene.effect_layer.image = bottom;
  simhost::Layer top_layer;
  top_layer.ref_width = top->width;
  top_layer.ref_height = top->height;
  top_layer.image = top;
  scene.top_layer = top_layer;
  host->inputs().param_values[TRANSFER_MODE_PARAM] = entry;

  std::vector<double> seconds;
  // One frame serves every run, with pre-render sent again before each render.
  simhost::Frame frame = host->NewFrame();
  for (int i = 0; i < runs; ++i) {
    const simhost::PreRenderResult pre = frame.PreRender({0, 0, bottom->width, bottom->height});
    // After a failed pre-render no render is sent; the empty result only fills the variable, and
    // the message below comes from `pre`.
    const simhost::RenderResult render = pre.ok() ? frame.Render() : simhost::RenderResult{};
    if (!pre.ok() || !render.ok())
      return Fail(pre.ok() ? render.ToString() : pre.ToString());
    seconds.push_back(std::chrono::duration<double>(render.pixel_time).count());
  }
  // Only the middle element needs its sorted place. With an even count this is the upper of the
  // two middle values: 4 runs take index 2, the third smallest.
  std::nth_element(seconds.begin(), seconds.begin() + runs / 2, seconds.end());
  std::printf("%.6f\n", seconds[static_cast<std::size_t>(runs / 2)]);
  return 0;
}
