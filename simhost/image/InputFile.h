// An input file, opened so that opening never blocks and read only in the
// pieces its reader asks for. Opening checks what the path is before anything
// is read: a folder, a FIFO, a device or a socket is refused at once (a FIFO
// without a writer would otherwise block in open() for ever, and a device or
// a pipe has no length to check a header against). For the image readers
// and any other reader of input files.
#pragma once

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <string>

#include "simhost/image/ByteSource.h"

namespace simhost::image {

class InputFile final : public ByteSource {
 public:
  // The regular file at `path`, opened for reading; or nullptr and the
  // problem in `error`, without the path: "no such file", "is a folder, not
  // a file", "is a FIFO (named pipe), not a regular file" (likewise a
  // character device, a block device, a socket), "cannot open: " and the
  // system's words.
  static std::unique_ptr<InputFile> Open(const std::filesystem::path& path, std::string& error);
  ~InputFile() override;
  InputFile(const InputFile&) = delete;
  InputFile& operator=(const InputFile&) = delete;

  // The file's length when it was opened.
  uint64_t Size() const override { return size_; }
  // Reads at the offset (pread); one source may not be read by two threads
  // at once.
  std::size_t ReadAt(uint64_t offset, std::span<std::byte> to) override;
  std::string Failure() const override { return failure_; }

 private:
#if defined(_WIN32)
  using Handle = std::FILE*;  // no pread: each read seeks first
#else
  using Handle = int;  // the descriptor
#endif
  InputFile(Handle handle, uint64_t size) : handle_(handle), size_(size) {}

  Handle handle_;
  uint64_t size_;
  std::string failure_;
};

}  // namespace simhost::image
