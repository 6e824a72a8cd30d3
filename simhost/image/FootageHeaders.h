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

// DPX's first image element as its headers give it, for the reader that
// takes the common layouts by hand (DpxRows.h). `data_at`: where its
// pixels start (the file header's offset where the element has none);
// `line_padding`: the bytes after each line (0 where undefined).
struct DpxElement {
  bool big_endian = false;
  uint64_t width = 0, height = 0;
  int descriptor = 0, bits = 0;
  uint64_t sign = 0, packing = 0, encoding = 0;
  uint64_t data_at = 0, line_padding = 0;
};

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
  DpxElement dpx;  // a DPX's; all 0 for another format
  // A TIFF's directory has ExtraSamples of its own (libtiff makes them up
  // for samples beyond the colour where it has none).
  bool tiff_extra_samples = false;
};

// Empty, or what the library must not be given ("truncated ...": what it
// would read or allocate for at open; "corrupt ... header: ..."; a layout
// not read here), with `header` filled.
std::string CheckFootageHeader(Footage format, ByteSource& file, FootageHeader& header);

// Samples per pixel of a DPX element by its descriptor; 1 for one not
// known here.
uint64_t DpxSamples(int descriptor);

// The bytes of a DPX line of `samples` at 8, 10, 12 or 16 bits without its
// padding (0 at other depths): 10 bits filled three to a 32-bit word, 12
// filled to 16 (packing not 0), 10 and 12 bits packed into 32-bit words,
// the last one a line's own; 8 and 16 bits as they are (as OpenImageIO
// reads and writes them: no padding to a word).
uint64_t DpxLineBytes(int bits, uint64_t packing, uint64_t samples);

// The first JPEG frame marker's code (0xC0 baseline ... 0xCF), or -1.
int JpegFrameMarker(ByteSource& file);

}  // namespace simhost::image
