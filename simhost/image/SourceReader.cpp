/*
 * Reads a source front to back through one buffer, refilled only when the position leaves the
 * range it holds. Next lends bytes from the buffer, Read copies them out or bypasses it, and both
 * advance the position; ParsePrefix works without the buffer, rereading a growing prefix from the
 * start.
 */
#include "simhost/image/SourceReader.h"

#include <algorithm>
#include <cstring>

#include "simhost/image/MemoryBudget.h"

namespace simhost::image {

SourceReader::SourceReader(ByteSource& source, uint64_t position, std::size_t buffer)
    : source_(source),
      buffer_(std::make_unique_for_overwrite<std::byte[]>(std::max<std::size_t>(buffer, 1))),
      capacity_(std::max<std::size_t>(buffer, 1)),
      position_(position) {}

// Seek may have gone past the end, where the subtraction would wrap.
uint64_t SourceReader::Left() const {
  const uint64_t size = source_.Size();
  return position_ < size ? size - position_ : 0;
}

// The buffer refilled from the position when the position is not in it.
bool SourceReader::Fill() {
  // The first test guards the unsigned subtraction after a seek backwards.
  if (position_ >= buffer_at_ && position_ - buffer_at_ < held_)
    return true;
  buffer_at_ = position_;
  held_ = source_.ReadAt(position_, {buffer_.get(), capacity_});
  return held_ > 0;
}

std::span<const std::byte> SourceReader::Next(std::size_t most) {
  if (most == 0 || !Fill())
    return {};
  const std::size_t in = static_cast<std::size_t>(position_ - buffer_at_);
  // May be less than asked for: with 10 bytes left in the buffer, a request for 100 gets 10.
  const std::size_t n = std::min(most, held_ - in);
  position_ += n;
  return {buffer_.get() + in, n};
}

bool SourceReader::Read(std::span<std::byte> to) {
  std::size_t done = 0;
  while (done < to.size()) {
    const std::size_t want = to.size() - done;
    const bool buffered = position_ >= buffer_at_ && position_ - buffer_at_ < held_;
    // Buffered bytes go first: with 10 held and a 4,096-byte buffer, a read of 10,000 copies 10
    // and reads 9,990 directly.
    if (!buffered && want >= capacity_) {
      const std::size_t got = ReadFully(source_, position_, to.subspan(done));
      position_ += got;
      return done + got == to.size();
    }
    const std::span<const std::byte> piece = Next(want);
    if (piece.empty())
      return false;
    std::memcpy(to.data() + done, piece.data(), piece.size());
    done += piece.size();
  }
  return true;
}

void SourceReader::Seek(uint64_t position) {
  position_ = position;
}

std::string ParsePrefix(ByteSource& source, uint64_t limit, const std::string& ran_out,
                        const std::function<std::string(std::span<const std::byte>)>& parse) {
  constexpr uint64_t FIRST = 4096;
  std::vector<std::byte> prefix;
  for (uint64_t want = FIRST;; want *= 4) {
    // A file of 20,000 bytes is tried at 4,096, 16,384 and then 20,000.
    const uint64_t size = std::min(want, source.Size());
    if (size > limit)
      return "too large: a header of more than " + BytesText(limit) + ", the memory limit";
    prefix.resize(static_cast<std::size_t>(size));
    const std::size_t got = ReadFully(source, 0, prefix);
    if (got < prefix.size()) {
      if (!source.Failure().empty())
        return source.Failure();
      prefix.resize(got);  // the file has shrunk since it was opened
    }
    std::string result = parse(prefix);
    // A short read ends the loop too, as a larger prefix would find no more bytes.
    if (result != ran_out || got == source.Size() || got < size)
      return result;
  }
}

}  // namespace simhost::image
