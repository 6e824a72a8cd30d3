// The program as a user first meets it: --version, the help and its
// examples at the terminal's width, the list of modes, a mistyped
// subcommand, the texts switches and names accept, and the progress line.
#include <gtest/gtest.h>

#include <algorithm>

#include <cstdio>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <tuple>
#include <vector>

#include "tests/e2e/E2e.h"

namespace e2e {
namespace {

// Checks the command line's exit status, standard output and standard error, partly through
// in-process calls and partly through shell commands. The table cases all run through one
// parameterized test that looks for pieces of text, while the help tests share one list of help
// commands, whose printed examples are finally run for real. Tests that need a terminal start the
// program under `script`, where both streams arrive merged as the captured output. The rendering
// tests share a fixture that writes two input images before each test.
struct CliCase {
  // Also becomes the last part of the test's name, so it must be unique in the table and hold only
  // letters, digits and underscores.
  const char* name;
  std::vector<std::string> args;  // "@effect": the built module
  int status;
  const char* out;     // part of stdout ("" for none)
  const char* err;     // part of stderr; "" for an empty stderr
  const char* absent;  // not on stdout ("" for no check)
};

// GoogleTest finds this by argument-dependent lookup, so it has to stay in the namespace of
// CliCase; without it a failing case would be shown as a dump of raw bytes.
void PrintTo(const CliCase& c, std::ostream* os) {
  *os << c.name;
}

// The texts are matched to the character, column padding included. A leading newline pins a piece
// to the start of a line, and pieces that span several lines also fix their order.
const CliCase CLI_CASES[] = {
    {"Version", {"--version"}, 0, "simhost 2.0.0 (KX Composite)", "", ""},
    {"UnknownSubcommand",
     {"frobnicate"},
     2,
     "",
     "simhost: unknown subcommand \"frobnicate\"; the subcommands are info, modes, render, sheet",
     ""},
    {"NoSubcommand",
     {},
     2,
     "",
     "simhost: a subcommand is required: info, modes, render, sheet (simhost --help)",
     ""},
    {"MistypedSubcommand",
     {"rendr", "--effect", "@effect"},
     2,
     "",
     "unknown subcommand \"rendr\" (did you mean \"render\"?); the subcommands are",
     ""},
    {"MistypedSubcommandInCapitals", {"SHEETS"}, 2, "", "(did you mean \"sheet\"?)", ""},
    {"ModesTableEntry",
     {"modes", "--effect", "@effect"},
     0,
     "entry  name                 host mode                    RGB Only\n"
     "    1  Copy                 0 (copy)                     applies\n",
     "",
     ""},
    {"ModesTableSeparator",
     {"modes", "--effect", "@effect"},
     0,
     "\n    4  (separator)          none: the effect's layer alone\n",
     "",
     ""},
    {"ModesTableRgbOnlyIgnored",
     {"modes", "--effect", "@effect"},
     0,
     "\n   35  Stencil Alpha        17 (stencil alpha)           ignored\n"
     "       the layer's alpha times the top layer's alpha, colour kept; the opacity\n"
     "       weakens the stencil (0% leaves the layer)\n"
     "   36  Stencil Luma         18 (stencil luma)            ignored\n",
     "",
     ""},
    {"ModesTableLinearLight",
     {"modes", "--effect", "@effect"},
     0,
     "\n   21  Linear Light         31 (linear light)            applies\n",
     "",
     ""},
    {"ModesJson",
     {"modes", "--effect", "@effect", "--json"},
     0,
     "[\n  {\"entry\": 1, \"name\": \"Copy\", \"separator\": false, \"host_mode\": 0, "
     "\"host_mode_name\": \"copy\", \"rgb_only_applies\": true, \"rule\": \"the top layer replaces "
     "the layer; the opacity is ignored while RGB Only is on (Copy at 40% is Copy at 100%), and "
     "with it off only makes the copy transparent\"},\n",
     "",
     ""},
    {"ModesJsonSeparatorAndLast",
     {"modes", "--effect", "@effect", "--json"},
     0,
     "\n  {\"entry\": 39, \"name\": \"(-\", \"separator\": true, \"host_mode\": null, "
     "\"host_mode_name\": null, \"rgb_only_applies\": null, \"rule\": null},\n"
     "  {\"entry\": 40, \"name\": \"Add Alpha\", \"separator\": false, \"host_mode\": 22, "
     "\"host_mode_name\": \"alpha add\", \"rgb_only_applies\": false, \"rule\": \"premultiplied "
     "colours and alphas both summed, alpha at most 1 (two complementary mattes join without a "
     "seam), colour clipped at white in 8 and 16 bits; the opacity scales the top layer's "
     "alpha\"},\n",
     "",
     ""},
    {"RenderHelpEndsWithExamples",
     {"render", "--help"},
     0,
     "\nExamples:\n  # \"Linear Light\" at 75% over the sample pair of `make demo`\n"
     "  # (build/normal/samples/)\n"
     "  simhost render --layer bottom.png --top top.png --mode \"Linear Light\" \\\n",
     "",
     ""},
    {"RenderHelpOpensWithItsUsage",
     {"render", "--help"},
     0,
     "Usage: simhost render [OPTIONS]\n\nComposite --top over --layer through the effect",
     "",
     "\nUsage:"},
    {"DownsampleHelpSaysWhatItTakes",
     {"render", "--help"},
     0,
     "X[,Y]: render at 1/X of the width and 1/Y of the\n"
     "                          height, whole numbers from 1 to 64",
     "",
     "divide the resolution"},
    {"SheetOpacityHasNoFrames",
     {"sheet", "--help"},
     0,
     "\"Opacity\" in percent, for every entry",
     "",
     "first frame"},
    {"SheetFolderMadeOneLevelDeep",
     {"sheet", "--help"},
     0,
     "The folder for the images and index.html; made if\n"
     "                          missing, inside a folder that exists",
     "",
     ""},
    {"TopLevelHelpListsModes",
     {"--help"},
     0,
     "\n  modes                   List the effect's \"Transfer Mode\" menu",
     "",
     ""},
};

class CliTest : public testing::TestWithParam<CliCase> {};

TEST_P(CliTest, StatusAndText) {
  const CliCase& c = GetParam();
  std::vector<std::string> args;
  // The module's path is put in while the test runs, which keeps the static table free of calls.
  // Only an argument that is exactly "@effect" is replaced.
  for (const std::string& arg : c.args)
    args.push_back(arg == "@effect" ? EffectModule() : arg);
  const ProgramRun run = InProcess(args);
  EXPECT_EQ(run.status, c.status) << run.err;
  // Finding "" gives position 0, so a case with an empty text here passes whatever standard output
  // holds.
  EXPECT_NE(run.out.find(c.out), std::string::npos) << run.out;
  if (*c.err) {
    EXPECT_NE(run.err.find(c.err), std::string::npos) << run.err;
    // The first newline must also be the last character. On an empty stderr both sides would wrap
    // to npos and agree, but the check above has failed by then, since the text it looks for is
    // not empty.
    EXPECT_EQ(run.err.find('\n'), run.err.size() - 1) << "one line: " << run.err;
  } else {
    EXPECT_EQ(run.err, "");
  }
  // The guard is needed because "" is found in every string, which would fail each case that has
  // nothing to rule out.
  if (*c.absent) {
    EXPECT_EQ(run.out.find(c.absent), std::string::npos) << run.out;
  }
}

INSTANTIATE_TEST_SUITE_P(Cases, CliTest, testing::ValuesIn(CLI_CASES),
                         [](const auto& info) { return std::string(info.param.name); });

// A terminal turns "\n" into "\r\n", so one trailing carriage return is dropped: "a\r\nb\n" gives
// "a" and "b". Carriage returns inside a line stay, and the progress test relies on that.
std::vector<std::string> LinesOf(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) {
    if (!line.empty() && line.back() == '\r')
      line.pop_back();
    lines.push_back(line);
  }
  return lines;
}

// Longer lines are single words (a path), which no width can break.
void ExpectLinesWithin(const std::string& text, std::size_t columns) {
  for (const std::string& line : LinesOf(text)) {
    // Indentation doesn't count as a word break: a long path behind four spaces passes, but "see"
    // and the same path on one line does not. Blank lines have no start and count as one word. The
    // length is in bytes, so a non-ASCII character counts more than once.
    const std::size_t start = line.find_first_not_of(' ');
    const bool one_word = start == std::string::npos || line.find(' ', start) == std::string::npos;
    EXPECT_TRUE(line.size() <= columns || one_word) << line.size() << " columns: " << line;
  }
}

// Shared by the three Help tests, so a subcommand added here gets its width, wrapping and examples
// checked together. No entry may be empty, as the first word labels the failures.
const std::vector<std::vector<std::string>> HELPS = {
    {"--help"}, {"info", "--help"}, {"modes", "--help"}, {"render", "--help"}, {"sheet", "--help"}};

TEST(Help, EveryHelpFitsEightyColumnsWithExamplesAtTheEnd) {
  for (const auto& args : HELPS) {
    SCOPED_TRACE(args.front());
    const ProgramRun run = InProcess(args);
    ASSERT_EQ(run.status, 0) << run.err;
    ExpectLinesWithin(run.out, 80);
    // Takes the last such heading, and only one followed directly by a "#" line; the search for
    // "Options:" then starts there, so options printed before the examples are fine.
    const std::size_t examples = run.out.rfind("\nExamples:\n  # ");
    ASSERT_NE(examples, std::string::npos) << run.out;
    EXPECT_EQ(run.out.find("\nOptions:", examples), std::string::npos) << "examples come last";
  }
}

// `script` gives the program a terminal, here 56 columns wide.
TEST(Help, WrapsToTheTerminalsWidth) {
  for (const auto& args : HELPS) {
    SCOPED_TRACE(args.front());
    // The path is quoted for the shell inside `script`, and the whole command is quoted again
    // below for the outer shell. The help arguments are plain words and need no quotes.
    std::string command = ShellQuoted(SimhostProgram());
    for (const std::string& arg : args)
      command += " " + arg;
    // The width must be set before the program starts, in the same pseudo-terminal. The -e switch
    // makes `script` return the command's own exit status, without which the status check would
    // say nothing about the program; /dev/null takes the typescript.
    const ProgramRun run =
        Shell("script -qec " + ShellQuoted("stty cols 56; " + command) + " /dev/null");
    ASSERT_EQ(run.status, 0) << run.err;
    ExpectLinesWithin(run.out, 56);
    EXPECT_NE(run.out.find("Examples:"), std::string::npos);
  }
}

// GoogleTest builds a new fixture object for each test, so every test has its own Scratch and
// newly written inputs.
class InputTextTest : public testing::Test {
 protected:
  void SetUp() override {
    WritePng(Bottom(), scratch / "bottom.png");
    WritePng(Top(), scratch / "top.png");
  }
  // Everything but the one flag is fixed, so two outputs can differ only through that flag's
  // value.
  ProgramRun RenderWith(const std::string& flag, const std::string& value, const std::string& out) {
    return Render({"--layer", scratch / "bottom.png", "--top", scratch / "top.png", "--mode",
                   "Overlay", "--opacity", "60", flag, value, "-o", out});
  }
  // A file that can't be opened reads as an empty string, so two missing files would compare
  // equal; callers assert the render's status first.
  static std::string Bytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
  }
  Scratch scratch;
};

