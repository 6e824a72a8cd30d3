// What render and sheet print, in-process: the labelled lines, nothing but
// errors with --quiet, and with --json one JSON object a line, the result
// last, on standard error when the image goes to standard output.
#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "simhost/cli/Program.h"
#include "tests/cli/CliFiles.h"
#include "tests/cli/JsonCheck.h"

namespace simhost::cli {
namespace {

// A path as the text of a JSON string: a Windows path's backslashes escaped.
std::string JsonPathText(const std::string& path) {
  // Only backslashes are doubled (C:\t\o.pam becomes C:\\t\\o.pam); a path with quotes or control
  // characters would need more than this.
  std::string text;
  for (const char c : path)
    text += c == '\\' ? std::string("\\\\") : std::string(1, c);
  return text;
}

// The newline that ends the text adds no empty line after it: "a\nb\n" gives two lines, and empty
// text gives none. That lets back() be the last line really printed.
std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);)
    lines.push_back(line);
  return lines;
}

class ReadoutTest : public CliFolder {
 protected:
  // The base class goes first: it empties and creates the folder that the two files are then
  // written into.
  void SetUp() override {
    CliFolder::SetUp();
    WriteFile(Path("layer.pam"), Layer());
    WriteFile(Path("top.pam"), Top());
  }
  // Runs render on the 8x6 layer and the 4x2 top, with the options in `more` put after the fixed
  // ones.
  ProgramRun Render(std::vector<std::string> more) {
    std::vector<std::string> args{"render",          "--effect", KX_EFFECT_MODULE, "--layer",
                                  Path("layer.pam"), "--top",    Path("top.pam")};
    args.insert(args.end(), more.begin(), more.end());
    return RunProgram(args);
  }
  // Every line is a JSON object; the last is the result with `status`.
  static void ExpectJsonLines(const std::string& text, const std::string& status) {
    const std::vector<std::string> lines = Lines(text);
    // A failed ASSERT leaves only this helper, not the test that called it; it is here to keep
    // back() below off an empty vector.
    ASSERT_FALSE(lines.empty());
    for (const std::string& line : lines)
      EXPECT_TRUE(testing_json::IsJsonObject(line)) << line;
    // rfind from position 0 can match only at the start, so this is a prefix test; what follows
    // the status, such as an error message, is left to the caller.
    EXPECT_EQ(lines.back().rfind("{\"event\": \"result\", \"status\": " + status, 0), 0u)
        << lines.back();
  }
};

TEST_F(ReadoutTest, PlainLinesLabelEachFigure) {
  const ProgramRun run = Render({"--mode", "linear-light", "--opacity", "50", "-o", Path("o.pam")});
  ASSERT_EQ(run.exit_code, 0) << run.err;
  // The top layer is centred on the layer: (8 - 4) / 2 = 2 across and (6 - 2) / 2 = 2 down, so its
  // left, top, right and bottom are 2, 2, 6 and 4.
  EXPECT_EQ(run.out, "depth: 8 bits per channel, from the layers\n" + Path("o.pam") +
                         ": size 8x6, origin (0,0) in layer coordinates; top layer at (2,2,6,4) by "
                         "host mode 31 (linear light)\n");
}

TEST_F(ReadoutTest, QuietPrintsNothingButErrors) {
  const ProgramRun run = Render({"--frames", "3", "--timing", "--quiet", "-o", Path("f.pam")});
  EXPECT_EQ(run.exit_code, 0) << run.err;
  EXPECT_EQ(run.out, "");
  EXPECT_EQ(run.err, "");
  // With both streams silent, the last frame's file is the evidence that the run did its work. A
  // sequence puts the frame number before the extension, so f.pam becomes f_0003.pam for the
  // third.
  EXPECT_TRUE(std::filesystem::is_regular_file(Path("f_0003.pam")));
  // The second half of the rule: --quiet must not swallow a refusal.
  const ProgramRun bad = Render({"--mode", "Mulitply", "--quiet", "-o", Path("o.pam")});
  EXPECT_EQ(bad.exit_code, 2);
  EXPECT_EQ(bad.out, "");
  EXPECT_EQ(
      bad.err.rfind("simhost: --mode: unknown mode \"Mulitply\" (did you mean \"Multiply\"?)", 0),
      0u)
      << bad.err;
}

