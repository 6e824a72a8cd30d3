// The program on input it cannot use: one line on stderr naming the problem
// and the flag, exit status 2, and no output file (nor a temporary one) left
// behind; an effect's error code: its number and meaning, exit status 1.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <zlib.h>

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "simhost/image/ImageFiles.h"
#include "tests/e2e/CraftedFootage.h"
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

const BadInput BAD_INPUTS[] = {
    {"MissingLayer", {{"--layer", "@missing.png"}}, 2, "missing.png: no such file"},
    {"LayerIsAFolder", {{"--layer", "@folder"}}, 2, "folder is a folder, not a file"},
    {"TruncatedPng", {{"--layer", "@truncated.png"}}, 2, "truncated"},
    {"CorruptExr", {{"--top", "@corrupt.exr"}}, 2, "corrupt.exr"},
    {"TruncatedExr", {{"--top", "@truncated.exr"}}, 2, "truncated.exr"},
    {"NotAnImage", {{"--layer", "@notes.txt"}}, 2, "notes.txt"},
    {"NoLayerGiven", {{"--layer", ""}}, 2, "required"},
    // Refused at once, never waited on: a FIFO without a writer would
    // block open() for ever, and the test's time limit would catch it.
    {"LayerIsAFifo", {{"--layer", "@fifo.png"}}, 2,
     "fifo.png: is a FIFO (named pipe), not a regular file"},
    {"TopIsAFifo", {{"--top", "@fifo.png"}}, 2,
     "fifo.png: is a FIFO (named pipe), not a regular file"},
    {"EffectIsAFifo", {{"--effect", "@fifo.png"}}, 2, "fifo.png: not a regular file"},
    {"LayerIsADevice", {{"--layer", "/dev/zero"}}, 2,
     "/dev/zero: is a character device, not a regular file"},
    {"EffectMissing", {{"--effect", "@missing.so"}}, 2, "missing.so: no such file"},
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
    {"DepthTwelve", {{"--depth", "12"}}, 2, "one of 8, 16, 32 (32: float), not \"12\""},
    {"OutputInAMissingFolder", {{"-o", "@nowhere/out.png"}}, 2, "no such folder"},
    {"OutputOfAnUnknownType",
     {{"-o", "@out.bmp"}},
     2,
     "unknown image type '.bmp' (the types written are .png, .exr, .tif, .tiff, .jpg"},
    // A depth the output's type cannot hold, refused before anything is read or written.
    {"FloatIntoPng",
     {{"--depth", "32"}, {"-o", "@out.png"}},
     2,
     "--output: PNG holds 8 bits and 16 bits per channel, not 32-bit float (--depth 32): "
     "--depth 8 or 16 writes it; the types that hold 32-bit float are OpenEXR (.exr), TIFF "
     "(.tif)"},
    {"SixteenBitsIntoJpeg", {{"--depth", "16"}, {"-o", "@out.jpg"}}, 2,
     "JPEG holds 8 bits per channel, not 16 bits (--depth 16)"},
    {"OutputIsAFolder", {{"-o", "@folder"}}, 2, "folder is a folder; name the image file, e.g. "},
    {"FramesZero", {{"--frames", "0"}}, 2, "1"},
    {"OpacityToWithoutFrames", {{"--opacity-to", "50"}}, 2, "--frames"},
    // The run's memory budget: bytes, or K, M, G.
    {"MaxMemoryNotASize", {{"--max-memory", "4X"}}, 2, "a memory size is a whole number"},
    {"MaxMemoryZero", {{"--max-memory", "0"}}, 2, "not \"0\""},
    {"MaxMemoryBeyondAnyMachine", {{"--max-memory", "99999999999G"}}, 2, "a memory size"},
    // Numbers: NaN and infinity are refused by every flag that takes one.
    {"OpacityNaN", {{"--opacity", "NaN"}}, 2, "NaN is not a number"},
    {"OpacityInfinite", {{"--opacity", "inf"}}, 2, "\"inf\" is infinite"},
    {"OpacityOverflowingToInfinity", {{"--opacity", "1e99999"}}, 2, "is infinite"},
    {"OpacityToNaN", {{"--opacity-to", "nan"}, {"--frames", "2"}}, 2, "NaN is not a number"},
    {"OpacityToMinusInfinity", {{"--opacity-to", "-inf"}, {"--frames", "2"}}, 2, "is infinite"},
    {"FramesNaN", {{"--frames", "nan"}}, 2, "NaN is not a number"},
    {"ThreadsInfinite", {{"--threads", "infinity"}}, 2, "is infinite"},
    {"RatioOfNaN", {{"--par", "nan/1"}}, 2, "N/D"},
    {"RatioOverInfinity", {{"--top-par", "1/inf"}}, 2, "N/D"},
    // An output that is an input, however spelt, before anything is read.
    {"OutputIsTheTopLayer", {{"-o", "@top.png"}}, 2, "top.png is the same file as --top"},
    {"OutputIsTheLayerSpeltAnotherWay", {{"-o", "@./bottom.png"}}, 2, "same file as --layer"},
    {"OutputIsALinkToTheTopLayer", {{"-o", "@top-link.png"}}, 2, "same file as --top"},
    {"OutputIsAHardLinkToTheTopLayer", {{"-o", "@top-hard.png"}}, 2, "same file as --top"},
    {"OutputFrameIsTheLayer",
     {{"-o", "@seq.png"}, {"--frames", "3"}, {"--layer", "@seq_0002.png"}},
     2,
     "seq_0002.png is the same file as --layer"},
    // The module file, checked before it is mapped.
    {"EffectTruncated", {{"--effect", "@cut.so"}}, 2, "cut.so: truncated: loadable segment"},
    {"EffectForAnotherMachine", {{"--effect", "@arm64.so"}}, 2, "an ELF module for arm64"},
    {"EffectIsAFolder", {{"--effect", "@folder"}}, 2, "folder is a folder, not a file"},
    // The effect's pre-render refuses a placement beyond the integer range.
    {"EffectRefusesThePlacement",
     {{"--par", "1/1000000"}, {"--top-par", "1000000/1"}},
     1,
     "516 PF_Err_BAD_CALLBACK_PARAM (a callback was given a bad parameter)"},
    // A top layer stretched 100000 times makes an output larger than the
    // host lends; requested small, the stretched top layer is larger still.
    {"EffectOutOfMemory",
     {{"--top-par", "100000/1"}, {"--bbox", "union"}},
     1,
     "the output, both layers' union, would be 3,200,000×48 pixels, more than the host lends "
     "(256 MiB a world); the effect's smart render returned 4 PF_Err_OUT_OF_MEMORY (out of "
     "memory)"},
    {"StretchedTopLayerTooLarge",
     {{"--top-par", "100000/1"}, {"--region", "0,0,64,48"}},
     1,
     "the stretched top layer would be 3,200,000×24 pixels, more than the host lends"},
};

