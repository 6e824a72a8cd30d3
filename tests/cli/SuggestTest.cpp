// Names as people type them and the nearest name for a slip (Suggest.h).
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <sstream>
#include <string>
#include <vector>

#include "simhost/cli/Program.h"
#include "simhost/cli/Suggest.h"
#include "tests/cli/CliFiles.h"

namespace simhost::cli {
namespace {

// The key drops letter case, spaces, hyphens and underscores, wherever they stand and however
// often they repeat, so two spellings match when their keys are equal. The last check holds the
// other side: names that differ in their letters must keep different keys.
TEST(NameKey, FormsOfOneName) {
  for (const char* form : {"Linear Light", "linear-light", "linear_light", "LinearLight",
                           " LINEAR LIGHT ", "linear--light"}) {
    EXPECT_EQ(NameKey(form), "linearlight") << form;
  }
  EXPECT_NE(NameKey("Linear Burn"), NameKey("Linear Light"));
}

TEST(DidYouMean, TheNearestOrTheNameBegun) {
  // Three of these names begin a longer one. The word --out begins both --output and
  // --output-format, so length has to decide, while --o begins four of them and gets no
  // suggestion.
  const std::vector<std::string> options{"--output", "--output-format", "--opacity",
                                         "--opacity-to", "--rgb-only", "--top", "--top-par"};
  const struct {
    const char* word;
    const char* nearest;  // "" for no suggestion
  } cases[] = {
      {"--out", "--output"},       // begun: the shortest name it begins
      {"--outp", "--output"},      //
      {"--rgbonly", "--rgb-only"}, // the same name without its dash
      {"--RGB_ONLY", "--rgb-only"},
      {"--opactiy", "--opacity"},  // a transposition
      {"--tpo", "--top"},
      {"--frobnicate", ""},        // nothing near
      {"--o", ""},                 // too short to say
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.word);
    // DidYouMean returns the whole suffix for a message, leading space included, so a caller can
    // append it as it is. With no suggestion it returns an empty string, which a row writes as ""
    // and the test on its first character picks out.
    EXPECT_EQ(DidYouMean(c.word, options),
              *c.nearest ? std::string(" (did you mean \"") + c.nearest + "\"?)" : "");
  }
}

// Each misspelt option is named before CLI11 would complain of another
// (a missing --layer), and values that begin with '-' are not options.
TEST(UnknownOption, NamedFirstWithTheNearest) {
  // Each err is the whole of stderr. The help it points to is the subcommand's, or plain simhost
  // --help when the slip stands without one, as with --versoin. For --top-pr=2/1 only the part
  // before the equals sign is quoted and matched.
  const struct {
    std::vector<std::string> args;
    const char* err;
  } cases[] = {
      {{"render", "--out", "x.png"},
       "simhost: unknown option \"--out\" (did you mean \"--output\"?); simhost render --help "
       "lists them\n"},
      {{"render", "--rgbonly", "on"},
       "simhost: unknown option \"--rgbonly\" (did you mean \"--rgb-only\"?); simhost render "
       "--help lists them\n"},
      {{"render", "--region", "-5,0,9,9", "--layer", "-", "--jsn"},
       "simhost: unknown option \"--jsn\" (did you mean \"--json\"?); simhost render --help "
       "lists them\n"},
      {{"modes", "--effct", "x.so"},
       "simhost: unknown option \"--effct\" (did you mean \"--effect\"?); simhost modes --help "
       "lists them\n"},
      {{"--versoin"},
       "simhost: unknown option \"--versoin\" (did you mean \"--version\"?); simhost --help "
       "lists them\n"},
      {{"sheet", "--top-pr=2/1"},
       "simhost: unknown option \"--top-pr\" (did you mean \"--top-par\"?); simhost sheet "
       "--help lists them\n"},
      {{"info", "--frobnicate"}, "simhost: unknown option \"--frobnicate\"; simhost info --help "
                                 "lists them\n"},
      {{"render", "-x"}, "simhost: unknown option \"-x\"; simhost render --help lists them\n"},
  };
  for (const auto& c : cases) {
    // Index 1 is the argument after the subcommand. The modulo keeps the single-argument row in
    // range: 1 % 1 is 0, which gives --versoin itself.
    SCOPED_TRACE(c.args[1 % c.args.size()]);
    const ProgramRun run = RunProgram(c.args);
    EXPECT_EQ(run.exit_code, 2);
    EXPECT_EQ(run.out, "");
    EXPECT_EQ(run.err, c.err);
  }
}

// Puts a layer and a top layer on disk for the tests below, so that a row has only to vary the
// arguments that follow them.
class NamedValues : public CliFolder {
 protected:
  void SetUp() override {
    // This override replaces the base's set-up, which would not run unless called here, and it has
    // to come before the files are written.
    CliFolder::SetUp();
    WriteFile(Path("layer.pam"), Layer());
    WriteFile(Path("top.pam"), Top());
  }
  // The output path is the same on each call, so a test can look for out.pam to learn whether a
  // run wrote anything.
  ProgramRun Render(const std::string& flag, const std::string& value) {
    return RunProgram({"render", "--effect", KX_EFFECT_MODULE, "--layer", Path("layer.pam"),
                       "--top", Path("top.pam"), flag, value, "-o", Path("out.pam")});
  }
};

// A misspelt value: exit 2, one line naming the nearest, nothing written.
TEST_F(NamedValues, TheNearestValueForASlip) {
  // Only the start of stderr is given, since the list of modes follows it. The word "of" is one
  // letter away from both "on" and "off", but it begins "off", and that is the one expected.
  const struct {
    const char* flag;
    const char* value;
    const char* err;  // the start of stderr
  } cases[] = {
      {"--mode", "Mulitply",
       "simhost: --mode: unknown mode \"Mulitply\" (did you mean \"Multiply\"?); the modes are "},
      {"--mode", "Silhou",
       "simhost: --mode: unknown mode \"Silhou\" (did you mean \"Silhouette Luma\"?); the modes "
       "are "},
      {"--mode", "Frobnicate", "simhost: --mode: unknown mode \"Frobnicate\"; the modes are "},
      {"--rgb-only", "of",
       "simhost: --rgb-only: a switch is on or off (or true/false, 1/0, in any case), not \"of\" "
       "(did you mean \"off\"?)"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.value);
    const ProgramRun run = Render(c.flag, c.value);
    EXPECT_EQ(run.exit_code, 2);
    EXPECT_EQ(run.out, "");
    // Searching backwards from position 0 can match only there, so this asks whether stderr starts
    // with the expected text.
    EXPECT_EQ(run.err.rfind(c.err, 0), 0u) << run.err;
    EXPECT_EQ(run.err.find('\n'), run.err.size() - 1) << "one line";
    // The folder is shared by the rows, so a file left by one row would fail the later ones too.
    EXPECT_FALSE(std::filesystem::exists(Path("out.pam")));
  }
}

// The expected text is the host's number and name for the mode, which need not be the words typed:
// add-alpha is reported as alpha add.
TEST_F(NamedValues, ModeNamesInTheFormsOfScriptsAndFileNames) {
  const struct {
    const char* typed;
    const char* host_mode;
  } forms[] = {
      {"Linear Light", "by host mode 31 (linear light)"},
      {"linear-light", "by host mode 31 (linear light)"},
      {"linear_light", "by host mode 31 (linear light)"},
      {"LinearLight", "by host mode 31 (linear light)"},
      {"LINEAR-LIGHT", "by host mode 31 (linear light)"},
      {"in-front", "by host mode 2 (in front)"},
      {"InFront", "by host mode 2 (in front)"},
      {"classic_color_dodge", "by host mode 23 (classic color dodge)"},
      {"add-alpha", "by host mode 22 (alpha add)"},
  };
  for (const auto& form : forms) {
    SCOPED_TRACE(form.typed);
    const ProgramRun run = Render("--mode", form.typed);
    ASSERT_EQ(run.exit_code, 0) << run.err;
    EXPECT_NE(run.out.find(form.host_mode), std::string::npos) << run.out;
  }
}

// The words of other editors and of the host, and the common confusions of
// one option for another: what each is taken as, or what it points to.
TEST_F(NamedValues, TheFieldsWords) {
  const struct {
    std::vector<std::string> args;  // after the layers
    int exit_code;
    const char* says;  // in stdout when 0, else in the one line of stderr
  } cases[] = {
      {{"--mode", "over"}, 2, "unknown mode \"over\" (did you mean \"In front\"?)"},
      {{"--mode", "normal"}, 2, "unknown mode \"normal\" (did you mean \"In front\"?)"},
      {{"--mode", "colour-burn"}, 0, "by host mode 28 (color burn)"},
      {{"--mode", "Colour Dodge"}, 0, "by host mode 27 (color dodge)"},
      {{"--mode", "classic_colour_burn"}, 0, "by host mode 24 (classic color burn)"},
      {{"--mode", "colur-burn"}, 2, "(did you mean \"Color Burn\"?)"},
      {{"--mode", "alpha-add"}, 0, "by host mode 22 (alpha add)"},
      {{"--version"}, 2, "\"--version\" is an option of simhost itself, not of simhost render: "
                         "simhost --version"},
      {{"--frames", "1-24"}, 2, "--frames is how many, --frame-range 1-24 picks frames"},
      {{"--frames", "1-7x3,20"}, 2, "--frame-range 1-7x3,20 picks frames"},
#ifndef KX_NO_IMAGE_LIBRARIES
      // Given 8 bits: without --depth the run takes a depth the type holds.
      {{"--depth", "8", "-o", "@x.hdr"}, 2, "not 8 bits (--depth 8): --depth 32 writes it"},
#endif
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.args.back());
    std::vector<std::string> args{"render", "--effect", KX_EFFECT_MODULE, "--layer",
                                  Path("layer.pam"), "--top", Path("top.pam")};
    // A leading @ stands for the test's folder, so @x.hdr becomes the path of x.hdr there. Other
    // arguments pass unchanged.
    for (const std::string& arg : c.args)
      args.push_back(arg.starts_with('@') ? Path(arg.substr(1)) : arg);
    // A row that brings its own -o keeps it; the others get out.pam, so the option is never given
    // twice.
    if (std::find(args.begin(), args.end(), "-o") == args.end())
      args.insert(args.end(), {"-o", Path("out.pam")});
    const ProgramRun run = RunProgram(args);
    EXPECT_EQ(run.exit_code, c.exit_code) << run.err;
    const std::string& text = c.exit_code == 0 ? run.out : run.err;
    EXPECT_NE(text.find(c.says), std::string::npos) << text;
    if (c.exit_code != 0) {
      EXPECT_EQ(run.err.find('\n'), run.err.size() - 1) << "one line";
    }
  }
}

