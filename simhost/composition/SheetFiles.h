// The files of a sheet's folder: the page, the inputs' copies, and for each
// menu entry its full-size image and the thumbnail the page shows.
#pragma once

#include <string>

#include "HostApi.h"
#include "simhost/pixels/Depth.h"

namespace simhost {

// The full-size file for a menu entry at `depth`: "07-linear-burn.png",
// "04-separator.png"; ".exr" in float (".pam" in a build without libpng).
std::string EntryFile(A_long entry, const std::string& name, bool separator, pixels::Depth depth);
// Its thumbnail: "07-linear-burn-thumb.png".
std::string ThumbnailFile(A_long entry, const std::string& name, bool separator);
// The copy of the effect's layer, and of the top layer.
std::string InputFile(bool top);

// Whether a sheet of any effect and any build writes a file of this name:
// `page`, the inputs' copies and the entries' images.
bool IsSheetFile(const std::string& name, const std::string& page);

}  // namespace simhost
