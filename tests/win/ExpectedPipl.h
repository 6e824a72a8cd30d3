// The module's property list as the host reads it, byte for byte, written
// out by hand from the documented layout rather than from the generator, so
// that a fault in the generator shows here. Shared by the check of the
// built file on Linux and the Windows resource lookup under Wine.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>

namespace kx::test {

using namespace std::string_view_literals;

struct ExpectedProperty {
  std::size_t offset;           // of the property's vendor code
  std::string_view stored_key;  // the key's bytes as stored: reversed
  std::int32_t length;          // the length field
  std::string_view data;
  std::size_t padding;  // zero bytes after the data
};

// Every property's vendor code is "8BIM", stored reversed; property ids are 0.
inline constexpr std::string_view EXPECTED_STORED_VENDOR = "MIB8"sv;
inline constexpr std::uint16_t EXPECTED_PIPL_FIRST_WORD = 1;
inline constexpr std::uint32_t EXPECTED_PIPL_LIST_VERSION = 0;

inline constexpr ExpectedProperty EXPECTED_PIPL[] = {
    {10, "dnik"sv, 4, "TKFe"sv, 0},
    {30, "eman"sv, 16,
     "\x0c"
     "KX Composite"sv,
     3},
    {62, "gtac"sv, 8,
     "\x07"
     "Channel"sv,
     0},
    {86, "4668"sv, 12, "MainEntry\0"sv, 2},
    {114, "RVPe"sv, 4, "\x02\x00\x00\x00"sv, 0},
    {134, "RVSe"sv, 4, "\x0d\x00\x1c\x00"sv, 0},
    {154, "REVe"sv, 4, "\x00\x06\x10\x00"sv, 0},
    {174, "FNIe"sv, 2, "\x00\x00"sv, 2},
    {194, "OLGe"sv, 4, "\x40\x00\x00\x06"sv, 0},
    {214, "2LGe"sv, 4, "\x00\x14\x00\x08"sv, 0},
    {234, "ANMe"sv, 16,
     "\x0c"
     "QV Composite"sv,
     3},
    {266, "LFea"sv, 4, "\x00\x00\x00\x00"sv, 0},
    {286, "LRUe"sv, 36,
     "\x23"
     "https://www.adobe.com/go/ae_updates"sv,
     0},
};

inline constexpr std::size_t EXPECTED_PIPL_SIZE = 286 + 16 + 36;

// Compares a property list with EXPECTED_PIPL through GoogleTest
// expectations, naming the property and field of every difference.
void ExpectPropertyList(std::span<const std::uint8_t> pipl);

}  // namespace kx::test
