// JSON values as text, for the program's --json outputs.
#pragma once

#include <optional>
#include <string>

#include "HostApi.h"

namespace simhost::cli {

// `text` as a JSON string, quoted, with '"', '\' and control characters escaped.
std::string JsonString(const std::string& text);
// [left, top, right, bottom], or null.
std::string JsonRect(const std::optional<PF_LRect>& rect);

}  // namespace simhost::cli
