// Reading and writing image files: PAM (and reading PGM and PPM), PNG (8
// or 16 bits per channel, straight RGBA), OpenEXR (float, premultiplied as
// the format defines), and TIFF, JPEG, DPX, Targa and Radiance HDR through
// OpenImageIO. Netpbm's formats need no library and are in every build; the
// others are not in a build without their libraries (the Windows one),
// which refuses them with a message. Failures come back as values with one
// line naming the file and the problem; nothing here throws or crashes on
// bad input. A file written has no name until it is complete, and then
// replaces the target at once, keeping its mode (WriteFileAtomically in
// Codecs.h): a failed or stopped write leaves no partial output behind.
#pragma once

#include <cstddef>
#include <filesystem>
#include <iosfwd>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "simhost/image/ByteSource.h"
#include "simhost/image/Image.h"
#include "simhost/image/MemoryBudget.h"
#include "simhost/image/ReadOptions.h"
#include "simhost/image/WriteOptions.h"

namespace simhost::image {

struct [[nodiscard]] ReadResult {
  Image image;
  std::string error;  // empty on success
  bool ok() const { return error.empty(); }
};

struct [[nodiscard]] WriteResult {
  std::string error;  // empty on success
  bool ok() const { return error.empty(); }
};

// An image file, told apart by its signature (a Targa without its footer,
// by its name). Integer files give an 8-bit image (16-bit for more than 8
// bits a sample, scaled to the host's 0..32768): PNG's and PAM's grey,
// palette and missing alpha are expanded to ARGB, a PAM or PGM/PPM of any
// MAXVAL is scaled to the host's range. Float files (OpenEXR, TIFF,
// Radiance HDR) give a float image. Every image comes with straight colour
// (premultiplied files divided by alpha), missing alpha opaque; samples are
// as stored, no colour profile or gamma applied. Before
// anything is decoded, the header is checked against the budget (for
// reading at its depth; the image keeps the file's) and against the bytes
// the file holds: a file that cannot be read within the budget, or that
// claims more pixels than it holds, costs no more than its header. A file
// is read in pieces as it is decoded, only as far as its format says the
// image goes; one with more bytes after that than the budget is refused.
// Only regular files are read: a FIFO, a device or a socket is refused at
// once, never waited on.
// An OpenEXR file is read from the layer the options name, or else from
// its unnamed channels or its only layer (ExrChannels in Codecs.h), as its
// display window, transparent outside its data window.
ReadResult ReadImage(const std::filesystem::path& path, const MemoryBudget& budget = {},
                     const ReadOptions& options = {});

// A file opened and its header checked, not yet decoded: for checking
// what several files together need before decoding any of them.
struct [[nodiscard]] OpenedImage {
  std::filesystem::path path;
  std::unique_ptr<ByteSource> file;  // open; null once decoded or on error
  ImageShape shape;                  // as the header declares it
  int format = -1;
  ReadOptions options;
  std::string error;  // empty on success
  bool ok() const { return error.empty(); }
};
OpenedImage OpenImage(const std::filesystem::path& path, const MemoryBudget& budget,
                      const ReadOptions& options = {});
// Decodes an image OpenImage has opened, at `depth` (converted as
// ConvertDepth would, row by row), and closes its file.
ReadResult DecodeImage(OpenedImage& file, pixels::Depth depth);
// The same from bytes in memory, at `depth` or else the file's own; `name`
// stands for the file in messages.
ReadResult DecodeImage(std::span<const std::byte> file, const std::string& name,
                       const MemoryBudget& budget,
                       std::optional<pixels::Depth> depth = std::nullopt,
                       const ReadOptions& options = {});

// bits is 8 or 16; the view is converted as needed.
WriteResult WritePam(const pixels::ConstView& view, const std::filesystem::path& path, int bits);
WriteResult WritePng(const pixels::ConstView& view, const std::filesystem::path& path, int bits,
                     const WriteOptions& options = {});
WriteResult WriteExr(const pixels::ConstView& view, const std::filesystem::path& path,
                     const WriteOptions& options = {});
// By extension (.png, .exr, .tif/.tiff, .jpg/.jpeg, .dpx, .tga, .hdr, .pam)
// with the options' samples, which the type must be written with, or else
// the shallowest of the type's that keep the view's depth: PNG and PAM are
// written as uint8 and uint16, TIFF uint8, uint16 and float, DPX uint8,
// uint10, uint12 and uint16, JPEG and Targa uint8, Radiance HDR float, and
// OpenEXR half (keeping 8 bits) and float. Anything else is refused before
// a byte is written, naming the types that hold the depth or the samples.
// JPEG and Radiance HDR have no alpha: the colour is written as it is. PNG
// is written with the options' deflate level and threads, OpenEXR and TIFF
// with their compression; the geometry goes into OpenEXR, PNG and TIFF.
WriteResult WriteImage(const pixels::ConstView& view, const std::filesystem::path& path,
                       const WriteOptions& options = {});
// As WriteImage, for an image to be looked at: a depth the type does not
// hold is written at the deepest it holds below it (float as 16 bits in a
// PNG), as the sheet's pages show their images.
WriteResult WriteImageForDisplay(const pixels::ConstView& view, const std::filesystem::path& path,
                                 const WriteOptions& options = {});

// The same to a stream, which need not seek (a pipe): the file made in
// memory in the format `extension` names (".pam", ".png", ".exr", ...), at
// the view's depth as WriteImage, then written whole. Messages name
// "standard output".
WriteResult WriteImageToStream(const pixels::ConstView& view, const std::string& extension,
                               std::ostream& out, const WriteOptions& options = {});

// Empty when WriteImage can write the type `path` names in this build
// (with `samples` when given, else at `depth` when given; with
// `compression` when not empty), otherwise why not: for checking an output
// before anything is read.
std::string CheckOutputType(const std::filesystem::path& path,
                            std::optional<pixels::Depth> depth = std::nullopt,
                            std::optional<SampleType> samples = std::nullopt,
                            const std::string& compression = {});

// What an output of the type `path` names is written with, for a run at
// `depth` whose effect layer is `layer`: `samples` when given, else the
// layer's own where the type is written with them and they are of the
// run's depth (a half OpenEXR plate gives a half OpenEXR, a 10-bit DPX a
// 10-bit DPX), else the shallowest of the type's that keep the depth;
// `compression` when given, else the layer's own where the type has it,
// else zip (none for a type without a choice). For a type CheckOutputType
// has passed.
struct OutputSamples {
  SampleType samples = SampleType::UINT8;
  std::string compression;
};
OutputSamples ChooseOutputSamples(const std::filesystem::path& path, pixels::Depth depth,
                                  const ImageShape& layer,
                                  std::optional<SampleType> samples = std::nullopt,
                                  const std::string& compression = {});
// The depth of a run whose layers' files are `layers` and whose output is
// of the type `output` names (empty: any): `given` when given, else the
// deepest of the layers' samples (float and half files give 32 bits, 10 to
// 16-bit files 16, others 8) that the type holds. The note, empty when no
// layer loses anything, says when a layer is cut to a shallower depth and
// names the way to keep it ("--depth 32", or with it an output type that
// holds float).
struct DepthChoice {
  pixels::Depth depth = pixels::Depth::U8;
  std::string note;
};
DepthChoice ChooseDepth(std::span<const ImageShape> layers, const std::filesystem::path& output,
                        std::optional<pixels::Depth> given = std::nullopt);

// The types this build reads, for messages: "PNG, OpenEXR, TIFF, ...".
std::string ImageTypesRead();
// The file type for 8 and 16-bit images: ".png", or ".pam" where the build
// has no libpng.
const char* IntegerImageExtension();

// Any file written whole or not at all: it has no name until it is
// complete (unnamed, O_TMPFILE, where the file system allows; a short
// hidden name in path's folder, held in flight (Temporaries.h), where it
// does not), then it is put in place under path at once; on failure path is
// untouched and nothing is left behind. A file replaced keeps its mode (and
// its owner and group where the process may set them); a new one gets 0666
// less the umask. Names of every length the system allows work. Empty, or
// what went wrong, in the system's words ("cannot write: No space left on
// device").
std::string WriteFileAtomically(const std::filesystem::path& path, std::span<const std::byte> bytes,
                                const WriteSeams& seams = {});

}  // namespace simhost::image
