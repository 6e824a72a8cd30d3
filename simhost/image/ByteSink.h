// Where an encoder puts a file's bytes as it makes them, so that no file is
// held whole in memory before it is written.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>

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

// An encoder's error when its sink refuses the bytes.
inline constexpr const char* SINK_FAILED = "cannot write (disk full?)";

}  // namespace simhost::image