// One line on stderr saying `says`; with status 2 also naming `flag`, and
// nothing on stdout.
void ExpectRefusal(const ProgramRun& run, int status, const std::string& says,
                   const std::string& flag) {
  EXPECT_EQ(run.status, status) << run.err;
  ASSERT_FALSE(run.err.empty());
  EXPECT_EQ(run.err.find('\n'), run.err.size() - 1) << "one line: " << run.err;
  EXPECT_EQ(run.err.rfind("simhost: ", 0), 0u) << run.err;
  EXPECT_NE(run.err.find(says), std::string::npos) << run.err;
  if (status == 2) {
    EXPECT_NE(run.err.find(flag), std::string::npos) << "names " << flag << ": " << run.err;
    EXPECT_EQ(run.out, "");
  }
}

std::string FileBytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

// Every file's bytes by name (a folder's or a FIFO's as ""): the inputs must
// be untouched.
std::map<std::string, std::string> Contents(const Scratch& scratch) {
  std::map<std::string, std::string> contents;
  for (const std::string& name : scratch.Files()) {
    const bool regular = std::filesystem::is_regular_file(scratch / name);
    contents[name] = regular ? FileBytes(scratch / name) : "";
  }
  return contents;
}

// The built module, marked as one for arm64 (ELF e_machine 183).
void WriteForeignModule(const std::string& path) {
  std::string bytes = FileBytes(EffectModule());
  bytes[18] = static_cast<char>(183);
  bytes[19] = 0;
  std::ofstream(path, std::ios::binary) << bytes;
}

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
  ASSERT_EQ(mkfifo((scratch / "fifo.png").c_str(), 0600), 0);
  std::filesystem::create_symlink("top.png", scratch / "top-link.png");
  std::filesystem::create_hard_link(scratch / "top.png", scratch / "top-hard.png");
  std::filesystem::copy_file(scratch / "bottom.png", scratch / "seq_0002.png");
  std::filesystem::copy_file(EffectModule(), scratch / "cut.so");
  std::filesystem::resize_file(scratch / "cut.so", 10000);
  WriteForeignModule(scratch / "arm64.so");
  const std::map<std::string, std::string> inputs = Contents(scratch);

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
  const ProgramRun run = InProcess(args);

  ExpectRefusal(run, c.status, c.says,
                c.flags.front().first == "-o" ? "--output" : c.flags.front().first);
  EXPECT_EQ(Contents(scratch), inputs) << "nothing written, not even a temporary file";
}

