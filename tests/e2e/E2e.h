// Support for the end-to-end tests: running the simhost program, a scratch
// folder per test, the input images, and the composite the host should
// produce, worked out by the reference on the same inputs.
#pragma once

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "HostApi.h"
#include "simhost/image/Image.h"
#include "tests/e2e/Menu.h"

namespace e2e {

using simhost::image::Image;
using simhost::pixels::Depth;
namespace fs = std::filesystem;

struct Argb {
  float a = 0, r = 0, g = 0, b = 0;  // straight, 1.0 white
};

struct ProgramRun {
  int status = -1;  // the exit status; -1 when the program did not exit normally
  std::string out;
  std::string err;
};

// `simhost ARGS...` run in this process (simhost::cli::RunProgram): its
// exit status and what it printed. For all that needs no process of its own.
ProgramRun InProcess(const std::vector<std::string>& args);
// `simhost ARGS...` as a process of its own, each argument quoted for the
// shell; run in `folder` when one is given. For what only a process shows:
// the current folder, signals, a terminal, its memory.
ProgramRun Simhost(const std::vector<std::string>& args, const std::string& folder = {});
// A shell command line, its output and status captured.
ProgramRun Shell(const std::string& command);
// `arg` quoted for the shell.
std::string ShellQuoted(const std::string& arg);
std::string SimhostProgram();
// `simhost render --effect MODULE ARGS...`, in this process.
ProgramRun Render(const std::vector<std::string>& args);
std::string EffectModule();

// A new empty folder for one test, removed with everything in it.
class Scratch {
 public:
  Scratch();
  ~Scratch();
  Scratch(const Scratch&) = delete;
  Scratch& operator=(const Scratch&) = delete;
  std::string operator/(const std::string& name) const { return (dir_ / name).string(); }
  std::vector<std::string> Files() const;  // names, sorted

 private:
  fs::path dir_;
};

// An 8-bit image of pixel(x, y).
Image MakeImage(int32_t width, int32_t height, const std::function<Argb(int32_t, int32_t)>& pixel);
Image Solid(int32_t width, int32_t height, const Argb& colour);
// The test inputs: a 64 x 48 bottom with soft transparent edges and a
// half-transparent hole, and a 32 x 24 top with colour and alpha ramps;
// between them they cover dark and light, opaque, partial and clear.
Image Bottom();
Image Top();

void WritePng(const Image& image, const std::string& path,
              int bits = 8);              // fails the test on error
Image ReadFile(const std::string& path);  // fails the test on error; empty image then
Argb PixelAt(const Image& image, int32_t x, int32_t y);

// The effect's layer copied into an output of `out` (layer coordinates),
// then `top` composited at layer position (x, y) by transfer_rect with
// `mode` (straight alpha), all in the depth of `bottom`.
Image Expected(const Image& bottom, const Image& top, const PF_LRect& out, int32_t x, int32_t y,
               const PF_CompositeMode& mode);
// The largest difference of premultiplied channels (alpha included), in
// 0..1, of colours clipped to 0..1 as integer depths store them; the images
// must have the same size. A transparent pixel's colour does not count,
// since files may not keep it.
float MaxDifference(const Image& a, const Image& b);

// Equal once stored in 8 bits.
bool Same(const Argb& a, const Argb& b);
// The rectangle of pixels the Same as `colour`: (0,0,0,0) when none are,
// (-1,-1,-1,-1) when they do not fill their bounding rectangle.
PF_LRect RectOf(const Image& image, const Argb& colour);

}  // namespace e2e
