// Where an encoder puts a file's bytes as it makes them, so that no file is
// held whole in memory before it is written.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <span>
#include <vector>

namespace simhost::image {

class ByteSink {
 public:
  virtual ~ByteSink() = default;
  // Writes at the position, which then moves past the bytes. False once
  // anything could not be written: the file is then unusable.
  virtual bool Write(std::span<const std::byte> bytes) = 0;
  virtual uint64_t Position() const = 0;
  // Moves the position back over bytes already written (for a length or a
  // table known only later) or forward to their end; false if it cannot.
  virtual bool Seek(uint64_t position) = 0;
};

// A file made in memory: for a stream that cannot seek, or a part of a
// file made apart from the rest (a band encoded on a thread of its own).
class MemorySink : public ByteSink {
 public:
  bool Write(std::span<const std::byte> bytes) override {
    if (position_ + bytes.size() > bytes_.size())
      bytes_.resize(static_cast<std::size_t>(position_) + bytes.size());
    std::memcpy(bytes_.data() + position_, bytes.data(), bytes.size());
    position_ += bytes.size();
    return true;
  }
  uint64_t Position() const override { return position_; }
  bool Seek(uint64_t position) override {
    if (position > bytes_.size())
      return false;
    position_ = position;
    return true;
  }
  const std::vector<std::byte>& bytes() const { return bytes_; }
  std::vector<std::byte>& bytes() { return bytes_; }

 private:
  std::vector<std::byte> bytes_;
  uint64_t position_ = 0;
};

// An encoder's error when its sink refuses the bytes.
inline constexpr const char* SINK_FAILED = "cannot write (disk full?)";

}  // namespace simhost::image
