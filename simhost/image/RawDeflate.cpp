/*
 * Compresses data to raw deflate with one of two libraries behind a common interface, appending to
 * a growing buffer. RawDeflater picks its engine once, from the level, and passes the calls on;
 * Start must succeed before a stream's first Put. Both engines run the same loop: make room, let
 * the library write at the buffer's end, count what it wrote, and go round until the requested end
 * is reached. Failures, running out of memory among them, come back as false.
 */
#include "simhost/image/RawDeflate.h"

#include <isa-l/igzip_lib.h>
#include <zlib.h>

#include <algorithm>
#include <cstring>
#include <limits>
#include <new>

namespace simhost::image {
namespace {

// What a deflater is given room for at least, each time it runs out.
constexpr std::size_t OUTPUT_STEP = std::size_t{1} << 16;

// Leaves at least 64 bytes free, so the library is not called without room to write. The margin
// also keeps zlib from repeating a sync flush's marker, which it may do when given only a few
// bytes.
bool MakeRoom(DeflatedBytes& out) {
  return out.room() >= 64 || out.Reserve(OUTPUT_STEP);
}

// The libraries count room in 32 bits. Without the clamp a room of exactly 4 GiB would become 0;
// the rest is offered on the next round.
uint32_t ClampedRoom(const DeflatedBytes& out) {
  return static_cast<uint32_t>(
      std::min<std::size_t>(out.room(), std::numeric_limits<uint32_t>::max()));
}

}  // namespace

bool DeflatedBytes::Reserve(std::size_t room) {
  if (capacity_ - size_ >= room)
    return true;
  // Growing by half keeps a large buffer from being copied at every step, while a small one gets
  // what was asked for: with 65,500 of 65,536 bytes used and 65,536 wanted, the new capacity is
  // 131,036, not 98,304.
  const std::size_t capacity = std::max(size_ + room, capacity_ + capacity_ / 2);
  std::unique_ptr<std::byte[]> grown(new (std::nothrow) std::byte[capacity]);
  if (!grown)
    return false;
  if (size_ > 0)
    std::memcpy(grown.get(), data_.get(), size_);
  data_ = std::move(grown);
  capacity_ = capacity;
  return true;
}

class RawDeflater::Engine {
 public:
  virtual ~Engine() = default;
  virtual bool Start(std::span<const std::byte> dictionary) = 0;
  virtual bool Put(std::span<const std::byte> data, DeflateEnd end, DeflatedBytes& out) = 0;
};

namespace {

class ZlibEngine final : public RawDeflater::Engine {
 public:
  // Level 1 looks for runs only (zlib's Z_RLE: the byte before repeated),
  // which on filtered rows of a smooth image are most of what a search for
  // matches finds, in a fraction of its time.
  explicit ZlibEngine(int level) {
    const int strategy = level == 1 ? Z_RLE : Z_DEFAULT_STRATEGY;
    // Negative window bits mean raw deflate with a 32K window: no zlib header or checksum, which
    // would not belong in the middle of a larger stream.
    ok_ = deflateInit2(&z_, level, Z_DEFLATED, -15, 8, strategy) == Z_OK;
  }
  ~ZlibEngine() override {
    if (ok_)
      deflateEnd(&z_);
  }
  // zlib's internal state points back to z_, so a copy would not work, and both copies would free
  // the same state.
  ZlibEngine(const ZlibEngine&) = delete;
  ZlibEngine& operator=(const ZlibEngine&) = delete;

  bool Start(std::span<const std::byte> dictionary) override {
    // The reset drops the previous stream but keeps the memory and level. The dictionary has to
    // follow it, before any input; an empty one is skipped because zlib rejects a null pointer.
    if (!ok_ || deflateReset(&z_) != Z_OK)
      return false;
    return dictionary.empty() ||
           deflateSetDictionary(&z_, reinterpret_cast<const Bytef*>(dictionary.data()),
                                static_cast<uInt>(dictionary.size())) == Z_OK;
  }

