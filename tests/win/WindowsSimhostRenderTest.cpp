// simhost.exe render under Wine, through Composite.aex, writes what the Linux
// simhost render writes through Composite.so for the same job, byte for
// byte: the bundled sample pair as PAM at 8 and 16 bits (the Windows build
// has no other image type), modes, a stretched top layer at a lower
// resolution, and a sequence rendered on several threads. The printed
// report (sizes, origins, where the top layer landed) must match too.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "simhost/image/ImageFiles.h"
#include "tests/win/RunCommand.h"

namespace kx::test {
namespace {

namespace fs = std::filesystem;

struct Job {
  const char* name;
  int bits;  // of the input files; the outputs' follow --depth
  std::vector<std::string> args;
  std::size_t outputs;  // files written
};

const Job kJobs[] = {
    {"InFront8", 8, {}, 1},
    {"Multiply16", 16, {"--depth", "16", "--mode", "Multiply", "--opacity", "80"}, 1},
    {"StencilLumaWideTopHalfResolution8",
     8,
     {"--mode", "Stencil Luma", "--opacity", "70", "--downsample", "2", "--top-par", "2/1"},
     1},
    {"LinearLightWideTopDownsampled16",
     16,
     {"--depth", "16", "--mode", "Linear Light", "--rgb-only", "off", "--downsample", "2,3", "--top-par", "2/1"},
     1},
    {"OverlaySequenceOnFourThreads",
     8,
     {"--mode", "Overlay", "--frames", "8", "--opacity", "0", "--opacity-to", "100", "--threads", "4"},
     8},
};

void PrintTo(const Job& job, std::ostream* os) { *os << job.name; }

// The Windows program's view of a path of this machine: Wine's drive Z: is /.
std::string UnderWine(const std::string& path) { return "Z:" + path; }

std::string Slurp(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

std::string WithLinuxLineEnds(std::string text) {
  for (std::size_t at; (at = text.find("\r\n")) != std::string::npos;) text.erase(at, 1);
  return text;
}

std::vector<std::string> FileNames(const fs::path& folder) {
  std::vector<std::string> names;
  for (const auto& entry : fs::directory_iterator(folder)) names.push_back(entry.path().filename().string());
  std::sort(names.begin(), names.end());
  return names;
}

// A bundled sample as a PAM file of `bits`.
void ConvertSample(const std::string& name, int bits, const fs::path& to) {
  simhost::image::ReadResult read = simhost::image::ReadImage(fs::path(KX_SAMPLES_DIR) / (name + ".png"));
  ASSERT_TRUE(read.ok()) << read.error;
  const simhost::image::WriteResult written =
      simhost::image::WritePam(read.image.AsView(), to / (name + ".pam"), bits);
  ASSERT_TRUE(written.ok()) << written.error;
}

// The job's command run in `folder`, the output named relative to it, so
// that both builds print the same paths.
std::string RenderCommand(const std::string& program, const std::string& module, const std::string& inputs,
                          const Job& job) {
  std::string command = program + " render --effect " + ShellQuoted(module) + " --layer " +
                        ShellQuoted(inputs + "/bottom.pam") + " --top " + ShellQuoted(inputs + "/top.pam");
  for (const std::string& arg : job.args) command += " " + ShellQuoted(arg);
  return command + " -o out.pam";
}

class WindowsSimhostRender : public testing::TestWithParam<Job> {};

TEST_P(WindowsSimhostRender, WritesWhatTheLinuxBuildWrites) {
  const Job& job = GetParam();
  ASSERT_TRUE(fs::is_regular_file(KX_WINDOWS_SIMHOST))
      << KX_WINDOWS_SIMHOST << " is missing: KX_WINDOWS_BUILD_DIR names a Windows build that has not been built";
  ASSERT_TRUE(fs::is_regular_file(KX_WINDOWS_MODULE)) << KX_WINDOWS_MODULE << " is missing";

  const fs::path root = fs::path(KX_OUTPUT_DIR) / (std::string("simhost-render-") + job.name);
  const fs::path linux_out = root / "linux", windows_out = root / "windows";
  fs::remove_all(root);
  fs::create_directories(linux_out);
  fs::create_directories(windows_out);
  ConvertSample("bottom", job.bits, root);
  ConvertSample("top", job.bits, root);
  if (HasFatalFailure()) return;

  const CommandOutput linux_run =
      RunCommand("cd " + ShellQuoted(linux_out.string()) + " && " +
                 RenderCommand(ShellQuoted(KX_LINUX_SIMHOST), KX_LINUX_MODULE, root.string(), job));
  ASSERT_EQ(linux_run.status, 0) << linux_run.output;
  const CommandOutput windows_run = RunCommand(
      "cd " + ShellQuoted(windows_out.string()) + " && " +
      RenderCommand(ShellQuoted(KX_WINE_SH) + " run " + ShellQuoted(KX_WINE_PREFIX) + " " +
                        ShellQuoted(KX_WINDOWS_SIMHOST),
                    UnderWine(KX_WINDOWS_MODULE), UnderWine(root.string()), job));
  ASSERT_EQ(windows_run.status, 0) << windows_run.output;
  EXPECT_EQ(WithLinuxLineEnds(windows_run.output), linux_run.output);

  const std::vector<std::string> names = FileNames(linux_out);
  ASSERT_EQ(names.size(), job.outputs);
  ASSERT_EQ(FileNames(windows_out), names);
  for (const std::string& name : names) {
    SCOPED_TRACE(name);
    const std::string expected = Slurp(linux_out / name), actual = Slurp(windows_out / name);
    ASSERT_GT(expected.size(), 0u);
    ASSERT_EQ(actual.size(), expected.size());
    const auto [at, ignored] = std::mismatch(expected.begin(), expected.end(), actual.begin());
    EXPECT_TRUE(at == expected.end()) << "the files differ from byte " << at - expected.begin() << " on";
  }
}

INSTANTIATE_TEST_SUITE_P(Jobs, WindowsSimhostRender, testing::ValuesIn(kJobs),
                         [](const testing::TestParamInfo<Job>& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace kx::test