TEST_F(InputTextTest, SwitchesTakeOnOffTrueFalseOneZeroInAnyCase) {
  ASSERT_EQ(RenderWith("--rgb-only", "on", scratch / "on.png").status, 0);
  ASSERT_EQ(RenderWith("--rgb-only", "off", scratch / "off.png").status, 0);
  // If both settings gave the same image, the comparisons below would pass even for a spelling
  // read the wrong way round.
  ASSERT_NE(Bytes(scratch / "on.png"), Bytes(scratch / "off.png")) << "the switch shows";
  const struct {
    const char* text;
    const char* same_as;
  } spellings[] = {{"ON", "on.png"},   {"True", "on.png"},  {"1", "on.png"},
                   {" on ", "on.png"}, {"Off", "off.png"},  {"FALSE", "off.png"},
                   {"0", "off.png"},   {"false", "off.png"}};
  for (const auto& s : spellings) {
    SCOPED_TRACE(s.text);
    const ProgramRun run = RenderWith("--rgb-only", s.text, scratch / "spelt.png");
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(Bytes(scratch / "spelt.png"), Bytes(scratch / s.same_as));
  }
}

TEST_F(InputTextTest, ModeNamesAreTrimmed) {
  // The padded name travels as a single argument. The host mode number in the output shows which
  // mode was chosen: 31, as the modes table lists for Linear Light.
  const ProgramRun run = Render({"--layer", scratch / "bottom.png", "--top", scratch / "top.png",
                                 "--mode", "  Linear Light ", "-o", scratch / "out.png"});
  ASSERT_EQ(run.status, 0) << run.err;
  EXPECT_NE(run.out.find("by host mode 31 (linear light)"), std::string::npos) << run.out;
}

