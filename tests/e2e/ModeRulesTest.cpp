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
  Scratch scratch;
  WritePng(Bottom(), scratch / "bottom.png");
  WritePng(Top(), scratch / "top.png");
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
}

}  // namespace
}  // namespace e2e
