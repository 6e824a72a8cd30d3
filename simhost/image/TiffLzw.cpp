#include "simhost/image/TiffLzw.h"

#include <algorithm>

namespace simhost::image {
namespace {

constexpr int32_t CLEAR = 256, END = 257, FIRST = 258;
constexpr int MIN_WIDTH = 9;
// libtiff clears once the next code would be 4094, so that a decoder
// never needs a 13th bit.
constexpr int32_t LAST = 4094;
// Twice the codes a table holds, a power of two: probes stay short.
constexpr std::size_t SLOTS = 8192;

// Codes packed most significant bit first into bytes.
class CodeWriter {
 public:
  explicit CodeWriter(std::byte* out) : out_(out), start_(out) {}
  void Put(int32_t code, int width) {
    bits_ = bits_ << width | static_cast<uint32_t>(code);
    held_ += width;
    while (held_ >= 8) {
      held_ -= 8;
      *out_++ = static_cast<std::byte>(bits_ >> held_);
    }
  }
  // The last bits, padded with zeros; the bytes written.
  std::size_t Finish() {
    if (held_ > 0)
      *out_++ = static_cast<std::byte>(bits_ << (8 - held_));
    held_ = 0;
    return static_cast<std::size_t>(out_ - start_);
  }

 private:
  std::byte* out_;
  std::byte* start_;
  uint64_t bits_ = 0;
  int held_ = 0;
};

}  // namespace

LzwEncoder::LzwEncoder() : keys_(SLOTS), codes_(SLOTS) {
  Reset();
}

void LzwEncoder::Reset() {
  std::fill(keys_.begin(), keys_.end(), -1);
  next_code_ = FIRST;
  width_ = MIN_WIDTH;
}

std::size_t LzwEncoder::Slot(uint32_t key) const {
  std::size_t slot = (key * 2654435761u >> 19) & (SLOTS - 1);
  while (keys_[slot] >= 0 && static_cast<uint32_t>(keys_[slot]) != key)
    slot = (slot + 1) & (SLOTS - 1);
  return slot;
}

bool LzwEncoder::Encode(std::span<const std::byte> data, DeflatedBytes& out) {
  // At most a 12-bit code for each byte, a Clear for every table's codes,
  // and the last three codes.
  if (!out.Reserve(data.size() * 3 / 2 + data.size() / 1024 * 2 + 16))
    return false;
  CodeWriter writer(out.end());
  Reset();
  writer.Put(CLEAR, width_);
  // After each new entry: a table that is full starts again; otherwise
  // the width grows once the next code needs it.
  auto entered = [&] {
    if (++next_code_ == LAST) {
      writer.Put(CLEAR, width_);
      Reset();
    } else if (next_code_ > (int32_t{1} << width_) - 1) {
      ++width_;
    }
  };
  if (!data.empty()) {
    int32_t prefix = std::to_integer<int32_t>(data[0]);
    for (std::size_t i = 1; i < data.size(); ++i) {
      const int32_t byte = std::to_integer<int32_t>(data[i]);
      const auto key = static_cast<uint32_t>(prefix << 8 | byte);
      const std::size_t slot = Slot(key);
      if (keys_[slot] >= 0) {
        prefix = codes_[slot];
        continue;
      }
      writer.Put(prefix, width_);
      keys_[slot] = static_cast<int32_t>(key);
      codes_[slot] = static_cast<uint16_t>(next_code_);
      entered();
      prefix = byte;
    }
    writer.Put(prefix, width_);
    // The decoder makes an entry for the last code too: the width of End
    // follows it.
    entered();
  }
  writer.Put(END, width_);
  out.Extend(writer.Finish());
  return true;
}

}  // namespace simhost::image