TEST_F(ReadoutTest, JsonOneObjectALine) {
  const ProgramRun one = Render({"--json", "-o", Path("o.pam")});
  ASSERT_EQ(one.exit_code, 0) << one.err;
  EXPECT_EQ(one.err, "");
  ExpectJsonLines(one.out, "0");
  // The order of events is part of what is checked: the depth comes first, then the output. No
  // --mode is given here, so the output names the mode used by default, host mode 2.
  EXPECT_EQ(Lines(one.out).front(), "{\"event\": \"depth\", \"bits\": 8}");
  EXPECT_EQ(Lines(one.out).at(1),
            "{\"event\": \"output\", \"file\": \"" + JsonPathText(Path("o.pam")) +
                "\", \"width\": 8, \"height\": 6, \"origin\": [0, 0], \"top_layer\": [2, 2, 6, "
                "4], \"host_mode\": 2, \"host_mode_name\": \"in front\"}");

  const ProgramRun sequence =
      Render({"--json", "--frames", "4", "--threads", "2", "--timing", "-o", Path("f.pam")});
  ASSERT_EQ(sequence.exit_code, 0) << sequence.err;
  ExpectJsonLines(sequence.out, "0");
  std::size_t progress = 0, outputs = 0, timing = 0;
  for (const std::string& line : Lines(sequence.out)) {
    // starts_with gives a bool, which adds 0 or 1 to its counter.
    progress += line.starts_with("{\"event\": \"progress\"");
    outputs += line.starts_with("{\"event\": \"output\"");
    timing += line.starts_with("{\"event\": \"timing\"");
  }
  // Four frames give one progress and one output event each, but the timing comes once for the
  // whole run. Only counts are compared, so the test doesn't depend on the order in which two
  // threads finish.
  EXPECT_EQ(progress, 4u);
  EXPECT_EQ(outputs, 4u);
  EXPECT_EQ(timing, 1u);
}

TEST_F(ReadoutTest, JsonResultCarriesTheError) {
  const ProgramRun run = Render({"--json", "--mode", "nope", "-o", Path("o.pam")});
  EXPECT_EQ(run.exit_code, 2);
  ExpectJsonLines(run.out, "2");
  // The quotes around the mode's name must arrive escaped inside the JSON string; on standard
  // error, below, the same message has them bare.
  EXPECT_NE(run.out.find("\"error\": \"--mode: unknown mode \\\"nope\\\""), std::string::npos)
      << run.out;
  EXPECT_EQ(run.err.rfind("simhost: --mode: unknown mode \"nope\"", 0), 0u) << "and on stderr";
}

TEST_F(ReadoutTest, WithTheImageOnStandardOutputTheJsonGoesToStandardError) {
  const ProgramRun run = Render({"--json", "-o", "-"});
  ASSERT_EQ(run.exit_code, 0) << run.err;
  // The PAM header has to be the very first bytes: a message printed ahead of it would spoil the
  // image for whatever reads the stream.
  EXPECT_EQ(run.out.rfind("P7\n", 0), 0u);
  ExpectJsonLines(run.err, "0");
}

TEST_F(ReadoutTest, SheetJson) {
  const ProgramRun run = RunProgram({"sheet", "--effect", KX_EFFECT_MODULE, "--layer",
                                     Path("layer.pam"), "-o", Path("sheet"), "--json"});
  ASSERT_EQ(run.exit_code, 0) << run.err;
  ExpectJsonLines(run.out, "0");
  // The figures must agree with each other: 34 modes and 7 separators make the 41 entries.
  EXPECT_NE(run.out.find("\"entries\": 41, \"modes\": 34, \"separators\": 7"), std::string::npos)
      << run.out;
}

// The checker itself tells JSON from near misses.
TEST(JsonCheck, TellsJsonFromNearMisses) {
  // In a raw string the checker gets the backslash escapes themselves, not the characters they
  // stand for.
  EXPECT_TRUE(
      testing_json::IsJsonObject(R"({"a": [1, -2.5e3, true, null], "b": {"c": "\"\u00e9"}})"));
  // Each text breaks one rule: a trailing comma, a missing colon, single quotes, a leading zero,
  // an open string, a cut literal, text after the end. The last is valid JSON, but an array and
  // not an object.
  for (const char* bad : {R"({"a": 1,})", R"({"a" 1})", R"({'a': 1})", R"({"a": 01})",
                          R"({"a": "x)", R"({"a": nul})", R"({"a": 1} x)", R"([1])"}) {
    EXPECT_FALSE(testing_json::IsJsonObject(bad)) << bad;
  }
}

}  // namespace
}  // namespace simhost::cli
