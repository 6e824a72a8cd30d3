// A reader of the parts of a PE file (Windows executable or DLL) that the
// module checks look at: headers, exports, imports and resources. Reads the
// file as bytes, so it runs anywhere; every offset is bounds-checked and a
// malformed file raises PeFormatError instead of reading outside the buffer.
#pragma once

#include <cstdint>
#include <filesystem>
#include <span>
#include <stdexcept>
#include <string>
#include <vector>

namespace kx::test {

struct PeFormatError : std::runtime_error {
  using std::runtime_error::runtime_error;
};

inline constexpr std::uint16_t PE_MACHINE_AMD64 = 0x8664;
inline constexpr std::uint16_t PE_MAGIC_PE32_PLUS = 0x20B;
inline constexpr std::uint16_t PE_FILE_DLL = 0x2000;

struct PeExport {
  std::string name;
  std::uint32_t ordinal;
  std::uint32_t rva;
};

// Type and name are the resource's string, or "#" and the decimal id when it
// is numbered, as Windows spells integer resource names.
struct PeResource {
  std::string type;
  std::string name;
  std::uint32_t language;
  std::vector<std::uint8_t> data;
};

struct PeSection {
  std::string name;
  std::uint32_t virtual_address;
  std::uint32_t virtual_size;
  std::uint32_t raw_offset;
  std::uint32_t raw_size;
  std::uint32_t characteristics;
};

struct PeImage {
  std::uint16_t machine = 0;
  std::uint16_t characteristics = 0;
  std::uint16_t optional_magic = 0;
  std::vector<PeSection> sections;
  std::string export_module_name;
  std::uint32_t export_function_count = 0;  // entries of the address table
  std::vector<PeExport> exports;            // the named ones
  std::vector<std::string> imported_dlls;
  std::vector<PeResource> resources;
};

PeImage ReadPeImage(std::span<const std::uint8_t> file);
PeImage ReadPeImageFile(const std::filesystem::path& path);

}  // namespace kx::test
