// Every refusal of the command line, wherever it is caught (before parsing,
// in an option's check, or once the files are looked at): one line on
// stderr in the program's words, exit 2, and with --json standard output
// ending in the one result object that carries the status and the message.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "simhost/cli/Program.h"
#include "tests/cli/CliFiles.h"
#include "tests/cli/JsonCheck.h"

namespace simhost::cli {
namespace {

// One command line that must be refused. The name is more than a label: it ends the test's name,
// and Args looks for "MissingLayer" in it.
struct Refusal {
  const char* name;
  std::vector<std::string> args;  // after "render"; "@x" is the file x of the test's folder
  const char* says;               // a part of the one line
};

// A row should hold a single mistake, since only one message is printed and `says` must be found
// in it. That is why rows about something else still carry a valid -o, and why Args supplies the
// layer.
const Refusal REFUSALS[] = {
    {"UnknownOption", {"--out", "@o.pam"}, "unknown option \"--out\" (did you mean \"--output\"?)"},
    {"MissingOutput", {}, "--output FILE is required"},
    {"MissingLayer", {"-o", "@o.pam", "--layer-channels", "x"}, "--layer FILE|PATTERN is required"},
    {"MissingOutputFolder", {"-o", "@nowhere/o.pam"}, "--output: no such folder: "},
    {"MissingFile", {"--top", "@missing.pam", "-o", "@o.pam"}, "missing.pam: no such file"},
    {"FolderForAFile", {"--top", "@.", "-o", "@o.pam"}, "is a folder, not a file"},
    {"GapInASequence", {"--top", "@gap.####.pam", "-o", "@o.pam"}, "the frames 1 to 3 have a gap"},
    {"BadFrameRange", {"--frame-range", "9-2", "-o", "@o.pam"}, "--frame-range: "},
    {"GivenTwice",
     {"--frame-range", "1", "--frame-range", "2", "-o", "@o.pam"},
     "--frame-range is given twice; give it once (A-B)"},
    {"StrayWord", {"-o", "@o.pam", "extra"}, "unexpected \"extra\": --output takes one value (FILE)"},
    {"StrayAfterDashes", {"-o", "@o.pam", "--", "extra"}, "unexpected \"extra\" after --: "},
    {"StrayAfterAFlag", {"--quiet", "extra", "-o", "@o.pam"}, "unexpected \"extra\": --quiet takes no value"},
    {"FlagTakenAsAValue",
     {"--mode", "-o", "@o.pam"},
     "--mode took \"-o\" as its value: give --mode its value (NAME|ENTRY) before -o"},
    {"ValueMissing", {"-o", "@o.pam", "--mode"}, "--mode needs its value: NAME|ENTRY"},
    {"DepthByName", {"--depth", "float", "-o", "@o.pam"},
     "--depth: the bits per channel are one of 8, 16, 32 (32: float), not \"float\""},
    {"UnknownMode", {"--mode", "bogus", "-o", "@o.pam"}, "--mode: unknown mode \"bogus\""},
    {"FramesAsARange", {"--frames", "1-24", "-o", "@o.pam"}, "--frame-range 1-24 picks frames"},
    {"ProgramsOwnOption", {"--version"}, "\"--version\" is an option of simhost itself"},
};

// CliFolder is already a testing::Test, so the parameter comes from WithParamInterface;
// TestWithParam would bring in a second testing::Test base.
class RefusalTest : public CliFolder, public testing::WithParamInterface<Refusal> {
 protected:
  void SetUp() override {
    CliFolder::SetUp();
    WriteFile(Path("layer.pam"), Layer());
    // Frames 1 and 3 without 2 make the gap that the GapInASequence row asks for.
    for (const char* frame : {"gap.0001.pam", "gap.0003.pam"})
      WriteFile(Path(frame), Top());
  }
  // The row's own arguments go last, because some depend on their place: ValueMissing must end
  // with --mode, and anything put after the "--" of StrayAfterDashes would no longer be read as an
  // option.
  std::vector<std::string> Args(bool json) {
    std::vector<std::string> args{"render", "--effect", KX_EFFECT_MODULE};
    if (json)
      args.push_back("--json");
    const Refusal& r = GetParam();
    // The one row that must lack a layer. The name is made a std::string so that the text is
    // compared and not the pointers.
    if (std::string(r.name) != "MissingLayer")
      args.insert(args.end(), {"--layer", Path("layer.pam")});
    // The folder is known only once SetUp has run, so "@" is replaced here and not in the table:
    // "@o.pam" becomes the file in the folder, and "@." the folder itself.
    for (const std::string& arg : r.args)
      args.push_back(arg.starts_with('@') ? Path(arg.substr(1)) : arg);
    return args;
  }
};

// Words of the option parser that the program says in its own.
const char* const PARSER_WORDS[] = {"required but received", "not expected", "File does not exist",
                                    "actually a directory", "Could not convert"};

TEST_P(RefusalTest, OneLineInTheProgramsWordsAndAResultLast) {
  // Both forms run in the same folder, which works because a refused run must leave no output
  // there.
  for (const bool json : {false, true}) {
    SCOPED_TRACE(json ? "--json" : "plain");
    const ProgramRun run = RunProgram(Args(json));
    EXPECT_EQ(run.exit_code, 2);
    // This stops the test on an empty stream, where size() - 1 in the next check would wrap round.
    ASSERT_TRUE(run.err.starts_with("simhost: ")) << run.err;
    // The first newline being the last character proves both that the line is ended and that there
    // is just one.
    EXPECT_EQ(run.err.find('\n'), run.err.size() - 1) << "one line: " << run.err;
    EXPECT_NE(run.err.find(GetParam().says), std::string::npos) << run.err;
    for (const char* words : PARSER_WORDS)
      EXPECT_EQ(run.err.find(words), std::string::npos) << run.err;
    EXPECT_FALSE(std::filesystem::exists(Path("o.pam")));
    if (!json) {
      EXPECT_EQ(run.out, "");
      continue;
    }
    ASSERT_FALSE(run.out.empty());
    ASSERT_EQ(run.out.back(), '\n');
    // Finds where the last line starts by searching back from before the final newline. For
    // "a\nb\n", end is 3, the search from 2 finds the newline at 1, and the line is "b\n". With a
    // single line nothing is found and it starts at 0.
    const std::size_t end = run.out.size() - 1;
    const std::size_t before = run.out.rfind('\n', end - 1);
    const std::string last = run.out.substr(before == std::string::npos ? 0 : before + 1);
    // The final newline is cut off, leaving the object alone for the checker.
    EXPECT_TRUE(testing_json::IsJsonObject(last.substr(0, last.size() - 1))) << last;
    EXPECT_TRUE(last.starts_with("{\"event\": \"result\", \"status\": 2, \"error\": \"")) << last;
    // The first and last places where the word occurs are the same, so it occurs once; a second
    // result event earlier in the output would part them.
    EXPECT_EQ(run.out.find("\"result\""), run.out.rfind("\"result\"")) << "one result";
  }
}

INSTANTIATE_TEST_SUITE_P(Refusals, RefusalTest, testing::ValuesIn(REFUSALS),
                         [](const testing::TestParamInfo<Refusal>& info) { return info.param.name; });

// The sheet's refusals end its --json the same way; `modes --json` prints
// no events, so its refusal is the one line alone.
TEST(SheetAndModesRefusals, ResultOnlyWhereThereAreEvents) {
  // The whole of both streams is compared, so this also shows that the result is the only event
  // and repeats the message of standard error without its "simhost: " prefix.
  const ProgramRun sheet = RunProgram({"sheet", "--json", "--effect", KX_EFFECT_MODULE, "--layer",
                                       "-", "--opacity", "50", "--opacity", "60", "-o", "x"});
  EXPECT_EQ(sheet.exit_code, 2);
  EXPECT_EQ(sheet.err, "simhost: --opacity is given twice; give it once (a number from 0 to 100)\n");
  EXPECT_EQ(sheet.out,
            "{\"event\": \"result\", \"status\": 2, \"error\": \"--opacity is given twice; give "
            "it once (a number from 0 to 100)\"}\n");
  const ProgramRun modes = RunProgram({"modes", "--json", "--effect", KX_EFFECT_MODULE, "extra"});
  EXPECT_EQ(modes.exit_code, 2);
  EXPECT_EQ(modes.err, "simhost: unexpected \"extra\": --effect takes one value (FILE); simhost "
                       "modes --help lists the options\n");
  // --json was given here too, yet standard output stays empty: a reader of modes must go by the
  // exit status.
  EXPECT_EQ(modes.out, "");
}

}  // namespace
}  // namespace simhost::cli
