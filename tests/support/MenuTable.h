// The "Transfer Mode" menu as the effect is to offer it, written out here
// rather than taken from the effect so that the tests judge its table:
// entry n is row n - 1, with the host mode it selects and whether "RGB
// Only" applies (not to the stencils, silhouettes and the two alpha modes).
#pragma once

#include <array>
#include <string>
#include <vector>

#include "HostApi.h"

namespace kx_test {

struct MenuRow {
  const char* name;
  PF_TransferMode mode;  // -1 for a separator: nothing is composited
  bool rgb_only_applies;
};

inline constexpr std::array<MenuRow, 41> MENU = {{
    {"Copy", 0, true},
    {"Behind", 1, true},
    {"In front", 2, true},
    {"(-", -1, true},
    {"Darken", 10, true},
    {"Multiply", 5, true},
    {"Linear Burn", 30, true},
    {"Color Burn", 28, true},
    {"Classic Color Burn", 24, true},
    {"(-", -1, true},
    {"Add", 4, true},
    {"Lighten", 11, true},
    {"Screen", 6, true},
    {"Linear Dodge", 29, true},
    {"Color Dodge", 27, true},
    {"Classic Color Dodge", 23, true},
    {"(-", -1, true},
    {"Overlay", 7, true},
    {"Soft Light", 8, true},
    {"Hard Light", 9, true},
    {"Linear Light", 31, true},
    {"Vivid Light", 32, true},
    {"Pin Light", 33, true},
    {"Hard Mix", 34, true},
    {"(-", -1, true},
    {"Difference", 26, true},
    {"Classic Difference", 12, true},
    {"Exclusion", 25, true},
    {"(-", -1, true},
    {"Hue", 13, true},
    {"Saturation", 14, true},
    {"Color", 15, true},
    {"Luminosity", 16, true},
    {"(-", -1, true},
    {"Stencil Alpha", 17, false},
    {"Stencil Luma", 18, false},
    {"Silhouette Alpha", 19, false},
    {"Silhouette Luma", 20, false},
    {"(-", -1, true},
    {"Add Alpha", 22, false},
    {"Luminescent Premul", 21, false},
}};

inline bool IsSeparator(const MenuRow& row) {
  return row.mode < 0;
}

// The entries' names in menu order, as the host lists the popup's entries.
inline std::vector<std::string> MenuNames() {
  std::vector<std::string> names;
  for (const MenuRow& row : MENU)
    names.emplace_back(row.name);
  return names;
}

// The popup's text: the names joined by '|'.
inline std::string MenuText() {
  std::string text;
  for (const MenuRow& row : MENU)
    text += (text.empty() ? "" : "|") + std::string(row.name);
  return text;
}

}  // namespace kx_test
