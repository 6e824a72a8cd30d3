#include "simhost/image/TiffLzw.h"

#include <algorithm>

namespace simhost::image {
namespace {

constexpr uint32_t CLEAR = 256, END = 257, FIRST = 258;
constexpr int MIN_WIDTH = 9;
// libtiff clears once the next code would be 4094, so that a decoder
// never needs a 13th bit.
constexpr uint32_t LAST = 4094;
// Four times the codes a table holds, a power of two: probes stay short,
// and the table (128 KiB) stays in the core's cache.
constexpr int SLOT_BITS = 14;
constexpr std::size_t SLOTS = std::size_t{1} << SLOT_BITS;
constexpr uint32_t CODE_MASK = 0xFFF;
// A key's slot: the top bits of key * HASH, which for a key of a code's
// strings is the code's part, code * (HASH << 8), kept in its entry, and
// the next byte's: a string that goes on waits for no multiplication.
constexpr uint32_t HASH = 2654435761u;

// Codes packed most significant bit first into bytes.
class CodeWriter {
 public:
  explicit CodeWriter(std::byte* out) : out_(out), start_(out) {}
  void Put(uint32_t code, int width) {
    bits_ = bits_ << width | code;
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

LzwEncoder::LzwEncoder() : slots_(SLOTS) {}

bool LzwEncoder::Encode(std::span<const std::byte> data, DeflatedBytes& out) {
  // At most a 12-bit code for each byte, a Clear for every table's codes,
  // and the last three codes.
  if (!out.Reserve(data.size() * 3 / 2 + data.size() / 1024 * 2 + 16))
    return false;
  CodeWriter writer(out.end());
  uint64_t* const slots = slots_.data();
  uint32_t next_code = FIRST;
  int width = MIN_WIDTH;
  auto reset = [&] {
    std::fill(slots, slots + SLOTS, uint64_t{0});
    next_code = FIRST;
    width = MIN_WIDTH;
  };
  // After each new entry: a table that is full starts again; otherwise
  // the width grows once the next code needs it.
  auto entered = [&] {
    if (++next_code == LAST) {
      writer.Put(CLEAR, width);
      reset();
    } else if (next_code > (uint32_t{1} << width) - 1) {
      ++width;
    }
  };
  reset();
  writer.Put(CLEAR, width);
  if (!data.empty()) {
    const auto* bytes = reinterpret_cast<const uint8_t*>(data.data());
    uint32_t prefix = bytes[0];
    uint32_t base = prefix * (HASH << 8);
    for (std::size_t i = 1; i < data.size(); ++i) {
      const uint32_t key = prefix << 8 | bytes[i];
      std::size_t slot = (base + bytes[i] * HASH) >> (32 - SLOT_BITS);
      uint64_t entry;
      while ((entry = slots[slot]) != 0 && (static_cast<uint32_t>(entry) >> 12) != key)
        slot = (slot + 1) & (SLOTS - 1);
      if (entry != 0) {
        prefix = static_cast<uint32_t>(entry) & CODE_MASK;
        base = static_cast<uint32_t>(entry >> 32);
        continue;
      }
      writer.Put(prefix, width);
      slots[slot] = uint64_t{next_code * (HASH << 8)} << 32 | key << 12 | next_code;
      entered();
      prefix = bytes[i];
      base = prefix * (HASH << 8);
    }
    writer.Put(prefix, width);
    // The decoder makes an entry for the last code too: the width of End
    // follows it.
    entered();
  }
  writer.Put(END, width);
  out.Extend(writer.Finish());
  return true;
}

}  // namespace simhost::image