// Each host mode name that `simhost modes` prints picks the entry that
// composites with it.
TEST_F(NamedValues, TheHostsModeNamesPickTheirEntries) {
  const ProgramRun modes = RunProgram({"modes", "--effect", KX_EFFECT_MODULE});
  ASSERT_EQ(modes.exit_code, 0) << modes.err;
  std::istringstream lines(modes.out);
  std::size_t named = 0;
  for (std::string line; std::getline(lines, line);) {
    const std::size_t open = line.find(" ("), close = line.find(')');
    // The length check comes first because line[4] is read at the end of the same condition. Lines
    // without a digit there, without a name in parentheses, or marked as separators are passed
    // over.
    if (line.size() < 7 || line.find("(separator)") != std::string::npos ||
        open == std::string::npos || close == std::string::npos || !std::isdigit(line[4]))
      continue;
    const std::string host_name = line.substr(open + 2, close - open - 2);
    // The number is the word just before the parenthesis. In a line ending "31 (linear light)"
    // with open at 20, the space before it is at 17, so two characters are taken from 18, giving
    // 31.
    const std::string number = line.substr(line.rfind(' ', open - 1) + 1, open - line.rfind(' ', open - 1) - 1);
    SCOPED_TRACE(host_name);
    const ProgramRun run = Render("--mode", host_name);
    ASSERT_EQ(run.exit_code, 0) << run.err;
    // Number and name are checked together, so an entry that composites with another mode fails
    // even if the name was accepted.
    EXPECT_NE(run.out.find("by host mode " + number + " (" + host_name + ")"), std::string::npos)
        << run.out;
    ++named;
  }
  // Without this count the test would pass with nothing checked if the listing's layout changed
  // and the loop skipped each line.
  EXPECT_EQ(named, 34u);
}

}  // namespace
}  // namespace simhost::cli