// On a terminal the progress line ends at all frames, with the rate; not on
// one, stderr stays empty.
TEST_F(InputTextTest, ProgressOnATerminalOnly) {
  // Standard output is thrown away inside the command, so what `script` captures is the program's
  // standard error alone.
  const std::string command = ShellQuoted(SimhostProgram()) + " render --effect " +
                              ShellQuoted(EffectModule()) + " --layer " +
                              ShellQuoted(scratch / "bottom.png") + " --top " +
                              ShellQuoted(scratch / "top.png") + " --frames 6 --threads 2 -o " +
                              ShellQuoted(scratch / "f.png") + " >/dev/null";
  const ProgramRun terminal =
      Shell("script -qec " + ShellQuoted("stty cols 70; " + command) + " /dev/null");
  ASSERT_EQ(terminal.status, 0) << terminal.err;
  EXPECT_NE(terminal.out.find("] 6/6 frames  "), std::string::npos) << terminal.out;
  EXPECT_NE(terminal.out.find(" frames/s  "), std::string::npos) << terminal.out;
  for (const std::string& line : LinesOf(terminal.out)) {
    // A carriage return starts the row again, so only the text after the last one is measured: of
    // "5/6\r6/6" just "6/6" counts. LinesOf has already removed the line end's own carriage
    // return, which would otherwise leave nothing to measure.
    const std::string last =
        line.substr(line.rfind('\r') == std::string::npos ? 0 : line.rfind('\r') + 1);
    EXPECT_LE(last.size(), 70u) << last;
  }

  const ProgramRun pipe = Shell(command);
  ASSERT_EQ(pipe.status, 0) << pipe.err;
  EXPECT_EQ(pipe.err, "");
}

