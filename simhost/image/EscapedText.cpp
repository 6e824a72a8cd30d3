#include "simhost/Text.h"

#include <cstdint>

namespace simhost {
namespace {

// The length of the well-formed UTF-8 sequence at text[at] of two bytes or
// more (Unicode's table 3-7: no overlong forms, no surrogates, at most
// U+10FFFF) that is not a C1 control; 0 for any other byte.
std::size_t PrintableSequence(std::string_view text, std::size_t at) {
  const auto byte = [&](std::size_t i) {
    return at + i < text.size() ? static_cast<uint8_t>(text[at + i]) : uint8_t{0};
  };
  const uint8_t b0 = byte(0);
  auto continuation = [&](std::size_t i, uint8_t low = 0x80, uint8_t high = 0xBF) {
    return byte(i) >= low && byte(i) <= high;
  };
  if (b0 == 0xC2)
    return continuation(1, 0xA0) ? 2 : 0;  // U+0080 to U+009F are controls
  if (b0 >= 0xC3 && b0 <= 0xDF)
    return continuation(1) ? 2 : 0;
  if (b0 >= 0xE0 && b0 <= 0xEF) {
    const bool second = b0 == 0xE0   ? continuation(1, 0xA0)
                        : b0 == 0xED ? continuation(1, 0x80, 0x9F)
                                     : continuation(1);
    return second && continuation(2) ? 3 : 0;
  }
  if (b0 >= 0xF0 && b0 <= 0xF4) {
    const bool second = b0 == 0xF0   ? continuation(1, 0x90)
                        : b0 == 0xF4 ? continuation(1, 0x80, 0x8F)
                                     : continuation(1);
    return second && continuation(2) && continuation(3) ? 4 : 0;
  }
  return 0;
}

}  // namespace

std::string EscapedFileText(std::string_view text) {
  constexpr char HEX[] = "0123456789abcdef";
  std::string out;
  out.reserve(text.size());
  for (std::size_t at = 0; at < text.size();) {
    const auto b = static_cast<uint8_t>(text[at]);
    if (b >= 0x20 && b < 0x7F && b != '\\') {
      out += static_cast<char>(b);
      ++at;
    } else if (const std::size_t length = PrintableSequence(text, at); length > 0) {
      out.append(text.substr(at, length));
      at += length;
    } else {
      out += "\\x";
      out += HEX[b >> 4];
      out += HEX[b & 15];
      ++at;
    }
  }
  return out;
}

}  // namespace simhost
