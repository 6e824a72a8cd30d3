#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <random>
#include <system_error>
#include <thread>

#include "simhost/image/Codecs.h"
#include "simhost/image/Temporaries.h"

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
  const TemporaryInFlight in_flight(temporary);
  {
    std::ofstream out(temporary, std::ios::binary | std::ios::trunc);
    if (!out)
      return "cannot create a file in " + folder.string();
    // For the test of the signal handlers: the write stops half-way, with
    // its first half on disk, until a signal ends the process.
    const bool hold = std::getenv(HOLD_WRITES_FOR_TESTING) != nullptr;
    const std::size_t first = hold ? bytes.size() / 2 : bytes.size();
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(first));
    if (hold) {
      out.flush();
      for (;;)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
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
