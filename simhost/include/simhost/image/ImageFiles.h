// Reading and writing images as PAM and PNG (8 or 16 bits per channel,
// straight RGBA) and OpenEXR (32-bit float RGBA, premultiplied as the format
// defines). PAM needs no library and is in every build; PNG and OpenEXR are
// not in a build without libpng and OpenEXR (the Windows one), which refuses
// them with a message. Failures come back as values with one line naming the
// file and the problem; nothing here throws or crashes on bad input. A file
// written has no name until it is complete, and then replaces the target at
// once, keeping its mode (WriteFileAtomically in Codecs.h): a failed or
// stopped write leaves no partial output behind.
#pragma once

#include <cstddef>
#include <filesystem>
#include <iosfwd>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "simhost/image/Image.h"
#include "simhost/image/MemoryBudget.h"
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

// A PAM, PNG or OpenEXR file, told apart by its signature. PAM and PNG give
// an 8-bit image (16-bit for a 16-bit file, 0..65535 scaled to the host's
// 0..32768); PNG's greyscale, palette and missing alpha are expanded to
// ARGB, while PAM is read as RGB_ALPHA only. OpenEXR gives a float image
// with straight colour; missing R, G, B read as 0, missing A as 1. Before
// anything is decoded, the header is checked against the budget (for
// reading at its depth; the image keeps the file's) and against the bytes
// the file holds: a file that cannot be read within the budget, or that
// claims more pixels than it holds, costs no more than its own size.
ReadResult ReadImage(const std::filesystem::path& path, const MemoryBudget& budget = {});

// A file read whole and its header checked, not yet decoded: for checking
// what several files together need before decoding any of them.
struct [[nodiscard]] OpenedImage {
  std::filesystem::path path;
  ImageBytes bytes;  // the file, not cleared before it is read; empty once decoded or on error
  ImageShape shape;  // as the header declares it
  int format = -1;
  std::string error;  // empty on success
  bool ok() const { return error.empty(); }
};
OpenedImage OpenImage(const std::filesystem::path& path, const MemoryBudget& budget);
// Decodes an image OpenImage has opened, at `depth` (converted as
// ConvertDepth would, row by row), and lets go of its file.
ReadResult DecodeImage(OpenedImage& file, pixels::Depth depth);
// The same from bytes in memory, at `depth` or else the file's own; `name`
// stands for the file in messages.
ReadResult DecodeImage(std::span<const std::byte> file, const std::string& name,
                       const MemoryBudget& budget,
                       std::optional<pixels::Depth> depth = std::nullopt);

// bits is 8 or 16; the view is converted as needed.
WriteResult WritePam(const pixels::ConstView& view, const std::filesystem::path& path, int bits);
WriteResult WritePng(const pixels::ConstView& view, const std::filesystem::path& path, int bits,
                     const WriteOptions& options = {});
WriteResult WriteExr(const pixels::ConstView& view, const std::filesystem::path& path);
// By extension: ".pam" and ".png" at 8 bits for an 8-bit view and 16 bits
// otherwise, ".exr" as float. PNG is written with the options' compression
// and threads.
WriteResult WriteImage(const pixels::ConstView& view, const std::filesystem::path& path,
                       const WriteOptions& options = {});

// The same to a stream, which need not seek (a pipe): the file made in
// memory in the format `extension` names (".pam", ".png", ".exr"), then
// written whole. Messages name "standard output".
WriteResult WriteImageToStream(const pixels::ConstView& view, const std::string& extension,
                               std::ostream& out, const WriteOptions& options = {});

// Empty when WriteImage can write the type `path` names in this build,
// otherwise why not: for checking an output before rendering it.
std::string CheckOutputType(const std::filesystem::path& path);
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
std::string WriteFileAtomically(const std::filesystem::path& path,
                                std::span<const std::byte> bytes);

}  // namespace simhost::image
