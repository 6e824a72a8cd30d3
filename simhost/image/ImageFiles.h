// Reading and writing images as PAM and PNG (8 or 16 bits per channel,
// straight RGBA) and OpenEXR (32-bit float RGBA, premultiplied as the format
// defines). PAM needs no library and is in every build; PNG and OpenEXR are
// not in a build without libpng and OpenEXR (the Windows one), which refuses
// them with a message. Failures come back as values with one line naming the
// file and the problem; nothing here throws or crashes on bad input. Writes
// go to a temporary file in the target's folder that is renamed over the
// target only when complete, so a failed write leaves no partial output
// behind.
#pragma once

#include <filesystem>
#include <string>

#include "simhost/image/Image.h"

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
// with straight colour; missing R, G, B read as 0, missing A as 1.
ReadResult ReadImage(const std::filesystem::path& path);

// bits is 8 or 16; the view is converted as needed.
WriteResult WritePam(const pixels::ConstView& view, const std::filesystem::path& path, int bits);
WriteResult WritePng(const pixels::ConstView& view, const std::filesystem::path& path, int bits);
WriteResult WriteExr(const pixels::ConstView& view, const std::filesystem::path& path);
// By extension: ".pam" and ".png" at 8 bits for an 8-bit view and 16 bits
// otherwise, ".exr" as float.
WriteResult WriteImage(const pixels::ConstView& view, const std::filesystem::path& path);

// Empty when WriteImage can write the type `path` names in this build,
// otherwise why not: for checking an output before rendering it.
std::string CheckOutputType(const std::filesystem::path& path);
// The file type for 8 and 16-bit images: ".png", or ".pam" where the build
// has no libpng.
const char* IntegerImageExtension();

}  // namespace simhost::image
