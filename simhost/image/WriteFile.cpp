// Writing a file whole or not at all. Where the file system has unnamed
// files (O_TMPFILE), the bytes go to one in the target's folder and it is
// named only once complete: a signal, even SIGKILL, leaves nothing. A new
// file is linked in under its name; an existing one is replaced by linking
// the file to a short hidden name and renaming that over it, since a link
// cannot replace. Elsewhere (and on Windows) the file is written under a
// short hidden name in the folder and renamed over the target; the
// handlers of Temporaries.h remove that name on a signal, and SIGKILL may
// leave it, but never a partial file under the target's name.
#include <algorithm>
#include <cerrno>
#include <memory>
#include <optional>
#include <system_error>
#include <thread>

#include "simhost/image/Codecs.h"
#include "simhost/image/Temporaries.h"

#if defined(_WIN32)
#include <fcntl.h>
#include <io.h>
#include <sys/stat.h>
#else
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace simhost::image {
namespace fs = std::filesystem;
namespace {

// The system's own words for an error number, as strerror gives them.
std::string Cause(int error) {
  return std::generic_category().message(error);
}

#if defined(_WIN32)
int CreateHidden(const fs::path& path, bool) {
  return _wopen(path.c_str(), _O_CREAT | _O_EXCL | _O_WRONLY | _O_BINARY | _O_NOINHERIT,
                _S_IREAD | _S_IWRITE);
}
long long WriteSome(int fd, const std::byte* bytes, std::size_t size) {
  return _write(fd, bytes, static_cast<unsigned>(std::min<std::size_t>(size, 1u << 30)));
}
bool SeekTo(int fd, uint64_t position) {
  return _lseeki64(fd, static_cast<long long>(position), SEEK_SET) >= 0;
}
int Close(int fd) {
  return _close(fd);
}
#else
int CreateHidden(const fs::path& path, bool replacing) {
  // A replacement is private until it has the mode of the file it replaces.
  return open(path.c_str(), O_CREAT | O_EXCL | O_WRONLY | O_CLOEXEC, replacing ? 0600 : 0666);
}
long long WriteSome(int fd, const std::byte* bytes, std::size_t size) {
  return write(fd, bytes, size);
}
bool SeekTo(int fd, uint64_t position) {
  return lseek(fd, static_cast<off_t>(position), SEEK_SET) >= 0;
}
int Close(int fd) {
  return close(fd);
}
#endif

// The bytes to a file, gathered so that a format's small pieces (OpenEXR's
// header, PNG's chunk heads) cost few system calls; pieces as large as the
// buffer go straight through. The first failure's error number is kept.
class FileSink : public ByteSink {
 public:
  FileSink(int fd, bool hold)
      : fd_(fd), buffer_(std::make_unique_for_overwrite<std::byte[]>(BUFFER)), hold_(hold) {}

  bool Write(std::span<const std::byte> bytes) override {
    if (error_)
      return false;
    position_ += bytes.size();
    if (filled_ + bytes.size() <= BUFFER) {
      std::copy(bytes.begin(), bytes.end(), buffer_.get() + filled_);
      filled_ += bytes.size();
    } else if (!Flush() || !WriteOut(bytes.data(), bytes.size())) {
      return false;
    }
    // WriteSeams::hold_writes: the first piece on disk, then a wait for the
    // signal that ends the process.
    if (hold_) {
      Flush();
      for (;;)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return true;
  }

  uint64_t Position() const override { return position_; }

  bool Seek(uint64_t position) override {
    if (!Flush())
      return false;
    if (!SeekTo(fd_, position)) {
      error_ = errno;
      return false;
    }
    position_ = position;
    return true;
  }

  bool Flush() {
    if (error_)
      return false;
    const bool ok = WriteOut(buffer_.get(), filled_);
    filled_ = 0;
    return ok;
  }

  int error() const { return error_; }

 private:
  static constexpr std::size_t BUFFER = std::size_t{1} << 16;

  bool WriteOut(const std::byte* bytes, std::size_t size) {
    while (size > 0) {
      const long long wrote = WriteSome(fd_, bytes, size);
      if (wrote < 0 && errno == EINTR)
        continue;
      if (wrote <= 0) {
        error_ = wrote < 0 ? errno : EIO;
        return false;
      }
      bytes += wrote;
      size -= static_cast<std::size_t>(wrote);
    }
    return true;
  }

  int fd_;
  std::unique_ptr<std::byte[]> buffer_;
  std::size_t filled_ = 0;
  uint64_t position_ = 0;
  int error_ = 0;
  bool hold_;
};

// What a replaced file had, for the replacement to keep.
struct Replaced {
  bool exists = false;
#if !defined(_WIN32)
  struct stat status {};
#endif
};

std::string Inspect(const fs::path& path, Replaced& replaced) {
#if defined(_WIN32)
  std::error_code ec;
  replaced.exists = fs::exists(path, ec);
  return {};
#else
  if (stat(path.c_str(), &replaced.status) == 0) {
    replaced.exists = true;
    return {};
  }
  if (errno == ENOENT)
    return {};
  return "cannot create: " + Cause(errno);
#endif
}

// The file in the making: unnamed, or under a hidden name held in flight.
// Gone with its owner unless put in place.
class StagedFile {
 public:
  StagedFile() = default;
  StagedFile(const StagedFile&) = delete;
  StagedFile& operator=(const StagedFile&) = delete;
  ~StagedFile() {
    if (fd_ >= 0)
      Close(fd_);
    RemoveHidden();
  }

  std::string Open(const fs::path& folder, const Replaced& replaced,
                   [[maybe_unused]] bool hidden_names) {
#if defined(O_TMPFILE)
    if (!hidden_names) {
      fd_ = open(folder.c_str(), O_TMPFILE | O_WRONLY | O_CLOEXEC, replaced.exists ? 0600 : 0666);
      if (fd_ < 0 && errno != EOPNOTSUPP && errno != EISDIR && errno != EINVAL)
        return "cannot create a file in " + folder.string() + ": " + Cause(errno);
    }
#endif
    for (int attempt = 0; fd_ < 0; ++attempt) {
      hidden_ = HiddenTemporaryName(folder);
      in_flight_.emplace(*hidden_);
      fd_ = CreateHidden(*hidden_, replaced.exists);
      if (fd_ < 0) {
        const int error = errno;
        in_flight_.reset();
        hidden_.reset();
        if (error != EEXIST || attempt == 8)
          return "cannot create a file in " + folder.string() + ": " + Cause(error);
      }
    }
    return KeepPermissions(replaced);
  }

  int fd() const {
    return fd_;
  }

  // Puts the complete file in place under `path`.
  std::string PutInPlace(const fs::path& path, const Replaced& replaced) {
    if (!hidden_) {
      WaitIfEnding();
      int error = replaced.exists ? EEXIST : Link(path);
      if (error == EEXIST)
        error = LinkHidden(path.parent_path().empty() ? fs::path(".") : path.parent_path());
      if (error)
        return "cannot create: " + Cause(error);
      if (!hidden_)
        return {};
    } else {
      const int closed = Close(fd_);
      const int error = errno;
      fd_ = -1;
      if (closed != 0)
        return "cannot write: " + Cause(error);
    }
    WaitIfEnding();
    std::error_code ec;
    fs::rename(*hidden_, path, ec);
    if (ec)
      return "cannot replace the file: " + ec.message();
    in_flight_.reset();
    hidden_.reset();
    return {};
  }

 private:
  std::string KeepPermissions([[maybe_unused]] const Replaced& replaced) {
#if !defined(_WIN32)
    if (!replaced.exists)
      return {};
    const struct stat& old = replaced.status;
    struct stat now {};
    bool owner_kept = fstat(fd_, &now) == 0 && now.st_uid == old.st_uid && now.st_gid == old.st_gid;
    if (!owner_kept)
      owner_kept = fchown(fd_, old.st_uid, old.st_gid) == 0;
    // Not root: the process stays the owner, and the group is kept where the
    // process is in it.
    const bool group_kept = owner_kept || fchown(fd_, static_cast<uid_t>(-1), old.st_gid) == 0;
    // Set-user and set-group id only with the owner and group they were for.
    mode_t mode = old.st_mode & 07777;
    if (!owner_kept)
      mode &= static_cast<mode_t>(~S_ISUID);
    if (!group_kept)
      mode &= static_cast<mode_t>(~S_ISGID);
    if (fchmod(fd_, mode) != 0)
      return "cannot set the mode of the file: " + Cause(errno);
#endif
    return {};
  }

#if defined(O_TMPFILE)
  // The unnamed file linked in as `path`; an error number or 0. Linking by
  // the descriptor itself needs a privilege; its name under /proc does not.
  int Link(const fs::path& path) const {
    if (linkat(fd_, "", AT_FDCWD, path.c_str(), AT_EMPTY_PATH) == 0)
      return 0;
    if (errno == EEXIST)
      return EEXIST;
    const std::string self = "/proc/self/fd/" + std::to_string(fd_);
    return linkat(AT_FDCWD, self.c_str(), AT_FDCWD, path.c_str(), AT_SYMLINK_FOLLOW) == 0 ? 0
                                                                                          : errno;
  }

  int LinkHidden(const fs::path& folder) {
    for (int attempt = 0;; ++attempt) {
      hidden_ = HiddenTemporaryName(folder);
      in_flight_.emplace(*hidden_);
      const int error = Link(*hidden_);
      if (error == 0)
        return 0;
      in_flight_.reset();
      hidden_.reset();
      if (error != EEXIST || attempt == 8)
        return error;
    }
  }
#else
  int Link(const fs::path&) const {
    return ENOSYS;
  }
  int LinkHidden(const fs::path&) {
    return ENOSYS;
  }
#endif

  void RemoveHidden() {
    if (!hidden_)
      return;
    std::error_code ignored;
    fs::remove(*hidden_, ignored);
    in_flight_.reset();
    hidden_.reset();
  }

  int fd_ = -1;
  std::optional<fs::path> hidden_;
  std::optional<TemporaryInFlight> in_flight_;
};

}  // namespace

std::string WriteFileAtomically(const fs::path& path, std::span<const std::byte> bytes,
                                const WriteSeams& seams) {
  return WriteFileAtomically(
      path,
      [&](ByteSink& sink) { return sink.Write(bytes) ? std::string() : std::string(SINK_FAILED); },
      seams);
}

std::string WriteFileAtomically(const fs::path& path,
                                const std::function<std::string(ByteSink&)>& produce,
                                const WriteSeams& seams) {
  const fs::path folder = path.has_parent_path() ? path.parent_path() : fs::path(".");
  std::error_code ec;
  if (!fs::is_directory(folder, ec))
    return "no such folder: " + folder.string();
  if (fs::is_directory(path, ec))
    return "is a folder, not a file";
  Replaced replaced;
  if (std::string error = Inspect(path, replaced); !error.empty())
    return error;
  StagedFile file;
  if (std::string error = file.Open(folder, replaced, seams.hidden_names); !error.empty())
    return error;
  FileSink sink(file.fd(), seams.hold_writes);
  std::string error = produce(sink);
  if (error.empty())
    sink.Flush();
  // The system's reason beats the encoder's guess at it.
  if (sink.error())
    return "cannot write: " + Cause(sink.error());
  if (!error.empty())
    return error;
  return file.PutInPlace(path, replaced);
}

}  // namespace simhost::image
