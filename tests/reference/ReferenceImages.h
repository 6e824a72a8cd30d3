// Whole images made by the reference: what the effect and the host should
// together produce from a pair of layers, for the end-to-end tests and the
// committed reference images. Nothing here uses the simulated host's pixel
// services; Image is only the container.
#pragma once

#include <cstdint>

#include "HostApi.h"
#include "simhost/image/Image.h"

namespace reference {

using simhost::image::Image;

// The effect's layer copied into an output of `out` (layer coordinates),
// then `top` composited with its top-left corner at layer position (x, y)
// by transfer_rect with `mode` and a straight source, everything in the
// depth of `bottom` (which top must share). A mode the reference does not
// define (a separator's) composites nothing.
Image Composite(const Image& bottom, const Image& top, const PF_LRect& out, int32_t x, int32_t y,
                const PF_CompositeMode& mode);

// An 8-bit image at 16 bits, each channel rounded to nearest as the host
// converts between depths.
Image SixteenBitsOf(const Image& eight);

}  // namespace reference
