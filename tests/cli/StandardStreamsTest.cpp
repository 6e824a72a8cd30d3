// "-" in-process: --layer or --top read from standard input, -o - writing
// the image to standard output with every message on standard error,
// --output-format, and the refusals around them.
#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "simhost/cli/Program.h"
#include "tests/cli/CliFiles.h"

namespace simhost::cli {
namespace {

class StandardStreamsTest : public CliFolder {};

TEST_F(StandardStreamsTest, LayerFromStandardInput) {
  const ProgramRun run = RunProgram(
      {"render", "--effect", KX_EFFECT_MODULE, "--layer", "-", "-o", Path("out.pam")}, Layer());
  ASSERT_EQ(run.exit_code, 0) << run.err;
  EXPECT_EQ(run.out, "depth: 8 bits per channel, from the layers\n" + Path("out.pam") +
                         ": size 8x6, origin (0,0) in layer coordinates; top layer at (0,0,8,6) "
                         "by host mode 2 (in front)\n");
  EXPECT_EQ(run.err, "");
  EXPECT_EQ(PamPixels(ReadFile(Path("out.pam"))).size(), 8u * 6u * 4u);
}

TEST_F(StandardStreamsTest, TopFromStandardInput) {
  WriteFile(Path("layer.pam"), Layer());
  const ProgramRun run = RunProgram({"render", "--effect", KX_EFFECT_MODULE, "--layer",
                                     Path("layer.pam"), "--top", "-", "-o", Path("out.pam")},
                                    Top());
  ASSERT_EQ(run.exit_code, 0) << run.err;
  EXPECT_NE(run.out.find("top layer at (2,2,6,4)"), std::string::npos) << run.out;
}

// A separator's entry gives the effect's layer alone: the pixels come back
// as they went in.
TEST_F(StandardStreamsTest, StandardInputToStandardOutputKeepsThePixels) {
  const ProgramRun run = RunProgram(
      {"render", "--effect", KX_EFFECT_MODULE, "--layer", "-", "--mode", "4", "-o", "-"}, Layer());
  ASSERT_EQ(run.exit_code, 0) << run.err;
  EXPECT_EQ(run.out.rfind("P7\nWIDTH 8\nHEIGHT 6\n", 0), 0u);
  EXPECT_EQ(PamPixels(run.out), PamPixels(Layer()));
  EXPECT_EQ(run.err,
            "depth: 8 bits per channel, from the layers\n"
            "standard output: size 8x6, origin (0,0) in layer coordinates; top layer not "
            "composited (the effect's layer alone)\n");
}

// Without the image libraries (the Windows build) PNG and OpenEXR are
// refused by name, as a file of theirs would be.
TEST_F(StandardStreamsTest, OutputFormatNamesWhatStandardOutputGets) {
  const struct {
    const char* format;
    std::string signature;
    const char* library;  // what a build without the image libraries lacks, or null
  } formats[] = {
      {"pam", "P7\n", nullptr},
      {"PNG", std::string("\x89PNG\r\n\x1a\n", 8), "PNG files need libpng"},
      {"exr", std::string("\x76\x2f\x31\x01", 4), "OpenEXR files need the OpenEXR library"}};
  WriteFile(Path("layer.pam"), Layer());
  for (const auto& f : formats) {
    SCOPED_TRACE(f.format);
    const ProgramRun run =
        RunProgram({"render", "--effect", KX_EFFECT_MODULE, "--layer", Path("layer.pam"), "-o", "-",
                    "--output-format", f.format, "--quiet"});
#ifdef KX_NO_IMAGE_LIBRARIES
    if (f.library) {
      EXPECT_EQ(run.exit_code, 2);
      EXPECT_EQ(run.out, "");
      EXPECT_EQ(run.err, std::string("simhost: --output-format: ") + f.library +
                             ", which this build lacks: use .pam\n");
      continue;
    }
#endif
    ASSERT_EQ(run.exit_code, 0) << run.err;
    EXPECT_EQ(run.out.substr(0, f.signature.size()), f.signature);
    EXPECT_EQ(run.err, "");
  }
}

struct Refusal {
  const char* name;
  std::vector<std::string> args;  // "@layer": a layer file
  std::string input;
  std::string message;  // the whole of stderr
};

TEST_F(StandardStreamsTest, Refusals) {
  WriteFile(Path("layer.pam"), Layer());
  const std::string layer = Path("layer.pam");
  const Refusal refusals[] = {
      {"BothFromStandardInput",
       {"render", "--layer", "-", "--top", "-", "-o", "@out"},
       Layer(),
       "simhost: --layer and --top are both standard input (-); it holds one image\n"},
      {"Empty",
       {"render", "--layer", "-", "-o", "@out"},
       "",
       "simhost: --layer: standard input is empty\n"},
      {"NotAnImage",
       {"render", "--top", "-", "--layer", layer, "-o", "@out"},
       "not an image\n",
#ifdef KX_NO_IMAGE_LIBRARIES
       "simhost: --top: standard input: not an image file of a type read here (PAM, PGM/PPM)\n"},
#else
       "simhost: --top: standard input: not an image file of a type read here (PNG, OpenEXR, "
       "TIFF, JPEG, DPX, Radiance HDR, PAM, PGM/PPM, Targa)\n"},
#endif
      {"SequenceToStandardOutput",
       {"render", "--layer", layer, "--frames", "2", "-o", "-"},
       "",
       "simhost: -o -: standard output takes one image; a sequence (--frames) is written to "
       "files\n"},
      {"FormatForAFile",
       {"render", "--layer", layer, "--output-format", "pam", "-o", "@out"},
       "",
       "simhost: --output-format is for -o - (standard output); a file's extension names its "
       "format\n"},
      {"UnknownFormat",
       {"render", "--layer", layer, "--output-format", "pmg", "-o", "-"},
       "",
       "simhost: --output-format: an output format is pam, png or exr, not \"pmg\" (did you mean "
       "\"png\"?)\n"},
      {"SheetToStandardOutput",
       {"sheet", "--layer", layer, "-o", "-"},
       "",
       "simhost: --output: a sheet is a folder of images, not standard output (-)\n"},
  };
  for (const Refusal& r : refusals) {
    SCOPED_TRACE(r.name);
    std::vector<std::string> args{r.args.front(), "--effect", KX_EFFECT_MODULE};
    for (std::size_t i = 1; i < r.args.size(); ++i)
      args.push_back(r.args[i] == "@out" ? Path("out.pam") : r.args[i]);
    const ProgramRun run = RunProgram(args, r.input);
    EXPECT_EQ(run.exit_code, 2);
    EXPECT_EQ(run.out, "");
    EXPECT_EQ(run.err, r.message);
    EXPECT_FALSE(std::filesystem::exists(Path("out.pam")));
  }
}

TEST_F(StandardStreamsTest, SheetShowsTheLayerReadFromStandardInput) {
  const ProgramRun run = RunProgram(
      {"sheet", "--effect", KX_EFFECT_MODULE, "--layer", "-", "-o", Path("sheet"), "--quiet"},
      Layer());
  ASSERT_EQ(run.exit_code, 0) << run.err;
  EXPECT_EQ(run.out, "");
  EXPECT_TRUE(std::filesystem::is_regular_file(Path("sheet/index.html")));
#ifdef KX_NO_IMAGE_LIBRARIES
  EXPECT_TRUE(std::filesystem::is_regular_file(Path("sheet/input-layer.pam")));
#else
  EXPECT_TRUE(std::filesystem::is_regular_file(Path("sheet/input-layer.png")));
#endif
  EXPECT_NE(ReadFile(Path("sheet/index.html")).find("layer, also the top layer: standard input"),
            std::string::npos);
}

}  // namespace
}  // namespace simhost::cli
