#include "simhost/image/StagedFolder.h"

#include <cerrno>
#include <cstdio>
#include <system_error>
#include <utility>

#if !defined(_WIN32)
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace simhost::image {
namespace fs = std::filesystem;
namespace {

// Why `folder` cannot be replaced: the first thing in it that is not a
// file `replaceable` lets go; empty when every entry is one.
std::string Unreplaceable(const fs::path& folder, const fs::path& shown,
                          const StagedFolder::Replaceable& replaceable) {
  std::error_code ec;
  for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
    const std::string name = it->path().filename().string();
    std::string why = it->symlink_status(ec).type() == fs::file_type::regular
                          ? replaceable(name)
                          : std::string("which is not a file");
    if (!why.empty())
      return shown.string() + " holds " + name + ", " + why +
             ": give a new folder, or one holding only an earlier sheet";
  }
  if (ec)
    return "cannot read the folder " + shown.string() + ": " + ec.message();
  return {};
}

// The files of a folder that `replaceable` lets go, then the folder; false
// if anything else is in it.
bool RemoveReplaced(const fs::path& folder, const StagedFolder::Replaceable& replaceable) {
  std::error_code ec;
  for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
    std::error_code ignored;
    if (it->symlink_status(ignored).type() == fs::file_type::regular &&
        replaceable(it->path().filename().string()).empty())
      fs::remove(it->path(), ignored);
  }
  return fs::remove(folder, ec) && !ec;
}

// The folder made from `target`'s text: "sheet/" is sheet, "." the folder
// it names; a symbolic link, the folder it leads to.
std::string Resolve(const fs::path& target, fs::path& resolved) {
  std::error_code ec;
  resolved = fs::absolute(target, ec).lexically_normal();
  if (!resolved.has_filename())
    resolved = resolved.parent_path();
  if (!ec && fs::symlink_status(resolved, ec).type() == fs::file_type::symlink)
    resolved = fs::canonical(resolved, ec);
  if (ec && ec != std::errc::no_such_file_or_directory)
    return "cannot find the folder " + target.string() + ": " + ec.message();
  if (resolved == resolved.root_path())
    return "cannot replace the folder " + target.string();
  return {};
}

// The replaced folder's mode, and its owner and group where the process
// may give them.
void KeepPermissions(const fs::path& from, const fs::path& to) {
#if !defined(_WIN32)
  struct stat old {};
  if (stat(from.c_str(), &old) != 0)
    return;
  // Not root: the process stays the owner, and the group is kept where the
  // process is in it.
  const bool owner_kept = chown(to.c_str(), old.st_uid, old.st_gid) == 0;
  const bool group_kept = owner_kept || chown(to.c_str(), static_cast<uid_t>(-1), old.st_gid) == 0;
  mode_t mode = old.st_mode & 07777;
  if (!owner_kept)
    mode &= static_cast<mode_t>(~S_ISUID);
  if (!group_kept)
    mode &= static_cast<mode_t>(~S_ISGID);
  if (chmod(to.c_str(), mode) != 0)
    return;  // the new folder keeps the mode the umask gave it
#else
  std::error_code ignored;
  fs::permissions(to, fs::status(from, ignored).permissions(), ignored);
#endif
}

// Swaps the two folders' names in one step; false where the system cannot.
bool Exchange([[maybe_unused]] const fs::path& a, [[maybe_unused]] const fs::path& b) {
#if defined(__linux__) && defined(RENAME_EXCHANGE)
  return renameat2(AT_FDCWD, a.c_str(), AT_FDCWD, b.c_str(), RENAME_EXCHANGE) == 0;
#else
  return false;
#endif
}

}  // namespace

StagedFolder::StagedFolder(fs::path target, fs::path shown, fs::path staging,
                           const Replaceable& replaceable)
    : target_(std::move(target)),
      shown_(std::move(shown)),
      staging_(std::move(staging)),
      replaceable_(replaceable) {}

std::unique_ptr<StagedFolder> StagedFolder::Make(const fs::path& target,
                                                 const Replaceable& replaceable,
                                                 std::string& error) {
  fs::path resolved;
  if (error = Resolve(target, resolved); !error.empty())
    return nullptr;
  std::error_code ec;
  const fs::file_status status = fs::status(resolved, ec);
  const bool replacing = fs::exists(status);
  if (replacing && !fs::is_directory(status)) {
    error = target.string() + " exists and is not a folder";
    return nullptr;
  }
  const fs::path shown = target.has_filename() ? target : target.parent_path();
  if (replacing && !(error = Unreplaceable(resolved, shown, replaceable)).empty())
    return nullptr;
  std::unique_ptr<StagedFolder> folder(
      new StagedFolder(resolved, shown, HiddenTemporaryName(resolved.parent_path()), replaceable));
  folder->replacing_ = replacing;
  folder->in_flight_.emplace(folder->staging_, TemporaryKind::FOLDER);
  if (!fs::create_directory(folder->staging_, ec)) {
    error = "cannot make a folder in " + resolved.parent_path().string() + ": " +
            (ec ? ec.message() : "it exists");
    folder->committed_ = true;  // nothing of ours to remove
    return nullptr;
  }
  if (replacing)
    KeepPermissions(resolved, folder->staging_);
  return folder;
}

StagedFolder::~StagedFolder() {
  if (committed_)
    return;
  std::error_code ignored;
  fs::remove_all(staging_, ignored);
}

std::string StagedFolder::Shown(std::string message) const {
  const std::string from = staging_.string(), to = shown_.string();
  for (std::size_t at = 0; (at = message.find(from, at)) != std::string::npos; at += to.size())
    message.replace(at, from.size(), to);
  return message;
}

std::string StagedFolder::Commit() {
  WaitIfEnding();
  std::error_code ec;
  if (!replacing_) {
    fs::rename(staging_, target_, ec);
    if (!ec) {
      committed_ = true;
      return {};
    }
    // Windows refuses to move a folder onto one with "access denied".
    std::error_code there;
    const bool taken = ec == std::errc::directory_not_empty || ec == std::errc::file_exists ||
                       (ec == std::errc::permission_denied && fs::exists(target_, there));
    if (!taken)
      return "cannot put the folder " + shown_.string() + " in place: " + ec.message();
    // Another run put a folder under the name since this one began: one of
    // replaceable files (an earlier sheet) is replaced whole, as it would
    // have been had it been there first.
    if (std::string why = Unreplaceable(target_, shown_, replaceable_); !why.empty())
      return "another run put the folder " + shown_.string() + " in place first: " + why;
    replacing_ = true;
  }
  // The old folder goes to the hidden name, where a signal removes it.
  if (!Exchange(staging_, target_)) {
    // One step is not to be had: the old folder is moved aside, then the new
    // one in, and for that moment neither is under the name.
    const fs::path aside = HiddenTemporaryName(target_.parent_path());
    fs::rename(target_, aside, ec);
    if (!ec) {
      fs::rename(staging_, target_, ec);
      if (ec) {
        std::error_code ignored;
        fs::rename(aside, target_, ignored);
      } else {
        fs::rename(aside, staging_, ec);
      }
    }
    if (ec)
      return "cannot replace the folder " + shown_.string() + ": " + ec.message();
  }
  committed_ = true;
  if (!RemoveReplaced(staging_, replaceable_))
    return "the folder is in place, but files not of the old one were added to it while the "
           "new one was written: they are kept in " +
           staging_.string();
  return {};
}

}  // namespace simhost::image
