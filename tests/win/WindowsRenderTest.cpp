// The Windows build renders what the Linux build renders, pixel for pixel:
// kx_render_dump's frames (every menu entry at every depth, placements, a
// sequence on several threads) through Composite.so here and through
// Composite.aex in the cross-built program under Wine.
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "tests/win/RunCommand.h"

namespace kx::test {
namespace {

struct Frame {
  std::string header;     // name, codes, problem count and geometry
  bool rendered = false;  // both codes 0, no host problem, pixels
  std::string pixels;
};

std::vector<Frame> ReadFrames(const std::string& path) {
  std::ifstream file(path, std::ios::binary);
  std::vector<Frame> frames;
  for (std::string header; std::getline(file, header);) {
    std::istringstream fields(header);
    std::string name;
    long pre_err = -1, err = -1, problems = -1, width = 0, height = 0, rowbytes = 0;
    std::size_t size = 0;
    fields >> name >> pre_err >> err >> problems >> width >> height >> rowbytes >> size;
    Frame frame{header, pre_err == 0 && err == 0 && problems == 0 && size > 0,
                std::string(size, '\0')};
    file.read(frame.pixels.data(), static_cast<std::streamsize>(size));
    frames.push_back(std::move(frame));
  }
  return frames;
}

// The Windows program's view of a path of this machine: Wine's drive Z: is /.
std::string UnderWine(const std::string& path) {
  return "Z:" + path;
}

TEST(WindowsBuildUnderWine, RendersWhatTheLinuxBuildRenders) {
  const std::string linux_dump = std::string(KX_OUTPUT_DIR) + "/render-linux.dump";
  const std::string windows_dump = std::string(KX_OUTPUT_DIR) + "/render-windows.dump";
  const CommandOutput linux_run =
      RunCommand(ShellQuoted(KX_LINUX_RENDER_DUMP) + " " + ShellQuoted(KX_LINUX_MODULE) + " " +
                 ShellQuoted(linux_dump));
  ASSERT_EQ(linux_run.status, 0) << linux_run.output;
  const CommandOutput windows_run = RunCommand(
      ShellQuoted(KX_WINE_SH) + " run " + ShellQuoted(KX_WINE_PREFIX) + " " +
      ShellQuoted(KX_WINDOWS_RENDER_DUMP) + " " + ShellQuoted(UnderWine(KX_WINDOWS_MODULE)) + " " +
      ShellQuoted(UnderWine(windows_dump)));
  ASSERT_EQ(windows_run.status, 0) << windows_run.output;

  const std::vector<Frame> expected = ReadFrames(linux_dump);
  const std::vector<Frame> actual = ReadFrames(windows_dump);
  ASSERT_FALSE(expected.empty());
  ASSERT_EQ(actual.size(), expected.size());
  for (std::size_t i = 0; i < expected.size(); ++i) {
    SCOPED_TRACE(expected[i].header);
    EXPECT_TRUE(expected[i].rendered);
    ASSERT_EQ(actual[i].header, expected[i].header);
    if (actual[i].pixels == expected[i].pixels)
      continue;
    std::size_t at = 0;
    while (actual[i].pixels[at] == expected[i].pixels[at])
      ++at;
    ADD_FAILURE() << "pixels differ from byte " << at << " on";
  }
}

}  // namespace
}  // namespace kx::test