INSTANTIATE_TEST_SUITE_P(Cases, BadInputTest, testing::ValuesIn(BAD_INPUTS),
                         [](const auto& info) { return std::string(info.param.name); });

// Image files that claim more pixels than they hold, or more than the run
// may allocate: refused from their headers, before anything is decoded,
// so that the run stays small whatever the header says.
struct HostileImage {
  const char* name;
  const char* file;  // in the image fuzz targets' seed corpus, or "made.png": see MakeZeroPng
  Flags flags;       // over --effect, --layer FILE and -o
  const char* says;  // part of the stderr line, after the file's name
};

void PrintTo(const HostileImage& c, std::ostream* os) {
  *os << c.name;
}

const HostileImage HOSTILE_IMAGES[] = {
    {"PngTooLarge",
     "png/header_100000.png",
     {},
     "too large: 100000x100000 pixels at 8 bits per channel need 37.3 GiB (40000000000 bytes), "
     "over the memory limit of 4 GiB"},
    {"PngTooLargeAtTheSidesLimit",
     "png/header_65535.png",
     {},
     "too large: 65535x65535 pixels at 8 bits per channel need 16.0 GiB (17179344900 bytes), "
     "over the memory limit of 4 GiB"},
    {"PngSideTooLong",
     "png/header_wide_no_pixels.png",
     {},
     "too large: 20000000x1 pixels, and a side may have at most 16777216"},
    {"PngZeroWidth", "png/header_zero_width.png", {}, "corrupt PNG header: 0x1 pixels"},
    {"PngClaimsPixelsItLacks",
     "png/header_8192_16bit_no_pixels.png",
     {},
     "truncated PNG: 8192x8192 pixels need at least 520223 bytes of compressed data, and the "
     "file holds 0"},
    {"PamClaimsPixelsItLacks",
     "pam/header_8192_16bit_no_pixels.pam",
     {},
     "truncated PAM: 0 of 536870912 bytes of pixels"},
    {"PamTooLarge",
     "pam/header_100000.pam",
     {},
     "too large: 100000x100000 pixels at 8 bits per channel need 37.3 GiB"},
    {"ExrTableWithoutChunks",
     "exr/table_8192_no_chunks.exr",
     {},
     "truncated OpenEXR: 8192 chunks of pixels in its table, and not all of them are in the file"},
    // Read at 8 bits a band of float rows at a time: the 8-bit image alone.
    {"ExrTooLarge",
     "exr/header_100000.exr",
     {},
     "too large: 100000x100000 pixels at 8 bits per channel need 37.3 GiB"},
    // Inside the channel list's declared size, what the library would read
    // as one more attribute, of 1.8 GB.
    {"ExrChannelListHidesAnAttribute",
     "exr/chlist_hides_an_attribute.exr",
     {},
     "corrupt OpenEXR header: its channel list"},
    // A second part's header claiming an attribute of 1.6 GB.
    {"ExrSecondPartClaimsMoreThanTheFile",
     "exr/multi_part_second_header_of_1_6GB.exr",
     {},
     "truncated OpenEXR: the file ends in its header"},
    // The library's own message names the file too.
    {"ExrDamagedChunk",
     "exr/zip_checksum_damaged.exr",
     {},
     "corrupt or truncated OpenEXR: Error reading pixel data from image file \"@\""},
    // A valid image whose run in float needs more than the budget: 1 GiB
    // decoded at float, its 8-bit rows converted a few at a time (the lent
    // worlds point into the float image), 1 GiB of output.
    {"FloatRunOverItsBudget",
     "made.png",
     {{"--depth", "32"}, {"--max-memory", "1536M"}},
     "too large: 8192x8192 pixels at 32 bits per channel need 2 GiB (2147483648 bytes), over "
     "the memory limit of 1.5 GiB for the run"},
    // Below the read's own need, the image is refused before the run is counted.
    {"FloatReadOverALowerBudget",
     "made.png",
     {{"--depth", "32"}, {"--max-memory", "1000M"}},
     "too large: 8192x8192 pixels at 32 bits per channel need 1 GiB (1073741824 bytes), over "
     "the memory limit of 1000 MiB"},
    // 2 x 2 at 16 bits read at 8 (16 bytes), and the output world of 16.
    {"SmallRunOverATinyBudget",
     "png/rgba16.png",
     {{"--max-memory", "31"}, {"--depth", "8"}},
     "too large: 2x2 pixels at 8 bits per channel need 32 bytes, over the memory limit of 31 "
     "bytes for the run"},
};

