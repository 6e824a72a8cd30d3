// simhost::Run over the real effect: what is refused before any layer is
// read, the events a listener hears as a sequence renders, the workers the
// budget allows, a sequence frame held to its frame's share, and a sheet
// over layers given in memory.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <tuple>
#include <variant>
#include <vector>

#include "simhost/FramePattern.h"
#include "simhost/FrameSequence.h"
#include "simhost/Run.h"
#include "simhost/composition/Workers.h"
#include "simhost/image/ImageFiles.h"
#include "tests/support/TestScratch.h"

namespace simhost {
namespace {

namespace fs = std::filesystem;

std::shared_ptr<const image::Image> Blank(int32_t width, int32_t height) {
  return std::make_shared<const image::Image>(
      image::Image::Blank(pixels::Depth::U8, width, height));
}

class RunTest : public testing::Test {
 protected:
  void SetUp() override {
    folder_ = kx::test::TestScratchPath("kx-run");
    fs::remove_all(folder_);
    fs::create_directories(folder_);
  }
  void TearDown() override { fs::remove_all(folder_); }
  fs::path Path(const std::string& name) const { return folder_ / name; }

  // A 64 x 48 layer and a 32 x 24 top layer in memory, written to out.pam.
  RenderRun Pair() const {
    RenderRun run;
    run.composition.effect = KX_EFFECT_MODULE;
    run.composition.layer = {Blank(64, 48)};
    run.composition.top = LayerSettings{Blank(32, 24)};
    run.output.path = Path("out.pam");
    return run;
  }

