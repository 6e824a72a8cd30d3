// The one mapping from menu entries to host modes, and the modes for which
// "RGB Only" does not apply.
#include "Composite/TransferModes.h"

#include <gtest/gtest.h>

#include <cstddef>
#include <limits>
#include <string>

#include "tests/support/MenuTable.h"

namespace kx {
namespace {

// Entries outside the menu select no mode.
constexpr A_long OUTSIDE_THE_MENU[] = {0, -5, 42, std::numeric_limits<A_long>::min(),
                                       std::numeric_limits<A_long>::max()};

// Entry n selects row n - 1's host mode, and "RGB Only" is disabled exactly
// where it does not apply. "Linear Light" (21) selects the host's
// linear-light mode.
TEST(TransferModesTest, EveryEntryMapsToItsHostMode) {
  for (std::size_t row = 0; row < kx_test::MENU.size(); ++row) {
    const A_long entry = static_cast<A_long>(row + 1);
    SCOPED_TRACE("entry " + std::to_string(entry));
    EXPECT_EQ(TransferModeForMenuEntry(entry), kx_test::MENU[row].mode);
    EXPECT_EQ(IsRgbOnlyDisabled(TransferModeForMenuEntry(entry)),
              !kx_test::MENU[row].rgb_only_applies);
  }
  for (const A_long entry : OUTSIDE_THE_MENU) {
    SCOPED_TRACE("entry " + std::to_string(entry));
    EXPECT_EQ(TransferModeForMenuEntry(entry), -1);
    EXPECT_EQ(IsRgbOnlyDisabled(TransferModeForMenuEntry(entry)), false);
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
  const std::string text(TRANSFER_MODE_MENU_TEXT.data());
  EXPECT_EQ(text, kx_test::MenuText());
  EXPECT_EQ(text.size(), 398u);
}

}  // namespace
}  // namespace kx
