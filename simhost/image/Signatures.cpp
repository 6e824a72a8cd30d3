// The first bytes that tell the formats apart; no library is needed for them,
// so a build without libpng or OpenEXR still names the files it cannot read.
#include <cstring>

#include "simhost/image/Codecs.h"

namespace simhost::image {
namespace {

bool StartsWith(std::span<const std::byte> file, const char* magic, std::size_t size) {
  return file.size() >= size && std::memcmp(file.data(), magic, size) == 0;
}

}  // namespace

bool IsPng(std::span<const std::byte> file) {
  return StartsWith(file, "\x89PNG\r\n\x1a\n", 8);
}

bool IsExr(std::span<const std::byte> file) {
  return StartsWith(file, "\x76\x2f\x31\x01", 4);
}

// "P7" and a line end; "P7 332" is an XV thumbnail, another format.
bool IsPam(std::span<const std::byte> file) {
  return StartsWith(file, "P7\n", 3);
}

}  // namespace simhost::image
