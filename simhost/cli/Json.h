// The program's one JSON writer, for --json: one object a line, its fields
// in the order added, `"key": value` pairs joined by ", ". Strings are
// escaped as JSON needs and made valid UTF-8 (a byte that is no UTF-8, as a
// file's text may hold, becomes U+FFFD), so every line is valid UTF-8 JSON.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "HostApi.h"

namespace simhost::cli {

class JsonObject {
 public:
  JsonObject& String(std::string_view key, std::string_view text);
  JsonObject& Int(std::string_view key, int64_t value);
  JsonObject& Number(std::string_view key, double value);  // "%.6g"
  JsonObject& Bool(std::string_view key, bool value);
  // [left, top, right, bottom], or null.
  JsonObject& Rect(std::string_view key, const std::optional<PF_LRect>& rect);
  // A value already JSON: a number as it is to be shown, null.
  JsonObject& Raw(std::string_view key, std::string_view json);
  std::string Text() const { return "{" + fields_ + "}"; }

 private:
  std::string fields_;
};

// `text` as a JSON string, quoted.
std::string JsonString(std::string_view text);

}  // namespace simhost::cli
