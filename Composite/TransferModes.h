// The single mapping from "Transfer Mode" menu entries to host transfer modes.
#pragma once

#include <algorithm>
#include <array>
#include <cstddef>
#include <string_view>

#include "HostApi.h"

namespace kx {

inline constexpr PF_TransferMode TRANSFER_MODE_NONE = PF_Xfer_NONE;

struct MenuEntry {
  std::string_view name;  // "(-" is a separator line
  PF_TransferMode mode;
};

// Menu entry n (1-based, as the popup stores it) is row n - 1. Stored
// projects keep the entry number, so rows never move.
inline constexpr std::array<MenuEntry, 41> TRANSFER_MODE_MENU = {{
    {"Copy", PF_Xfer_COPY},
    {"Behind", PF_Xfer_BEHIND},
    {"In front", PF_Xfer_IN_FRONT},
    {"(-", PF_Xfer_NONE},
    {"Darken", PF_Xfer_DARKEN},
    {"Multiply", PF_Xfer_MULTIPLY},
    {"Linear Burn", PF_Xfer_LINEAR_BURN},
    {"Color Burn", PF_Xfer_COLOR_BURN2},
    {"Classic Color Burn", PF_Xfer_COLOR_BURN},
    {"(-", PF_Xfer_NONE},
    {"Add", PF_Xfer_ADD},
    {"Lighten", PF_Xfer_LIGHTEN},
    {"Screen", PF_Xfer_SCREEN},
    {"Linear Dodge", PF_Xfer_LINEAR_DODGE},
    {"Color Dodge", PF_Xfer_COLOR_DODGE2},
    {"Classic Color Dodge", PF_Xfer_COLOR_DODGE},
    {"(-", PF_Xfer_NONE},
    {"Overlay", PF_Xfer_OVERLAY},
    {"Soft Light", PF_Xfer_SOFT_LIGHT},
    {"Hard Light", PF_Xfer_HARD_LIGHT},
    {"Linear Light", PF_Xfer_LINEAR_LIGHT},
    {"Vivid Light", PF_Xfer_VIVID_LIGHT},
    {"Pin Light", PF_Xfer_PIN_LIGHT},
    {"Hard Mix", PF_Xfer_HARD_MIX},
    {"(-", PF_Xfer_NONE},
    {"Difference", PF_Xfer_DIFFERENCE2},
    {"Classic Difference", PF_Xfer_DIFFERENCE},
    {"Exclusion", PF_Xfer_EXCLUSION},
    {"(-", PF_Xfer_NONE},
    {"Hue", PF_Xfer_HUE},
    {"Saturation", PF_Xfer_SATURATION},
    {"Color", PF_Xfer_COLOR},
    {"Luminosity", PF_Xfer_LUMINOSITY},
    {"(-", PF_Xfer_NONE},
    {"Stencil Alpha", PF_Xfer_MULTIPLY_ALPHA},
    {"Stencil Luma", PF_Xfer_MULTIPLY_ALPHA_LUMA},
    {"Silhouette Alpha", PF_Xfer_MULTIPLY_NOT_ALPHA},
    {"Silhouette Luma", PF_Xfer_MULTIPLY_NOT_ALPHA_LUMA},
    {"(-", PF_Xfer_NONE},
    {"Add Alpha", PF_Xfer_ALPHA_ADD},
    {"Luminescent Premul", PF_Xfer_ADDITIVE_PREMUL},
}};

// The stencil, silhouette, alpha-add and luminescent-premul modes, for which
// "RGB Only" does not apply.
inline constexpr std::array<PF_TransferMode, 6> RGB_ONLY_DISABLED_MODES = {
    PF_Xfer_MULTIPLY_ALPHA,          PF_Xfer_MULTIPLY_ALPHA_LUMA, PF_Xfer_MULTIPLY_NOT_ALPHA,
    PF_Xfer_MULTIPLY_NOT_ALPHA_LUMA, PF_Xfer_ADDITIVE_PREMUL,     PF_Xfer_ALPHA_ADD,
};

namespace detail {
// The modes alone, for lookups at run time: a table without pointers stays
// in read-only memory.
constexpr auto MenuModes() {
  std::array<PF_TransferMode, TRANSFER_MODE_MENU.size()> modes{};
  for (std::size_t i = 0; i < modes.size(); ++i)
    modes[i] = TRANSFER_MODE_MENU[i].mode;
  return modes;
}
inline constexpr auto MENU_MODES = MenuModes();
}  // namespace detail

// The host mode for a popup value; TRANSFER_MODE_NONE for separators and for
// any value outside 1..41.
constexpr PF_TransferMode TransferModeForMenuEntry(A_long entry) {
  if (entry < 1 || entry > static_cast<A_long>(detail::MENU_MODES.size())) {
    return TRANSFER_MODE_NONE;
  }
  return detail::MENU_MODES[static_cast<std::size_t>(entry - 1)];
}

constexpr bool IsRgbOnlyDisabled(PF_TransferMode mode) {
  return std::find(RGB_ONLY_DISABLED_MODES.begin(), RGB_ONLY_DISABLED_MODES.end(), mode) !=
         RGB_ONLY_DISABLED_MODES.end();
}

namespace detail {
constexpr std::size_t MenuTextLength() {
  std::size_t length = TRANSFER_MODE_MENU.size() - 1;  // the separators '|'
  for (const MenuEntry& entry : TRANSFER_MODE_MENU)
    length += entry.name.size();
  return length;
}
constexpr auto BuildMenuText() {
  std::array<char, MenuTextLength() + 1> text{};
  std::size_t at = 0;
  for (std::size_t i = 0; i < TRANSFER_MODE_MENU.size(); ++i) {
    if (i > 0)
      text[at++] = '|';
    for (char c : TRANSFER_MODE_MENU[i].name)
      text[at++] = c;
  }
  return text;
}
}  // namespace detail

// The popup's menu text, entries separated by '|', built from the table.
inline constexpr auto TRANSFER_MODE_MENU_TEXT = detail::BuildMenuText();
static_assert(TRANSFER_MODE_MENU_TEXT.size() == 398 + 1);

}  // namespace kx
