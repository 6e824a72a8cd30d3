// `simhost modes` and the sheet state each mode's rule, and the two rules
// that surprise users of other editors hold as stated: "Add" at 40% sums
// premultiplied values (176 and 200 give 255, where a mix by opacity gives
// 208), and "Copy" ignores the opacity while "RGB Only" is on.
#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

#include "tests/e2e/E2e.h"

namespace e2e {
namespace {

class ModeRulesTest : public testing::Test {
 protected:
  void SetUp() override {
    WritePng(Solid(8, 8, {1.0f, 176 / 255.0f, 176 / 255.0f, 176 / 255.0f}), scratch / "176.png");
    WritePng(Solid(4, 4, {1.0f, 200 / 255.0f, 200 / 255.0f, 200 / 255.0f}), scratch / "200.png");
  }
  // The red channel at the centre, where the top layer lies, in 0..255.
  long CentreWith(const std::string& mode, const std::string& opacity, const std::string& rgb_only) {
    const std::string out = scratch / "out.png";
    const ProgramRun run = Render({"--layer", scratch / "176.png", "--top", scratch / "200.png",
                                   "--mode", mode, "--opacity", opacity, "--rgb-only", rgb_only,
                                   "-o", out});
    EXPECT_EQ(run.status, 0) << run.err;
    return std::lround(PixelAt(ReadFile(out), 4, 4).r * 255.0f);
  }
  Scratch scratch;
};

TEST_F(ModeRulesTest, AddAtFortyPercentSumsPremultipliedValues) {
  EXPECT_EQ(CentreWith("Add", "40", "on"), 255);
  EXPECT_EQ(CentreWith("Add", "40", "off"), 255);
  EXPECT_EQ(CentreWith("In front", "40", "on"), 186) << "176 + 0.4 (200 - 176): a mix";
}

TEST_F(ModeRulesTest, CopyIgnoresTheOpacityWhileRgbOnlyIsOn) {
  EXPECT_EQ(CentreWith("Copy", "40", "on"), 200);
  EXPECT_EQ(CentreWith("Copy", "0", "on"), 200);
  const ProgramRun off = Render({"--layer", scratch / "176.png", "--top", scratch / "200.png",
                                 "--mode", "Copy", "--opacity", "40", "--rgb-only", "off", "-o",
                                 scratch / "off.png"});
  ASSERT_EQ(off.status, 0) << off.err;
  EXPECT_NEAR(PixelAt(ReadFile(scratch / "off.png"), 4, 4).a, 0.4f, 1.0f / 255.0f)
      << "off, the copy is transparent, not mixed";
}

// Every entry that composites has its rule on the line after it; the
// separators have none.
TEST(ModeRules, ModesStatesEachRuleUnderItsEntry) {
  const ProgramRun run = Simhost({"modes"});
  ASSERT_EQ(run.status, 0) << run.err;
  std::istringstream lines(run.out);
  std::string line, header;
  std::getline(lines, header);
  int entries = 0, rules = 0;
  bool expect_rule = false;
  while (std::getline(lines, line)) {
    const bool rule = line.starts_with("       ");
    if (!rule) {
      ++entries;
      EXPECT_FALSE(expect_rule) << "no rule before: " << line;
      expect_rule = line.find("(separator)") == std::string::npos;
    } else if (expect_rule) {
      ++rules;
      expect_rule = false;
    }
  }
  EXPECT_FALSE(expect_rule);
  EXPECT_EQ(entries, 41);
  EXPECT_EQ(rules, 34);
  EXPECT_NE(run.out.find("(Copy at 40% is Copy at 100%)"), std::string::npos);
}

TEST(ModeRules, TheSheetCaptionsEachEntryWithItsRule) {
  Scratch scratch;  // the sample pair of `make demo`
  const ProgramRun samples = Shell(
      "python3 " + ShellQuoted(std::string(KX_SOURCE_DIR) + "/simhost/samples/make_samples.py") +
      " " + ShellQuoted(scratch / "."));
  ASSERT_EQ(samples.status, 0) << samples.err;
  const ProgramRun run = Simhost({"sheet", "--layer", scratch / "bottom.png", "--top",
                                  scratch / "top.png", "-o", scratch / "sheet"});
  ASSERT_EQ(run.status, 0) << run.err;
  std::ifstream in(scratch / "sheet/index.html");
  const std::string html{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
  std::size_t rules = 0;
  for (std::size_t at = 0; (at = html.find("<span class=\"rule\">", at)) != std::string::npos; ++at)
    ++rules;
  EXPECT_EQ(rules, 34u);
  EXPECT_NE(html.find("where editors that mix by opacity give 208"), std::string::npos);
  // On the sample pair, three pairs of entries give the same pixels, and the page says so under
  // each of them, and under no other.
  std::vector<std::string> notes;
  for (std::size_t at = 0; (at = html.find("same as ", at)) != std::string::npos; ++at) {
    const std::size_t start = html.rfind("<figcaption>", at) + 12;
    notes.push_back(html.substr(start, html.find("<br>", start) - start) + ": " +
                    html.substr(at, html.find('<', at) - at));
  }
  EXPECT_EQ(notes, (std::vector<std::string>{
                       "8. Color Burn: same as Classic Color Burn, pixel for pixel here",
                       "9. Classic Color Burn: same as Color Burn, pixel for pixel here",
                       "11. Add: same as Linear Dodge, pixel for pixel here",
                       "14. Linear Dodge: same as Add, pixel for pixel here",
                       "15. Color Dodge: same as Classic Color Dodge, pixel for pixel here",
                       "16. Classic Color Dodge: same as Color Dodge, pixel for pixel here"}));
}

// Each rule holds at every depth as `simhost modes` states it: where a
// result is clipped, at which depths, and where two like modes part.
TEST(ModeRules, EachRuleHoldsAtEveryDepth) {
  const struct {
    const char* mode;
    int layer, top;     // grey levels of the two inputs, 0..255
    const char* depth;  // of the project
    float centre;       // the red channel where the top lies, 1 for white
    const char* rule;   // the part of the mode's rule that says so
  } cases[] = {
      {"Add", 179, 179, "8", 1.0f, "clipped at white in 8 and 16 bits"},
      {"Add", 179, 179, "16", 1.0f, "clipped at white in 8 and 16 bits"},
      {"Add", 179, 179, "32", 2 * 179 / 255.0f, "in float the sum goes past 1"},
      {"Linear Dodge", 179, 179, "32", 2 * 179 / 255.0f, "in float the sum goes past 1"},
      {"Luminescent Premul", 179, 179, "32", 2 * 179 / 255.0f, "in float the sum goes past 1"},
      {"Linear Light", 204, 204, "8", 1.0f, "clipped at white in 8 and 16 bits"},
      {"Linear Light", 204, 204, "32", 3 * 204 / 255.0f - 1, "(in float it goes past 1)"},
      {"Linear Burn", 51, 51, "32", 0.0f, "layer + top - 1, at least 0"},
      {"Classic Color Dodge", 204, 128, "32", 1.0f, "layer / (1 - top), at most 1"},
      {"Classic Color Burn", 51, 128, "32", 0.0f, "1 - (1 - layer) / top, at least 0"},
      {"Classic Color Dodge", 0, 255, "32", 1.0f, "a black layer too (1 under a white top)"},
      {"Color Dodge", 0, 255, "32", 0.0f, "but a black layer stays black"},
      {"Classic Color Burn", 255, 0, "32", 0.0f, "a white layer too (0 under a black top)"},
      {"Color Burn", 255, 0, "32", 1.0f, "but a white layer stays white"},
      {"Color Burn", 255, 0, "8", 1.0f, "but a white layer stays white"},
  };
  Scratch scratch;
  const ProgramRun modes = Simhost({"modes"});
  ASSERT_EQ(modes.status, 0) << modes.err;
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.mode) + " at " + c.depth + " bits");
    // The rule on the lines under the mode's entry in `simhost modes`.
    const std::size_t entry = modes.out.find("  " + std::string(c.mode) + "  ");
    ASSERT_NE(entry, std::string::npos);
    std::istringstream lines(modes.out.substr(modes.out.find('\n', entry) + 1));
    std::string rule;
    for (std::string line; std::getline(lines, line) && line.starts_with("       ");)
      rule += line.substr(7) + " ";
    EXPECT_NE(rule.find(c.rule), std::string::npos) << rule;

    WritePng(Solid(8, 8, {1.0f, c.layer / 255.0f, c.layer / 255.0f, c.layer / 255.0f}),
             scratch / "layer.png");
    WritePng(Solid(4, 4, {1.0f, c.top / 255.0f, c.top / 255.0f, c.top / 255.0f}),
             scratch / "top.png");
    const std::string out = scratch / (std::string("out") + (c.depth[0] == '3' ? ".exr" : ".png"));
    const ProgramRun run = Simhost({"render", "--layer", scratch / "layer.png", "--top",
                                    scratch / "top.png", "--mode", c.mode, "--depth", c.depth,
                                    "-o", out});
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_NEAR(PixelAt(ReadFile(out), 4, 4).r, c.centre, 1e-4f);
  }
}

}  // namespace
}  // namespace e2e