  bool Put(std::span<const std::byte> data, DeflateEnd end, DeflatedBytes& out) override {
    const int flush = end == DeflateEnd::NONE   ? Z_NO_FLUSH
                      : end == DeflateEnd::SYNC ? Z_SYNC_FLUSH
                                                : Z_FINISH;
    z_.next_in = reinterpret_cast<Bytef*>(const_cast<std::byte*>(data.data()));
    z_.avail_in = static_cast<uInt>(data.size());
    for (;;) {
      if (!MakeRoom(out))
        return false;
      // Set anew each round, since MakeRoom may have moved the buffer.
      z_.next_out = reinterpret_cast<Bytef*>(out.end());
      z_.avail_out = ClampedRoom(out);
      const uInt room = z_.avail_out;
      const int result = deflate(&z_, flush);
      out.Extend(room - z_.avail_out);
      if (result == Z_STREAM_ERROR)
        return false;
      // A full output buffer may mean that more is pending, so only spare room proves a flush
      // complete. Z_BUF_ERROR, no progress possible, is no failure here: an empty piece with NONE
      // ends this way.
      if (flush == Z_FINISH ? result == Z_STREAM_END : z_.avail_out != 0 && z_.avail_in == 0)
        return true;
    }
  }

 private:
  z_stream z_{};
  bool ok_ = false;
};

// igzip's level 2: as fast as its level 1 on footage (bench_deflate), its
// files a little smaller.
constexpr uint32_t IGZIP_LEVEL = 2;
constexpr uint32_t IGZIP_LEVEL_BUFFER = ISAL_DEF_LVL2_DEFAULT;

class IgzipEngine final : public RawDeflater::Engine {
 public:
  IgzipEngine()
      : stream_(new (std::nothrow) isal_zstream),
        level_buffer_(new (std::nothrow) uint8_t[IGZIP_LEVEL_BUFFER]) {
    if (!stream_ || !level_buffer_)
      return;
    isal_deflate_init(stream_.get());
    stream_->level = IGZIP_LEVEL;
    stream_->level_buf = level_buffer_.get();
    stream_->level_buf_size = IGZIP_LEVEL_BUFFER;
    stream_->gzip_flag = IGZIP_DEFLATE;
  }

  bool Start(std::span<const std::byte> dictionary) override {
    if (!stream_ || !level_buffer_)
      return false;
    // The reset leaves the level, its buffer and the raw format as the constructor set them.
    isal_deflate_reset(stream_.get());
    return dictionary.empty() ||
           isal_deflate_set_dict(stream_.get(),
                                 reinterpret_cast<uint8_t*>(const_cast<std::byte*>(dictionary.data())),
                                 static_cast<uint32_t>(dictionary.size())) == COMP_OK;
  }

  bool Put(std::span<const std::byte> data, DeflateEnd end, DeflatedBytes& out) override {
    isal_zstream& z = *stream_;
    z.next_in = reinterpret_cast<uint8_t*>(const_cast<std::byte*>(data.data()));
    z.avail_in = static_cast<uint32_t>(data.size());
    z.flush = end == DeflateEnd::SYNC ? SYNC_FLUSH : NO_FLUSH;
    z.end_of_stream = end == DeflateEnd::FINISH ? 1 : 0;
    for (;;) {
      if (!MakeRoom(out))
        return false;
      z.next_out = reinterpret_cast<uint8_t*>(out.end());
      z.avail_out = ClampedRoom(out);
      const uint32_t room = z.avail_out;
      const int result = isal_deflate(&z);
      out.Extend(room - z.avail_out);
      if (result != COMP_OK)
        return false;
      // All input taken, and with a flush or the end asked for, all of it
      // out too: igzip has then gone back to a new block (a sync flush
      // done) or to the stream's end.
      if (z.avail_in != 0)
        continue;
      // With NONE, compressed bytes may still wait inside the stream; a later SYNC or FINISH
      // brings them out.
      if (end == DeflateEnd::NONE)
        return true;
      const auto state = z.internal_state.state;
      if (end == DeflateEnd::FINISH ? state == ZSTATE_END
                                    : state == ZSTATE_NEW_HDR && z.avail_out != 0)
        return true;
    }
  }

 private:
  std::unique_ptr<isal_zstream> stream_;
  std::unique_ptr<uint8_t[]> level_buffer_;
};

}  // namespace

// An engine that cannot be allocated leaves engine_ null, which Start and Put report as false.
RawDeflater::RawDeflater(int level)
    : engine_(level == 1 ? std::unique_ptr<Engine>(new (std::nothrow) IgzipEngine)
                         : std::unique_ptr<Engine>(new (std::nothrow) ZlibEngine(level))) {}

// Defined here because unique_ptr needs the complete Engine to delete it.
RawDeflater::~RawDeflater() = default;

bool RawDeflater::Start(std::span<const std::byte> dictionary) {
  return engine_ && engine_->Start(dictionary);
}

bool RawDeflater::Put(std::span<const std::byte> data, DeflateEnd end, DeflatedBytes& out) {
  return engine_ && engine_->Put(data, end, out);
}

}  // namespace simhost::image
