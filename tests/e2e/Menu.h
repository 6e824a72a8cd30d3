// The composite settings a menu entry stands for, from the tests' own menu
// table (tests/support/MenuTable.h).
#pragma once

#include <algorithm>
#include <cmath>
#include <cstddef>

#include "HostApi.h"
#include "tests/support/MenuTable.h"

namespace e2e {

using kx_test::IsSeparator;
using kx_test::MENU;
using kx_test::MenuRow;

// The composite settings the effect is to make for a menu entry (1..41) at
// an opacity (0..1): 8-bit opacity rounded, 16-bit truncated, rgb_only
// where it applies.
inline PF_CompositeMode SettingsFor(A_long entry, double opacity, bool rgb_only) {
  const MenuRow& row = MENU.at(static_cast<std::size_t>(entry - 1));
  PF_CompositeMode mode{};
  mode.xfer = row.mode;
  mode.rand_seed = 32767;
  mode.opacity = static_cast<A_u_char>(std::clamp(std::floor(opacity * 255.0 + 0.5), 0.0, 255.0));
  mode.rgb_only = rgb_only && row.rgb_only_applies ? 1 : 0;
  mode.opacitySu = static_cast<A_u_short>(std::clamp(std::trunc(opacity * 32768.0), 0.0, 32768.0));
  return mode;
}

}  // namespace e2e
