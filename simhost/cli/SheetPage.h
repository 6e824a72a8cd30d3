// The page of `simhost sheet`, index.html: the settings and the two inputs
// first, then the menu's entries in its groups, each group under a heading
// that names the separator before it, each entry shown by its thumbnail
// (an 8-bit image at the size the page shows it) linked to its full-size
// file in the same folder, written at the run's depth in a type that holds
// it (OpenEXR in float), as the page says.
#pragma once

#include <string>
#include <vector>

#include "HostApi.h"
#include "simhost/pixels/Depth.h"

namespace simhost::cli {

// The width the page shows its images at, at most: the thumbnails'.
inline constexpr int32_t THUMBNAIL_WIDTH = 320;

struct SheetSettings {
  std::string layer;  // the files as given
  std::string top;    // empty: the effect's own layer
  double opacity = 100.0;
  pixels::Depth depth = pixels::Depth::U8;
  bool rgb_only = true;
  PF_RationalScale downsample_x{1, 1};
  PF_RationalScale downsample_y{1, 1};
  PF_RationalScale par{1, 1};
  PF_RationalScale top_par{1, 1};
};

struct SheetImage {
  std::string file;     // in the sheet's folder
  std::string caption;  // plain text
};

struct SheetEntry {
  A_long number = 0;
  std::string name;  // "(-" for a separator
  bool separator = false;
  std::string file;       // the entry's full-size image, in the sheet's folder
  std::string thumbnail;  // the image the page shows, likewise
  std::string host_mode;  // "host mode 31 (linear light)"
  std::string rule;       // how the host mode combines the layers, in one line
  bool rgb_only_ignored = false;
  std::vector<std::string> same_as;  // the other entries whose image has the same pixels
};

std::string SheetHtml(const SheetSettings& settings, const std::vector<SheetImage>& inputs,
                      const std::vector<SheetEntry>& entries);

}  // namespace simhost::cli
