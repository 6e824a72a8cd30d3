/*
 * Loads a file into memory in one piece; the result is an empty string on success, otherwise a
 * phrase naming the problem.
 */
#include <cerrno>
#include <fstream>
#include <system_error>

#include "simhost/image/Codecs.h"

namespace simhost::image {
namespace fs = std::filesystem;

std::string ReadWholeFile(const fs::path& path, ImageBytes& out) {
  std::error_code ec;
  if (fs::is_directory(path, ec))
    return "is a folder, not a file";
  std::ifstream in(path, std::ios::binary);
  if (!in) {
    // Saved at once, since the exists check below may overwrite errno.
    const int error = errno;
    if (!fs::exists(path, ec))
      return "no such file";
    return "cannot open: " + std::generic_category().message(error);
  }
  in.seekg(0, std::ios::end);
  const std::streamoff size = in.tellg();
  in.seekg(0, std::ios::beg);
  // tellg gives -1 on failure, which the cast below would turn huge.
  if (size < 0)
    return "cannot read";
  out.resize(static_cast<std::size_t>(size));
  if (!in.read(reinterpret_cast<char*>(out.data()), size))
    return "cannot read";
  return {};
}

}  // namespace simhost::image
