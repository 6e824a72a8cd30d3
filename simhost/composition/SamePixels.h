// Which entries of a sheet give the same pixels: told from the rendered
// images themselves, never from a list of modes, so that what the page says
// holds for the inputs and settings of that sheet.
#pragma once

#include <string>
#include <vector>

#include "simhost/Run.h"
#include "simhost/pixels/Pixels.h"

namespace simhost {

// A digest of an image: its size, depth and every pixel's bytes (not the
// rows' padding), as two independent 64-bit hashes. Equal digests are equal
// pixels; a collision of both is out of any sheet's reach.
std::string PixelDigest(const pixels::ConstView& image);

// Sets each entry's `same_pixels_as` to the others (not separators) whose
// digest is its own; `digests` holds one for each entry, empty for none.
void MarkSamePixels(std::vector<SheetEntry>& entries, const std::vector<std::string>& digests);

}  // namespace simhost
