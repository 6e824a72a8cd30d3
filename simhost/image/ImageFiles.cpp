#include "simhost/image/ImageFiles.h"

#include <algorithm>
#include <cctype>

#include "simhost/image/Codecs.h"

namespace simhost::image {
namespace {

std::string Named(const std::filesystem::path& path, const std::string& problem) {
  return path.string() + ": " + problem;
}

WriteResult WriteEncoded(const std::filesystem::path& path, const std::string& encode_error,
                         const std::vector<std::byte>& bytes) {
  if (!encode_error.empty()) return {Named(path, encode_error)};
  const std::string error = WriteFileAtomically(path, bytes);
  return {error.empty() ? error : Named(path, error)};
}

}  // namespace

ReadResult ReadImage(const std::filesystem::path& path) {
  std::vector<std::byte> file;
  ReadResult result;
  std::string error = ReadWholeFile(path, file);
  if (error.empty()) {
    if (file.empty()) {
      error = "empty file";
    } else if (IsPng(file)) {
      error = DecodePng(file, result.image);
    } else if (IsExr(file)) {
      error = DecodeExr(file, result.image);
    } else {
      error = "not a PNG or OpenEXR file";
    }
  }
  if (!error.empty()) {
    result.image = {};
    result.error = Named(path, error);
  }
  return result;
}

WriteResult WritePng(const pixels::ConstView& view, const std::filesystem::path& path, int bits) {
  std::vector<std::byte> bytes;
  const std::string error = EncodePng(view, bits, bytes);
  return WriteEncoded(path, error, bytes);
}

WriteResult WriteExr(const pixels::ConstView& view, const std::filesystem::path& path) {
  std::vector<std::byte> bytes;
  const std::string error = EncodeExr(view, bytes);
  return WriteEncoded(path, error, bytes);
}

WriteResult WriteImage(const pixels::ConstView& view, const std::filesystem::path& path) {
  std::string extension = path.extension().string();
  std::transform(extension.begin(), extension.end(), extension.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  if (extension == ".png") return WritePng(view, path, view.depth == pixels::Depth::U8 ? 8 : 16);
  if (extension == ".exr") return WriteExr(view, path);
  return {Named(path, "unknown image type '" + extension + "' (use .png or .exr)")};
}

}  // namespace simhost::image
