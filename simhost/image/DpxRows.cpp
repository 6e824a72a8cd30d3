/*
 * Turns a DPX element's stored lines into interleaved 8-bit or 16-bit samples. ReadsDpxDirectly
 * decides which layouts the unpackers here cover, and DpxRows checks none of it again. Load finds
 * the lines in the file and fills a buffer; Unpack works from that buffer alone, choosing an
 * unpacker by depth, packing and byte order, so Load has to come first.
 */
#include <algorithm>
#include <bit>
#include <climits>
#include <cstring>

#include "simhost/image/Dpx.h"

namespace simhost::image {
namespace {

constexpr int RGB = 50, RGBA = 51, LUMA = 6;
constexpr uint64_t PACKED = 0, FILLED_A = 1;

// A word in the file's byte order (big-endian where BIG).
template <bool BIG>
uint32_t Stored32(const std::byte* p) {
  uint32_t v;
  // Copied because a line may start at an address not aligned for a 32-bit read.
  std::memcpy(&v, p, 4);
  return BIG == (std::endian::native == std::endian::big)
             ? v
             : (v >> 24) | (v >> 8 & 0xFF00) | (v << 8 & 0xFF0000) | v << 24;
}

template <bool BIG>
uint16_t Stored16(const std::byte* p) {
  uint16_t v;
  std::memcpy(&v, p, 2);
  return BIG == (std::endian::native == std::endian::big) ? v
                                                          : static_cast<uint16_t>(v << 8 | v >> 8);
}

// 10 and 12-bit samples to 16 bits, their top bits repeated below them
// (OpenImageIO's widening, so that the full value is 65535).
template <int BITS>
uint16_t Widened(uint32_t v) {
  // At 10 bits this is v << 6 | v >> 4: 1023 gives 65472 | 63 = 65535, and 512 gives 32768 | 32 =
  // 32800.
  return static_cast<uint16_t>(v << (16 - BITS) | v >> (2 * BITS - 16));
}

// 10 bits, three to a 32-bit word from its top, two bits of padding below.
template <bool BIG>
void Filled10(const std::byte* in, std::size_t samples, uint16_t* out) {
  std::size_t i = 0;
  for (; i + 3 <= samples; i += 3, in += 4) {
    const uint32_t w = Stored32<BIG>(in);
    out[i] = Widened<10>(w >> 22 & 0x3FF);
    out[i + 1] = Widened<10>(w >> 12 & 0x3FF);
    out[i + 2] = Widened<10>(w >> 2 & 0x3FF);
  }
  // One or two samples left over still take a whole word, filled from the top: an RGBA line one
  // pixel wide is two words, the second holding only alpha.
  if (i < samples) {
    const uint32_t w = Stored32<BIG>(in);
    for (int shift = 22; i < samples; ++i, shift -= 10)
      out[i] = Widened<10>(w >> shift & 0x3FF);
  }
}

// Samples one after another through 32-bit words, each from its lowest bit.
template <int BITS, bool BIG>
void Packed(const std::byte* in, std::size_t samples, uint16_t* out) {
  uint64_t bits = 0;
  int held = 0;
  for (std::size_t i = 0; i < samples; ++i) {
    // A word is fetched only when a sample needs it, so nothing is read past the line's last word.
    // At 10 bits, three samples leave 2 bits held; the next word goes in above them, and the
    // fourth sample takes its low 2 bits from the old word and its high 8 from the new.
    if (held < BITS) {
      bits |= uint64_t{Stored32<BIG>(in)} << held;
      in += 4;
      held += 32;
    }
    out[i] = Widened<BITS>(static_cast<uint32_t>(bits & ((1u << BITS) - 1)));
    bits >>= BITS;
    held -= BITS;
  }
}

// 16-bit words as they are: 16-bit samples, and 12 bits filled to 16 (the
// library keeps the word whole, its four bits of padding below the sample).
template <bool BIG>
void Words16(const std::byte* in, std::size_t samples, uint16_t* out) {
  for (std::size_t i = 0; i < samples; ++i)
    out[i] = Stored16<BIG>(in + 2 * i);
}

}  // namespace

bool ReadsDpxDirectly(const DpxElement& e) {
  const bool layout = e.descriptor == RGB || e.descriptor == RGBA || e.descriptor == LUMA;
  const bool bits =
      e.bits == 8 || e.bits == 16 ||
      ((e.bits == 10 || e.bits == 12) && (e.packing == PACKED || e.packing == FILLED_A));
  // The INT_MAX limits keep the casts to int in DpxInfo from overflowing.
  return layout && bits && e.sign == 0 && e.encoding == 0 && e.data_at != 0xFFFFFFFF &&
         e.width <= INT_MAX && e.height <= INT_MAX && e.line_padding <= INT_MAX;
}

KxFootageInfo DpxInfo(const DpxElement& e) {
  KxFootageInfo info{};
  info.width = static_cast<int>(e.width);
  info.height = static_cast<int>(e.height);
  info.depth = 1;
  info.nchannels = static_cast<int>(DpxSamples(e.descriptor));
  info.alpha_channel = e.descriptor == RGBA ? 3 : -1;
  info.unassociated = 1;
  // 10 and 12-bit samples are reported as 16-bit, since Unpack widens them; `bits` still gives the
  // stored depth.
  info.type = e.bits == 8 ? KX_FOOTAGE_U8 : KX_FOOTAGE_U16;
  info.bits = e.bits;
  return info;
}

DpxRows::DpxRows(ByteSource& file, const DpxElement& element)
    : file_(file),
      element_(element),
      samples_(static_cast<std::size_t>(element.width) * DpxSamples(element.descriptor)),
      line_bytes_(static_cast<std::size_t>(DpxLineBytes(element.bits, element.packing, samples_))) {
}

std::string DpxRows::Read(int32_t ybegin, int32_t yend, std::byte* data) {
  std::string error = Load(ybegin, yend);
  if (error.empty())
    Unpack(data);
  return error;
}

std::string DpxRows::Load(int32_t ybegin, int32_t yend) {
  // An empty or reversed range succeeds with no lines, and Unpack then writes nothing.
  lines_ = ybegin < yend ? static_cast<std::size_t>(yend - ybegin) : 0;
  if (lines_ == 0)
    return {};
  const uint64_t stride = line_bytes_ + element_.line_padding;
  const uint64_t at = element_.data_at + static_cast<uint64_t>(ybegin) * stride;
  // The last line's padding is left out, so a file may end right after its last sample: 3 lines of
  // 100 bytes with 4 of padding need 2 * 104 + 100 = 308 bytes.
  stored_.resize(static_cast<std::size_t>((lines_ - 1) * stride + line_bytes_));
  if (ReadFully(file_, at, stored_) < stored_.size()) {
    // Keeps a later Unpack from using a partly filled buffer.
    lines_ = 0;
    if (!file_.Failure().empty())
      return file_.Failure();
    return "the file ends in lines " + std::to_string(ybegin + 1) + " to " + std::to_string(yend) +
           " of " + std::to_string(element_.height);
  }
  return {};
}

void DpxRows::Unpack(std::byte* data) const {
  if (element_.big_endian)
    UnpackLines<true>(data);
  else
    UnpackLines<false>(data);
}

template <bool BIG>
void DpxRows::UnpackLines(std::byte* data) const {
  const uint64_t stride = line_bytes_ + element_.line_padding;
  for (std::size_t l = 0; l < lines_; ++l) {
    const std::byte* in = stored_.data() + l * stride;
    if (element_.bits == 8) {
      std::memcpy(data + l * samples_, in, samples_);
      continue;
    }
    // Counted in samples, not bytes: output lines follow one another without padding, and `data`
    // must be aligned for uint16_t.
    auto* out = reinterpret_cast<uint16_t*>(data) + l * samples_;
    if (element_.bits == 16 || element_.packing == FILLED_A) {
      if (element_.bits == 10)
        Filled10<BIG>(in, samples_, out);
      else
        Words16<BIG>(in, samples_, out);
    } else if (element_.bits == 10) {
      Packed<10, BIG>(in, samples_, out);
    } else {
      Packed<12, BIG>(in, samples_, out);
    }
  }
}

}  // namespace simhost::image
