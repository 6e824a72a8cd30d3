// The headers as OpenImageIO's DPX writer fills them for such an image
// (SMPTE 268M: the file, image, orientation, film and television headers,
// 2048 bytes, then undefined bytes up to the pixels at 8192), without the
// file name and creator it records, so that the bytes depend on the image
// alone.
#include <algorithm>
#include <array>
#include <cstring>
#include <vector>

#include "simhost/image/Dpx.h"
#include "simhost/image/FileRows.h"
#include "simhost/image/PiecesInOrder.h"

namespace simhost::image {
namespace {

constexpr std::size_t PIXELS_AT = 8192;
constexpr uint32_t UNDEFINED = 0xFFFFFFFF;
constexpr uint32_t NAN_BITS = 0x7FC00000;  // an undefined float
// An undefined element's reference values: 0xFFFFFFFF as a float.
constexpr uint32_t UNDEFINED_AS_FLOAT = 0x4F800000;

class Headers {
 public:
  Headers() { bytes_.fill(std::byte{0}); }
  void Put32(std::size_t at, uint32_t v) {
    for (std::size_t i = 0; i < 4; ++i)
      bytes_[at + i] = static_cast<std::byte>(v >> (8 * i) & 0xFF);
  }
  void Put16(std::size_t at, uint32_t v) {
    bytes_[at] = static_cast<std::byte>(v & 0xFF);
    bytes_[at + 1] = static_cast<std::byte>(v >> 8 & 0xFF);
  }
  void Put8(std::size_t at, uint32_t v) { bytes_[at] = static_cast<std::byte>(v); }
  void Text(std::size_t at, const char* text) { std::memcpy(&bytes_[at], text, std::strlen(text)); }
  void Fill(std::size_t from, std::size_t to, std::byte value) {
    std::fill(bytes_.begin() + static_cast<std::ptrdiff_t>(from),
              bytes_.begin() + static_cast<std::ptrdiff_t>(to), value);
  }
  std::span<const std::byte> bytes() const { return bytes_; }

