// Frame-number patterns: what a name means (a still, a pattern, an error),
// the names a pattern gives, and the default names of numbered outputs.
#include <gtest/gtest.h>

#include <string>

#include "simhost/FramePattern.h"

namespace {

using simhost::FramePattern;

// One name that must parse as a pattern, the pieces it splits into, and the names it gives for a
// short and a long frame number. The digits are a minimum width: frame_7 shows the zero padding,
// and frame_12345 shows that a number wider than four digits is written whole, not cut.
struct PatternCase {
  std::string name;
  // The folder keeps its trailing slash, so that folder + frame_7 is the full path expected of
  // PathOf.
  std::string folder, before, after;
  int digits;
  std::string frame_7, frame_12345;
};

TEST(FramePatternTest, Patterns) {
  const PatternCase cases[] = {
      {"plate.%04d.exr", "", "plate.", ".exr", 4, "plate.0007.exr", "plate.12345.exr"},
      {"plate.####.png", "", "plate.", ".png", 4, "plate.0007.png", "plate.12345.png"},
      {"shots/a/el_%d.pam", "shots/a/", "el_", ".pam", 1, "el_7.pam", "el_12345.pam"},
      {"#.png", "", "", ".png", 1, "7.png", "12345.png"},
      {"comp.@@@@.png", "", "comp.", ".png", 4, "comp.0007.png", "comp.12345.png"},  // oiiotool's
      {"@.png", "", "", ".png", 1, "7.png", "12345.png"},
      {"f%09d", "", "f", "", 9, "f000000007", "f000012345"},
      {"100%%_%03d.png", "", "100%_", ".png", 3, "100%_007.png", "100%_12345.png"},
  };
  for (const PatternCase& c : cases) {
    SCOPED_TRACE(c.name);
    std::string error;
    const std::optional<FramePattern> p = simhost::ParseFramePattern(c.name, error);
    ASSERT_TRUE(p) << error;
    EXPECT_EQ(error, "");
    EXPECT_EQ(p->folder.generic_string(), c.folder);
    EXPECT_EQ(p->before, c.before);
    EXPECT_EQ(p->after, c.after);
    EXPECT_EQ(p->digits, c.digits);
    EXPECT_EQ(p->NameOf(7), c.frame_7);
    EXPECT_EQ(p->NameOf(12345), c.frame_12345);
    EXPECT_EQ(p->PathOf(7).generic_string(), c.folder + c.frame_7);
  }
}

TEST(FramePatternTest, StillsAndErrors) {
  struct Case {
    std::string name;
    std::string error;  // a part of it; empty: a still
  };
  const Case cases[] = {
      // Names without a frame number are stills, '%' and all.
      {"plate.png", ""},
      {"100%.png", ""},
      {"50%%.png", ""},
      {"a%sb.png", ""},
      {"a.%04d.%d.png", "two frame numbers"},
      {"a.##.%04d.png", "two frame numbers"},
      {"a_##_##.png", "two frame numbers"},
      {"a_##@@.png", "two frame numbers"},
      {"shot_####/plate.png", "belongs in the file's name"},
      {"plate.%4d.png", "%4d is no frame number"},
      {"plate.%-4d.png", "%-4d is no frame number"},
      {"plate.%010d.png", "at most 9 digits"},
      {"plate.##########.png", "at most 9 digits"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::string error;
    EXPECT_FALSE(simhost::ParseFramePattern(c.name, error));
    if (c.error.empty())
      EXPECT_EQ(error, "");
    else
      EXPECT_NE(error.find(c.error), std::string::npos) << error;
  }
}

// NumberIn goes the opposite way from NameOf: from a file's name to its frame number. The exact
// flag says whether the pattern itself would spell the number so. With %04d, "p.007.png" is frame
// 7 but not exact, as the pattern writes "p.0007.png"; "p.12345.png" is exact, since five digits
// need no padding.
TEST(FramePatternTest, NumbersInNames) {
  std::string error;
  // The cases below point at these two patterns, so both have to outlive the table.
  const FramePattern padded = *simhost::ParseFramePattern("p.%04d.png", error);
  const FramePattern plain = *simhost::ParseFramePattern("p.%d.png", error);
  struct Case {
    const FramePattern* pattern;
    std::string file;
    // No number means that the name doesn't fit the pattern; the exact flag is then not looked at.
    std::optional<int64_t> number;
    bool exact;
  };
  const Case cases[] = {
      {&padded, "p.1001.png", 1001, true},
      {&padded, "p.0007.png", 7, true},
      {&padded, "p.12345.png", 12345, true},
      {&padded, "p.012345.png", 12345, false},
      {&padded, "p.007.png", 7, false},
      {&padded, "p.7.png", 7, false},
      {&plain, "p.7.png", 7, true},
      {&plain, "p.0.png", 0, true},
      {&plain, "p.07.png", 7, false},
      {&plain, "p.10000.png", 10000, true},
      {&padded, "p..png", std::nullopt, false},
      {&padded, "p.12a4.png", std::nullopt, false},
      {&padded, "p.0001.png.bak", std::nullopt, false},
      {&padded, "q.0001.png", std::nullopt, false},
      {&plain, "p.1234567890.png", simhost::MAX_FRAME_NUMBER + 1, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.pattern->text + " " + c.file);
    // Starts as the opposite of what is expected, so that a NumberIn that leaves the flag unset
    // fails the check.
    bool exact = !c.exact;
    EXPECT_EQ(c.pattern->NumberIn(c.file, &exact), c.number);
    if (c.number) {
      EXPECT_EQ(exact, c.exact);
    }
  }
}

// The width comes from the last number of the run, with at least four digits, so every name of a
// run is equally long and sorting by name is sorting by frame. With 10000 as the last, 9999
// becomes "comp_09999.png"; with 123456, 5 becomes "comp_000005.png". The number goes in before
// the last extension only: "a.b.pam" gives "a.b_0000.pam".
TEST(FramePatternTest, NumberedOutputsSortInFrameOrder) {
  struct Case {
    std::string output;
    int64_t number, last;
    std::string name;
  };
  const Case cases[] = {
      {"fade.png", 1, 12, "fade_0001.png"},        {"out/comp.exr", 7, 9999, "out/comp_0007.exr"},
      {"comp.png", 9999, 10000, "comp_09999.png"}, {"comp.png", 10000, 10000, "comp_10000.png"},
      {"comp.png", 5, 123456, "comp_000005.png"},  {"a.b.pam", 0, 3, "a.b_0000.pam"},
  };
  for (const Case& c : cases)
    EXPECT_EQ(simhost::NumberedOutput(c.output, c.number, c.last).generic_string(), c.name);
}

// PathOf has three ways to name a frame: the output as it stands for a single image, a number
// added before the extension, or the user's own pattern. The added number is padded for the last
// frame, 10001, so frame 9999 is "f_09999.png"; a pattern keeps its own width whatever the last
// frame is, giving "comp.9999.exr".
TEST(FramePatternTest, OutputNames) {
  std::string error;
  const simhost::OutputNames single{"out.png", std::nullopt, false, 1};
  const simhost::OutputNames numbered{"out/f.png", std::nullopt, true, 10001};
  const simhost::OutputNames patterned{
      "comp.%04d.exr", simhost::ParseFramePattern("comp.%04d.exr", error), true, 10001};
  struct Case {
    const simhost::OutputNames* names;
    int64_t frame;
    std::string path;
  };
  const Case cases[] = {
      {&single, 1, "out.png"},
      {&numbered, 1, "out/f_00001.png"},
      {&numbered, 9999, "out/f_09999.png"},
      {&numbered, 10001, "out/f_10001.png"},
      {&patterned, 9999, "comp.9999.exr"},
      {&patterned, 10000, "comp.10000.exr"},
  };
  for (const Case& c : cases)
    EXPECT_EQ(c.names->PathOf(c.frame).generic_string(), c.path);
}

}  // namespace