// An 8192 x 8192 RGBA PNG of transparent black, 255 KiB: valid, and made a
// row at a time so that making it costs no more than reading it should.
// Deflating its 256 MiB of rows takes about a second of CPU, for each of
// the two cases that use it.
void MakeZeroPng(const std::string& path) {
  constexpr uint32_t SIDE = 8192;
  std::vector<unsigned char> idat;
  z_stream z{};
  ASSERT_EQ(deflateInit(&z, Z_BEST_COMPRESSION), Z_OK);
  std::vector<unsigned char> row(1 + SIDE * 4), out(1 << 16);
  for (uint32_t y = 0; y <= SIDE; ++y) {
    z.next_in = row.data();
    z.avail_in = y < SIDE ? static_cast<uInt>(row.size()) : 0;
    const int flush = y < SIDE ? Z_NO_FLUSH : Z_FINISH;
    do {
      z.next_out = out.data();
      z.avail_out = static_cast<uInt>(out.size());
      deflate(&z, flush);
      idat.insert(idat.end(), out.data(), out.data() + (out.size() - z.avail_out));
    } while (z.avail_out == 0);
  }
  deflateEnd(&z);
  std::ofstream file(path, std::ios::binary);
  auto chunk = [&](const char* type, const std::vector<unsigned char>& data) {
    const unsigned char length[4] = {static_cast<unsigned char>(data.size() >> 24),
                                     static_cast<unsigned char>(data.size() >> 16),
                                     static_cast<unsigned char>(data.size() >> 8),
                                     static_cast<unsigned char>(data.size())};
    uLong crc = crc32(0, reinterpret_cast<const Bytef*>(type), 4);
    crc = crc32(crc, data.data(), static_cast<uInt>(data.size()));
    const unsigned char check[4] = {
        static_cast<unsigned char>(crc >> 24), static_cast<unsigned char>(crc >> 16),
        static_cast<unsigned char>(crc >> 8), static_cast<unsigned char>(crc)};
    file.write(reinterpret_cast<const char*>(length), 4).write(type, 4);
    file.write(reinterpret_cast<const char*>(data.data()),
               static_cast<std::streamsize>(data.size()));
    file.write(reinterpret_cast<const char*>(check), 4);
  };
  file.write("\x89PNG\r\n\x1a\n", 8);
  chunk("IHDR", {0, 0, SIDE >> 8, 0, 0, 0, SIDE >> 8, 0, 8, 6, 0, 0, 0});
  chunk("IDAT", idat);
  chunk("IEND", {});
}