 private:
  std::array<std::byte, PIXELS_AT> bytes_;
};

Headers DpxHeaders(int32_t width, int32_t height, int bits, uint32_t packing,
                   std::size_t line_bytes, const WriteOptions& options) {
  Headers h;
  // File header.
  h.Text(0, "XPDS");  // "SDPX" stored little-endian
  h.Put32(4, PIXELS_AT);
  h.Text(8, "V2.0");
  h.Put32(16, static_cast<uint32_t>(PIXELS_AT + line_bytes * static_cast<std::size_t>(height)));
  h.Put32(20, 1);           // ditto key: a new image
  h.Put32(24, 1664);        // the generic headers' bytes
  h.Put32(28, 384);         // the industry headers'
  h.Put32(32, 0);           // no user data
  h.Put32(660, UNDEFINED);  // not encrypted
  // Image header: left to right, top to bottom; one element.
  h.Put16(768, 0);
  h.Put16(770, 1);
  h.Put32(772, static_cast<uint32_t>(width));
  h.Put32(776, static_cast<uint32_t>(height));
  for (std::size_t e = 0; e < 8; ++e) {
    const std::size_t at = 780 + 72 * e;
    const bool used = e == 0;
    h.Put32(at, used ? 0 : UNDEFINED);  // unsigned
    h.Put32(at + 4, UNDEFINED);
    h.Put32(at + 8, used ? NAN_BITS : UNDEFINED_AS_FLOAT);
    h.Put32(at + 12, UNDEFINED);
    h.Put32(at + 16, used ? NAN_BITS : UNDEFINED_AS_FLOAT);
    if (!used) {
      h.Fill(at + 20, at + 40, std::byte{0xFF});
      continue;
    }
    h.Put8(at + 20, 51);    // RGBA
    h.Put8(at + 21, 0xFF);  // transfer: undefined
    h.Put8(at + 22, 0);     // colorimetric: user-defined
    h.Put8(at + 23, static_cast<uint32_t>(bits));
    h.Put16(at + 24, packing);
    h.Put16(at + 26, 0);  // not run-length coded
    h.Put32(at + 28, PIXELS_AT);
    h.Put32(at + 32, 0);  // no padding after a line
    h.Put32(at + 36, 0);  // nor after the image
  }
  // Orientation header: no offset, the original size the image's, no
  // border, the pixel aspect ratio (horizontal, vertical).
  h.Put32(1416, NAN_BITS);
  h.Put32(1420, NAN_BITS);
  h.Put32(1424, static_cast<uint32_t>(width));
  h.Put32(1428, static_cast<uint32_t>(height));
  h.Fill(1620, 1628, std::byte{0xFF});
  h.Put32(1628, options.geometry ? static_cast<uint32_t>(options.geometry->par_num) : 1);
  h.Put32(1632, options.geometry ? static_cast<uint32_t>(options.geometry->par_den) : 1);
  h.Put32(1636, NAN_BITS);
  h.Put32(1640, NAN_BITS);
  // Film header: frame position, sequence length, held count, frame rate
  // and shutter angle undefined.
  h.Fill(1712, 1724, std::byte{0xFF});
  h.Put32(1724, NAN_BITS);
  h.Put32(1728, NAN_BITS);
  // Television header: time code, user bits, interlace and field number
  // undefined, signal 0, then ten undefined floats.
  h.Fill(1920, 1930, std::byte{0xFF});
  h.Put8(1931, 0xFF);
  for (std::size_t at = 1932; at < 1972; at += 4)
    h.Put32(at, NAN_BITS);
  h.Fill(2048, PIXELS_AT, std::byte{0xFF});
  return h;
}

void Store32(uint32_t v, std::byte* out) {
  for (std::size_t i = 0; i < 4; ++i)
    out[i] = static_cast<std::byte>(v >> (8 * i) & 0xFF);
}

// One line of big-endian 16-bit RGBA (FileRowsOf's) as the file stores it:
// 16 bits little-endian, or cut to 10 or 12 bits (the low bits dropped, as
// the library drops them) and stored in 32-bit words.
void PackLine(const std::byte* rgba16, std::size_t samples, int bits, std::byte* out) {
  auto sample = [&](std::size_t i) {
    const uint32_t v = std::to_integer<uint32_t>(rgba16[2 * i]) << 8 |
                       std::to_integer<uint32_t>(rgba16[2 * i + 1]);
    return v >> (16 - bits);
  };
  if (bits == 16) {
    for (std::size_t i = 0; i < samples; ++i) {
      out[2 * i] = rgba16[2 * i + 1];
      out[2 * i + 1] = rgba16[2 * i];
    }
  } else if (bits == 10) {
    // Three to a word from its top, two bits of padding below.
    for (std::size_t i = 0; i < samples; i += 3, out += 4) {
      uint32_t w = 0;
      for (std::size_t k = 0; k < 3 && i + k < samples; ++k)
        w |= sample(i + k) << (22 - 10 * k);
      Store32(w, out);
    }
  } else {
    // One after another from each word's lowest bit.
    uint64_t held = 0;
    int count = 0;
    for (std::size_t i = 0; i < samples; ++i) {
      held |= uint64_t{sample(i)} << count;
      count += bits;
      if (count >= 32) {
        Store32(static_cast<uint32_t>(held), out);
        out += 4;
        held >>= 32;
        count -= 32;
      }
    }
    if (count > 0)
      Store32(static_cast<uint32_t>(held), out);
  }
}

constexpr int32_t BAND_ROWS = 32;

// Lines [top, end) of the view as the file stores them, into `out`.
void PackBand(const pixels::ConstView& view, int bits, int32_t top, int32_t end,
              std::size_t line_bytes, std::byte* out) {
  FileRowsOf rows(view, bits == 8 ? 8 : 16);
  std::vector<std::byte> rgba(bits == 8 ? 0 : FileRowBytes(view.width, 16));
  const std::size_t samples = static_cast<std::size_t>(view.width) * 4;
  for (int32_t y = top; y < end; ++y, out += line_bytes) {
    if (bits == 8) {
      rows.Row(y, out);
    } else {
      rows.Row(y, rgba.data());
      PackLine(rgba.data(), samples, bits, out);
    }
  }
}

}  // namespace

std::string EncodeDpx(const pixels::ConstView& view, int bits, const WriteOptions& options,
                      ByteSink& sink) {
  if (bits != 8 && bits != 10 && bits != 12 && bits != 16)
    return "DPX is written at 8, 10, 12 or 16 bits, not " + std::to_string(bits);
  if (!view.data || view.width <= 0 || view.height <= 0)
    return "no pixels to write";
  const uint32_t packing = bits == 12 ? 0 : 1;  // 12 bits packed, as the library writes them
  const std::size_t samples = static_cast<std::size_t>(view.width) * 4;
  const auto line_bytes = static_cast<std::size_t>(DpxLineBytes(bits, packing, samples));
  if (!sink.Write(DpxHeaders(view.width, view.height, bits, packing, line_bytes, options).bytes()))
    return SINK_FAILED;
  // Bands of lines packed on the threads and written in order as they are
  // made (PiecesInOrder.h), every byte of a band's lines written by the
  // packing.
  const int32_t band = std::min(BAND_ROWS, view.height);
  const auto count = static_cast<std::size_t>((view.height + band - 1) / band);
  const PiecesEnd end = MakePiecesInOrder(
      count, static_cast<std::size_t>(std::max(options.threads, 1)),
      [&](std::size_t, std::size_t i, DeflatedBytes& bytes) {
        const int32_t top = static_cast<int32_t>(i) * band;
        const int32_t last = std::min(view.height, top + band);
        const std::size_t size = line_bytes * static_cast<std::size_t>(last - top);
        if (!bytes.Reserve(size))
          return false;
        PackBand(view, bits, top, last, line_bytes, bytes.end());
        bytes.Extend(size);
        return true;
      },
      [&](std::size_t, std::span<const std::byte> bytes) { return sink.Write(bytes); });
  if (end == PiecesEnd::WRITE_FAILED)
    return SINK_FAILED;
  if (end == PiecesEnd::MAKE_FAILED)
    return "cannot encode DPX: out of memory";
  return {};
}

}  // namespace simhost::image
