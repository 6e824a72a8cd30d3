/*
 * Builds JSON text by appending to strings, with no tree in between. The typed adders of an object
 * turn their value into JSON and hand it to Raw, which writes the separator and the key, so the
 * fields stay in call order. Text passes through JsonString, which steps through it by the
 * sequence lengths that Utf8Length measures and replaces what has none.
 */
#include "simhost/cli/Json.h"

#include <cstdio>

namespace simhost::cli {
namespace {

// The length of the UTF-8 sequence at `text[i]`, 0 when the bytes there are
// none (a stray continuation, an overlong form, a surrogate, past U+10FFFF
// or cut short).
std::size_t Utf8Length(std::string_view text, std::size_t i) {
  const auto byte = [&](std::size_t k) { return static_cast<unsigned char>(text[k]); };
  const unsigned char lead = byte(i);
  // 0xc0 and 0xc1 count as no lead byte, since they could only begin an overlong form of an ASCII
  // character.
  std::size_t length = lead < 0x80 ? 1 : lead >= 0xc2 && lead <= 0xdf ? 2
                                     : lead >= 0xe0 && lead <= 0xef ? 3
                                     : lead >= 0xf0 && lead <= 0xf4 ? 4
                                                                    : 0;
  // The size is checked before the continuation bytes are read, so a sequence cut short at the end
  // is never read past it.
  if (length == 0 || i + length > text.size())
    return 0;
  for (std::size_t k = 1; k < length; ++k)
    if ((byte(i + k) & 0xc0) != 0x80)
      return 0;
  const unsigned char second = length > 1 ? byte(i + 1) : 0;
  // After these four leads the second byte has a narrower range: ED A0 80 has the right shape but
  // would be the surrogate U+D800.
  if ((lead == 0xe0 && second < 0xa0) || (lead == 0xed && second > 0x9f) ||
      (lead == 0xf0 && second < 0x90) || (lead == 0xf4 && second > 0x8f))
    return 0;
  return length;
}

}  // namespace

std::string JsonString(std::string_view text) {
  std::string json = "\"";
  for (std::size_t i = 0; i < text.size();) {
    const char c = text[i];
    const std::size_t length = Utf8Length(text, i);
    if (length == 0) {
      json += "\\ufffd";
      // Only one byte is skipped, so a valid character right after a broken sequence survives: E2
      // 82 41 gives two U+FFFD and then "A".
      ++i;
    } else if (c == '"' || c == '\\') {
      json += '\\';
      json += c;
      ++i;
    } else if (static_cast<unsigned char>(c) < 0x20 || c == 0x7f) {
      char escape[8];
      std::snprintf(escape, sizeof escape, "\\u%04x",
                    static_cast<unsigned>(static_cast<unsigned char>(c)));
      json += escape;
      ++i;
    } else {
      json.append(text.substr(i, length));
      i += length;
    }
  }
  return json + "\"";
}

JsonObject& JsonObject::Raw(std::string_view key, std::string_view json) {
  // The key is escaped like any text, but the value is appended unchecked, and a key added twice
  // appears twice.
  fields_ += (fields_.empty() ? "" : ", ") + JsonString(key) + ": ";
  fields_.append(json);
  return *this;
}

JsonObject& JsonObject::String(std::string_view key, std::string_view text) {
  return Raw(key, JsonString(text));
}

JsonObject& JsonObject::Int(std::string_view key, int64_t value) {
  return Raw(key, std::to_string(value));
}

JsonObject& JsonObject::Number(std::string_view key, double value) {
  char text[32];
  std::snprintf(text, sizeof text, "%.6g", value);
  return Raw(key, text);
}

JsonObject& JsonObject::Bool(std::string_view key, bool value) {
  return Raw(key, value ? "true" : "false");
}

JsonObject& JsonObject::Rect(std::string_view key, const std::optional<PF_LRect>& rect) {
  if (!rect)
    return Raw(key, "null");
  return Raw(key, "[" + std::to_string(rect->left) + ", " + std::to_string(rect->top) + ", " +
                      std::to_string(rect->right) + ", " + std::to_string(rect->bottom) + "]");
}

}  // namespace simhost::cli