// The largest resident size, in KiB, of `simhost ARGS` (its output
// dropped): from the kernel's accounting of the child when it is reaped, by
// peak_rss, which starts it from a process smaller than this test's.
long PeakResidentKib(const std::vector<std::string>& args) {
  std::string command = ShellQuoted(KX_PEAK_RSS_PROGRAM) + " " + ShellQuoted(SimhostProgram());
  for (const std::string& arg : args)
    command += " " + ShellQuoted(arg);
  const ProgramRun run = Shell(command);
  return run.status == 0 ? std::atol(run.out.c_str()) : -1;
}

#if defined(__SANITIZE_THREAD__)
constexpr bool THREAD_SANITIZER = true;
#elif defined(__has_feature)
constexpr bool THREAD_SANITIZER = __has_feature(thread_sanitizer);
#else
constexpr bool THREAD_SANITIZER = false;
#endif

class HostileImageTest : public testing::TestWithParam<HostileImage> {};

TEST_P(HostileImageTest, RefusedFromTheHeaderWithinAFewMegabytes) {
  const HostileImage& c = GetParam();
  Scratch scratch;
  const std::string name = fs::path(c.file).filename().string();
  const std::string input = scratch / name;
  if (name == "made.png") {
    MakeZeroPng(input);
  } else {
    fs::copy_file(fs::path(KX_IMAGE_SEEDS) / c.file, input);
  }
  const std::vector<std::string> inputs = scratch.Files();
  // A float run writes a type that holds float.
  const bool in_float = std::find(c.flags.begin(), c.flags.end(),
                                  std::pair<std::string, std::string>{"--depth", "32"}) !=
                        c.flags.end();
  std::vector<std::string> args{"render", "--effect", EffectModule(), "--layer",
                                input,    "-o",       scratch / (in_float ? "out.exr" : "out.png")};
  for (const auto& [flag, value] : c.flags) {
    args.push_back(flag);
    args.push_back(value);
  }
  const ProgramRun run = Simhost(args);

  std::string says = input + ": " + c.says;
  if (const std::size_t at = says.find('@'); at != std::string::npos)
    says.replace(at, 1, input);
  ExpectRefusal(run, 2, "--layer: " + says, "--layer");
  EXPECT_EQ(scratch.Files(), inputs) << "nothing written, not even a temporary file";
  // Under ThreadSanitizer a race it sees in OpenEXR's pool of threads,
  // which is not built for it, is symbolized before its suppression
  // (cmake/tsan-suppressions.txt) drops it: about 90 MB more, whenever the
  // pool's timing shows it. That is the runtime's cost, not the file's.
  if (THREAD_SANITIZER)
    return;
  // Over what the program holds doing nothing (`--version`), which under a
  // sanitizer's runtime is most of 64 MiB by itself: the file's cost.
  const long peak = PeakResidentKib(args);
  const long floor = PeakResidentKib({"--version"});
  EXPECT_GT(peak, 0);
  EXPECT_GT(floor, 0);
  EXPECT_LT(peak - floor, 64 * 1024) << "KiB at the peak, over the program's own " << floor;
}

INSTANTIATE_TEST_SUITE_P(Cases, HostileImageTest, testing::ValuesIn(HOSTILE_IMAGES),
                         [](const auto& info) { return std::string(info.param.name); });

// Files whose headers lie about their strips, tiles, elements, frames or
// samples (CraftedFootage.cpp): refused naming the file, nothing written,
// and the run no larger than the same reader's on a small valid file
// (OpenImageIO's module alone is most of 130 MB) plus 64 MiB.
class CraftedFootageTest : public testing::TestWithParam<CraftedFile> {};

