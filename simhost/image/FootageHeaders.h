// The headers of the footage formats read here before OpenImageIO is given
// the file (FootageHeaders.cpp): what the library would take on trust and
// allocate for, or read past the end of the file for, checked against the
// file's length and described for the budget. TIFF's first directory (its
// samples, bits, compression, and every strip's or tile's offset and byte
// count), DPX's file and image element headers, JPEG's frame header.
#pragma once

#include <cstdint>
#include <string>

#include "simhost/image/ByteSource.h"
#include "simhost/image/Codecs.h"

namespace simhost::image {

// More channels than this are refused: the rows of a band hold them all.
inline constexpr int FOOTAGE_MAX_CHANNELS = 64;

// What a header says that the budget and the file's length are checked
// against once the library has opened the file. `holds`: what decoding
// holds beside the image and the band of rows Footage.cpp reads into, the
// library's own buffers that a header sizes (a TIFF strip or tile at the
// depth it widens to, twice: read, then converted; a JPEG's coefficients
// where its coding keeps them all), 0 where it holds only a few rows;
// `holds_what` names them in a refusal; `held_at_open`: the library
// allocates them as it opens the file (a JPEG's), not as it reads pixels.
// `truncated`: why the file cannot
// hold the pixels its header places in it (a strip, a tile or a DPX
// element past its end or shorter than its rows), or empty.
struct FootageHeader {
  uint64_t holds = 0;
  std::string holds_what;
  bool held_at_open = false;
  std::string truncated;
  // A TIFF's directory has ExtraSamples of its own (libtiff makes them up
  // for samples beyond the colour where it has none).
  bool tiff_extra_samples = false;
};

// Empty, or what the library must not be given ("truncated ...": what it
// would read or allocate for at open; "corrupt ... header: ..."; a layout
// not read here), with `header` filled.
std::string CheckFootageHeader(Footage format, ByteSource& file, FootageHeader& header);

// The first JPEG frame marker's code (0xC0 baseline ... 0xCF), or -1.
int JpegFrameMarker(ByteSource& file);

}  // namespace simhost::image
