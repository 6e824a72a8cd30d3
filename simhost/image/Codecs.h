// The in-memory codecs and file access behind ImageFiles.h. Each returns an
// empty string on success, otherwise what went wrong (without the file name).
// PNG and OpenEXR need libpng and OpenEXR, which a Windows build lacks;
// their codecs are then not linked and ImageFiles.cpp refuses the formats.
#pragma once

#include <cstddef>
#include <filesystem>
#include <span>
#include <string>
#include <vector>

#include "simhost/image/Image.h"

namespace simhost::image {

// Images larger than this many pixels are refused rather than allocated, so
// that a corrupt header cannot ask for gigabytes.
inline constexpr int64_t MAX_PIXELS = int64_t{1} << 26;

bool IsPng(std::span<const std::byte> file);
bool IsExr(std::span<const std::byte> file);
bool IsPam(std::span<const std::byte> file);

// Netpbm PAM (P7, TUPLTYPE RGB_ALPHA, MAXVAL 255 or 65535): the format that
// needs no library, so every build has it.
std::string DecodePam(std::span<const std::byte> file, Image& out);
std::string EncodePam(const pixels::ConstView& view, int bits, std::vector<std::byte>& out);

std::string DecodePng(std::span<const std::byte> file, Image& out);
std::string EncodePng(const pixels::ConstView& view, int bits, std::vector<std::byte>& out);
std::string DecodeExr(std::span<const std::byte> file, Image& out);
std::string EncodeExr(const pixels::ConstView& view, std::vector<std::byte>& out);

std::string ReadWholeFile(const std::filesystem::path& path, std::vector<std::byte>& out);
// Writes to a new temporary file beside path, then renames it over path;
// on failure the temporary file is removed and path is untouched.
std::string WriteFileAtomically(const std::filesystem::path& path,
                                std::span<const std::byte> bytes);

}  // namespace simhost::image
