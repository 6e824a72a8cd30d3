// The command line forgives what people type: the nearest option or value
// for a misspelt one, and mode names in the forms of scripts and file names.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/e2e/E2e.h"

namespace e2e {
namespace {

struct Suggestion {
  // Also the test's name in gtest, so it takes letters, digits and underscores only and differs in
  // each case.
  const char* name;
  std::vector<std::string> args;  // "@bottom", "@top", "@out": files of the scratch folder
  // Compared as the beginning of stderr, so the two mode cases can end at "the modes are " and
  // leave out the list that follows.
  const char* message;            // the whole of stderr but "simhost: " and the newline
};

// gtest finds this by argument-dependent lookup, so it must stay in the namespace of Suggestion;
// without it a failing case is printed as raw bytes.
void PrintTo(const Suggestion& c, std::ostream* os) {
  *os << c.name;
}

// Some cases pin more than the nearest word. "of" is one edit from both "on" and "off", and "off"
// must win; "Silhou" begins both Silhouette Alpha and Silhouette Luma, and the second is named; an
// option typed with =value is reported without the value; and a misspelt option is reported ahead
// of the --layer that is missing.
const Suggestion SUGGESTIONS[] = {
    {"OutIsOutput",
     {"render", "--layer", "@bottom", "--out", "@out"},
     "unknown option \"--out\" (did you mean \"--output\"?); simhost render --help lists them"},
    {"RgbonlyIsRgbOnly",
     {"render", "--layer", "@bottom", "--rgbonly", "on", "-o", "@out"},
     "unknown option \"--rgbonly\" (did you mean \"--rgb-only\"?); simhost render --help lists "
     "them"},
    {"OptionSeenBeforeAMissingRequiredOne",
     {"render", "--opactiy", "50"},
     "unknown option \"--opactiy\" (did you mean \"--opacity\"?); simhost render --help lists "
     "them"},
    {"OptionWithItsValueAttached",
     {"sheet", "--layer", "@bottom", "--top-pr=2/1", "-o", "@out"},
     "unknown option \"--top-pr\" (did you mean \"--top-par\"?); simhost sheet --help lists them"},
    {"FlagOfModes", {"modes", "--jsn"}, "unknown option \"--jsn\" (did you mean \"--json\"?); "
                                        "simhost modes --help lists them"},
    {"ProgramOption",
     {"--versoin"},
     "unknown option \"--versoin\" (did you mean \"--version\"?); simhost --help lists them"},
    {"NothingNear",
     {"info", "--frobnicate"},
     "unknown option \"--frobnicate\"; simhost info --help lists them"},
    {"UnknownShortOption",
     {"render", "-x"},
     "unknown option \"-x\"; simhost render --help lists them"},
    {"ModeTransposed",
     {"render", "--layer", "@bottom", "--top", "@top", "--mode", "Mulitply", "-o", "@out"},
     "--mode: unknown mode \"Mulitply\" (did you mean \"Multiply\"?); the modes are "},
    {"ModeBegun",
     {"render", "--layer", "@bottom", "--top", "@top", "--mode", "Silhou", "-o", "@out"},
     "--mode: unknown mode \"Silhou\" (did you mean \"Silhouette Luma\"?); the modes are "},
    {"SwitchValue",
     {"render", "--layer", "@bottom", "--rgb-only", "of", "-o", "@out"},
     "--rgb-only: a switch is on or off (or true/false, 1/0, in any case), not \"of\" (did you "
     "mean \"off\"?)"},
};

class SuggestionTest : public testing::TestWithParam<Suggestion> {
 protected:
  void SetUp() override {
    WritePng(Bottom(), scratch / "bottom.png");
    WritePng(Top(), scratch / "top.png");
  }
  Scratch scratch;
};

TEST_P(SuggestionTest, ExitsTwoNamingTheNearest) {
  std::vector<std::string> args;
  // The scratch folder's path is known only at run time, so the table holds marks; a mark is
  // replaced only when it is the whole argument.
  for (const std::string& arg : GetParam().args) {
    args.push_back(arg == "@bottom" ? scratch / "bottom.png"
                   : arg == "@top"  ? scratch / "top.png"
                   : arg == "@out"  ? scratch / "out.png"
                                    : arg);
  }
  const ProgramRun run = Simhost(args);
  EXPECT_EQ(run.status, 2) << run.err;
  EXPECT_EQ(run.out, "");
  const std::string expected = std::string("simhost: ") + GetParam().message;
  EXPECT_EQ(run.err.substr(0, expected.size()), expected) << run.err;
  // The first newline must be the last character, which also covers the part of stderr past the
  // expected beginning.
  EXPECT_EQ(run.err.find('\n'), run.err.size() - 1) << "one line";
  EXPECT_FALSE(fs::exists(scratch / "out.png"));
}

INSTANTIATE_TEST_SUITE_P(Cases, SuggestionTest, testing::ValuesIn(SUGGESTIONS),
                         [](const auto& info) { return std::string(info.param.name); });

// Values that look like options are values: "-" and negative numbers.
TEST(Suggestion, ValuesThatBeginWithADashAreNoOptions) {
  Scratch scratch;
  WritePng(Bottom(), scratch / "bottom.png");
  // The value after --region begins with a dash and is followed by a real option, -o, which must
  // still be taken as one.
  const ProgramRun run = Render({"--layer", scratch / "bottom.png", "--region", "-8,-4,16,12",
                                 "-o", scratch / "out.png"});
  EXPECT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(run.err, "");
}

TEST(ModeNames, TheFormsOfScriptsAndFileNames) {
  Scratch scratch;
  WritePng(Bottom(), scratch / "bottom.png");
  WritePng(Top(), scratch / "top.png");
  // `host_mode` is searched for in stdout, so it may be just a part: the entry for mode 23 stops
  // at the bracket. "add-alpha" is the menu's Add Alpha, which the host calls alpha add.
  const struct {
    const char* typed;
    const char* host_mode;
  } forms[] = {
      {"Linear Light", "host mode 31 (linear light)"}, {"linear-light", "host mode 31 (linear light)"},
      {"linear_light", "host mode 31 (linear light)"}, {"LinearLight", "host mode 31 (linear light)"},
      {"LINEAR-LIGHT", "host mode 31 (linear light)"}, {"in-front", "host mode 2 (in front)"},
      {"InFront", "host mode 2 (in front)"},           {"classic_color_dodge", "host mode 23 ("},
      {"add-alpha", "host mode 22 (alpha add)"},
  };
  for (const auto& form : forms) {
    SCOPED_TRACE(form.typed);
    const ProgramRun run = Render({"--layer", scratch / "bottom.png", "--top", scratch / "top.png",
                                   "--mode", form.typed, "-o", scratch / "out.png"});
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_NE(run.out.find(form.host_mode), std::string::npos) << run.out;
  }
}

}  // namespace
}  // namespace e2e
