// The composition's time and the frames a run renders: ranges as typed,
// times of frames and frames at times, the top layer's frames moved by an
// offset, and which inputs are refused before anything is read.
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "simhost/FramePlan.h"
#include "simhost/Timeline.h"
#include "tests/support/AsFlags.h"

namespace simhost {
// Found by GoogleTest's printer through the argument's namespace.
[[maybe_unused]] void PrintTo(const FrameRange& r, std::ostream* os) {
  *os << r.first << "-" << r.last;
}
}  // namespace simhost

namespace {

using simhost::FrameRange;
using simhost::FramesAsked;

// Checks the path from typed frame ranges to the list of frames a run renders. Text is parsed into
// ranges or lists, Timeline converts between frame numbers and times, LayerFrames maps composition
// frames to the top layer's own, and PlanFrames combines the settings into a FramePlan or an
// error. Expected messages are matched by a part of their text, those of PlanFrames after AsFlags
// has respelt them. The tests share no state.
TEST(TimelineTest, FrameRanges) {
  struct Case {
    std::string text;
    std::optional<FrameRange> range;
    std::string error;
  };
  const Case cases[] = {
      {"1001-1048", FrameRange{1001, 1048}, ""},
      {"7", FrameRange{7, 7}, ""},
      {"0-0", FrameRange{0, 0}, ""},
      {"9998-10001", FrameRange{9998, 10001}, ""},
      {"999999999", FrameRange{999999999, 999999999}, ""},
      {"10-5", std::nullopt, "the range 10-5 starts after it ends"},
      {"1000000000", std::nullopt, "from 0 to 999999999"},
      {"-5", std::nullopt, "not \"-5\""},
      {"1-", std::nullopt, "not \"1-\""},
      {"1-2-3", std::nullopt, "not \"1-2-3\""},
      {"1..4", std::nullopt, "A-B or A"},
      {" 1-4", std::nullopt, "A-B or A"},
      {"", std::nullopt, "A-B or A"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    std::string error;
    EXPECT_EQ(simhost::ParseFrameRange(c.text, error), c.range);
    if (!c.error.empty()) {
      EXPECT_NE(error.find(c.error), std::string::npos) << error;
    }
  }
}

TEST(TimelineTest, TimesOfFrames) {
  // 24 frames a second: a frame lasts 100 of 2400 units.
  const simhost::Timeline t{FrameRange{1001, 1048}};
  EXPECT_EQ(simhost::TIME_SCALE, 2400u);
  EXPECT_EQ(simhost::TIME_STEP, 100);
  EXPECT_EQ(t.TimeOf(1001), 0);
  EXPECT_EQ(t.TimeOf(1048), 4700);
  EXPECT_EQ(t.Duration(), 4800);
  struct Case {
    A_long time;
    A_u_long scale;
    std::optional<int64_t> frame;
  };
  // FrameAt rounds down, also before the start: time -1 is a hundredth of a frame early and
  // belongs to frame 1000, where cutting toward zero would give 1001. In another scale the frame
  // is time * 24 / scale past the first: 1000 * 24 / 24000 = 1, so 1002. A scale of 0 gives no
  // frame.
  const Case cases[] = {
      {0, 2400, 1001},    {100, 2400, 1002},   {199, 2400, 1002},
      {4700, 2400, 1048}, {4800, 2400, 1049},  // past the end, still numbered
      {-1, 2400, 1000},   {-100, 2400, 1000},  {-101, 2400, 999},
      {1, 24, 1002},  // another scale: a second is 24 frames
      {12, 24000, 1001},  {1000, 24000, 1002}, {0, 0, std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.time) + "/" + std::to_string(c.scale));
    EXPECT_EQ(t.FrameAt(c.time, c.scale), c.frame);
  }
  // Progress divides the steps from the first frame by the steps between first and last: 1024 is
  // 23 steps in, out of 47, not 48. A range of one frame has no steps to divide by and is expected
  // to give 0.
  EXPECT_EQ(t.Progress(1001), 0.0);
  EXPECT_EQ(t.Progress(1048), 1.0);
  EXPECT_EQ(t.Progress(1024), 23.0 / 47.0);
  EXPECT_EQ((simhost::Timeline{FrameRange{5, 5}}.Progress(5)), 0.0);
}

TEST(TimelineTest, TheTopLayersFrames) {
  const simhost::LayerFrames still;
  EXPECT_EQ(still.At(-7), 0);
  EXPECT_EQ(still.At(123456), 0);
  // The offset is added to a layer frame to get its composition frame, so At subtracts it: 1048 -
  // 1000 = 48, while 1000 - 1000 = 0 lies before frame 1 and gives nothing.
  const simhost::LayerFrames element{FrameRange{1, 48}, 1000};  // shown at 1001 to 1048
  EXPECT_EQ(element.At(1001), 1);
  EXPECT_EQ(element.At(1048), 48);
  EXPECT_EQ(element.At(1000), std::nullopt);
  EXPECT_EQ(element.At(1049), std::nullopt);
}

struct PlanCase {
  std::string label;
  std::optional<FrameRange> layer, top;  // the sequences' frames; none: stills
  std::optional<int64_t> frames, first_frame;
  std::optional<FrameRange> range;
  int64_t top_offset;
  // Rows that expect an error fill these with none, and neither they nor numbered are compared.
  FrameRange composition, rendered;
  bool numbered;
  std::string error;    // a part of it; empty: none
  std::string warning;  // a part of it; empty: none
};

TEST(TimelineTest, Plans) {
  // The element moved by 1000 covers exactly the plate's frames, 1 + 1000 to 48 + 1000, so rows
  // with that offset can expect plate.
  const FrameRange plate{1001, 1048}, element{1, 48}, none{};
  const auto no = std::nullopt;
  // The composition comes from the layer's sequence, else from --frames, else from the top's
  // sequence moved by the offset, else it is one frame. --frames counts from --first-frame, or
  // from 1: 3 frames from 5 end at 5 + 3 - 1 = 7. A range selects what is rendered and leaves the
  // composition whole. An offset that leaves the top layer out of the rendered frames only warns,
  // while one that puts the element's first frame at 1 - 5 = -4 is refused.
  const PlanCase cases[] = {
      {"two stills: one image", no, no, no, no, no, 0, {1, 1}, {1, 1}, false, "", ""},
      {"two stills, --frames", no, no, 12, no, no, 0, {1, 12}, {1, 12}, true, "", ""},
      {"two stills, --frames from 5", no, no, 3, 5, no, 0, {5, 7}, {5, 7}, true, "", ""},
      {"two stills, a range", no, no, 12, no, FrameRange{4, 6}, 0, {1, 12}, {4, 6}, true, "", ""},
      {"a plate", plate, no, no, no, no, 0, plate, plate, true, "", ""},
      {"a plate, a chunk",
       plate,
       no,
       no,
       no,
       FrameRange{1010, 1019},
       0,
       plate,
       {1010, 1019},
       true,
       "",
       ""},
      {"a plate and an element moved onto it", plate, element, no, no, no, 1000, plate, plate,
       true, "", ""},
      {"a still and an element: the element's frames", no, element, no, no, no, 0, element, element,
       true, "", ""},
      {"a still and an element moved", no, element, no, no, no, 1000, plate, plate, true, "", ""},
      {"a still and an element, --frames",
       no,
       element,
       10,
       no,
       no,
       0,
       {1, 10},
       {1, 10},
       true,
       "",
       ""},
      {"a range outside the plate", plate, no, no, no, FrameRange{990, 1010}, 0, none, none, true,
       "--frame-range: 990-1010 is outside the composition's frames, 1001-1048 (those of --layer)",
       ""},
      {"a range past two stills' one frame", no, no, no, no, FrameRange{2, 2}, 0, none, none, true,
       "2 is outside the composition's frames, 1", ""},
      {"--frames beside a plate", plate, no, 10, no, no, 0, none, none, true,
       "--frames: the --layer sequence gives the composition's frames, 1001-1048", ""},
      {"--first-frame beside a plate", plate, no, no, 1, no, 0, none, none, true,
       "--first-frame: the --layer sequence", ""},
      {"an element moved below frame 0", no, element, no, no, no, -5, none, none, true,
       "at composition frame -4", ""},
      {"--first-frame past the element", no, element, no, 60, no, 0, none, none, true,
       "--first-frame: 60 is after the last frame of the --top sequence, 48", ""},
      {"an offset leaving the top out",
       plate,
       element,
       no,
       no,
       FrameRange{1001, 1010},
       0,
       plate,
       {1001, 1010},
       true,
       "",
       "--top-offset 0: the top layer has no frame in 1001-1010 (its frames 1-48 are "
       "composition frames 1-48)"},
  };
  const auto as_flags = kx::test::AsFlags;  // as the cases name the settings
  for (const PlanCase& c : cases) {
    SCOPED_TRACE(c.label);
    simhost::Error error;
    FramesAsked asked;
    asked.layer = c.layer;
    asked.top = c.top;
    asked.frames = c.frames;
    asked.first_frame = c.first_frame;
    // Left empty, the range asks for the whole composition; otherwise it becomes a list of one
    // span with step 1.
    if (c.range)
      asked.range = simhost::FrameList{{*c.range, 1}};
    asked.top_offset = c.top_offset;
    const std::optional<simhost::FramePlan> plan = simhost::PlanFrames(asked, error);
    if (!c.error.empty()) {
      EXPECT_FALSE(plan);
      // The error keeps the setting apart from the message, so the two are joined to compare with
      // texts such as "--first-frame: 60 is after". An empty name adds no prefix.
      const std::string setting(simhost::SettingName(error.setting));
      const std::string said =
          (setting.empty() ? "" : "--" + setting + ": ") + as_flags(error.message);
      EXPECT_NE(said.find(c.error), std::string::npos) << said;
      continue;
    }
    ASSERT_TRUE(plan) << error.message;
    EXPECT_EQ(plan->timeline.frames, c.composition);
    std::vector<int64_t> rendered;
    for (int64_t n = c.rendered.first; n <= c.rendered.last; ++n)
      rendered.push_back(n);
    EXPECT_EQ(plan->rendered, rendered);
    EXPECT_EQ(plan->numbered, c.numbered);
    // An empty text is found in any string, so a row without a warning needs the exact comparison.
    if (c.warning.empty())
      EXPECT_EQ(plan->warning, "");
    else
      EXPECT_NE(as_flags(plan->warning).find(c.warning), std::string::npos) << plan->warning;
  }
}

// oiiotool's frame lists: spans with steps, joined by ','.
TEST(TimelineTest, FrameLists) {
  // A step counts from the span's start and never passes its end: 1-8x3 gives 1, 4, 7, as 10 is
  // past 8, and 40-48x100 gives just 40. In 10-12,1,11 the frame 11 is named twice but rendered
  // once.
  const struct {
    const char* text;
    std::vector<int64_t> frames;  // in a composition of 1 to 48; empty: refused
    const char* error;            // a part of it
  } cases[] = {
      {"1-7x3,20", {1, 4, 7, 20}, ""},
      {"1-8x3", {1, 4, 7}, ""},
      {"5", {5}, ""},
      {"10-12,1,11", {1, 10, 11, 12}, ""},  // in order, each once
      {"40-48x100", {40}, ""},
      {"1-7x0", {}, "a step is xN, N a whole number from 1 to 999999999, not \"x0\" in \"1-7x0\""},
      {"1-7x", {}, "not \"x\""},
      {"1,,2", {}, "frames are A-B, A or A-BxN (every Nth), joined by ',' (1-7x3,20), whole "
                   "numbers from 0 to 999999999, not \"\" in \"1,,2\""},
      {"7-3,9", {}, "the range 7-3 starts after it ends"},
      {"1-5,47-49", {}, "--frame-range: 47-49 is outside the composition's frames, 1-48"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    std::string error;
    const std::optional<simhost::FrameList> list = simhost::ParseFrameList(c.text, error);
    std::optional<simhost::FramePlan> plan;
    // Refusals come from two stages: 1-7x0 fails in the parser and plan stays empty, while
    // 1-5,47-49 parses and PlanFrames refuses it because 49 is past 48. Once a list parses, error
    // is overwritten even if the plan succeeds, so its text matters only where a refusal is
    // expected.
    if (list) {
      FramesAsked asked;
      asked.frames = 48;
      asked.range = list;
      simhost::Error refusal;
      plan = simhost::PlanFrames(asked, refusal);
      // The setting and its mentions as the program spells them.
      error = "--" + std::string(simhost::SettingName(refusal.setting)) + ": " +
              kx::test::AsFlags(refusal.message);
    }
    if (c.frames.empty()) {
      EXPECT_FALSE(plan);
      EXPECT_NE(error.find(c.error), std::string::npos) << error;
      continue;
    }
    ASSERT_TRUE(plan) << error;
    EXPECT_EQ(plan->rendered, c.frames);
    EXPECT_EQ(plan->timeline.frames, (FrameRange{1, 48})) << "the composition stays whole";
  }
  // The way back to text drops a step of 1 and writes a span of one frame as a single number.
  EXPECT_EQ(simhost::FrameListText({{{1, 7}, 3}, {{20, 20}, 1}}), "1-7x3,20");
}

}  // namespace
