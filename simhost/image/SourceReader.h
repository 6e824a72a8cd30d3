// A ByteSource read in order, through a buffer of its own: for a decoder
// that walks a file from front to back (PNG's chunks, a library's stream).
// Reads as large as the buffer go straight to their destination.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "simhost/image/ByteSource.h"

namespace simhost::image {

class SourceReader {
 public:
  static constexpr std::size_t DEFAULT_BUFFER = std::size_t{256} << 10;

  explicit SourceReader(ByteSource& source, uint64_t position = 0,
                        std::size_t buffer = DEFAULT_BUFFER);

  ByteSource& source() const { return source_; }
  uint64_t Position() const { return position_; }
  // The bytes from the position to the source's end.
  uint64_t Left() const;

  // Exactly to.size() bytes, or false if the source ends (or fails) first;
  // the position moves past what was read either way.
  bool Read(std::span<std::byte> to);
  // The next bytes without a copy: at most `most`, at least one unless the
  // source ends (or fails); valid until the next call.
  std::span<const std::byte> Next(std::size_t most);
  // Moves the position, forward or back (past the end: reads then end).
  void Seek(uint64_t position);
  void Skip(uint64_t bytes) { Seek(position_ + bytes); }

 private:
  bool Fill();

  ByteSource& source_;
  std::unique_ptr<std::byte[]> buffer_;
  std::size_t capacity_;
  uint64_t buffer_at_ = 0;  // the source's offset of buffer_[0]
  std::size_t held_ = 0;    // bytes in the buffer
  uint64_t position_;
};

// A header of unknown length parsed from the file's first bytes, read as
// `parse` needs them: it gets 4 KiB, then four times more each time it
// returns `ran_out` (its "the file ends in the header"), until it returns
// anything else, the bytes hold the whole file, or they would pass `limit`
// (then "too large: ..."). Its result, or a read's failure.
std::string ParsePrefix(ByteSource& source, uint64_t limit, const std::string& ran_out,
                        const std::function<std::string(std::span<const std::byte>)>& parse);

}  // namespace simhost::image
