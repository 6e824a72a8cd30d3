// Reading and writing images as PNG (8 or 16 bits per channel, straight RGBA)
// and OpenEXR (32-bit float RGBA, premultiplied as the format defines).
// Failures come back as values with one line naming the file and the
// problem; nothing here throws or crashes on bad input. Writes go to a
// temporary file in the target's folder that is renamed over the target only
// when complete, so a failed write leaves no partial output behind.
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

// A PNG or OpenEXR file, told apart by its signature. PNG gives an 8-bit
// image (16-bit for a 16-bit file, 0..65535 scaled to the host's 0..32768);
// greyscale, palette and missing alpha are expanded to ARGB. OpenEXR gives a
// float image with straight colour; missing R, G, B read as 0, missing A as 1.
ReadResult ReadImage(const std::filesystem::path& path);

// bits is 8 or 16; the view is converted as needed.
WriteResult WritePng(const pixels::ConstView& view, const std::filesystem::path& path, int bits);
WriteResult WriteExr(const pixels::ConstView& view, const std::filesystem::path& path);
// By extension: ".png" at 8 bits for an 8-bit view and 16 bits otherwise,
// ".exr" as float.
WriteResult WriteImage(const pixels::ConstView& view, const std::filesystem::path& path);

}  // namespace simhost::image
