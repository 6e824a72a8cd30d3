#include "simhost/composition/SameFile.h"

#include <cstdint>
#include <filesystem>
#include <system_error>
#include <utility>

#if defined(_WIN32)
#include <windows.h>
#else
#include <sys/stat.h>
#endif

namespace simhost {
namespace {

namespace fs = std::filesystem;

using FileId = std::pair<uint64_t, uint64_t>;  // device and inode; volume and file index

#if defined(_WIN32)
std::optional<FileId> IdOf(const fs::path& path) {
  // No access asked for: only the file's information is read. Folders need
  // the backup-semantics flag to be opened at all.
  HANDLE file = CreateFileW(path.c_str(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                            nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
  if (file == INVALID_HANDLE_VALUE)
    return std::nullopt;
  BY_HANDLE_FILE_INFORMATION info{};
  const bool known = GetFileInformationByHandle(file, &info) != 0;
  CloseHandle(file);
  if (!known)
    return std::nullopt;
  return FileId{info.dwVolumeSerialNumber,
                (uint64_t{info.nFileIndexHigh} << 32) | info.nFileIndexLow};
}
#else
std::optional<FileId> IdOf(const fs::path& path) {
  struct stat info {};
  if (stat(path.c_str(), &info) != 0)
    return std::nullopt;
  return FileId{static_cast<uint64_t>(info.st_dev), static_cast<uint64_t>(info.st_ino)};
}
#endif

// A file as the system knows it, or the place where it would be made.
struct FileIdentity {
  std::optional<FileId> id;
  fs::path place;  // canonical; for a file not there yet, its folder's plus its name

  bool Is(const FileIdentity& other) const {
    if (id && other.id)
      return *id == *other.id;
    return place == other.place;
  }
};

// Identities of paths, most of them in one folder (a sequence's frames):
// the folder's canonical path is worked out once.
class Identities {
 public:
  FileIdentity Of(const fs::path& path) {
    FileIdentity identity{IdOf(path), {}};
    std::error_code ec;
    if (identity.id) {
      identity.place = fs::weakly_canonical(fs::absolute(path, ec), ec);
      return identity;
    }
    const fs::path folder = path.has_parent_path() ? path.parent_path() : fs::path(".");
    if (folder != folder_) {
      folder_ = folder;
      canonical_folder_ = fs::weakly_canonical(fs::absolute(folder, ec), ec);
    }
    identity.place = canonical_folder_ / path.filename();
    return identity;
  }

 private:
  fs::path folder_;
  fs::path canonical_folder_;
};

}  // namespace

std::optional<Error> OutputOverwritingAnInput(const std::vector<std::filesystem::path>& outputs,
                                              const InputFiles& files) {
  Identities identities;
  std::vector<std::pair<Setting, FileIdentity>> inputs;
  for (const auto& [setting, path] : files) {
    if (!path.empty())
      inputs.emplace_back(setting, identities.Of(path));
  }
  for (const fs::path& output : outputs) {
    const FileIdentity written = identities.Of(output);
    for (const auto& [setting, read] : inputs) {
      if (written.Is(read)) {
        return Error::BadInput(Setting::OUTPUT, output.string() + " is the same file as " +
                                                    Mention(setting) +
                                                    ": the run would overwrite its input");
      }
    }
  }
  return std::nullopt;
}

}  // namespace simhost
