// Layer sequences through the command: each output frame is the still
// render of its frame's pair; any split of the frames into separate runs
// writes the same bytes as one run; the top layer is served at the time the
// effect asks for; and bad sequences are refused before anything is written.
#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "tests/e2e/E2e.h"

namespace e2e {
namespace {

// A file that cannot be opened gives an empty string, not an error. Two missing files would
// therefore compare equal, which is why the tests check that one side is not empty before
// comparing.
std::string Bytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// The format must hold a single %lld conversion, since the number is passed as a long long. The
// width in %04lld is a minimum: 1 gives 0001, and 10000 keeps its five digits.
std::string Name(const char* format, int64_t number) {
  char name[64];
  std::snprintf(name, sizeof name, format, static_cast<long long>(number));
  return name;
}

// Frame k of the plate: opaque, every frame different.
Image PlateFrame(int64_t k) {
  // Red is a ramp that moves one pixel left with each frame, and blue steps with k % 7: 1001 is a
  // multiple of 7, so frames 1001 to 1006 have blue 0, 1/6 and so on up to 5/6. A frame served in
  // place of its neighbour shows in both channels.
  return MakeImage(64, 48, [k](int32_t x, int32_t y) {
    return Argb{1.0f, static_cast<float>((x + k) % 64) / 63.0f, y / 47.0f,
                static_cast<float>(k % 7) / 6.0f};
  });
}

// Frame j of the element: partly transparent, every frame different.
Image ElementFrame(int64_t j) {
  // Alpha is 0.3 + 0.1 (j % 6), so it stays between 0.3 and 0.8 and the plate shows through the
  // element: frame 1 has 0.4, frame 5 has 0.8.
  return MakeImage(32, 24, [j](int32_t x, int32_t y) {
    return Argb{0.3f + 0.1f * static_cast<float>(j % 6), static_cast<float>(j % 5) / 4.0f,
                x / 31.0f, static_cast<float>((x + y + j) % 9) / 8.0f};
  });
}

// The plate is frames 1001 to 1006, the element frames 1 to 5: with
// --top-offset 1000 the element covers composition frames 1001 to 1005.
class FootageTest : public testing::Test {
 protected:
  // The fixture is constructed anew for each test, so a test may delete or add frames in its own
  // set up.
  void SetUp() override {
    for (int64_t k = 1001; k <= 1006; ++k)
      WritePng(PlateFrame(k), scratch / Name("plate.%04lld.png", k));
    for (int64_t j = 1; j <= 5; ++j)
      WritePng(ElementFrame(j), scratch / Name("element.%04lld.png", j));
    // Outputs() iterates over this folder, and a directory_iterator throws on a folder that does
    // not exist.
    fs::create_directory(scratch / "out");
  }
  // The two layers are named in different notations, %04d and ####, so both are read in one
  // command. The offset maps composition frame n to element frame n - 1000.
  std::vector<std::string> Pair() const {
    return {"--layer",      scratch / "plate.%04d.png",
            "--top",        scratch / "element.####.png",
            "--top-offset", "1000"};
  }
  // The output is not part of the pair: the caller passes -o among the added arguments.
  ProgramRun RenderPair(std::vector<std::string> more) const {
    std::vector<std::string> args = Pair();
    args.insert(args.end(), more.begin(), more.end());
    return Render(args);
  }
  // The order of a directory_iterator is unspecified, hence the sort. It compares characters, not
  // frame numbers, and the test of names past 9999 relies on that.
  std::vector<std::string> Outputs() const {
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(scratch / "out"))
      names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
  }
  Scratch scratch;
};

// The sequence run gets no --frame-range, so its six frames must come from the inputs themselves.
// The threads are there to show that frames rendered side by side do not mix.
TEST_F(FootageTest, EachFrameIsTheStillRenderOfItsPair) {
  const ProgramRun run = RenderPair({"--mode", "Overlay", "--opacity", "60", "--threads", "3", "-o",
                                     scratch / "out/comp.%04d.png"});
  ASSERT_EQ(run.status, 0) << run.err;
  EXPECT_NE(run.out.find("6 frames on 3 threads"), std::string::npos) << run.out;
  // The loop stops at 1005 because composition frame 1006 would need element frame 6, which does
  // not exist. That frame is checked separately below.
  for (int64_t n = 1001; n <= 1005; ++n) {
    SCOPED_TRACE(n);
    // The still names one file for each layer and has no --top-offset: for n = 1003 it pairs
    // plate.1003.png with element.0003.png. Mode and opacity must match those of the sequence run.
    const ProgramRun still = Render({"--layer", scratch / Name("plate.%04lld.png", n), "--top",
                                     scratch / Name("element.%04lld.png", n - 1000), "--mode",
                                     "Overlay", "--opacity", "60", "-o", scratch / "still.png"});
    ASSERT_EQ(still.status, 0) << still.err;
    const std::string frame = Bytes(scratch / Name("out/comp.%04lld.png", n));
    // Without this check, two files that were both missing would pass the comparison that follows.
    ASSERT_FALSE(frame.empty());
    EXPECT_EQ(frame, Bytes(scratch / "still.png"));
  }
  // Neighbouring frames must differ, or the comparisons above could not tell a right frame from
  // one rendered with another frame's layers.
  EXPECT_NE(Bytes(scratch / "out/comp.1001.png"), Bytes(scratch / "out/comp.1002.png"));
  // Past the element's last frame the effect's layer is the output, unchanged.
  const Image last = ReadFile(scratch / "out/comp.1006.png");
  EXPECT_EQ(MaxDifference(last, PlateFrame(1006)), 0.0f);
}

// The opacity runs from 10 to 90, so a frame depends on its place in the composition. A run of
// 1004-1006 that started the change again at its own first frame would write other bytes than the
// whole run.
TEST_F(FootageTest, AnySplitIntoRunsWritesWhatOneRunWrites) {
  const std::vector<std::string> animated = {"--mode", "Hard Light",   "--opacity",
                                             "10",     "--opacity-to", "90"};
  // The output f.png has no frame pattern, so the program numbers the names itself; the names
  // collected below expect f_1001.png to f_1006.png.
  auto render = [&](const std::string& folder, std::vector<std::string> more) {
    std::vector<std::string> args = animated;
    args.insert(args.end(), more.begin(), more.end());
    args.insert(args.end(), {"-o", scratch / (folder + "/f.png")});
    const ProgramRun run = RenderPair(args);
    EXPECT_EQ(run.status, 0) << run.err;
  };
  fs::create_directory(scratch / "whole");
  fs::create_directory(scratch / "chunks");
  render("whole", {"--threads", "4"});
  // Out of order, on different numbers of threads.
  render("chunks", {"--frame-range", "1004-1006", "--threads", "1"});
  // The three ranges, 1004-1006, 1001 and 1002-1003, cover the six frames once each, so no run
  // hides a mistake of another by writing over its file.
  render("chunks", {"--frame-range", "1001", "--threads", "2"});
  render("chunks", {"--frame-range", "1002-1003", "--threads", "3"});
  // Lists with steps, as a farm's job file gives them.
  fs::create_directory(scratch / "lists");
  // The step counts from the start of its range: 1001-1005x2 is 1001, 1003 and 1005. The next list
  // adds 1006, then 1002 and 1004, which completes the six.
  render("lists", {"--frame-range", "1001-1005x2", "--threads", "2"});
  render("lists", {"--frame-range", "1006,1002-1004x2", "--threads", "3"});
  std::vector<std::string> names;
  for (int64_t n = 1001; n <= 1006; ++n)
    names.push_back(Name("f_%04lld.png", n));
  EXPECT_EQ(fs::directory_iterator(scratch / "chunks") == fs::directory_iterator(), false);
  for (const std::string& name : names) {
    SCOPED_TRACE(name);
    const std::string whole = Bytes(scratch / ("whole/" + name));
    ASSERT_FALSE(whole.empty());
    EXPECT_EQ(Bytes(scratch / ("chunks/" + name)), whole);
    EXPECT_EQ(Bytes(scratch / ("lists/" + name)), whole);
  }
  // oiiotool's @, one digit each, names the same frames.
  fs::create_directory(scratch / "at");
  std::vector<std::string> args = animated;
  // A step of 5 from 1001 reaches 1006, so the run writes the two ends of the range and nothing
  // between them.
  args.insert(args.end(), {"--frame-range", "1001-1006x5", "-o", scratch / "at/f.@@@@.png"});
  ASSERT_EQ(RenderPair(args).status, 0);
  EXPECT_EQ(Bytes(scratch / "at/f.1001.png"), Bytes(scratch / "whole/f_1001.png"));
  EXPECT_EQ(Bytes(scratch / "at/f.1006.png"), Bytes(scratch / "whole/f_1006.png"));
  EXPECT_FALSE(fs::exists(scratch / "at/f.1002.png"));
  // The opacity and the layers both change between these frames; equal bytes here would mean that
  // the comparisons prove nothing about which frame was written.
  EXPECT_NE(Bytes(scratch / "whole/f_1002.png"), Bytes(scratch / "whole/f_1003.png"));
}

TEST_F(FootageTest, TheTopLayerIsServedAtTheTimeTheEffectAsks) {
  // The test module shows the top layer as it is one frame later, copied
  // over its own layer's top-left corner.
  const ProgramRun run =
      Simhost({"render", "--effect", KX_SHIFTED_TIME_MODULE, "--layer", scratch / "plate.%04d.png",
               "--top", scratch / "element.%04d.png", "--top-offset", "1000", "-o",
               scratch / "out/s.%04d.png", "--mode", "Later"});
  ASSERT_EQ(run.status, 0) << run.err;
  for (int64_t n = 1001; n <= 1006; ++n) {
    SCOPED_TRACE(n);
    const Image out = ReadFile(scratch / Name("out/s.%04lld.png", n));
    const Image plate = PlateFrame(n);
    // At n = 1004 the effect asks for element frame 5, the last. At 1005 and 1006 it asks for
    // frames 6 and 7, which have no file, so the plate alone is expected.
    const bool covered = n + 1 <= 1005;
    // For n = 1001 this is element frame 2. For the last two frames an image is still built, but
    // covered is false and it is not read.
    const Image next = ElementFrame(n + 1 - 1000);
    int wrong = 0;
    for (int32_t y = 0; y < 48; ++y) {
      for (int32_t x = 0; x < 64; ++x) {
        const bool top = covered && x < 32 && y < 24;
        // Differing pixels are counted, so a bad frame gives one failure with a number and not up
        // to 3072 of them.
        wrong += !Same(PixelAt(out, x, y), top ? PixelAt(next, x, y) : PixelAt(plate, x, y));
      }
    }
    EXPECT_EQ(wrong, 0);
  }
}

TEST_F(FootageTest, BadSequencesAreRefusedBeforeAnythingIsWritten) {
  // This leaves a gap inside the plate, with frames on both sides of it, for the first case. The
  // cases about other errors name plate.1001.png or a pattern that fails for its own reason.
  fs::remove(scratch / "plate.1004.png");
  struct Case {
    std::vector<std::string> args;
    std::string says;
  };
  const std::string out = scratch / "out/f.png";
  const std::string plate = scratch / "plate.%04d.png";
  const std::string element = scratch / "element.%04d.png";
  const Case cases[] = {
      {{"--layer", plate, "-o", out}, scratch / "plate.1004.png is missing"},
      {{"--layer", scratch / "nothing.%04d.png", "-o", out}, "matches no file"},
      {{"--layer", scratch / "plate.%04d.%d.png", "-o", out}, "two frame numbers"},
      {{"--layer", scratch / "plate.1001.png", "--top", scratch / "element.%d.png", "-o", out},
       "the files are numbered with 4 digits (element.0001.png): write " +
           (scratch / "element.####.png")},
      {{"--layer", scratch / "plate.1001.png", "--frames", "4", "--frame-range", "3-2", "-o", out},
       "starts after it ends"},
      {{"--layer", scratch / "plate.1001.png", "--top", element, "--frames", "3", "--frame-range",
        "2-4", "-o", out},
       "2-4 is outside the composition's frames, 1-3"},
      {{"--layer", scratch / "plate.1001.png", "-o", scratch / "out/f.%04d.%04d.png"},
       "two frame numbers"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.says);
    const ProgramRun run = Render(c.args);
    EXPECT_EQ(run.status, 2) << run.out;
    EXPECT_NE(run.err.find(c.says), std::string::npos) << run.err;
    // The cases share the output folder, so it has to be empty after each one; a file left by one
    // case would fail the later ones too.
    EXPECT_EQ(Outputs(), std::vector<std::string>{});
  }
}

// Without --top-offset the element stays at composition frames 1 to 5, far from the rendered
// 1001-1002. The run must still succeed, with the warning on standard error.
TEST_F(FootageTest, AnOffsetThatLeavesTheTopOutIsAWarning) {
  const ProgramRun run =
      Render({"--layer", scratch / "plate.%04d.png", "--top", scratch / "element.%04d.png",
              "--frame-range", "1001-1002", "-o", scratch / "out/f.png"});
  ASSERT_EQ(run.status, 0) << run.err;
  EXPECT_NE(run.err.find("warning: --top-offset 0: the top layer has no frame in 1001-1002"),
            std::string::npos)
      << run.err;
  EXPECT_EQ(Outputs(), (std::vector<std::string>{"f_1001.png", "f_1002.png"}));
  // The output equals the plate exactly, so no element frame was composited in place of the
  // missing one.
  EXPECT_EQ(MaxDifference(ReadFile(scratch / "out/f_1002.png"), PlateFrame(1002)), 0.0f);
}

TEST_F(FootageTest, NamesPastFrame9999SortInFrameOrder) {
  // The files are late.9998.png, late.9999.png, late.10000.png and late.10001.png: the #### of the
  // pattern has to match five digits as well as four.
  for (int64_t k = 9998; k <= 10001; ++k)
    WritePng(PlateFrame(k), scratch / Name("late.%04lld.png", k));
  const ProgramRun numbered = Render({"--layer", scratch / "late.####.png", "--top",
                                      scratch / "element.0001.png", "-o", scratch / "out/f.png"});
  ASSERT_EQ(numbered.status, 0) << numbered.err;
  // Names the program numbers itself take the width of the longest frame number, here five digits,
  // so 09999 sorts before 10000.
  EXPECT_EQ(Outputs(),
            (std::vector<std::string>{"f_09998.png", "f_09999.png", "f_10000.png", "f_10001.png"}));
  // The folder is emptied so that the next listing shows the second run's files alone.
  fs::remove_all(scratch / "out");
  fs::create_directory(scratch / "out");
  const ProgramRun patterned = Render({"--layer", scratch / "late.####.png", "--frame-range",
                                       "9999-10000", "-o", scratch / "out/g.%04d.png"});
  ASSERT_EQ(patterned.status, 0) << patterned.err;
  // A pattern given by the user is kept as written: %04d does not widen 9999. The list is in
  // character order, where 1 comes before 9, so frame 10000 stands first.
  EXPECT_EQ(Outputs(), (std::vector<std::string>{"g.10000.png", "g.9999.png"}));
}

}  // namespace
}  // namespace e2e
