// Raw deflate streams (RFC 1951) for the PNG encoder's bands, each one
// piece of a zlib stream: started with the bytes before it as its
// dictionary, ended by a sync flush (byte-aligned, not final) or as the
// stream's last block. Level 1, the fast level PNGs are written at by
// default, deflates with ISA-L's igzip (bench_deflate: a third of zlib's
// time on grain, a twelfth on noise, for files a tenth larger on grain and
// as large on noise); every other level is zlib's own, as the option
// promises.
#pragma once

#include <cstddef>
#include <memory>
#include <span>
#include <utility>

namespace simhost::image {

// Deflated bytes, grown without being zeroed first and kept from band to
// band, so that a band is written into memory already touched instead of
// into fresh pages that the system must supply (and zero) again.
class DeflatedBytes {
 public:
  DeflatedBytes() = default;
  DeflatedBytes(DeflatedBytes&& other) noexcept
      : data_(std::move(other.data_)),
        size_(std::exchange(other.size_, 0)),
        capacity_(std::exchange(other.capacity_, 0)) {}
  DeflatedBytes& operator=(DeflatedBytes&& other) noexcept {
    data_ = std::move(other.data_);
    size_ = std::exchange(other.size_, 0);
    capacity_ = std::exchange(other.capacity_, 0);
    return *this;
  }

  std::span<const std::byte> bytes() const { return {data_.get(), size_}; }
  std::byte* data() { return data_.get(); }
  void Clear() { size_ = 0; }
  // At least `room` bytes free after the end, what is there kept; false
  // when out of memory.
  bool Reserve(std::size_t room);
  std::byte* end() { return data_.get() + size_; }
  std::size_t room() const { return capacity_ - size_; }
  // `count` more bytes, written at end(), are the buffer's.
  void Extend(std::size_t count) { size_ += count; }

 private:
  std::unique_ptr<std::byte[]> data_;
  std::size_t size_ = 0, capacity_ = 0;
};

enum class DeflateEnd {
  NONE,    // more of this stream follows
  SYNC,    // the piece ends here, byte-aligned; the stream goes on in the next
  FINISH,  // the stream's last block
};

// One deflater, reused for stream after stream (one thread at a time).
class RawDeflater {
 public:
  explicit RawDeflater(int level);
  ~RawDeflater();
  RawDeflater(const RawDeflater&) = delete;
  RawDeflater& operator=(const RawDeflater&) = delete;

  // A new stream whose window starts as the last 32K of `dictionary`.
  bool Start(std::span<const std::byte> dictionary);
  // `data` deflated onto `out`, ended as `end` says.
  bool Put(std::span<const std::byte> data, DeflateEnd end, DeflatedBytes& out);

  class Engine;

 private:
  std::unique_ptr<Engine> engine_;
};

}  // namespace simhost::image
