// A PNG reader for the files that matter for speed: not interlaced, 8 or 16
// bits, grey, grey and alpha, RGB or RGBA, without a palette or tRNS. It
// walks the file front to back a piece at a time, inflates the pixel data
// as it comes (ISA-L's igzip, streaming) into a window of a few rows,
// unfilters them with vector code and converts each row to the host's
// layout straight into the image while it is in the cache: the image is
// its only buffer of the image's size. Everything else stays with libpng,
// which is also the judge of a file this reader refuses: libpng lets some
// damage pass as a warning (a stream longer than the image needs, a bad
// Adler-32 it meets only after the last row), which this reader does not
// imitate. It accepts data after the stream, as libpng does.
#pragma once

#include <cstddef>
#include <span>
#include <string>

#include "simhost/image/ByteSource.h"
#include "simhost/image/Image.h"

namespace simhost::image {

// True when DecodePngFast reads this file (already passed by PreflightPng):
// its header and chunk layout are of the kind above. A truncated or damaged
// file can still be handled: DecodePngFast then refuses it.
bool PngFastHandles(std::span<const std::byte> file);

// The unfiltering code: SSE2 where the build has it, plain C++ otherwise
// (and for the tests that compare the two).
enum class PngUnfilter { SCALAR, VECTOR };

// A file of the kind above into `out` at `depth`: the same pixels as
// libpng's reading at the file's depth followed by ConvertDepth. Empty, or
// "corrupt or truncated PNG: ..." (then `out` is untouched), or, for a file
// of another kind (which may show only late in the file), "a PNG of a kind
// the fast reader does not read (libpng reads it)".
std::string DecodePngFast(ByteSource& file, pixels::Depth depth, Image& out,
                          PngUnfilter unfilter = PngUnfilter::VECTOR);
std::string DecodePngFast(std::span<const std::byte> file, pixels::Depth depth, Image& out,
                          PngUnfilter unfilter = PngUnfilter::VECTOR);

// libpng's reading at `depth` or else the file's own, the reader DecodePng
// falls back to: for the tests and the fuzz target that hold the two side
// by side.
std::string DecodePngWithLibpng(std::span<const std::byte> file, Image& out,
                                std::optional<pixels::Depth> depth = std::nullopt);

}  // namespace simhost::image