  fs::path folder_;
};

// Each case makes one setting unusable while the effect's layer is a file
// that is no image: the run must refuse the setting, which it checks
// first, and so never get to the layer.
struct EarlyRefusal {
  const char* name;
  void (*spoil)(RenderRun& run, const fs::path& folder);
  Setting setting;
  const char* message;  // a part of it
};

const EarlyRefusal EARLY[] = {
    {"UnknownMode",
     [](RenderRun& run, const fs::path&) {
       run.entry = [](const std::vector<std::string>&, Error& error) -> std::optional<A_long> {
         error = Error::BadInput(Setting::MODE, "unknown mode \"Bogus\"");
         return std::nullopt;
       };
     },
     Setting::MODE, "unknown mode"},
    {"EntryPastTheMenu", [](RenderRun& run, const fs::path&) { run.entry = EntryNumber(99); },
     Setting::MODE, "the menu has entries 1..41, not 99"},
    {"DepthTheTypeCannotHold",
     [](RenderRun& run, const fs::path&) { run.composition.depth = pixels::Depth::F32; },
     Setting::OUTPUT, "PAM holds 8 bits and 16 bits per channel, not 32-bit float"},
    {"OutputIsTheLayer",
     [](RenderRun& run, const fs::path& folder) { run.output.path = folder / "layer.png"; },
     Setting::OUTPUT, "is the same file as {layer}"},
    {"NoFolderToWriteInto",
     [](RenderRun& run, const fs::path& folder) {
       run.output.path = folder / "missing" / "out.pam";
     },
     Setting::OUTPUT, "cannot write into the folder"},
    {"BadFramePattern",
     [](RenderRun& run, const fs::path& folder) { run.output.path = folder / "out.%4d.pam"; },
     Setting::OUTPUT, ""},
    {"RangeOutsideTheComposition",
     [](RenderRun& run, const fs::path&) {
       run.frames = 4;
       run.frame_range = FrameList{{FrameRange{3, 9}, 1}};
     },
     Setting::FRAME_RANGE, "is outside the composition's frames, 1-4"},
    {"AnimationWithoutFrames", [](RenderRun& run, const fs::path&) { run.opacity_to = 50.0; },
     Setting::OPACITY_TO, "give {frames} N"},
};

class RunRefusesEarly : public RunTest, public testing::WithParamInterface<EarlyRefusal> {};

TEST_P(RunRefusesEarly, BeforeAnyLayerIsRead) {
  const EarlyRefusal& c = GetParam();
  std::ofstream(Path("layer.png")) << "no image";
  RenderRun run = Pair();
  run.composition.layer = {Path("layer.png")};
  c.spoil(run, folder_);
  std::size_t heard = 0;
  const RunOutcome outcome = simhost::Run(run, [&](const RunEvent&) { ++heard; });
  ASSERT_TRUE(outcome.error);
  EXPECT_EQ(outcome.error->setting, c.setting) << outcome.error->message;
  EXPECT_EQ(outcome.error->kind, Error::Kind::BAD_INPUT);
  EXPECT_NE(outcome.error->message.find(c.message), std::string::npos) << outcome.error->message;
  EXPECT_EQ(outcome.frames, 0u);
  EXPECT_EQ(heard, 0u) << "nothing rendered, nothing to hear";
}

INSTANTIATE_TEST_SUITE_P(Cases, RunRefusesEarly, testing::ValuesIn(EARLY),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(RunTest, TheLayerIsReadOnlyOnceEverythingElseIsUsable) {
  std::ofstream(Path("layer.png")) << "no image";
  RenderRun run = Pair();
  run.composition.layer = {Path("layer.png")};
  const RunOutcome outcome = simhost::Run(run);
  ASSERT_TRUE(outcome.error);
  EXPECT_EQ(outcome.error->setting, Setting::LAYER) << outcome.error->message;
}

// The events of three frames on two workers: each frame's file is there
// when its FrameWritten is heard; progress counts the frames ended.
TEST_F(RunTest, AListenerHearsEachFrameAsItLands) {
  RenderRun run = Pair();
  run.frames = 3;
  run.first_frame = 7;
  run.opacity_to = 0.0;
  run.composition.threads = 2;
  run.output.path = Path("seq.%04d.pam");
  std::vector<RunEvent> heard;
  std::vector<bool> there_when_heard;
  const RunOutcome outcome = simhost::Run(run, [&](const RunEvent& e) {
    heard.push_back(e);
    if (const auto* w = std::get_if<event::FrameWritten>(&e))
      there_when_heard.push_back(fs::exists(w->file));
  });
  ASSERT_FALSE(outcome.error) << outcome.error->message;
  EXPECT_TRUE(outcome.sequence);
  EXPECT_EQ(outcome.frames, 3u);
  EXPECT_EQ(outcome.failed, 0u);
  EXPECT_EQ(outcome.threads, 2);

  ASSERT_GE(heard.size(), 2u);
  const auto* depth = std::get_if<event::DepthChosen>(&heard[0]);
  ASSERT_TRUE(depth) << "the depth comes first, once the layers are open";
  EXPECT_EQ(depth->depth, pixels::Depth::U8);
  EXPECT_FALSE(depth->from_layers);
  EXPECT_EQ(depth->note, "");
  const auto* started = std::get_if<event::Started>(&heard[1]);
  ASSERT_TRUE(started) << "then the frames start";
  EXPECT_EQ(started->frames, 3u);
  EXPECT_EQ(started->threads, 2);
  EXPECT_TRUE(std::holds_alternative<event::Timing>(heard.back())) << "the timing comes last";
  std::vector<int64_t> written;
  std::vector<std::size_t> done;
  for (const RunEvent& e : heard) {
    if (const auto* w = std::get_if<event::FrameWritten>(&e)) {
      written.push_back(w->frame);
      char name[32];
      std::snprintf(name, sizeof name, "seq.%04lld.pam", static_cast<long long>(w->frame));
      EXPECT_EQ(w->file, Path(name).string());
      ASSERT_TRUE(w->opacity);
      EXPECT_DOUBLE_EQ(*w->opacity, w->frame == 7 ? 100.0 : w->frame == 8 ? 50.0 : 0.0);
    }
    if (const auto* p = std::get_if<event::Progress>(&e)) {
      done.push_back(p->done);
      EXPECT_TRUE(p->written);
      EXPECT_EQ(p->total, 3u);
    }
  }
  std::sort(written.begin(), written.end());
  EXPECT_EQ(written, (std::vector<int64_t>{7, 8, 9}));
  EXPECT_EQ(done, (std::vector<std::size_t>{1, 2, 3}));
  EXPECT_EQ(there_when_heard, (std::vector<bool>{true, true, true}));
}

// 64 x 48 and 32 x 24 at 8 bits: 12288 and 3072 bytes held once, and each
// frame's output world of 12288 bytes. Room for two frames, not three.
TEST_F(RunTest, TheBudgetLimitsTheFramesInFlight) {
  RenderRun run = Pair();
  run.frames = 4;
  run.composition.threads = 4;
  run.composition.max_memory = 12288 + 3072 + 2 * 12288 + 100;
  run.output.path = Path("f.pam");
  std::vector<std::string> notes;
  const RunOutcome outcome = simhost::Run(run, [&](const RunEvent& e) {
    if (const auto* n = std::get_if<event::Note>(&e))
      notes.push_back(n->text);
  });
  ASSERT_FALSE(outcome.error) << outcome.error->message;
  EXPECT_EQ(outcome.threads, 2);
  ASSERT_EQ(notes.size(), 1u);
  EXPECT_EQ(notes[0],
            "the memory budget ({max-memory}) holds 2 frames at once: rendering on 2 threads");
}

// A sequence whose third frame is far larger than its first: its header is
// held to its frame's share of the budget before it is decoded.
TEST_F(RunTest, ALargerLaterFrameIsHeldToItsShare) {
  const auto write = [&](int64_t n, int32_t side) {
    const image::Image frame = image::Image::Blank(pixels::Depth::U8, side, side);
    ASSERT_TRUE(
        image::WritePam(frame.AsView(), Path("plate." + std::to_string(n) + ".pam"), 8).ok());
  };
  write(1, 16);
  write(2, 16);
  write(3, 400);
  std::string error;
  const std::optional<FramePattern> pattern =
      ParseFramePattern(Path("plate.%d.pam").string(), error);
  ASSERT_TRUE(pattern) << error;
  const std::optional<FrameSequence> plate = FindFrames(*pattern, error);
  ASSERT_TRUE(plate) << error;
  RenderRun run = Pair();
  run.composition.layer = {*plate};
  run.composition.top.reset();
  run.composition.max_memory = 1 << 20;  // 400 x 400 needs 640000 bytes, and its output as much
  run.output.path = Path("comp.%d.pam");
  std::vector<int64_t> failed;
  const RunOutcome outcome = simhost::Run(run, [&](const RunEvent& e) {
    if (const auto* f = std::get_if<event::FrameFailed>(&e))
      failed.push_back(f->frame);
  });
  ASSERT_TRUE(outcome.error);
  EXPECT_EQ(outcome.error->setting, Setting::LAYER);
  EXPECT_NE(outcome.error->message.find("too large: 400x400 pixels"), std::string::npos)
      << outcome.error->message;
  EXPECT_NE(outcome.error->message.find("for its frame"), std::string::npos)
      << outcome.error->message;
  EXPECT_EQ(failed, (std::vector<int64_t>{3}));
  EXPECT_EQ(outcome.failed, 1u);
  EXPECT_TRUE(fs::exists(Path("comp.1.pam")));
  EXPECT_FALSE(fs::exists(Path("comp.3.pam")));
}

// Layers given in memory have no file to read again: the sheet's copies of
// its inputs are the layers it decoded.
TEST_F(RunTest, ASheetShowsTheLayersItRendered) {
  SheetRun run;
  run.composition.effect = KX_EFFECT_MODULE;
  run.composition.layer = {Blank(64, 48)};
  run.composition.top = LayerSettings{Blank(32, 24)};
  run.folder = Path("sheet");
  std::size_t pages = 0;
  run.page = [&](const SheetContents& contents) {
    ++pages;
    EXPECT_EQ(contents.inputs.size(), 2u);
    EXPECT_EQ(contents.entries.size(), 41u);
    return std::string("<html></html>");
  };
  std::optional<event::SheetWritten> sheet;
  const RunOutcome outcome = simhost::Run(run, [&](const RunEvent& e) {
    if (const auto* s = std::get_if<event::SheetWritten>(&e))
      sheet = *s;
  });
  ASSERT_FALSE(outcome.error) << outcome.error->message;
  EXPECT_EQ(pages, 1u);
  ASSERT_TRUE(sheet);
  EXPECT_EQ(sheet->entries, 41u);
  EXPECT_EQ(sheet->inputs, 2u);
  const std::string extension = image::IntegerImageExtension();
  for (const auto& [name, width, height] :
       {std::tuple{"input-layer", 64, 48}, std::tuple{"input-top", 32, 24}}) {
    const image::ReadResult copy = image::ReadImage(Path("sheet") / (name + extension));
    ASSERT_TRUE(copy.ok()) << copy.error;
    EXPECT_EQ(copy.image.width, width);
    EXPECT_EQ(copy.image.height, height);
  }
}

// A frame's writer is given the threads that no frame still to be ended
// needs: one each while every worker has a frame, the idle workers'
// threads for the last ones, all of them for one image.
TEST(ThreadsForWrite, TheLastFramesOfASequenceTakeTheIdleThreads) {
  const struct {
    int threads, workers;
    std::size_t unended;
    int expected;
  } cases[] = {
      {15, 1, 1, 15}, {15, 15, 48, 1}, {15, 15, 15, 1}, {15, 15, 3, 5}, {15, 15, 1, 15},
      {4, 2, 2, 2},   {4, 2, 1, 4},    {1, 1, 1, 1},    {15, 4, 0, 15}, {2, 4, 48, 1},
  };
  for (const auto& c : cases)
    EXPECT_EQ(ThreadsForWrite(c.threads, c.workers, c.unended), c.expected)
        << c.threads << " threads, " << c.workers << " workers, " << c.unended << " unended";
}

}  // namespace
}  // namespace simhost
