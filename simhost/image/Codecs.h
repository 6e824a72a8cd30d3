// The codecs and file access behind ImageFiles.h. Each returns an
// empty string on success, otherwise what went wrong (without the file name).
// PNG and OpenEXR need libpng and OpenEXR, which a Windows build lacks;
// their codecs are then not linked and ImageFiles.cpp refuses the formats.
#pragma once

#include <cstddef>
#include <filesystem>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "simhost/image/ByteSink.h"
#include "simhost/image/ByteSource.h"
#include "simhost/image/ImageFiles.h"
#include "simhost/image/Image.h"
#include "simhost/image/MemoryBudget.h"
#include "simhost/image/ReadOptions.h"
#include "simhost/image/WriteOptions.h"

namespace simhost::image {

// On the file's first bytes (at least 16 where the file has them).
bool IsPng(std::span<const std::byte> file);
bool IsExr(std::span<const std::byte> file);
bool IsPam(std::span<const std::byte> file);
bool IsPnm(std::span<const std::byte> file);  // PGM or PPM, binary
bool IsTiff(std::span<const std::byte> file);
bool IsJpeg(std::span<const std::byte> file);
bool IsDpx(std::span<const std::byte> file);
bool IsHdr(std::span<const std::byte> file);
// By its footer, which not every file has: on the file's last
// TARGA_END_BYTES (or all of it).
inline constexpr std::size_t TARGA_END_BYTES = 43;
bool IsTarga(std::span<const std::byte> file);

// The preflights: the header read by hand (no library needed), its size
// checked against the budget (as CheckBudget, for reading at the budget's
// depth) and then against what the file holds, so that a decoder allocates
// only for a file that can fill the image, and against the file's length
// (CheckFileEnd). They read the header and the few bytes that tell where
// the pixel data lies, nothing else. Empty and `shape` filled, or the
// problem: "too large", "too long", "truncated" or "corrupt".
std::string PreflightPam(ByteSource& file, const MemoryBudget& budget, ImageShape& shape);
std::string PreflightPng(ByteSource& file, const MemoryBudget& budget, ImageShape& shape);
std::string PreflightPng(std::span<const std::byte> file, const MemoryBudget& budget,
                         ImageShape& shape);
// Samples per pixel of PNG's colour types (0 grey, 2 RGB, 3 palette, 4 grey
// and alpha, 6 RGBA); 0 for a type PNG does not define.
int PngSamplesPerPixel(int colour_type);
// OpenEXR's shape is its display window's; the channels it will be read
// from are chosen (ChooseExrChannels) and a file without colour channels,
// or of several layers none of which the options name, refused.
std::string PreflightExr(ByteSource& file, const ReadOptions& options, const MemoryBudget& budget,
                         ImageShape& shape);

// The compressions an output names, of OpenEXR in the order of its
// header's numbers (the library's), and of TIFF ("zip" is deflate).
inline constexpr const char* EXR_COMPRESSIONS[] = {"none",  "rle", "zips", "zip",  "piz",
                                                   "pxr24", "b44", "b44a", "dwaa", "dwab"};
inline constexpr const char* TIFF_COMPRESSIONS[] = {"none", "lzw", "zip", "packbits"};
// OpenEXR's compression of header number `number` as an output names it,
// a DWA one with its level where the file records one ("dwaa:45"); empty
// for a number it has not.
std::string ExrCompressionName(int number, std::optional<float> dwa_level);
// A compression as an output names it: "piz", or "dwaa:45" (a level only
// for DWAA and DWAB, above 0); nothing for a level anywhere else.
struct OutputCompression {
  std::string name;
  std::optional<float> level;
};
std::optional<OutputCompression> ParseCompression(const std::string& text);

// The channels of an OpenEXR image the host's pixels come from (ExrLayers.cpp).
struct ExrChannels {
  std::string prefix;  // "diffuse." of the layer read; "" for the unnamed one
  bool rgb = false;    // colour from R, G, B (each missing one 0)
  bool grey = false;   // else colour from Y; neither: black
  bool alpha = false;  // alpha from A; else opaque
};
// From the file's channel names; empty, or why none can be read.
std::string ChooseExrChannels(const std::vector<std::string>& names, const ReadOptions& options,
                              ExrChannels& chosen);

// The codecs. A decoder is for a file its preflight has passed; `name` is
// the file's, for a library that puts it into its messages. A decoder
// reads the file in pieces as it decodes, as far as the format says the
// image goes, and makes the image at `depth`, converting row by row as it
// reads (as ConvertDepth would the image at the file's depth); it keeps no
// image at the file's depth beside it, save an interlaced PNG's, which
// libpng holds whole. An encoder reads the view row by row and writes the
// file to `sink` as it goes.
//
// Netpbm's PAM (any grey or RGB tuple type, with alpha or without, any
// MAXVAL), PGM and PPM: the formats that need no library, so every build
// has them (PreflightPam and DecodePam take all three). Only PAM is
// written, RGB_ALPHA at MAXVAL 255 or 65535.
std::string DecodePam(ByteSource& file, pixels::Depth depth, Image& out);
std::string EncodePam(const pixels::ConstView& view, int bits, ByteSink& sink);

std::string DecodePng(ByteSource& file, pixels::Depth depth, Image& out);
std::string DecodePng(std::span<const std::byte> file, pixels::Depth depth, Image& out);
std::string EncodePng(const pixels::ConstView& view, int bits, const WriteOptions& options,
                      ByteSink& sink);
// The display window, transparent outside the data window; the part of
// the data window outside the display window is not read into it.
std::string DecodeExr(ByteSource& file, const std::string& name, const ReadOptions& options,
                      pixels::Depth depth, Image& out);
std::string EncodeExr(const pixels::ConstView& view, const WriteOptions& options, ByteSink& sink);

// The formats read and written through OpenImageIO (Footage.cpp), save
// DPX's common layouts, which Dpx.h reads and writes by hand and which are
// checked and described as the library's would be. The
// library reads the file through the source, in the pieces it asks for
// (JPEG, whose reader takes only memory, whole, its length counted in the
// budget); there is no end of the image to check the file's length against. The
// preflight opens the file through the library, which reads its header
// only, and bounds the bytes the pixels need by the compression's greatest
// ratio where it has one (otherwise only the budget applies). The decoder
// reads a band of rows (or of tiles) at a time at the file's depth: grey,
// grey and alpha, RGB or RGBA (colour from the first three channels that
// are not alpha, others ignored), associated alpha divided out. The encoder
// writes 8, 16 or 32 bits (the format table in ImageFiles.cpp says which
// each takes), RGBA, or RGB for JPEG and Radiance HDR, which have no alpha.
// TIFF's common layouts are read and every output written by libtiff
// instead, without the library (TiffReader.h, TiffEncoder.h), to the same
// pixels and under the same checks.
enum class Footage { TIFF, JPEG, DPX, TARGA, HDR };
std::string PreflightFootage(Footage format, ByteSource& file,
                             const MemoryBudget& budget, ImageShape& shape);
// `threads`: a TIFF read by libtiff is decoded band by band on them, each
// holding a band and a strip (or tile) of its own beside the image; a DPX
// read without the library (Dpx.h), in bands too.
std::string DecodeFootage(Footage format, ByteSource& file, pixels::Depth depth, Image& out,
                          int threads = 1);
std::string EncodeFootage(Footage format, const pixels::ConstView& view, int bits,
                          const WriteOptions& options, ByteSink& sink);

// JPEG read and written with libjpeg (JpegDecoder.cpp, JpegEncoder.cpp),
// never loading OpenImageIO for the usual files: grey, YCbCr or RGB at 8
// bits are read here, a few rows at a time, the file in pieces; any other
// JPEG goes through OpenImageIO as Footage::JPEG. The preflight checks
// what PreflightFootage does, with its words; a sequential file is decoded
// in bands on `threads`. Written RGB, 8 bits.
std::string PreflightJpeg(ByteSource& file, const MemoryBudget& budget, ImageShape& shape);
std::string DecodeJpeg(ByteSource& file, pixels::Depth depth, Image& out, int threads = 1);
std::string EncodeJpeg(const pixels::ConstView& view, const WriteOptions& options, ByteSink& sink);

// As the one of ImageFiles.h, with the bytes `produce` writes to the sink
// it is given, into the file as they come; its error (or the sink's) fails
// the write.
std::string WriteFileAtomically(const std::filesystem::path& path,
                                const std::function<std::string(ByteSink&)>& produce,
                                const WriteSeams& seams);

}  // namespace simhost::image