TEST_P(CraftedFootageTest, RefusedNamingTheFileWithinTheReadersOwnPeak) {
  const CraftedFile& c = GetParam();
  Scratch scratch, small;
  const std::string input = scratch / c.name;
  const std::string bytes = c.bytes();
  std::ofstream(input, std::ios::binary) << bytes;
  const std::vector<std::string> inputs = scratch.Files();
  std::vector<std::string> args{"render", "--effect", EffectModule(),     "--layer",
                                input,    "-o",       scratch / "out.png"};
  if (*c.max_memory)
    args.insert(args.end(), {"--max-memory", c.max_memory});
  const ProgramRun run = Simhost(args);

  ExpectRefusal(run, 2, "--layer: " + input + ": " + c.says, "--layer");
  EXPECT_EQ(scratch.Files(), inputs) << "nothing written, not even a temporary file";
  const std::string reference = small / ("small" + fs::path(c.name).extension().string());
  std::ofstream(reference, std::ios::binary) << SmallFileLike(c.name);
  const long peak = PeakResidentKib(args);
  const long own = PeakResidentKib(
      {"render", "--effect", EffectModule(), "--layer", reference, "-o", small / "out.png"});
  EXPECT_GT(peak, 0);
  EXPECT_GT(own, 0);
  EXPECT_LT(peak - own, 64 * 1024) << "KiB at the peak, over the reader's own " << own;
}

INSTANTIATE_TEST_SUITE_P(Cases, CraftedFootageTest, testing::ValuesIn(CraftedFiles()),
                         [](const auto& info) {
                           std::string name = info.param.name;
                           std::replace(name.begin(), name.end(), '.', '_');
                           return name;
                         });

// Frame 1000 + n of the sequence seq.####.png, of side x side pixels.
void WriteFrame(const Scratch& s, int n, int32_t side) {
  WritePng(Solid(side, side, {255, 10, 20, 30}), s / ("seq." + std::to_string(1000 + n) + ".png"));
}