// With standard output on the terminal too, the progress line stands for the
// frames' lines: one summary follows it; a pipe still gets a line a frame.
TEST_F(InputTextTest, AfterAProgressLineASummary) {
  const std::string command = ShellQuoted(SimhostProgram()) + " render --effect " +
                              ShellQuoted(EffectModule()) + " --layer " +
                              ShellQuoted(scratch / "bottom.png") + " --frames 6 --threads 2 -o " +
                              ShellQuoted(scratch / "f.png");
  // The summary holds two full scratch paths, so the terminal is made wide enough to leave room
  // for them on one line.
  const ProgramRun terminal =
      Shell("script -qec " + ShellQuoted("stty cols 200; " + command) + " /dev/null");
  ASSERT_EQ(terminal.status, 0) << terminal.err;
  // A middle frame is looked for because the summary itself names the first and the last.
  EXPECT_EQ(terminal.out.find("f_0003.png: "), std::string::npos) << terminal.out;
  EXPECT_NE(terminal.out.find("6 frames on 2 threads; 6 written, " +
                              (scratch / "f_0001.png") + " to " +
                              (scratch / "f_0006.png")),
            std::string::npos)
      << terminal.out;

  // `cat` makes standard output a pipe, and each of the six frames must then have its own line.
  const ProgramRun pipe = Shell(command + " | cat");
  ASSERT_EQ(pipe.status, 0) << pipe.err;
  const std::vector<std::string> lines = LinesOf(pipe.out);
  EXPECT_EQ(std::count_if(lines.begin(), lines.end(),
                          [](const std::string& line) { return line.find(".png: ") != std::string::npos; }),
            6)
      << pipe.out;
}

// A terminal is no image: "-" on a terminal is refused at once, in one
// line, and nothing is read from it or printed on it (`script` gives the
// program a terminal for both streams; the refusal ends it without input).
TEST_F(InputTextTest, ATerminalIsNoImage) {
  const std::string program = ShellQuoted(SimhostProgram()) + " render --effect " +
                              ShellQuoted(EffectModule()) + " ";
  const struct {
    std::string args;
    const char* says;
  } cases[] = {
      {"--layer - -o " + ShellQuoted(scratch / "out.png"),
       "simhost: --layer -: standard input is a terminal, not an image; "},
      {"--layer " + ShellQuoted(scratch / "bottom.png") + " --top - -o " +
           ShellQuoted(scratch / "out.png"),
       "simhost: --top -: standard input is a terminal, not an image; "},
      {"--layer " + ShellQuoted(scratch / "bottom.png") + " -o -",
       "simhost: -o -: standard output is a terminal; "},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.args);
    // /dev/null is the input of `script` itself; the program inside still sees the pseudo-terminal
    // on its standard input.
    const ProgramRun terminal =
        Shell("script -qec " + ShellQuoted(program + c.args) + " /dev/null < /dev/null");
    EXPECT_EQ(terminal.status, 2) << terminal.out;
    // rfind from position 0 can match only at the very start, so anything printed before the
    // refusal fails the test.
    EXPECT_EQ(terminal.out.rfind(c.says, 0), 0u) << terminal.out;
    EXPECT_EQ(terminal.out.find('\n'), terminal.out.size() - 1) << "one line";
    EXPECT_FALSE(fs::exists(scratch / "out.png"));
  }
  // Not on a terminal, "-" is read and written as ever.
  const ProgramRun pipe = Shell(program + "--layer - -o - < " +
                                ShellQuoted(scratch / "bottom.png") + " > /dev/null");
  EXPECT_EQ(pipe.status, 0) << pipe.err;
}

