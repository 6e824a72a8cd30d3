// The first bytes that tell the formats apart; no library is needed for them,
// so a build without the image libraries still names the files it cannot read.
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

// "P5" (PGM) or "P6" (PPM), the binary ones, then the space before the width.
bool IsPnm(std::span<const std::byte> file) {
  if (!StartsWith(file, "P5", 2) && !StartsWith(file, "P6", 2))
    return false;
  if (file.size() < 3)
    return false;
  const char next = static_cast<char>(file[2]);
  return next == ' ' || next == '\t' || next == '\n' || next == '\r' || next == '#';
}

// Little-endian ("II") or big-endian ("MM") TIFF, and BigTIFF (43).
bool IsTiff(std::span<const std::byte> file) {
  return StartsWith(file, "II*\0", 4) || StartsWith(file, "MM\0*", 4) ||
         StartsWith(file, "II+\0", 4) || StartsWith(file, "MM\0+", 4);
}

// A start-of-image marker and the next marker's first byte.
bool IsJpeg(std::span<const std::byte> file) {
  return StartsWith(file, "\xff\xd8\xff", 3);
}

// The magic number in either byte order.
bool IsDpx(std::span<const std::byte> file) {
  return StartsWith(file, "SDPX", 4) || StartsWith(file, "XPDS", 4);
}

bool IsHdr(std::span<const std::byte> file) {
  return StartsWith(file, "#?RADIANCE", 10) || StartsWith(file, "#?RGBE", 6);
}

// Targa has no signature at its start; a version 2 file ends in this
// footer. One without it is told by its name (ImageFiles.cpp).
bool IsTarga(std::span<const std::byte> file) {
  constexpr char FOOTER[] = "TRUEVISION-XFILE.";  // and its null
  return file.size() >= 26 + sizeof FOOTER - 1 &&
         std::memcmp(file.data() + file.size() - sizeof FOOTER, FOOTER, sizeof FOOTER) == 0;
}

}  // namespace simhost::image
