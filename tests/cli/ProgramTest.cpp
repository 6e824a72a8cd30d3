// The program run in-process: what it prints on which stream, and its exit
// status, for the commands that need no images.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "simhost/cli/Program.h"

namespace simhost::cli {
namespace {

// One command line and what it must give. The two texts are matched differently: out_has may stand
// anywhere in standard output, while err_has must open standard error.
struct Case {
  const char* name;
  std::vector<std::string> args;
  int exit_code;
  std::string out_has;  // "" for nothing printed there
  std::string err_has;
};

std::vector<Case> Cases() {
  const std::string effect = KX_EFFECT_MODULE;
  return {
      {"Version", {"--version"}, 0, "simhost ", ""},
      {"NoSubcommand",
       {},
       2,
       "",
       "simhost: a subcommand is required: info, modes, render, sheet (simhost --help)\n"},
      {"SlipOfASubcommand",
       {"rendr"},
       2,
       "",
       "simhost: unknown subcommand \"rendr\" (did you mean \"render\"?); the subcommands are "
       "info, modes, render, sheet (simhost --help)\n"},
      {"HelpOnStandardOutput", {"render", "--help"}, 0, "--max-memory", ""},
      {"MissingOption", {"render"}, 2, "", "simhost: --effect FILE is required: no module at "},
      {"Modes", {"modes", "--effect", effect}, 0, "Linear Light", ""},
  };
}

class ProgramTest : public testing::TestWithParam<Case> {};

TEST_P(ProgramTest, PrintsOnItsStreamsAndExitsWithItsStatus) {
  const Case& c = GetParam();
  const ProgramRun run = RunProgram(c.args);
  EXPECT_EQ(run.exit_code, c.exit_code);
  // An empty expectation is compared outright, because searching for "" succeeds at 0 whatever was
  // printed and would prove nothing.
  if (c.out_has.empty())
    EXPECT_EQ(run.out, "");
  else
    EXPECT_NE(run.out.find(c.out_has), std::string::npos) << run.out;
  // Matching at position 0 leaves the tail open, so the MissingOption row can stop at "no module
  // at " and leave what follows unchecked.
  if (c.err_has.empty())
    EXPECT_EQ(run.err, "");
  else
    EXPECT_EQ(run.err.find(c.err_has), 0u) << run.err;
}

// The row's name becomes the end of the test's name, so it must be unique and hold only letters,
// digits or underscores.
INSTANTIATE_TEST_SUITE_P(Commands, ProgramTest, testing::ValuesIn(Cases()),
                         [](const testing::TestParamInfo<Case>& info) { return info.param.name; });

}  // namespace
}  // namespace simhost::cli
