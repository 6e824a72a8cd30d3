// The program on input it cannot use: one line on stderr naming the problem
// and the flag, exit status 2, and no output file (nor a temporary one) left
// behind; an effect's error code: its number and meaning, exit status 1.
#include <gtest/gtest.h>

#include <fstream>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "simhost/image/ImageFiles.h"
#include "tests/e2e/E2e.h"

namespace e2e {
namespace {

using Flags = std::vector<std::pair<std::string, std::string>>;  // a value of "" drops the flag

struct BadInput {
  const char* name;
  Flags flags;  // over the defaults: --effect, --layer, --top and -o
  int status;
  const char* says;  // part of the stderr line; the first flag in `flags` must be named too
};

void PrintTo(const BadInput& c, std::ostream* os) {
  *os << c.name;
}

const BadInput kBadInputs[] = {
    {"MissingLayer", {{"--layer", "@missing.png"}}, 2, "does not exist"},
    {"LayerIsAFolder", {{"--layer", "@folder"}}, 2, "directory"},
    {"TruncatedPng", {{"--layer", "@truncated.png"}}, 2, "truncated"},
    {"CorruptExr", {{"--top", "@corrupt.exr"}}, 2, "corrupt.exr"},
    {"TruncatedExr", {{"--top", "@truncated.exr"}}, 2, "truncated.exr"},
    {"NotAnImage", {{"--layer", "@notes.txt"}}, 2, "notes.txt"},
    {"NoLayerGiven", {{"--layer", ""}}, 2, "required"},
    {"EffectMissing", {{"--effect", "@missing.so"}}, 2, "does not exist"},
    {"EffectNotAModule", {{"--effect", "@bottom.png"}}, 2, "bottom.png"},
    {"UnknownMode", {{"--mode", "Linear Lite"}}, 2, "Linear Light, Vivid Light"},
    {"EntryPastTheMenu", {{"--mode", "42"}}, 2, "1..41"},
    {"EntryZero", {{"--mode", "0"}}, 2, "1..41"},
    {"OpacityAbove100", {{"--opacity", "100.5"}}, 2, "100"},
    {"OpacityNegative", {{"--opacity", "-1"}}, 2, "0"},
    {"OpacityNotANumber", {{"--opacity", "half"}}, 2, "half"},
    {"ZeroRatio", {{"--par", "0/1"}}, 2, "N/D"},
    {"ZeroDenominator", {{"--top-par", "3/0"}}, 2, "N/D"},
    {"RatioNotAFraction", {{"--par", "1.5"}}, 2, "N/D"},
    {"RegionOfThree", {{"--region", "0,0,10"}}, 2, "four whole numbers"},
    {"RegionNotNumbers", {{"--region", "0,0,ten,10"}}, 2, "four whole numbers"},
    {"RegionEmpty", {{"--region", "5,5,5,9"}}, 2, "L < R"},
    {"RegionOutsideTheComposite", {{"--region", "1000,1000,1010,1010"}}, 2, "meets nothing"},
    {"DownsampleZero", {{"--downsample", "2,0"}}, 2, "X,Y"},
    {"RgbOnlyNeitherOnNorOff", {{"--rgb-only", "yes"}}, 2, "on or off (or true/false, 1/0"},
    {"DepthTwelve", {{"--depth", "12"}}, 2, "8,16,32"},
    {"OutputInAMissingFolder", {{"-o", "@nowhere/out.png"}}, 2, "no such folder"},
    {"OutputNeitherPngNorExr", {{"-o", "@out.jpg"}}, 2, ".png or .exr"},
    {"OutputIsAFolder", {{"-o", "@folder"}}, 2, "folder is a folder; name the image file, e.g. "},
    {"FramesZero", {{"--frames", "0"}}, 2, "1"},
    {"OpacityToWithoutFrames", {{"--opacity-to", "50"}}, 2, "--frames"},
    // The effect's pre-render refuses a placement beyond the integer range.
    {"EffectRefusesThePlacement",
     {{"--par", "1/1000000"}, {"--top-par", "1000000/1"}},
     1,
     "516 PF_Err_BAD_CALLBACK_PARAM (a callback was given a bad parameter)"},
    // A top layer stretched 100000 times makes an output larger than the
    // host lends; requested small, the stretched top layer is larger still.
    {"EffectOutOfMemory",
     {{"--top-par", "100000/1"}},
     1,
     "the output, both layers' union, would be 3,200,000×48 pixels, more than the host lends "
     "(256 MiB a world); the effect's smart render returned 4 PF_Err_OUT_OF_MEMORY (out of "
     "memory)"},
    {"StretchedTopLayerTooLarge",
     {{"--top-par", "100000/1"}, {"--region", "0,0,64,48"}},
     1,
     "the stretched top layer would be 3,200,000×24 pixels, more than the host lends"},
};

class BadInputTest : public testing::TestWithParam<BadInput> {};

TEST_P(BadInputTest, OneLineOnStderrAndNoOutput) {
  const BadInput& c = GetParam();
  Scratch scratch;
  WritePng(Bottom(), scratch / "bottom.png");
  WritePng(Top(), scratch / "top.png");
  WritePng(Bottom(), scratch / "whole.png");
  std::filesystem::resize_file(scratch / "whole.png", 200);
  std::filesystem::rename(scratch / "whole.png", scratch / "truncated.png");
  ASSERT_TRUE(simhost::image::WriteExr(Top().AsView(), scratch / "truncated.exr").ok());
  std::filesystem::resize_file(scratch / "truncated.exr", 300);
  std::ofstream(scratch / "corrupt.exr") << "v/1\x01" << std::string(64, '\x7f');
  std::ofstream(scratch / "notes.txt") << "not an image\n";
  std::filesystem::create_directory(scratch / "folder");
  const std::vector<std::string> inputs = scratch.Files();

  std::map<std::string, std::string> flags{{"--effect", EffectModule()},
                                           {"--layer", "@bottom.png"},
                                           {"--top", "@top.png"},
                                           {"-o", "@out.png"}};
  for (const auto& [flag, value] : c.flags)
    flags[flag] = value;
  std::vector<std::string> args{"render"};
  for (const auto& [flag, value] : flags) {
    if (value.empty())
      continue;
    args.push_back(flag);
    args.push_back(value[0] == '@' ? scratch / value.substr(1) : value);
  }
  const ProgramRun run = Simhost(args);

  EXPECT_EQ(run.status, c.status) << run.err;
  ASSERT_FALSE(run.err.empty());
  EXPECT_EQ(run.err.find('\n'), run.err.size() - 1) << "one line: " << run.err;
  EXPECT_EQ(run.err.rfind("simhost: ", 0), 0u) << run.err;
  EXPECT_NE(run.err.find(c.says), std::string::npos) << run.err;
  if (c.status == 2) {
    const std::string flag = c.flags.front().first == "-o" ? "--output" : c.flags.front().first;
    EXPECT_NE(run.err.find(flag), std::string::npos) << "names " << flag << ": " << run.err;
    EXPECT_EQ(run.out, "");
  }
  EXPECT_EQ(scratch.Files(), inputs) << "nothing written, not even a temporary file";
}

INSTANTIATE_TEST_SUITE_P(Cases, BadInputTest, testing::ValuesIn(kBadInputs),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(BadSheetInput, FolderInAMissingFolder) {
  Scratch scratch;
  WritePng(Bottom(), scratch / "bottom.png");
  const ProgramRun run = Simhost({"sheet", "--effect", EffectModule(), "--layer",
                                  scratch / "bottom.png", "-o", scratch / "nowhere/sheet"});
  EXPECT_EQ(run.status, 2);
  EXPECT_NE(run.err.find("--output: no such folder"), std::string::npos) << run.err;
  EXPECT_EQ(scratch.Files(), std::vector<std::string>{"bottom.png"});
}

// The sheet writes copies of its inputs into its folder: never over them.
TEST(BadSheetInput, FolderHoldingAnInputUnderASheetName) {
  Scratch scratch;
  std::filesystem::create_directory(scratch / "sheet");
  WritePng(Bottom(), scratch / "sheet/input-layer.png");
  WritePng(Top(), scratch / "sheet/06-multiply.png");
  const ProgramRun run =
      Simhost({"sheet", "--effect", EffectModule(), "--layer", scratch / "sheet/input-layer.png",
               "--top", scratch / "sheet/06-multiply.png", "-o", scratch / "sheet"});
  EXPECT_EQ(run.status, 2);
  EXPECT_NE(run.err.find("--output: the sheet would overwrite its input "), std::string::npos)
      << run.err;
  EXPECT_EQ(MaxDifference(ReadFile(scratch / "sheet/input-layer.png"), Bottom()), 0.0f);
  EXPECT_EQ(MaxDifference(ReadFile(scratch / "sheet/06-multiply.png"), Top()), 0.0f);
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(scratch / "sheet"),
                          std::filesystem::directory_iterator()),
            2);
}

}  // namespace
}  // namespace e2e
