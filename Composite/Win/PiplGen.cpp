// Writes the module's property list ("PiPL" resource) as a binary file from
// the identity values of Composite/Identity.h, so that the resource script,
// the registration call and the global-setup reply cannot disagree. Runs on
// the build machine; Composite.rc includes its output.
//
// Usage: pipl_gen OUTPUT_FILE. Exits non-zero, leaving no file, on failure.
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <string_view>
#include <vector>

#include "Composite/Identity.h"

namespace {

using Bytes = std::vector<std::uint8_t>;

void PutU16(Bytes& out, std::uint16_t value) {
  out.push_back(static_cast<std::uint8_t>(value));
  out.push_back(static_cast<std::uint8_t>(value >> 8));
}

void PutU32(Bytes& out, std::uint32_t value) {
  PutU16(out, static_cast<std::uint16_t>(value));
  PutU16(out, static_cast<std::uint16_t>(value >> 16));
}

// A four-character code as the host reads it: a 32-bit number whose most
// significant byte is the first character, stored little-endian.
constexpr std::uint32_t FourCc(std::string_view code) {
  return static_cast<std::uint32_t>(static_cast<std::uint8_t>(code[0])) << 24 |
         static_cast<std::uint32_t>(static_cast<std::uint8_t>(code[1])) << 16 |
         static_cast<std::uint32_t>(static_cast<std::uint8_t>(code[2])) << 8 |
         static_cast<std::uint32_t>(static_cast<std::uint8_t>(code[3]));
}

constexpr std::uint32_t VENDOR = FourCc("8BIM");

// The host reads the padded size as the length of string data but the exact
// size of numbers (only eINF, 2 bytes, is not already a multiple of 4).
enum class Length { EXACT, PADDED };

struct Property {
  std::string_view key;
  Bytes data;
  Length length;
};

Bytes U16Pair(std::uint16_t first, std::uint16_t second) {
  Bytes out;
  PutU16(out, first);
  PutU16(out, second);
  return out;
}

Bytes U16(std::uint16_t value) {
  Bytes out;
  PutU16(out, value);
  return out;
}

Bytes U32(std::uint32_t value) {
  Bytes out;
  PutU32(out, value);
  return out;
}

// A length byte, then the characters, no terminator.
Bytes PascalString(std::string_view text) {
  Bytes out{static_cast<std::uint8_t>(text.size())};
  out.insert(out.end(), text.begin(), text.end());
  return out;
}

Bytes CString(std::string_view text) {
  Bytes out(text.begin(), text.end());
  out.push_back(0);
  return out;
}

static_assert(std::string_view(KX_NAME).size() <= 255 &&
                  std::string_view(KX_CATEGORY).size() <= 255 &&
                  std::string_view(KX_MATCH_NAME).size() <= 255 &&
                  std::string_view(KX_SUPPORT_URL).size() <= 255,
              "a length-prefixed string holds at most 255 characters");

std::vector<Property> Properties() {
  return {
      {"kind", U32(KX_KIND), Length::EXACT},
      {"name", PascalString(KX_NAME), Length::PADDED},
      {"catg", PascalString(KX_CATEGORY), Length::PADDED},
      {"8664", CString(KX_ENTRY_POINT), Length::PADDED},
      {"ePVR", U16Pair(KX_PIPL_VERSION_MAJOR, KX_PIPL_VERSION_MINOR), Length::EXACT},
      {"eSVR", U16Pair(KX_API_VERSION_MAJOR, KX_API_VERSION_MINOR), Length::EXACT},
      {"eVER", U32(kx::EFFECT_VERSION), Length::EXACT},
      {"eINF", U16(KX_EFFECT_INFO_FLAGS), Length::EXACT},
      {"eGLO", U32(KX_OUT_FLAGS), Length::EXACT},
      {"eGL2", U32(KX_OUT_FLAGS2), Length::EXACT},
      {"eMNA", PascalString(KX_MATCH_NAME), Length::PADDED},
      {"aeFL", U32(KX_RESERVED_INFO_PIPL), Length::EXACT},
      {"eURL", PascalString(KX_SUPPORT_URL), Length::PADDED},
  };
}

Bytes PropertyList() {
  const std::vector<Property> properties = Properties();
  Bytes out;
  PutU16(out, 1);
  PutU32(out, 0);  // list format version
  PutU32(out, static_cast<std::uint32_t>(properties.size()));
  for (const Property& p : properties) {
    const std::size_t padded = (p.data.size() + 3) / 4 * 4;
    PutU32(out, VENDOR);
    PutU32(out, FourCc(p.key));
    PutU32(out, 0);  // property id
    PutU32(out, static_cast<std::uint32_t>(p.length == Length::PADDED ? padded : p.data.size()));
    out.insert(out.end(), p.data.begin(), p.data.end());
    out.resize(out.size() + padded - p.data.size(), 0);
  }
  return out;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: %s OUTPUT_FILE\n", argv[0]);
    return 2;
  }
  const Bytes bytes = PropertyList();
  {
    std::ofstream file(argv[1], std::ios::binary | std::ios::trunc);
    file.write(reinterpret_cast<const char*>(bytes.data()),
               static_cast<std::streamsize>(bytes.size()));
    file.close();
    if (file)
      return 0;
  }
  std::fprintf(stderr, "pipl_gen: cannot write %s\n", argv[1]);
  std::remove(argv[1]);
  return 1;
}
