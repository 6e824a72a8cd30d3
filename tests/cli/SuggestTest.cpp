// Names as people type them and the nearest name for a slip (Suggest.h).
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "simhost/cli/Program.h"
#include "simhost/cli/Suggest.h"

namespace simhost::cli {
namespace {

TEST(NameKey, FormsOfOneName) {
  for (const char* form : {"Linear Light", "linear-light", "linear_light", "LinearLight",
                           " LINEAR LIGHT ", "linear--light"}) {
    EXPECT_EQ(NameKey(form), "linearlight") << form;
  }
  EXPECT_NE(NameKey("Linear Burn"), NameKey("Linear Light"));
}

TEST(DidYouMean, TheNearestOrTheNameBegun) {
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
    EXPECT_EQ(DidYouMean(c.word, options),
              *c.nearest ? std::string(" (did you mean \"") + c.nearest + "\"?)" : "");
  }
}

// Each misspelt option is named before CLI11 would complain of another
// (a missing --layer), and values that begin with '-' are not options.
TEST(UnknownOption, NamedFirstWithTheNearest) {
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
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.args[1 % c.args.size()]);
    const ProgramRun run = RunProgram(c.args);
    EXPECT_EQ(run.exit_code, 2);
    EXPECT_EQ(run.out, "");
    EXPECT_EQ(run.err, c.err);
  }
}

}  // namespace
}  // namespace simhost::cli
