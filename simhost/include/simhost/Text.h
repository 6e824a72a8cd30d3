// Text taken from a file (a layer's name, a library's message quoting a
// file's metadata) made safe to show on a terminal and to put in a JSON
// string: printable ASCII and well-formed UTF-8 stay as they are; control
// bytes (C0, DEL, and C1's U+0080 to U+009F, which terminals obey), bytes
// that are not UTF-8 and the backslash itself are written as \xNN, one
// for each byte (\x1b, \x0a, \xff; \x5c for a backslash), so that the
// result is printable, valid UTF-8 and tells every byte the file held.
#pragma once

#include <string>
#include <string_view>

namespace simhost {

std::string EscapedFileText(std::string_view text);

}  // namespace simhost