// Sequences whose names are not all frames' files: a FIFO at the end, a
// folder or a link to nothing in the middle. Refused before anything is
// written.
TEST(BadSequence, EveryNameOfThePatternIsAFramesFile) {
  struct Case {
    const char* name;
    void (*make)(const Scratch&);
    const char* says;  // after "--layer: "; @ the scratch folder
  };
  const Case cases[] = {
      {"FifoAsTheLastFrame",
       [](const Scratch& s) {
         WriteFrame(s, 1, 16);
         WriteFrame(s, 2, 16);
         ASSERT_EQ(mkfifo((s / "seq.1003.png").c_str(), 0600), 0);
       },
       "@seq.####.png: @seq.1003.png is a FIFO (named pipe), not a frame's file"},
      {"FolderInTheMiddle",
       [](const Scratch& s) {
         WriteFrame(s, 1, 16);
         fs::create_directory(s / "seq.1002.png");
         WriteFrame(s, 3, 16);
       },
       "@seq.####.png: @seq.1002.png is a folder, not a frame's file"},
      {"LinkToNothing",
       [](const Scratch& s) {
         WriteFrame(s, 1, 16);
         fs::create_symlink("gone.png", s / "seq.1002.png");
       },
       "@seq.####.png: @seq.1002.png is a link to nothing, not a frame's file"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Scratch scratch;
    c.make(scratch);
    const std::vector<std::string> inputs = scratch.Files();
    const ProgramRun run = Simhost({"render", "--effect", EffectModule(), "--layer",
                                    scratch / "seq.####.png", "-o", scratch / "out.%04d.png"});
    std::string says = std::string("--layer: ") + c.says;
    for (std::size_t at; (at = says.find('@')) != std::string::npos;)
      says.replace(at, 1, scratch / "");
    EXPECT_EQ(run.status, 2) << run.err;
    EXPECT_NE(run.err.find(says), std::string::npos) << run.err;
    EXPECT_EQ(scratch.Files(), inputs) << "nothing written";
  }
}

// A layer with a gibibyte after its image (sparse: nothing on disk): never
// read, so the run stays small; refused, naming the file, where that is more
// than the memory limit.
TEST(LongInput, BytesAfterTheImageAreNeverRead) {
  struct Case {
    const char* file;  // in the image fuzz targets' seed corpus
    const char* max_memory;
    int status;
    const char* says;  // after "--layer: FILE: "; "" for a run that succeeds
  };
  const char* const too_long =
      "too long: 1 GiB (1073741824 bytes) after the end of its image, over the memory limit of "
      "1 MiB";
  const Case cases[] = {
      {"png/rgba8.png", "1M", 2, too_long},
      {"pam/rgba8.pam", "1M", 2, too_long},
      {"exr/float_zip.exr", "1M", 2, too_long},
      {"png/rgba8.png", "", 0, ""},
      {"pam/rgba8.pam", "", 0, ""},
      {"exr/float_zip.exr", "", 0, ""},
  };
  const long floor = PeakResidentKib({"--version"});  // the program's own, as above
  EXPECT_GT(floor, 0);
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.file) + (*c.max_memory ? " within 1M" : ""));
    Scratch scratch;
    const std::string input = scratch / fs::path(c.file).filename().string();
    fs::copy_file(fs::path(KX_IMAGE_SEEDS) / c.file, input);
    fs::resize_file(input, fs::file_size(input) + (uint64_t{1} << 30));
    std::vector<std::string> args{"render", "--effect", EffectModule(),     "--layer",
                                  input,    "-o",       scratch / "out.pam"};
    if (*c.max_memory) {
      args.push_back("--max-memory");
      args.push_back(c.max_memory);
    }
    const ProgramRun run = Simhost(args);
    if (c.status == 0) {
      EXPECT_EQ(run.status, 0) << run.err;
    } else {
      ExpectRefusal(run, c.status, "--layer: " + input + ": " + c.says, "--layer");
    }
    const long peak = PeakResidentKib(args);
    EXPECT_GT(peak, 0);
    EXPECT_LT(peak - floor, 64 * 1024) << "KiB at the peak, over the program's own " << floor;
  }
}

// `simhost info` takes --effect as it is (no check by the option parser):
// the module file check speaks for itself.
TEST(BadModuleFile, InfoSaysWhatIsWrong) {
  Scratch scratch;
  std::filesystem::create_directory(scratch / "folder");
  std::filesystem::copy_file(EffectModule(), scratch / "cut.so");
  std::filesystem::resize_file(scratch / "cut.so", 10000);
  WriteForeignModule(scratch / "arm64.so");
  const std::vector<std::string> inputs = scratch.Files();
  const std::pair<const char*, const char*> cases[] = {
      {"folder", "folder: is a folder, not a module file"},
      {"cut.so", "cut.so: truncated: loadable segment"},
      {"arm64.so", "arm64.so: an ELF module for arm64, not x86-64"},
  };
  for (const auto& [file, says] : cases) {
    const ProgramRun run = Simhost({"info", "--effect", scratch / file});
    EXPECT_EQ(run.status, 2) << file << ": " << run.err;
    EXPECT_EQ(run.out, "");
    EXPECT_NE(run.err.find(says), std::string::npos) << run.err;
    EXPECT_EQ(run.err.find('\n'), run.err.size() - 1) << "one line: " << run.err;
  }
  EXPECT_EQ(scratch.Files(), inputs);
}

// A bare file name is the file in the current folder, not a name for the
// system's library search.
TEST(EffectPath, ABareNameIsTheFileInTheCurrentFolder) {
  Scratch scratch;
  std::filesystem::copy_file(EffectModule(), scratch / "Composite.so");
  WritePng(Bottom(), scratch / "bottom.png");
  const ProgramRun info = Simhost({"info", "--effect", "Composite.so"}, scratch / "");
  EXPECT_EQ(info.status, 0) << info.err;
  const ProgramRun render =
      Simhost({"render", "--effect", "Composite.so", "--layer", "bottom.png", "-o", "out.png"},
              scratch / "");
  EXPECT_EQ(render.status, 0) << render.err;
  EXPECT_EQ(scratch.Files(), (std::vector<std::string>{"Composite.so", "bottom.png", "out.png"}));
}

