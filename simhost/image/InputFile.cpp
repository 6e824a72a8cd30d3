#include "simhost/image/InputFile.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <system_error>

#if defined(_WIN32)
#include <sys/stat.h>
#else
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace simhost::image {
namespace {

std::string SystemWords(int error) {
  return std::generic_category().message(error);
}

#if !defined(_WIN32)
// Why a path that opened is not read, from its type; empty for a regular file.
std::string TypeProblem(mode_t mode) {
  if (S_ISREG(mode))
    return {};
  if (S_ISDIR(mode))
    return "is a folder, not a file";
  const char* what = S_ISFIFO(mode)   ? "a FIFO (named pipe)"
                     : S_ISCHR(mode)  ? "a character device"
                     : S_ISBLK(mode)  ? "a block device"
                     : S_ISSOCK(mode) ? "a socket"
                                      : "a special file";
  return std::string("is ") + what + ", not a regular file";
}
#endif

}  // namespace

#if defined(_WIN32)

std::unique_ptr<InputFile> InputFile::Open(const std::filesystem::path& path, std::string& error) {
  std::error_code ec;
  const auto status = std::filesystem::status(path, ec);
  if (std::filesystem::is_directory(status)) {
    error = "is a folder, not a file";
    return nullptr;
  }
  std::FILE* file = _wfopen(path.c_str(), L"rb");
  if (!file) {
    const int cause = errno;
    error = cause == ENOENT ? "no such file" : "cannot open: " + SystemWords(cause);
    return nullptr;
  }
  struct _stat64 info {};
  if (_fstat64(_fileno(file), &info) != 0 || (info.st_mode & _S_IFREG) == 0) {
    std::fclose(file);
    error = "is not a regular file";
    return nullptr;
  }
  return std::unique_ptr<InputFile>(new InputFile(file, static_cast<uint64_t>(info.st_size)));
}

InputFile::~InputFile() {
  std::fclose(handle_);
}

std::size_t InputFile::ReadAt(uint64_t offset, std::span<std::byte> to) {
  if (to.empty() || offset >= size_)
    return 0;
  const std::size_t wanted = static_cast<std::size_t>(std::min<uint64_t>(to.size(), size_ - offset));
  if (_fseeki64(handle_, static_cast<long long>(offset), SEEK_SET) != 0) {
    failure_ = "cannot read: " + SystemWords(errno);
    return 0;
  }
  const std::size_t got = std::fread(to.data(), 1, wanted, handle_);
  if (got < wanted && std::ferror(handle_))
    failure_ = "cannot read: " + SystemWords(errno);
  return got;
}

#else

std::unique_ptr<InputFile> InputFile::Open(const std::filesystem::path& path, std::string& error) {
  // O_NONBLOCK: opening a FIFO with no writer returns at once instead of
  // waiting for one; fstat then tells what was opened. A regular file reads
  // as it would without the flag.
  const int fd = open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
  if (fd < 0) {
    const int cause = errno;
    error = cause == ENOENT || cause == ENOTDIR ? "no such file" : "cannot open: " + SystemWords(cause);
    return nullptr;
  }
  struct stat info {};
  if (fstat(fd, &info) != 0) {
    error = "cannot open: " + SystemWords(errno);
    close(fd);
    return nullptr;
  }
  if (std::string problem = TypeProblem(info.st_mode); !problem.empty()) {
    error = std::move(problem);
    close(fd);
    return nullptr;
  }
  return std::unique_ptr<InputFile>(new InputFile(fd, static_cast<uint64_t>(info.st_size)));
}

InputFile::~InputFile() {
  close(handle_);
}

std::size_t InputFile::ReadAt(uint64_t offset, std::span<std::byte> to) {
  // Never past the length the file had when it was opened, though it grow.
  const std::size_t wanted =
      offset < size_ ? static_cast<std::size_t>(std::min<uint64_t>(to.size(), size_ - offset)) : 0;
  std::size_t done = 0;
  while (done < wanted) {
    const ssize_t got =
        pread(handle_, to.data() + done, wanted - done, static_cast<off_t>(offset + done));
    if (got < 0 && errno == EINTR)
      continue;
    if (got < 0) {
      failure_ = "cannot read: " + SystemWords(errno);
      break;
    }
    if (got == 0)
      break;  // the file is shorter now than when it was opened
    done += static_cast<std::size_t>(got);
  }
  return done;
}

#endif

}  // namespace simhost::image
