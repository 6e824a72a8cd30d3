#include "simhost/image/TiffLzwDecoder.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cstring>

namespace simhost::image {
namespace {

constexpr uint32_t CLEAR = 256, END = 257, FIRST = 258, CODES = 4096;
constexpr int MIN_WIDTH = 9, MAX_WIDTH = 12;

// The strings of codes 0..255, each its own byte, with room to copy 16
// bytes from any of them.
constexpr auto LITERALS = [] {
  std::array<std::byte, 256 + LzwDecoder::SLACK> bytes{};
  for (std::size_t i = 0; i < 256; ++i)
    bytes[i] = static_cast<std::byte>(i);
  return bytes;
}();

// Codes read most significant bit first, a 64-bit word at a time where
// eight bytes remain.
class CodeReader {
 public:
  explicit CodeReader(std::span<const std::byte> coded)
      : in_(reinterpret_cast<const uint8_t*>(coded.data())), end_(in_ + coded.size()) {}
  // The next code of `width` bits; false when the bytes end before it.
  bool Next(int width, uint32_t& code) {
    if (held_ < width) {
      Refill();
      if (held_ < width)
        return false;
    }
    code = static_cast<uint32_t>(bits_ >> (64 - width));
    bits_ <<= width;
    held_ -= width;
    return true;
  }

 private:
  void Refill() {
    if (end_ - in_ >= 8) {
      uint64_t word;
      std::memcpy(&word, in_, 8);
      if constexpr (std::endian::native == std::endian::little)
        word = __builtin_bswap64(word);
      bits_ |= word >> held_;
      in_ += (63 - held_) >> 3;
      held_ |= 56;
      return;
    }
    while (held_ <= 56 && in_ < end_) {
      bits_ |= uint64_t{*in_++} << (56 - held_);
      held_ += 8;
    }
  }

  const uint8_t* in_;
  const uint8_t* end_;
  uint64_t bits_ = 0;  // the next bits from the top
  int held_ = 0;
};

// `length` bytes from `from` to `to`, where from + length <= to: in 16-byte
// pieces while they end within `limit`, each read before it is written,
// so that bytes past the string are only ever bytes to be overwritten.
void CopyString(const std::byte* from, std::byte* to, std::size_t length, const std::byte* limit) {
  if (to + ((length + 15) & ~std::size_t{15}) <= limit) {
    for (std::size_t done = 0; done < length; done += 16) {
      std::byte piece[16];
      std::memcpy(piece, from + done, 16);
      std::memcpy(to + done, piece, 16);
    }
    return;
  }
  for (std::size_t i = 0; i < length; ++i)
    to[i] = from[i];
}

}  // namespace

LzwDecoder::LzwDecoder() : starts_(CODES), lengths_(CODES) {}

bool IsOldLzw(std::span<const std::byte> coded) {
  return coded.size() >= 2 && coded[0] == std::byte{0} && (coded[1] & std::byte{1}) != std::byte{0};
}

std::string LzwDecoder::Decode(std::span<const std::byte> coded, std::byte* out, std::size_t size) {
  CodeReader reader(coded);
  std::byte* const end = out + size;
  std::byte* const limit = end + SLACK;
  const std::byte** const starts = starts_.data();
  uint16_t* const lengths = lengths_.data();
  std::byte* at = out;
  // The last code's string, where it was written; null after a Clear.
  std::byte* last = nullptr;
  std::size_t last_length = 0;
  uint32_t next = FIRST;
  int width = MIN_WIDTH;
  while (at < end) {
    uint32_t code;
    if (!reader.Next(width, code))
      return "LZW strip ends before its bytes";
    if (code == CLEAR) {
      next = FIRST;
      width = MIN_WIDTH;
      last = nullptr;
      continue;
    }
    if (code == END)
      return "LZW strip ends before its bytes";
    const std::byte* from;
    std::size_t length;
    bool repeats_last = false;  // the code about to be made: ends in its first byte
    if (code < CLEAR) {
      from = &LITERALS[code];
      length = 1;
    } else if (code < next && code >= FIRST) {
      from = starts[code];
      length = lengths[code];
    } else if (code == next && last) {
      from = last;
      length = last_length + 1;
      repeats_last = true;
    } else {
      return "corrupt LZW strip: code " + std::to_string(code) + " where the table has " +
             std::to_string(next);
    }
    const std::size_t room = static_cast<std::size_t>(end - at);
    const std::size_t kept = std::min(length, room);
    if (repeats_last) {
      CopyString(from, at, std::min(last_length, kept), limit);
      if (kept > last_length)
        at[last_length] = *last;
    } else {
      CopyString(from, at, kept, limit);
    }
    if (last && next < CODES) {
      starts[next] = last;
      lengths[next] = static_cast<uint16_t>(last_length + 1);
      ++next;
      if (next >= (uint32_t{1} << width) - 1 && width < MAX_WIDTH)
        ++width;
    }
    last = at;
    last_length = length;
    at += kept;
  }
  return {};
}

}  // namespace simhost::image
