// simhost.exe render under Wine, through Composite.aex, writes what the Linux
// simhost render writes through Composite.so for the same job, byte for
// byte: the bundled sample pair as PAM at 8 and 16 bits (the Windows build
// has no other image type), modes, a stretched top layer at a lower
// resolution, a sequence rendered on several threads, and the sheet of
// every mode. The printed report (sizes, origins, where the top layer
// landed) must match too.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <sstream>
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

const Job JOBS[] = {
    {"InFront8", 8, {}, 1},
    {"Multiply16", 16, {"--depth", "16", "--mode", "Multiply", "--opacity", "80"}, 1},
    {"StencilLumaWideTopHalfResolution8",
     8,
     {"--mode", "Stencil Luma", "--opacity", "70", "--downsample", "2", "--top-par", "2/1"},
     1},
    {"LinearLightWideTopDownsampled16",
     16,
     {"--depth", "16", "--mode", "Linear Light", "--rgb-only", "off", "--downsample", "2,3",
      "--top-par", "2/1"},
     1},
    {"OverlaySequenceOnFourThreads",
     8,
     {"--mode", "Overlay", "--frames", "8", "--opacity", "0", "--opacity-to", "100", "--threads",
      "4"},
     8},
};

void PrintTo(const Job& job, std::ostream* os) {
  *os << job.name;
}

// The Windows program's view of a path of this machine: Wine's drive Z: is /.
std::string UnderWine(const std::string& path) {
  return "Z:" + path;
}

