// Sequences rendered in parallel match the same sequence rendered on one
// thread, file for file; the mode sheet holds every entry.
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <regex>
#include <string>
#include <vector>

#include "tests/e2e/E2e.h"

namespace e2e {
namespace {

// Runs the renderer as a separate program and checks the files and text it leaves behind. The
// fixture writes one pair of input layers into a scratch directory before each test, and the tests
// then start either a frame sequence or a mode sheet on that pair. Sequence frames are compared as
// raw bytes, so encoding counts as well as pixels, while sheet images are decoded and compared by
// pixel difference. The sheet's page is read as one string and searched for the markup it must
// contain. Exit status is asserted before any output is read, since later checks mean nothing
// after a failed run.
std::string Bytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// GoogleTest builds a new fixture object for each test, so the inputs are written afresh and no
// test sees another's output.
class SequenceTest : public testing::Test {
 protected:
  void SetUp() override {
    WritePng(Bottom(), scratch / "bottom.png");
    WritePng(Top(), scratch / "top.png");
  }
  // Only the thread count and the output path vary, so any difference between two runs comes from
  // those. The status is returned unchecked; callers must assert it.
  ProgramRun Sequence(const std::string& threads, const std::string& out) {
    return Render({"--layer", scratch / "bottom.png", "--top", scratch / "top.png", "--mode",
                   "Overlay", "--frames", "8", "--opacity", "0", "--opacity-to", "100", "--threads",
                   threads, "-o", out});
  }
  Scratch scratch;
};

TEST_F(SequenceTest, EightThreadsMatchOne) {
  // Both runs number their files alike, f_0001.png to f_0008.png, so each needs its own directory
  // or the second would overwrite the first.
  std::filesystem::create_directory(scratch / "one");
  std::filesystem::create_directory(scratch / "eight");
  const ProgramRun one = Sequence("1", scratch / "one/f.png");
  const ProgramRun eight = Sequence("8", scratch / "eight/f.png");
  ASSERT_EQ(one.status, 0) << one.err;
  ASSERT_EQ(eight.status, 0) << eight.err;
  EXPECT_NE(one.out.find("8 frames on 1 thread\n"), std::string::npos) << one.out;
  EXPECT_NE(eight.out.find("8 frames on 8 threads\n"), std::string::npos) << eight.out;
  // Frames count from 1 and both ends are included, so 8 frames make 7 steps: frame 4 is 3 steps
  // in, 3 / 7 of 100, or 42.9%.
  EXPECT_NE(eight.out.find("f_0004.png: opacity 42.9%"), std::string::npos) << eight.out;

  std::vector<std::string> names;
  for (int i = 1; i <= 8; ++i)
    names.push_back("f_000" + std::to_string(i) + ".png");
  for (const std::string& name : names) {
    SCOPED_TRACE(name);
    const std::string frame = Bytes(scratch / ("eight/" + name));
    // A file that can't be opened reads as an empty string, so without this check two missing
    // frames would compare equal.
    ASSERT_FALSE(frame.empty());
    EXPECT_EQ(frame, Bytes(scratch / ("one/" + name)));
  }
  // Guards the comparison above: if the opacity range had no effect, all frames could be identical
  // and still match across thread counts.
  EXPECT_NE(Bytes(scratch / "one/f_0001.png"), Bytes(scratch / "one/f_0008.png"))
      << "opacity is animated";

  // The ends of the sequence are single renders at 0% and 100%.
  for (const auto& [opacity, name] : {std::pair{"0", "f_0001.png"}, {"100", "f_0008.png"}}) {
    const ProgramRun single =
        Render({"--layer", scratch / "bottom.png", "--top", scratch / "top.png", "--mode",
                "Overlay", "--opacity", opacity, "-o", scratch / "single.png"});
    ASSERT_EQ(single.status, 0) << single.err;
    EXPECT_EQ(Bytes(scratch / "single.png"), Bytes(scratch / ("one/" + std::string(name))))
        << opacity << "%";
  }
}

TEST_F(SequenceTest, SheetShowsEveryEntry) {
  const ProgramRun run =
      Simhost({"sheet", "--effect", EffectModule(), "--layer", scratch / "bottom.png", "--top",
               scratch / "top.png", "--opacity", "60", "-o", scratch / "sheet"});
  ASSERT_EQ(run.status, 0) << run.err;
  EXPECT_NE(run.out.find("41 entries (34 modes, 7 separators)"), std::string::npos) << run.out;
  EXPECT_NE(run.out.find("depth: 8 bits per channel, from the layers"), std::string::npos)
      << run.out;
  const std::string html = Bytes(scratch / "sheet/index.html");
  // Counts non-overlapping matches. Patterns are regular expressions, so literal dots and
  // parentheses in them are escaped. The regex is a named local because the iterators refer to it
  // while they run.
  const auto count = [&](const std::string& pattern) {
    const std::regex re(pattern);
    return std::distance(std::sregex_iterator(html.begin(), html.end(), re),
                         std::sregex_iterator());
  };
  // The two inputs, each a link to itself, and the 34 modes, each a
  // thumbnail linked to its full-size image.
  EXPECT_EQ(count("<img "), 36);
  // The back reference demands the same name in link and image, which leaves out the mode entries,
  // whose image name ends in -thumb.
  EXPECT_EQ(count("<a href=\"([^\"]+)\"><img src=\"\\1\""), 2);
  EXPECT_EQ(count("<a href=\"(\\d+-[a-z-]+)\\.png\"><img src=\"\\1-thumb\\.png\""), 34);
  EXPECT_EQ(count("<dt>Images</dt><dd>thumbnails of 8 bits per channel, at most 320 pixels wide, "
                  "each linked to its full-size image \\(\\.png, 8 bits per channel\\)</dd>"),
            1);
  EXPECT_EQ(count("<img src=\"input-layer\\.png\""), 1);
  EXPECT_EQ(count("<img src=\"input-top\\.png\""), 1);
  EXPECT_LT(html.find("input-top.png"), html.find("01-copy.png")) << "inputs first";
  EXPECT_EQ(count("<dt>Opacity</dt><dd>60\\.0%</dd>"), 1) << html;
  EXPECT_EQ(count("<dt>Depth</dt><dd>8 bits per channel</dd>"), 1);
  EXPECT_EQ(count("<dt>&quot;RGB Only&quot;</dt><dd>on "), 1);
  EXPECT_EQ(count("<dt>Downsample</dt><dd>none"), 1);
  // Separators are the headings of the groups they open.
  EXPECT_EQ(count("<h2>Entries \\d+ to \\d+"), 8);
  // The first group has no separator before it, so 7 separators give 8 headings but only 7 of the
  // notes counted next. Entry 4 is a separator, so its group starts at 5.
  EXPECT_EQ(count("<h2>Entries 5 to 9 <span class=\"note\">after the separator, entry 4 "), 1);
  EXPECT_EQ(
      count(
          "after the separator, entry \\d+ \\(chosen, it gives <a href=\"\\d+-separator\\.png\">"),
      7);
  EXPECT_EQ(count("21\\. Linear Light<br>host mode 31 \\(linear light\\)"), 1) << html;
  EXPECT_EQ(count("\"RGB Only\" ignored</span>"), 6) << "the stencil, silhouette and alpha modes";
  EXPECT_EQ(
      MaxDifference(ReadFile(scratch / "sheet/input-layer.png"), ReadFile(scratch / "bottom.png")),
      0.0f);
  EXPECT_EQ(MaxDifference(ReadFile(scratch / "sheet/input-top.png"), ReadFile(scratch / "top.png")),
            0.0f);
  EXPECT_EQ(
      MaxDifference(ReadFile(scratch / "sheet/04-separator.png"), ReadFile(scratch / "bottom.png")),
      0.0f)
      << "a separator's image is the effect's layer alone";

  // An entry's image is the render of that entry.
  const ProgramRun render =
      Render({"--layer", scratch / "bottom.png", "--top", scratch / "top.png", "--opacity", "60",
              "--mode", "21", "-o", scratch / "linear.png"});
  ASSERT_EQ(render.status, 0) << render.err;
  EXPECT_EQ(MaxDifference(ReadFile(scratch / "sheet/21-linear-light.png"),
                          ReadFile(scratch / "linear.png")),
            0.0f);
  // The thumbnail is the image at the page's size: the 64 x 48 layer itself.
  EXPECT_EQ(MaxDifference(ReadFile(scratch / "sheet/21-linear-light-thumb.png"),
                          ReadFile(scratch / "linear.png")),
            0.0f);
}

// In float the full-size images are OpenEXR, as the page says; the
// thumbnails 8-bit PNG.
TEST_F(SequenceTest, AFloatSheetLinksOpenExrImages) {
  const ProgramRun run =
      Simhost({"sheet", "--effect", EffectModule(), "--layer", scratch / "bottom.png", "--top",
               scratch / "top.png", "--depth", "32", "-o", scratch / "sheet"});
  ASSERT_EQ(run.status, 0) << run.err;
  const std::string html = Bytes(scratch / "sheet/index.html");
  // This is a plain string search, not a regular expression, so the dots and parentheses here and
  // below stand unescaped.
  EXPECT_NE(html.find("<a href=\"21-linear-light.exr\"><img src=\"21-linear-light-thumb.png\""),
            std::string::npos);
  EXPECT_NE(html.find("each linked to its full-size image (.exr, 32 bits per channel (float))"),
            std::string::npos);
  const Image full = ReadFile(scratch / "sheet/21-linear-light.exr");
  EXPECT_EQ(full.depth, simhost::pixels::Depth::F32);
  const Image thumbnail = ReadFile(scratch / "sheet/21-linear-light-thumb.png");
  EXPECT_EQ(thumbnail.depth, simhost::pixels::Depth::U8);
  // The layer's 64 columns are under the page's limit of 320, so the thumbnail keeps the full
  // width.
  EXPECT_EQ(thumbnail.width, 64);
}

}  // namespace
}  // namespace e2e
