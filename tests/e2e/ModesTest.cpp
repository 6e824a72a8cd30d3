// Every "Transfer Mode" entry through the effect, against the reference's
// composite of the same inputs with the settings the entry stands for (from
// the test's menu table); and one frame at the three depths.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/e2e/E2e.h"
#include "tests/e2e/Menu.h"

namespace e2e {
namespace {

class ModesTest : public testing::Test {
 protected:
  void SetUp() override {
    WritePng(bottom, scratch / "bottom.png");
    WritePng(top, scratch / "top.png");
  }
  ProgramRun RenderEntry(A_long entry, const std::string& rgb_only, const std::string& out) {
    return Render({"--layer", scratch / "bottom.png", "--top", scratch / "top.png", "--opacity",
                   "60", "--mode", std::to_string(entry), "--rgb-only", rgb_only, "-o", out});
  }

  Scratch scratch;
  const Image bottom = Bottom();
  const Image top = Top();
};

// Within one 8-bit step: the reference rounds the exact value, the host a
// single-precision one, and next to a half step either neighbour is right.
TEST_F(ModesTest, EveryEntryIsItsHostModeOverTheLayer) {
  for (A_long entry = 1; entry <= static_cast<A_long>(MENU.size()); ++entry) {
    const MenuRow& row = MENU[static_cast<std::size_t>(entry - 1)];
    for (const bool rgb_only : {true, false}) {
      SCOPED_TRACE(testing::Message()
                   << "entry " << entry << " " << row.name << (rgb_only ? ", RGB Only" : ""));
      const std::string out = scratch / "out.png";
      const ProgramRun run = RenderEntry(entry, rgb_only ? "on" : "off", out);
      ASSERT_EQ(run.status, 0) << run.err;
      const std::string said = IsSeparator(row) ? "top layer not composited"
                                                : "by host mode " + std::to_string(row.mode) + " (";
      EXPECT_NE(run.out.find(said), std::string::npos) << run.out;
      // A separator draws nothing: the layer alone.
      EXPECT_LE(MaxDifference(ReadFile(out), Expected(bottom, top, {0, 0, 64, 48}, 16, 12,
                                                      SettingsFor(entry, 0.6, rgb_only))),
                1.0f / 255.0f + 1e-6f);
    }
  }
}

TEST_F(ModesTest, ModesAreFoundByNameInAnyCase) {
  const ProgramRun by_name =
      Render({"--layer", scratch / "bottom.png", "--top", scratch / "top.png", "--mode",
              "linear LIGHT", "-o", scratch / "name.png"});
  ASSERT_EQ(by_name.status, 0) << by_name.err;
  EXPECT_NE(by_name.out.find("host mode 31 (linear light)"), std::string::npos) << by_name.out;
  const ProgramRun stencil =
      Render({"--layer", scratch / "bottom.png", "--top", scratch / "top.png", "--mode",
              "Stencil Alpha", "-o", scratch / "stencil.png"});
  EXPECT_NE(stencil.out.find("host mode 17 (stencil alpha)"), std::string::npos) << stencil.out;
}

// The same frame rendered in 8 bits, 16 bits and float agrees within one
// 8-bit step (premultiplied, as files keep transparent colour differently).
TEST_F(ModesTest, EightSixteenAndFloatAgreeWithinOneEightBitStep) {
  for (const char* mode :
       {"In front", "Overlay", "Soft Light", "Hue", "Stencil Luma", "Luminescent Premul"}) {
    SCOPED_TRACE(mode);
    std::vector<Image> depths;
    for (const auto& [depth, file] :
         {std::pair{"8", "d8.png"}, {"16", "d16.png"}, {"32", "d32.exr"}}) {
      const ProgramRun run =
          Render({"--layer", scratch / "bottom.png", "--top", scratch / "top.png", "--opacity",
                  "60", "--mode", mode, "--depth", depth, "-o", scratch / file});
      ASSERT_EQ(run.status, 0) << run.err;
      depths.push_back(ReadFile(scratch / file));
    }
    EXPECT_EQ(depths[0].depth, Depth::U8);
    EXPECT_EQ(depths[1].depth, Depth::U16);
    EXPECT_EQ(depths[2].depth, Depth::F32);
    const float step = 1.0f / 255.0f + 1e-5f;
    EXPECT_LE(MaxDifference(depths[0], depths[1]), step);
    EXPECT_LE(MaxDifference(depths[0], depths[2]), step);
    EXPECT_LE(MaxDifference(depths[1], depths[2]), step);
  }
}

}  // namespace
}  // namespace e2e