std::string Slurp(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

std::string WithLinuxLineEnds(std::string text) {
  for (std::size_t at; (at = text.find("\r\n")) != std::string::npos;)
    text.erase(at, 1);
  return text;
}

std::vector<std::string> FileNames(const fs::path& folder) {
  std::vector<std::string> names;
  for (const auto& entry : fs::directory_iterator(folder))
    names.push_back(entry.path().filename().string());
  std::sort(names.begin(), names.end());
  return names;
}

// A bundled sample as a PAM file of `bits`.
void ConvertSample(const std::string& name, int bits, const fs::path& to) {
  simhost::image::ReadResult read =
      simhost::image::ReadImage(fs::path(KX_SAMPLES_DIR) / (name + ".png"));
  ASSERT_TRUE(read.ok()) << read.error;
  const simhost::image::WriteResult written =
      simhost::image::WritePam(read.image.AsView(), to / (name + ".pam"), bits);
  ASSERT_TRUE(written.ok()) << written.error;
}

// `simhost SUBCOMMAND --effect MODULE ARGS...` in the folder `in`.
std::string InFolder(const fs::path& in, const std::string& program, const std::string& module,
                     const std::vector<std::string>& args) {
  std::string command = "cd " + ShellQuoted(in.string()) + " && " + program + " " +
                        ShellQuoted(args.at(0)) + " --effect " + ShellQuoted(module);
  for (std::size_t i = 1; i < args.size(); ++i)
    command += " " + ShellQuoted(args[i]);
  return command;
}

struct Runs {
  fs::path linux_out, windows_out;           // where each build wrote
  std::string linux_report, windows_report;  // what each printed, with Linux line ends
};

// The sample pair as PAM files of `bits` in a new folder named after the
// test, then `simhost ARGS... --layer ../bottom.pam --top ../top.pam` of
// each build run in a folder of its own in there, so that with outputs
// named relative to it both builds print the same paths.
void RunBoth(const std::string& name, int bits, std::vector<std::string> args, Runs& runs) {
  ASSERT_TRUE(fs::is_regular_file(KX_WINDOWS_SIMHOST))
      << KX_WINDOWS_SIMHOST
      << " is missing: KX_WINDOWS_BUILD_DIR names a Windows build that has not been built";
  ASSERT_TRUE(fs::is_regular_file(KX_WINDOWS_MODULE)) << KX_WINDOWS_MODULE << " is missing";
  const fs::path root = fs::path(KX_OUTPUT_DIR) / ("simhost-" + name);
  runs.linux_out = root / "linux";
  runs.windows_out = root / "windows";
  fs::remove_all(root);
  fs::create_directories(runs.linux_out);
  fs::create_directories(runs.windows_out);
  ConvertSample("bottom", bits, root);
  ConvertSample("top", bits, root);
  if (testing::Test::HasFatalFailure())
    return;

  args.insert(args.end(), {"--layer", "../bottom.pam", "--top", "../top.pam"});
  const CommandOutput linux_run =
      RunCommand(InFolder(runs.linux_out, ShellQuoted(KX_LINUX_SIMHOST), KX_LINUX_MODULE, args));
  ASSERT_EQ(linux_run.status, 0) << linux_run.output;
  const CommandOutput windows_run =
      RunCommand(InFolder(runs.windows_out,
                          ShellQuoted(KX_WINE_SH) + " run " + ShellQuoted(KX_WINE_PREFIX) + " " +
                              ShellQuoted(KX_WINDOWS_SIMHOST),
                          UnderWine(KX_WINDOWS_MODULE), args));
  ASSERT_EQ(windows_run.status, 0) << windows_run.output;
  runs.linux_report = linux_run.output;
  runs.windows_report = WithLinuxLineEnds(windows_run.output);
}

// A report's lines in order: a sequence's frames are said as they land,
// in whichever order the threads end them.
std::vector<std::string> SortedLines(const std::string& report) {
  std::vector<std::string> lines;
  std::istringstream in(report);
  for (std::string line; std::getline(in, line);)
    lines.push_back(line);
  std::sort(lines.begin(), lines.end());
  return lines;
}

class WindowsSimhostRender : public testing::TestWithParam<Job> {};

TEST_P(WindowsSimhostRender, WritesWhatTheLinuxBuildWrites) {
  const Job& job = GetParam();
  std::vector<std::string> args{"render", "-o", "out.pam"};
  args.insert(args.end(), job.args.begin(), job.args.end());
  Runs runs;
  RunBoth(std::string("render-") + job.name, job.bits, args, runs);
  if (HasFatalFailure())
    return;
  EXPECT_EQ(SortedLines(runs.windows_report), SortedLines(runs.linux_report));

  const std::vector<std::string> names = FileNames(runs.linux_out);
  ASSERT_EQ(names.size(), job.outputs);
  ASSERT_EQ(FileNames(runs.windows_out), names);
  for (const std::string& name : names) {
    SCOPED_TRACE(name);
    const std::string expected = Slurp(runs.linux_out / name),
                      actual = Slurp(runs.windows_out / name);
    ASSERT_GT(expected.size(), 0u);
    ASSERT_EQ(actual.size(), expected.size());
    const auto [at, ignored] = std::mismatch(expected.begin(), expected.end(), actual.begin());
    EXPECT_TRUE(at == expected.end())
        << "the files differ from byte " << at - expected.begin() << " on";
  }
}

// The sheet: every menu entry, in one start of the Windows program. The
// Linux build writes PNG where the Windows one writes PAM, so the images
// are compared as read back, pixel for pixel, and the pages with the
// extension swapped.
TEST(WindowsSimhostSheet, DrawsEveryEntryAsTheLinuxBuildDoes) {
  Runs runs;
  RunBoth("sheet", 8, {"sheet", "-o", "sheet", "--opacity", "80", "--threads", "4"}, runs);
  if (HasFatalFailure())
    return;
  std::string windows_report = runs.windows_report;  // Windows joins paths with '\\'
  std::replace(windows_report.begin(), windows_report.end(), '\\', '/');
  EXPECT_EQ(windows_report, runs.linux_report);

  const fs::path linux_sheet = runs.linux_out / "sheet", windows_sheet = runs.windows_out / "sheet";
  const std::vector<std::string> names = FileNames(linux_sheet);
  // 41 entries and their thumbnails, the two inputs and index.html.
  ASSERT_EQ(names.size(), 85u);
  std::vector<std::string> expected_names = names;
  for (std::string& name : expected_names) {
    if (name.ends_with(".png"))
      name.replace(name.size() - 4, 4, ".pam");
  }
  ASSERT_EQ(FileNames(windows_sheet), expected_names);
  for (std::size_t i = 0; i < names.size(); ++i) {
    SCOPED_TRACE(names[i]);
    if (names[i] == "index.html") {
      std::string page = Slurp(linux_sheet / names[i]);
      for (const char* png : {".png\"", "(.png, "})
        for (std::size_t at; (at = page.find(png)) != std::string::npos;)
          page.replace(at + (png[0] == '(' ? 1 : 0), 4, ".pam");
      EXPECT_EQ(Slurp(windows_sheet / names[i]), page);
      continue;
    }
    const simhost::image::ReadResult expected = simhost::image::ReadImage(linux_sheet / names[i]);
    const simhost::image::ReadResult actual =
        simhost::image::ReadImage(windows_sheet / expected_names[i]);
    ASSERT_TRUE(expected.ok()) << expected.error;
    ASSERT_TRUE(actual.ok()) << actual.error;
    EXPECT_EQ(actual.image.depth, expected.image.depth);
    EXPECT_EQ(actual.image.width, expected.image.width);
    EXPECT_EQ(actual.image.height, expected.image.height);
    EXPECT_TRUE(actual.image.bytes == expected.image.bytes) << "the pixels differ";
  }
}

INSTANTIATE_TEST_SUITE_P(Jobs, WindowsSimhostRender, testing::ValuesIn(JOBS),
                         [](const testing::TestParamInfo<Job>& info) {
                           return std::string(info.param.name);
                         });

}  // namespace
}  // namespace kx::test
