// Pixels moved from one view into another at an offset, unscaled.
#pragma once

#include <cstdint>

#include "simhost/pixels/Pixels.h"

namespace simhost::pixels {

// Copies into `to` the pixels of `from` whose position, shifted by
// (-from_x, -from_y), lies inside `to`: a layer's image into the world lent
// for part of it, converted as Copy converts when the depths differ. Views
// without pixels copy nothing.
void Blit(const ConstView& from, int32_t from_x, int32_t from_y, const View& to);

}  // namespace simhost::pixels
