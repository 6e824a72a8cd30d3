#include <cerrno>
#include <cstdio>
#include <fstream>
#include <random>
#include <system_error>

#include "simhost/image/Codecs.h"

namespace simhost::image {
namespace fs = std::filesystem;

std::string ReadWholeFile(const fs::path& path, std::vector<std::byte>& out) {
  std::error_code ec;
  if (fs::is_directory(path, ec))
    return "is a folder, not a file";
  std::ifstream in(path, std::ios::binary);
  if (!in) {
    const int error = errno;
    if (!fs::exists(path, ec))
      return "no such file";
    return "cannot open: " + std::generic_category().message(error);
  }
  in.seekg(0, std::ios::end);
  const std::streamoff size = in.tellg();
  in.seekg(0, std::ios::beg);
  if (size < 0)
    return "cannot read";
  out.resize(static_cast<std::size_t>(size));
  if (!in.read(reinterpret_cast<char*>(out.data()), size))
    return "cannot read";
  return {};
}

std::string WriteFileAtomically(const fs::path& path, std::span<const std::byte> bytes) {
  const fs::path folder = path.has_parent_path() ? path.parent_path() : fs::path(".");
  std::error_code ec;
  if (!fs::is_directory(folder, ec))
    return "no such folder: " + folder.string();
  if (fs::is_directory(path, ec))
    return "is a folder, not a file";

  // A name no other writer picks: the target's own name, hidden, with a
  // random suffix.
  std::random_device random;
  char suffix[16];
  std::snprintf(suffix, sizeof suffix, "%08x", static_cast<unsigned>(random()));
  const fs::path temporary = folder / ("." + path.filename().string() + ".tmp-" + suffix);
  {
    std::ofstream out(temporary, std::ios::binary | std::ios::trunc);
    if (!out)
      return "cannot create a file in " + folder.string();
    out.write(reinterpret_cast<const char*>(bytes.data()),
              static_cast<std::streamsize>(bytes.size()));
    out.close();
    if (!out) {
      fs::remove(temporary, ec);
      return "cannot write (disk full?)";
    }
  }
  fs::rename(temporary, path, ec);
  if (ec) {
    std::error_code ignored;
    fs::remove(temporary, ignored);
    return "cannot replace the file: " + ec.message();
  }
  return {};
}

}  // namespace simhost::image
