// The loaded effect module (the Composite.so this build made) in a simulated
// host, and the scenes the effect benchmarks render: an effect layer and a
// top layer of the same size and pixel aspect ratio, the controls at their
// defaults ("In front", 100 %, RGB Only off).
#pragma once

#include <memory>
#include <string>

#include "simhost/Host.h"

namespace kx_bench {

// Loads the module, registers it and sends the setup commands. Null with
// `error` set when the module cannot be loaded or a command fails.
std::unique_ptr<simhost::Host> LoadEffect(std::string& error);

// The module's MainEntry, for telling its code from the host's.
const void* EffectMainEntry();

// Both layers width × height at `depth`. REAL memory gives them noise
// pixels (bench/TestImages.h); VIRTUAL makes every pixel service return
// at once, leaving the effect's and the host's bookkeeping alone.
void SetScene(simhost::Host& host, simhost::PixelMemory memory, simhost::pixels::Depth depth,
              int32_t width, int32_t height);

// Pre-render of the whole output, then render. Empty when both commands
// succeeded without host problems; otherwise what went wrong.
std::string RenderFrame(simhost::Frame& frame, int32_t width, int32_t height);

}  // namespace kx_bench
