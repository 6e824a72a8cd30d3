// A ByteSource shared by the readers of one parallel decode.
#pragma once

#include <cstdint>
#include <mutex>
#include <span>
#include <string>

#include "simhost/image/ByteSource.h"

namespace simhost::image {

// A source read by several threads, one read at a time: each of a
// parallel decode's readers (a TIFF's strips, a DPX's lines, a JPEG's
// bands) reads its part through it.
class LockedSource final : public ByteSource {
 public:
  explicit LockedSource(ByteSource& source) : source_(source) {}
  uint64_t Size() const override { return source_.Size(); }
  std::size_t ReadAt(uint64_t offset, std::span<std::byte> to) override {
    const std::lock_guard held(mutex_);
    return source_.ReadAt(offset, to);
  }
  std::string Failure() const override {
    const std::lock_guard held(mutex_);
    return source_.Failure();
  }

 private:
  ByteSource& source_;
  mutable std::mutex mutex_;
};

}  // namespace simhost::image
