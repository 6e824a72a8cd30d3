/*
 * Runs the program, makes its input images and measures its output for the end-to-end tests. A
 * typical test writes images into a Scratch folder, calls Render, which adds the effect module and
 * goes through InProcess, then reads the result with ReadFile and compares it with Expected
 * through MaxDifference. Simhost instead builds a quoted command line for Shell, which captures
 * the output in files. PixelAt brings each depth to the same float scale, so images of different
 * depths can be compared. Several helpers report through googletest and belong inside a running
 * test.
 */
#include "tests/e2e/E2e.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <fstream>
#include <sstream>

#include <sys/wait.h>
#include <unistd.h>

#include "HostApi.h"
#include "simhost/cli/Program.h"
#include "simhost/image/ImageFiles.h"
#include "simhost/pixels/Pixels.h"
#include "tests/reference/ReferenceImages.h"
#include "tests/support/TestScratch.h"

namespace e2e {
namespace {

// Within single quotes the shell treats nothing specially, so only a quote itself needs care: it
// closes the string, adds an escaped quote and reopens, as in 'it'\''s'. An empty argument becomes
// '' and is still passed.
std::string Quoted(const std::string& arg) {
  std::string quoted = "'";
  for (char c : arg)
    quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return quoted + "'";
}

// A file that cannot be opened reads as empty text.
std::string Slurp(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

fs::path TestFolder(const std::string& what) {
  return kx::test::TestScratchPath("kx-e2e-" + what);
}

Argb Clipped(const Argb& p) {
  auto c = [](float v) { return std::clamp(v, 0.0f, 1.0f); };
  return {c(p.a), c(p.r), c(p.g), c(p.b)};
}

// Clamping comes first, since a value past 255 would not fit the byte. Halves round away from
// zero: 0.5 gives 127.5 and is stored as 128.
uint8_t Byte(float v) {
  return static_cast<uint8_t>(std::lround(std::clamp(v, 0.0f, 1.0f) * 255.0f));
}

}  // namespace

ProgramRun InProcess(const std::vector<std::string>& args) {
  const simhost::cli::ProgramRun run = simhost::cli::RunProgram(args);
  return {run.exit_code, run.out, run.err};
}

ProgramRun Simhost(const std::vector<std::string>& args, const std::string& in_folder) {
  // With && a failed cd keeps the program from running in the wrong folder; the status is then
  // that of cd.
  std::string command = in_folder.empty() ? "" : "cd " + Quoted(in_folder) + " && ";
  command += Quoted(KX_SIMHOST_PROGRAM);
  for (const std::string& arg : args)
    command += " " + Quoted(arg);
  return Shell(command);
}

ProgramRun Shell(const std::string& command) {
  const fs::path folder = TestFolder("run");
  fs::create_directories(folder);
  // The braces make the redirections cover the whole command, also one of several parts such as
  // "a; b". The line break before the closing brace ends the last part, so callers need no
  // semicolon.
  const std::string redirected = "{ " + command + "\n} >" + Quoted((folder / "out").string()) +
                                 " 2>" + Quoted((folder / "err").string());
  const int raw = std::system(redirected.c_str());
  ProgramRun run;
  // -1 stands for a shell that could not be started or did not exit normally.
  run.status = raw != -1 && WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
  // Both files must be read before the folder is removed.
  run.out = Slurp(folder / "out");
  run.err = Slurp(folder / "err");
  fs::remove_all(folder);
  return run;
}

std::string ShellQuoted(const std::string& arg) {
  return Quoted(arg);
}

std::string SimhostProgram() {
  return KX_SIMHOST_PROGRAM;
}

ProgramRun Render(const std::vector<std::string>& args) {
  std::vector<std::string> all{"render", "--effect", EffectModule()};
  all.insert(all.end(), args.begin(), args.end());
  return InProcess(all);
}

std::string EffectModule() {
  return KX_EFFECT_MODULE;
}

Scratch::Scratch() : dir_(TestFolder("scratch")) {
  // Anything already at this path goes first, so a test starts with an empty folder.
  fs::remove_all(dir_);
  fs::create_directories(dir_);
}

Scratch::~Scratch() {
  std::error_code ec;
  // The overload with an error code does not throw on a failed removal, which in a destructor
  // would end the program.
  fs::remove_all(dir_, ec);
}

std::vector<std::string> Scratch::Files() const {
  std::vector<std::string> names;
  for (const auto& entry : fs::directory_iterator(dir_))
    names.push_back(entry.path().filename().string());
  // Directory order is unspecified; sorting lets tests compare against a fixed list.
  std::sort(names.begin(), names.end());
  return names;
}

Image MakeImage(int32_t width, int32_t height, const std::function<Argb(int32_t, int32_t)>& pixel) {
  Image image = Image::Blank(Depth::U8, width, height);
  for (int32_t y = 0; y < height; ++y) {
    for (int32_t x = 0; x < width; ++x) {
      const Argb p = pixel(x, y);
      // Alpha comes first in the stored pixel, and PixelAt reads the channels back in that order.
      const PF_Pixel stored{Byte(p.a), Byte(p.r), Byte(p.g), Byte(p.b)};
      // Rows are stepped by rowbytes, not by width times pixel size, so padding at the end of a
      // row is allowed for.
      std::memcpy(
          image.bytes.data() + static_cast<std::size_t>(y) * image.rowbytes + x * sizeof stored,
          &stored, sizeof stored);
    }
  }
  return image;
}

Image Solid(int32_t width, int32_t height, const Argb& colour) {
  return MakeImage(width, height, [&](int32_t, int32_t) { return colour; });
}

Image Bottom() {
  return MakeImage(64, 48, [](int32_t x, int32_t y) {
    // Distance to the nearest border, 0 on the border itself. Alpha rises by a quarter per pixel:
    // at (2, 10) the distance is 2 and alpha 0.5, and from 4 inwards it is 1 outside the hole.
    const float edge = static_cast<float>(std::min({x, 63 - x, y, 47 - y}));
    const bool hole = (x - 20) * (x - 20) + (y - 24) * (y - 24) < 36;
    const float alpha = std::min(1.0f, edge / 4.0f) * (hole ? 0.5f : 1.0f);
    return Argb{alpha, x / 63.0f, y / 47.0f, static_cast<float>((x + y) % 8) / 7.0f};
  });
}

Image Top() {
  return MakeImage(32, 24, [](int32_t x, int32_t y) {
    // The first four columns are clear and the last four opaque; between them alpha runs from 0.25
    // in row 0 to 1 in row 23.
    const float alpha = x < 4     ? 0.0f
                        : x >= 28 ? 1.0f
                                  : 0.25f + 0.75f * static_cast<float>(y) / 23.0f;
    return Argb{alpha, 1.0f - x / 31.0f,
                0.2f + 0.6f * static_cast<float>((x * 7 + y * 3) % 10) / 9.0f,
                static_cast<float>(x * y) / (31.0f * 23.0f)};
  });
}

void WritePng(const Image& image, const std::string& path, int bits) {
  const simhost::image::WriteResult written = simhost::image::WritePng(image.AsView(), path, bits);
  // A fatal assertion returns from this function only, so the caller carries on after a failed
  // write.
  ASSERT_TRUE(written.ok()) << written.error;
}

Image ReadFile(const std::string& path) {
  simhost::image::ReadResult read = simhost::image::ReadImage(path);
  EXPECT_TRUE(read.ok()) << read.error;
  return std::move(read.image);
}

Argb PixelAt(const Image& image, int32_t x, int32_t y) {
  const std::byte* p = image.bytes.data() + static_cast<std::size_t>(y) * image.rowbytes +
                       static_cast<std::size_t>(x) * simhost::pixels::BytesPerPixel(image.depth);
  float c[4];
  for (int i = 0; i < 4; ++i) {
    if (image.depth == Depth::U8) {
      c[i] = static_cast<float>(static_cast<uint8_t>(p[i])) / 255.0f;
    } else if (image.depth == Depth::U16) {
      uint16_t v;
      std::memcpy(&v, p + 2 * i, 2);
      // White is 32768 at this depth, not 65535: a stored 16384 reads as 0.5.
      c[i] = static_cast<float>(v) / 32768.0f;
    } else {
      // Floats are taken as stored and may lie outside 0..1; MaxDifference clips them.
      std::memcpy(&c[i], p + 4 * i, 4);
    }
  }
  return {c[0], c[1], c[2], c[3]};
}

Image Expected(const Image& bottom, const Image& top, const PF_LRect& out, int32_t x, int32_t y,
               const PF_CompositeMode& mode) {
  return reference::Composite(bottom, top, out, x, y, mode);
}

float MaxDifference(const Image& a, const Image& b) {
  EXPECT_EQ(a.width, b.width);
  EXPECT_EQ(a.height, b.height);
  if (a.width != b.width || a.height != b.height)
    return 1e9f;
  float most = 0;
  for (int32_t y = 0; y < a.height; ++y) {
    for (int32_t x = 0; x < a.width; ++x) {
      const Argb p = Clipped(PixelAt(a, x, y)), q = Clipped(PixelAt(b, x, y));
      // Colour differences are weighted by alpha: at alpha 0.5, reds of 1.0 and 0.8 differ by 0.1,
      // and at alpha 0 by nothing.
      const float d[4] = {p.a - q.a, p.a * p.r - q.a * q.r, p.a * p.g - q.a * q.g,
                          p.a * p.b - q.a * q.b};
      for (float v : d)
        most = std::max(most, std::fabs(v));
    }
  }
  return most;
}

bool Same(const Argb& p, const Argb& q) {
  return Byte(p.a) == Byte(q.a) && Byte(p.r) == Byte(q.r) && Byte(p.g) == Byte(q.g) &&
         Byte(p.b) == Byte(q.b);
}

PF_LRect RectOf(const Image& image, const Argb& colour) {
  auto matches = [&](int32_t x, int32_t y) { return Same(PixelAt(image, x, y), colour); };
  // The box starts inside out, so the first match sets all four sides. Right and bottom are
  // exclusive: a single match at (3, 2) gives {3, 2, 4, 3}.
  PF_LRect box{image.width, image.height, 0, 0};
  for (int32_t y = 0; y < image.height; ++y) {
    for (int32_t x = 0; x < image.width; ++x) {
      if (!matches(x, y))
        continue;
      box = {std::min(box.left, x), std::min(box.top, y), std::max(box.right, x + 1),
             std::max(box.bottom, y + 1)};
    }
  }
  // Still inside out means that nothing matched.
  if (box.left >= box.right)
    return {0, 0, 0, 0};
  // The bounds alone would also fit scattered pixels, so a second pass checks that the box is
  // filled.
  for (int32_t y = box.top; y < box.bottom; ++y) {
    for (int32_t x = box.left; x < box.right; ++x) {
      if (!matches(x, y))
        return {-1, -1, -1, -1};  // not one solid rectangle
    }
  }
  return box;
}

}  // namespace e2e
