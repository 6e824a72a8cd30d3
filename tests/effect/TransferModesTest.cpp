// The one mapping from menu entries to host modes, and the modes for which
// "RGB Only" does not apply.
#include "Composite/TransferModes.h"

#include <gtest/gtest.h>

#include <limits>
#include <string>

namespace kx {
namespace {

struct EntryCase {
  // Position in the menu text counted from 1, separators included: "(-" takes 4, so Darken is 5.
  A_long entry;
  // -1 stands for no mode: the separators (4, 10, 17 and so on) and numbers outside 1 to 41.
  PF_TransferMode mode;
  // True for modes 17 to 22; entries 40 and 41 map crosswise, to 22 and 21.
  bool rgb_only_disabled;
};

// Entry -> host mode as the host numbers its transfer modes. "Linear Light"
// (21) selects the host's linear-light mode.
constexpr EntryCase ENTRY_CASES[] = {
    {1, 0, false},
    {2, 1, false},
    {3, 2, false},
    {4, -1, false},
    {5, 10, false},
    {6, 5, false},
    {7, 30, false},
    {8, 28, false},
    {9, 24, false},
    {10, -1, false},
    {11, 4, false},
    {12, 11, false},
    {13, 6, false},
    {14, 29, false},
    {15, 27, false},
    {16, 23, false},
    {17, -1, false},
    {18, 7, false},
    {19, 8, false},
    {20, 9, false},
    {21, 31, false},
    {22, 32, false},
    {23, 33, false},
    {24, 34, false},
    {25, -1, false},
    {26, 26, false},
    {27, 12, false},
    {28, 25, false},
    {29, -1, false},
    {30, 13, false},
    {31, 14, false},
    {32, 15, false},
    {33, 16, false},
    {34, -1, false},
    {35, 17, true},
    {36, 18, true},
    {37, 19, true},
    {38, 20, true},
    {39, -1, false},
    {40, 22, true},
    {41, 21, true},
    {0, -1, false},
    {-5, -1, false},
    {42, -1, false},
    {std::numeric_limits<A_long>::min(), -1, false},
    {std::numeric_limits<A_long>::max(), -1, false},
};

TEST(TransferModesTest, EveryEntryMapsToItsHostMode) {
  for (const EntryCase& c : ENTRY_CASES) {
    SCOPED_TRACE("entry " + std::to_string(c.entry));
    EXPECT_EQ(TransferModeForMenuEntry(c.entry), c.mode);
    // The mapped mode is passed on as it is, so the -1 of a separator must also give false.
    EXPECT_EQ(IsRgbOnlyDisabled(TransferModeForMenuEntry(c.entry)), c.rgb_only_disabled);
  }
}

TEST(TransferModesTest, DisabledSetIsExactlyTheSixAlphaAndStencilModes) {
  // Starts below -1 and runs past 34, the highest mode in ENTRY_CASES, so both edges of the range
  // are checked.
  for (PF_TransferMode mode = -2; mode <= 40; ++mode) {
    EXPECT_EQ(IsRgbOnlyDisabled(mode), mode >= 17 && mode <= 22) << "mode " << mode;
  }
}

TEST(TransferModesTest, MenuTextJoinsTheEntryNames) {
  // Copies up to the first null character, so the menu text has to be null-terminated.
  const std::string text(TRANSFER_MODE_MENU_TEXT.data());
  // Order matters as much as spelling: a name inserted in the middle shifts the number of each
  // later entry, and ENTRY_CASES must then change too.
  EXPECT_EQ(text,
            "Copy|Behind|In front|(-|Darken|Multiply|Linear Burn|Color Burn|Classic Color Burn|(-|"
            "Add|Lighten|Screen|Linear Dodge|Color Dodge|Classic Color Dodge|(-|Overlay|Soft "
            "Light|Hard Light|Linear Light|Vivid Light|Pin Light|Hard Mix|(-|Difference|Classic "
            "Difference|Exclusion|(-|Hue|Saturation|Color|Luminosity|(-|Stencil Alpha|Stencil "
            "Luma|Silhouette Alpha|Silhouette Luma|(-|Add Alpha|Luminescent Premul");
  EXPECT_EQ(text.size(), 398u);
}

}  // namespace
}  // namespace kx
