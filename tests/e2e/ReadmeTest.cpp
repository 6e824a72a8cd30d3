// The README's commands for the simulated host run as written after
// `make demo`: here with this build's program and module, and the sample
// pair made by the same script into a scratch folder.
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "tests/e2e/E2e.h"

namespace e2e {
namespace {

// The search resumes after the inserted text, so a replacement that contains `from` itself, as an
// absolute path ending in the relative one would, is not replaced again.
std::string Replaced(std::string text, const std::string& from, const std::string& to) {
  for (std::size_t at = 0; (at = text.find(from, at)) != std::string::npos; at += to.size())
    text.replace(at, from.size(), to);
  return text;
}

// The command lines of the first code block after `heading`, continued
// lines joined.
std::vector<std::string> CommandsAfter(const std::string& readme, const std::string& heading) {
  // An absent heading gives an empty list, which the callers' checks on the number of commands
  // turn into a failure.
  const std::size_t section = readme.find(heading);
  if (section == std::string::npos)
    return {};
  // Only a fence with nothing after its backticks matches; the 4 added below skips those three
  // backticks and their newline.
  const std::size_t start = readme.find("```\n", section);
  const std::size_t end = readme.find("```", start + 4);
  // Joining comes before splitting, so a command written over two lines with a trailing backslash
  // comes out as one entry.
  const std::string block = Replaced(readme.substr(start + 4, end - start - 4), "\\\n", " ");
  std::vector<std::string> commands;
  std::size_t from = 0;
  // A command counts once its newline is found; the last one has its own, just before the closing
  // fence.
  for (std::size_t nl; (nl = block.find('\n', from)) != std::string::npos; from = nl + 1)
    commands.push_back(block.substr(from, nl - from));
  return commands;
}

TEST(Readme, SimulatedHostExamplesRunAfterMakeDemo) {
  std::ifstream in(std::string(KX_SOURCE_DIR) + "/README.md");
  const std::string readme{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
  std::vector<std::string> commands = CommandsAfter(readme, "\n## The simulated host\n");
  ASSERT_GE(commands.size(), 4u) << "info, modes, render and sheet";
  // This is a phrase from the running text, not a heading: the search takes any text and reads the
  // next block after it.
  const std::vector<std::string> streams = CommandsAfter(readme, "every message then going to");
  ASSERT_EQ(streams.size(), 1u) << "standard input to standard output";
  commands.insert(commands.end(), streams.begin(), streams.end());

  // All the commands share this folder and run in the README's order, so a later one can read what
  // an earlier one wrote.
  Scratch scratch;
  std::filesystem::create_directory(scratch / "samples");
  std::filesystem::create_directory(scratch / "out");  // as make demo leaves it
  const ProgramRun samples = Shell(
      "python3 " + ShellQuoted(std::string(KX_SOURCE_DIR) + "/simhost/samples/make_samples.py") +
      " " + ShellQuoted(scratch / "samples"));
  ASSERT_EQ(samples.status, 0) << samples.err;
  for (const std::string& command : commands) {
    SCOPED_TRACE(command);
    const std::string program = "build/normal/simhost/simhost";
    const std::string module = "build/normal/Composite/Composite.so";
    const std::string pair = "build/normal/samples/";
    // With the three known paths taken out, "build/normal/samples/x.png" is left as "x.png"; a
    // "build/normal" still there names some other build product, which a reader would not have
    // after the demo.
    EXPECT_EQ(Replaced(Replaced(Replaced(command, program, ""), module, ""), pair, "")
                  .find("build/normal"),
              std::string::npos)
        << "a file make demo does not make";
    std::string here = Replaced(command, program, SimhostProgram());
    here = Replaced(here, module, EffectModule());
    here = Replaced(here, pair, scratch / "samples/");
    // Running inside the scratch folder makes the relative "out/" paths of the README land there
    // and not in the source tree.
    const ProgramRun run = Shell("cd " + ShellQuoted(scratch / "") + " && " + here);
    EXPECT_EQ(run.status, 0) << run.err;
    // A warning fails the test too, even when the exit status is 0.
    EXPECT_EQ(run.err, "");
  }
  // These look at the results themselves, since a command could exit with 0 and write nothing.
  EXPECT_TRUE(std::filesystem::is_regular_file(scratch / "out/linear-light.png"));
  EXPECT_TRUE(std::filesystem::is_regular_file(scratch / "out/sheet/index.html"));
  EXPECT_EQ(ReadFile(scratch / "out/screen.pam").width, 640);
  EXPECT_EQ(scratch.Files(), (std::vector<std::string>{"out", "samples"}))
      << "the examples write under out/ only";
}

}  // namespace
}  // namespace e2e
