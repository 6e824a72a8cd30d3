// The check of an option naming a file to read, in the program's words.
#pragma once

#include <string>

namespace simhost::cli {

// Empty when `path` is a file; else "PATH: no such file", "PATH is a
// folder, not a file" or "PATH: <the system's words>".
std::string CheckExistingFile(const std::string& path);

}  // namespace simhost::cli
