// PNG's five row filters undone (the PNG standard, section 9: None, Sub, Up,
// Average, Paeth), for PngFast.cpp and its tests.
#pragma once

#include <cstddef>

#include "simhost/image/PngFast.h"

namespace simhost::image {

// Row `src` (without its filter byte) filtered with `filter` into `dst`,
// `bytes` long, `prior` the unfiltered row above (zeros above the first
// row), `pixel` bytes per pixel (1, 2, 3, 4, 6 or 8). The three rows do not
// overlap. False for a filter type PNG does not define.
bool UnfilterRow(PngUnfilter path, int filter, const std::byte* src, const std::byte* prior,
                 std::byte* dst, std::size_t bytes, std::size_t pixel);

}  // namespace simhost::image
