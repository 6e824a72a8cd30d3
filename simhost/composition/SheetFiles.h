// The files of a sheet's folder: the page, the inputs' copies and one image
// per menu entry.
#pragma once

#include <string>

#include "HostApi.h"

namespace simhost {

// The file for a menu entry: "07-linear-burn.png", "04-separator.png"
// (".pam" in a build without libpng).
std::string EntryFile(A_long entry, const std::string& name, bool separator);
// The copy of the effect's layer, and of the top layer.
std::string InputFile(bool top);

// Whether a sheet of any effect and any build writes a file of this name:
// `page`, the inputs' copies and the entries' images.
bool IsSheetFile(const std::string& name, const std::string& page);

}  // namespace simhost