// Every example of every help runs as written, from a folder holding the
// files it names, with no --effect: simhost finds its module itself.
TEST(Help, EveryExampleRunsAsWritten) {
  Scratch scratch;
  // Writes the sample images into the scratch folder; bottom.png and top.png from there are
  // rendered next.
  const ProgramRun samples = Shell(
      "python3 " + ShellQuoted(std::string(KX_SOURCE_DIR) + "/simhost/samples/make_samples.py") +
      " " + ShellQuoted(scratch / "."));
  ASSERT_EQ(samples.status, 0) << samples.err;
  // The plate and the element of the sequence examples, and another build's module.
  for (const auto& [input, frame, first] : {std::tuple{"bottom.png", "plate.%04d.exr", 1001},
                                            std::tuple{"top.png", "element.%04d.exr", 1}}) {
    const ProgramRun exr = Simhost({"render", "--layer", scratch / input, "--depth", "32", "-o",
                                    scratch / "frame.exr"});
    ASSERT_EQ(exr.status, 0) << exr.err;
    // Twelve copies of one rendered frame stand for each sequence: plate.1001.exr to
    // plate.1012.exr, and element.0001.exr to element.0012.exr. frame.exr is overwritten in the
    // second round, so the copies must be made within the round.
    for (int n = first; n < first + 12; ++n) {
      char name[64];
      std::snprintf(name, sizeof name, frame, n);
      fs::copy_file(scratch / "frame.exr", scratch / name);
    }
  }
  fs::create_directory(scratch / "other");
  fs::copy_file(EffectModule(), scratch / "other/Composite.so");
  std::size_t ran = 0;
  for (const auto& args : HELPS) {
    const ProgramRun help = InProcess(args);
    ASSERT_EQ(help.status, 0) << help.err;
    // A help without the heading makes substr throw, which fails the test instead of skipping that
    // help.
    std::istringstream lines(help.out.substr(help.out.rfind("\nExamples:\n")));
    std::string command;
    for (std::string line; std::getline(lines, line);) {
      // Between commands, headings, "#" lines and blank lines are passed over. Once a command has
      // begun, the next line belongs to it whatever it starts with, so a continuation line must
      // not be blank.
      if (!line.starts_with("  simhost ") && command.empty())
        continue;
      command += line.substr(line.find_first_not_of(' '));
      if (command.ends_with(" \\")) {
        // Drops the backslash but keeps the space before it, so "simhost render \" and "--layer
        // a.png" join as "simhost render --layer a.png".
        command.resize(command.size() - 1);
        continue;
      }
      SCOPED_TRACE(command);
      // Cutting seven characters removes the word "simhost" and leaves the space after it, so the
      // built program's path takes its place. The rest stays unquoted for the shell to read as a
      // user's shell would, and the change of folder lets the relative file names resolve.
      const ProgramRun run = Shell("cd " + ShellQuoted(scratch / ".") + " && " +
                                   ShellQuoted(SimhostProgram()) + command.substr(7));
      EXPECT_EQ(run.status, 0) << run.err;
      command.clear();
      ++ran;
    }
  }
  // A lower bound over all the helps together: it catches a parser that finds few or no commands,
  // yet lets new examples be added.
  EXPECT_GE(ran, 14u);
  EXPECT_TRUE(fs::exists(scratch / "region.png"));
  // The last of twelve frames counted from 1001, so the sequence example ran to its end.
  EXPECT_TRUE(fs::exists(scratch / "comp.1012.exr"));
  EXPECT_TRUE(fs::exists(scratch / "screen.pam"));
}

}  // namespace
}  // namespace e2e
