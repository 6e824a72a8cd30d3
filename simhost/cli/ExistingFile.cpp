/*
 * Turns the file system's answer about a path into an error text, empty for success.
 */
#include "simhost/cli/ExistingFile.h"

#include <filesystem>
#include <system_error>

namespace simhost::cli {

std::string CheckExistingFile(const std::string& path) {
  std::error_code ec;
  const std::filesystem::file_status status = std::filesystem::status(path, ec);
  // Tested before `ec`, which a missing file may set too, so that it gets its own wording.
  if (status.type() == std::filesystem::file_type::not_found)
    return path + ": no such file";
  if (ec)
    return path + ": " + ec.message();
  if (std::filesystem::is_directory(status))
    return path + " is a folder, not a file";
  return {};
}

}  // namespace simhost::cli
