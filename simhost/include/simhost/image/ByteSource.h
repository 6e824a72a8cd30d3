// Where a decoder reads a file's bytes from: pieces at offsets, asked for as
// the format needs them, so that no reader holds a file whole because it is
// there. InputFile.h reads a file on disk; MemorySource, bytes in memory.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <span>
#include <string>

namespace simhost::image {

class ByteSource {
 public:
  virtual ~ByteSource() = default;
  // The bytes the source holds (a file's length when it was opened).
  virtual uint64_t Size() const = 0;
  // Up to `to.size()` bytes at `offset` into `to`; the count, which may be
  // less, as pread's may, and is 0 only where the source ends or cannot be
  // read (then Failure() says why).
  virtual std::size_t ReadAt(uint64_t offset, std::span<std::byte> to) = 0;
  // Empty, or why a read failed ("cannot read: Input/output error"): the
  // cause to report instead of the short file a decoder then sees.
  virtual std::string Failure() const { return {}; }
};

// As many of `to.size()` bytes at `offset` as the source holds, read
// in as many pieces as it gives them: fewer only where it ends or fails.
inline std::size_t ReadFully(ByteSource& source, uint64_t offset, std::span<std::byte> to) {
  std::size_t done = 0;
  while (done < to.size()) {
    const std::size_t got = source.ReadAt(offset + done, to.subspan(done));
    if (got == 0)
      break;
    done += got;
  }
  return done;
}

// Bytes in memory, which must outlive the source.
class MemorySource final : public ByteSource {
 public:
  explicit MemorySource(std::span<const std::byte> bytes) : bytes_(bytes) {}
  uint64_t Size() const override { return bytes_.size(); }
  std::size_t ReadAt(uint64_t offset, std::span<std::byte> to) override {
    if (offset >= bytes_.size())
      return 0;
    const std::size_t n = std::min<std::size_t>(to.size(), bytes_.size() - offset);
    if (n)
      std::memcpy(to.data(), bytes_.data() + offset, n);
    return n;
  }

 private:
  std::span<const std::byte> bytes_;
};

}  // namespace simhost::image