// A sheet renders each entry as a render does, through the same
// composition: over the budget, it refuses with the render's line before it
// writes anything, its folder included.
TEST(BadSheetInput, OverTheBudgetAsARender) {
  Scratch scratch;
  WritePng(Bottom(), scratch / "bottom.png");
  WritePng(Top(), scratch / "top.png");
  const std::vector<std::string> inputs = scratch.Files();
  const std::vector<std::string> flags{
      "--effect", EffectModule(),      "--layer",      scratch / "bottom.png",
      "--top",    scratch / "top.png", "--max-memory", "16K"};
  std::vector<std::string> render{"render"}, sheet{"sheet"};
  render.insert(render.end(), flags.begin(), flags.end());
  sheet.insert(sheet.end(), flags.begin(), flags.end());
  render.insert(render.end(), {"-o", scratch / "out.png"});
  sheet.insert(sheet.end(), {"-o", scratch / "sheet"});
  const ProgramRun rendered = InProcess(render);
  const ProgramRun sheeted = InProcess(sheet);
  EXPECT_EQ(rendered.status, 2);
  EXPECT_EQ(sheeted.status, 2);
  EXPECT_EQ(rendered.err, "simhost: --layer: " + scratch / "bottom.png" +
                              ": too large: 64x48 pixels at 8 bits per channel need 27 KiB "
                              "(27648 bytes), over the memory limit of 16 KiB for the run\n");
  EXPECT_EQ(sheeted.err, rendered.err);
  EXPECT_EQ(sheeted.out, "");
  EXPECT_EQ(scratch.Files(), inputs) << "nothing written";
}

TEST(BadSheetInput, FolderInAMissingFolder) {
  Scratch scratch;
  WritePng(Bottom(), scratch / "bottom.png");
  const ProgramRun run = InProcess({"sheet", "--effect", EffectModule(), "--layer",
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
      InProcess({"sheet", "--effect", EffectModule(), "--layer", scratch / "sheet/input-layer.png",
                 "--top", scratch / "sheet/06-multiply.png", "-o", scratch / "sheet"});
  EXPECT_EQ(run.status, 2);
  EXPECT_NE(run.err.find("input-layer.png is the same file as --layer"), std::string::npos)
      << run.err;
  EXPECT_EQ(MaxDifference(ReadFile(scratch / "sheet/input-layer.png"), Bottom()), 0.0f);
  EXPECT_EQ(MaxDifference(ReadFile(scratch / "sheet/06-multiply.png"), Top()), 0.0f);
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(scratch / "sheet"),
                          std::filesystem::directory_iterator()),
            2);
}

// The sheet's file names come from the effect's menu: an input among them
// is found once the effect is loaded, before anything is written.
TEST(BadSheetInput, AnEntryFileIsTheLayer) {
  Scratch scratch;
  std::filesystem::create_directory(scratch / "sheet");
  const std::string layer = scratch / "sheet/03-in-front.png";
  WritePng(Bottom(), layer);
  const std::string before = FileBytes(layer);
  const ProgramRun run =
      InProcess({"sheet", "--effect", EffectModule(), "--layer", layer, "-o", scratch / "sheet"});
  EXPECT_EQ(run.status, 2);
  EXPECT_EQ(run.err, "simhost: --output: " + layer +
                         " is the same file as --layer: the run would overwrite its input\n");
  std::vector<std::string> in_sheet;
  for (const auto& entry : std::filesystem::directory_iterator(scratch / "sheet"))
    in_sheet.push_back(entry.path().filename().string());
  EXPECT_EQ(in_sheet, std::vector<std::string>{"03-in-front.png"});
  EXPECT_EQ(FileBytes(layer), before) << "the layer is untouched";
}

}  // namespace
}  // namespace e2e
