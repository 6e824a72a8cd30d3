// The checks a footage file passes before and after its library opens it
// (Footage.cpp), for OpenImageIO's path and for the formats read by their
// own libraries alike, so that both refuse a file with the same words.
#pragma once

#include <cstdint>
#include <string>

#include "simhost/image/ByteSource.h"
#include "simhost/image/Codecs.h"
#include "simhost/image/FootageHeaders.h"
#include "simhost/image/FootageModule.h"

namespace simhost::image {

// CheckFootageHeader, then what the library holds as it opens the file
// (a progressive JPEG's coefficients) against `limit`.
std::string CheckBeforeOpening(Footage format, ByteSource& file, uint64_t limit,
                               FootageHeader& header);

// The shape the library's header gives against the budget, with `held`
// bytes kept beside the image (a file read whole), and the file's length
// against the fewest bytes that hold the pixels; empty and `shape` filled,
// or the refusal.
std::string CheckOpenedFootage(Footage format, const KxFootageInfo& info,
                               const FootageHeader& header, uint64_t held, ByteSource& file,
                               const MemoryBudget& budget, ImageShape& shape);

}  // namespace simhost::image
