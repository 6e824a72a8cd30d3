/*
 * Builds complete JSON values by joining strings, ready for callers to paste into an object or
 * array.
 */
#include "simhost/cli/Json.h"

#include <cstdio>

namespace simhost::cli {

std::string JsonString(const std::string& text) {
  std::string json = "\"";
  for (char c : text) {
    if (c == '"' || c == '\\') {
      json += '\\';
      json += c;
    } else if (static_cast<unsigned char>(c) < 0x20) {
      char escape[8];
      std::snprintf(escape, sizeof escape, "\\u%04x",
                    static_cast<unsigned>(static_cast<unsigned char>(c)));
      json += escape;
    } else {
      json += c;
    }
  }
  return json + "\"";
}

std::string JsonRect(const std::optional<PF_LRect>& rect) {
  if (!rect)
    return "null";
  return "[" + std::to_string(rect->left) + ", " + std::to_string(rect->top) + ", " +
         std::to_string(rect->right) + ", " + std::to_string(rect->bottom) + "]";
}

}  // namespace simhost::cli
