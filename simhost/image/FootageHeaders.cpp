/*
 * Reads the sizing fields of TIFF, DPX and JPEG headers straight from the file's bytes and judges
 * them before a library opens the file. CheckFootageHeader clears the header record and picks the
 * reader by format; Targa and HDR pass unread. A returned text is a refusal, while pixel data that
 * falls short is only noted in `truncated`, so an empty return does not mean a complete file. The
 * TIFF and JPEG readers also put into `holds` and `holds_what` the memory that decoding takes, and
 * the DPX reader keeps the first element's layout in `dpx`. Header values may be anything, so
 * offsets are compared by subtracting from the file's size, not by adding, which could wrap.
 */
#include "simhost/image/FootageHeaders.h"

#include <algorithm>
#include <array>
#include <map>
#include <optional>

#include "simhost/image/MemoryBudget.h"

namespace simhost::image {
namespace {

// Builds an unsigned number from `size` bytes, the first being the highest when `big`: bytes 01 02
// give 258 big-endian and 513 little-endian. `size` may be at most 8, or the shift would pass the
// 64 bits.
uint64_t Word(const std::byte* p, int size, bool big) {
  uint64_t v = 0;
  for (int i = 0; i < size; ++i)
    v |= std::to_integer<uint64_t>(p[i]) << (big ? 8 * (size - 1 - i) : 8 * i);
  return v;
}

// Division rounded up, so Ceil(17, 8) is 3; a zero divisor gives 0 instead of trapping. `a + b -
// 1` must fit in 64 bits.
uint64_t Ceil(uint64_t a, uint64_t b) {
  return b ? (a + b - 1) / b : 0;
}

std::string Count(uint64_t n, const char* one) {
  return std::to_string(n) + " " + one + (n == 1 ? "" : "s");
}

// TIFF (TIFF 6.0, and BigTIFF's 64-bit offsets): the first directory's
// fields that size the pixels, read where they lie in the file.
class TiffDirectory {
 public:
  explicit TiffDirectory(ByteSource& file) : file_(file) {}

  // Fills `fields_`, which Has, CountOf and Value look in, so it has to succeed before they are
  // called. Returns empty on success, or the refusal.
  std::string Read() {
    std::byte head[16];
    const std::size_t got = ReadFully(file_, 0, head);
    big_endian_ = std::to_integer<char>(head[0]) == 'M';
    // 43 is BigTIFF's version number. Its header takes 16 bytes against the classic 8, so a
    // classic file of 8 to 15 bytes still passes the length test below.
    wide_ = got >= 16 && Word(head + 2, 2, big_endian_) == 43;
    if (got < (wide_ ? 16u : 8u))
      return "truncated TIFF: the file ends in its header";
    const uint64_t ifd = wide_ ? Word(head + 8, 8, big_endian_) : Word(head + 4, 4, big_endian_);
    // A classic entry is tag 2, type 2, count 4 and value 4 bytes; BigTIFF widens the last two to
    // 8 each, and the entry count before them from 2 bytes to 8.
    const uint64_t count_size = wide_ ? 8 : 2, entry_size = wide_ ? 20 : 12;
    std::byte count_bytes[8];
    if (ifd > file_.Size() ||
        ReadFully(file_, ifd, std::span(count_bytes, count_size)) < count_size)
      return "truncated TIFF: the file ends before its first directory";
    const uint64_t entries = Word(count_bytes, static_cast<int>(count_size), big_endian_);
    // Dividing the room left avoids multiplying a 64-bit count that could overflow. A classic file
    // of 100 bytes with its directory at 8 has room for (100 - 8 - 2) / 12 = 7 entries.
    if (entries > (file_.Size() - ifd - count_size) / entry_size)
      return "truncated TIFF: the file ends in its first directory";
    for (uint64_t i = 0; i < entries; ++i) {
      std::byte e[20];
      const uint64_t at = ifd + count_size + i * entry_size;
      if (ReadFully(file_, at, std::span(e, entry_size)) < entry_size)
        return "truncated TIFF: the file ends in its first directory";
      const auto tag = static_cast<uint16_t>(Word(e, 2, big_endian_));
      Field f;
      f.size = IntegerSize(static_cast<uint16_t>(Word(e + 2, 2, big_endian_)));
      f.count = wide_ ? Word(e + 4, 8, big_endian_) : Word(e + 4, 4, big_endian_);
      const uint64_t inline_size = wide_ ? 8 : 4, value_at = at + (wide_ ? 12 : 8);
      // Skipped before the bounds checks, so a bad offset in a tag not used here refuses nothing.
      // A wanted tag of a type other than the integers counts as absent, and Value then gives the
      // caller's default.
      if (f.size == 0 || !Wanted(tag))
        continue;
      // Once this passes, `f.count * f.size` is at most the file's size and cannot overflow in the
      // lines below.
      if (f.count > file_.Size() / f.size)
        return "truncated TIFF: the values of its tag " + std::to_string(tag) +
               " lie beyond the file's " + std::to_string(file_.Size()) + " bytes";
      // Values that fit in the entry's value field lie in it; otherwise the field holds their
      // offset. In a classic file two SHORTs (4 bytes) are inline, while three (6 bytes) lie
      // elsewhere.
      f.at = f.count * f.size <= inline_size
                 ? value_at
                 : Word(e + (wide_ ? 12 : 8), static_cast<int>(inline_size), big_endian_);
      if (f.at > file_.Size() || f.count * f.size > file_.Size() - f.at)
        return "truncated TIFF: the values of its tag " + std::to_string(tag) +
               " lie beyond the file's " + std::to_string(file_.Size()) + " bytes";
      // Where a tag is repeated, the later entry replaces the earlier.
      fields_[tag] = f;
    }
    return {};
  }

  // A field with a count of 0 is treated as if the tag were missing.
  bool Has(uint16_t tag) const { return fields_.count(tag) && fields_.at(tag).count > 0; }
  uint64_t CountOf(uint16_t tag) const { return Has(tag) ? fields_.at(tag).count : 0; }
  // The tag's value `i`, or `otherwise` where the directory has none.
  uint64_t Value(uint16_t tag, uint64_t otherwise, uint64_t i = 0) {
    if (!Has(tag) || i >= fields_.at(tag).count)
      return otherwise;
    const Field& f = fields_.at(tag);
    const uint64_t at = f.at + i * f.size;
    // The cache is one window of up to 4096 bytes that starts at the value last read from the
    // file. A value not wholly inside it, even one straddling its end, moves the window. Read has
    // checked that the values lie within the file, so `Size() - at` cannot wrap.
    if (at < cached_at_ || at + f.size > cached_at_ + cached_.size()) {
      cached_at_ = at;
      cached_.resize(static_cast<std::size_t>(std::min<uint64_t>(4096, file_.Size() - at)));
      // Shrinks the window to the bytes really read, so a short read never leaves stale or zero
      // bytes to be taken for values.
      cached_.resize(ReadFully(file_, at, cached_));
      if (cached_.size() < f.size)
        return otherwise;
    }
    return Word(cached_.data() + (at - cached_at_), static_cast<int>(f.size), big_endian_);
  }

 private:
  struct Field {
    // Bytes per value, number of values, and the file offset of the first, whether it lies in the
    // entry or elsewhere.
    uint64_t size = 0, count = 0, at = 0;
  };
  // BYTE, SHORT, LONG and LONG8 (with IFD and IFD8, as long): the types of
  // the fields read here.
  static uint64_t IntegerSize(uint16_t type) {
    return type == 1                  ? 1
           : type == 3                ? 2
           : type == 4 || type == 13  ? 4
           : type == 16 || type == 18 ? 8
                                      : 0;
  }
  // Each tag that CheckTiff asks for must be listed here: Read drops the others, and Value would
  // then quietly return the default.
  static bool Wanted(uint16_t tag) {
    return (tag >= 256 && tag <= 259) || tag == 273 || tag == 277 || tag == 278 || tag == 279 ||
           tag == 284 || (tag >= 322 && tag <= 325) || tag == 338;
  }

  ByteSource& file_;
  bool big_endian_ = false;
  bool wide_ = false;
  std::map<uint16_t, Field> fields_;
  std::vector<std::byte> cached_;
  uint64_t cached_at_ = 0;
};

// TIFF compressions read here, with the greatest ratio each can reach, to
// bound the bytes a strip's rows need: PackBits 128 bytes from 2, LZW a
// 12-bit code for at most 4096 bytes, deflate 1032 (zlib's); JPEG's has
// no bound known here (0).
struct TiffCompression {
  uint64_t number;
  const char* name;
  uint64_t max_ratio;
};
// LZW's 2731 is 4096 * 8 / 12 = 2730.7 rounded up, so that the bound is never too strict.
constexpr TiffCompression TIFF_COMPRESSIONS[] = {{1, "none", 1},           {5, "LZW", 2731},
                                                 {7, "JPEG", 0},           {8, "deflate", 1032},
                                                 {32946, "deflate", 1032}, {32773, "PackBits", 64}};
constexpr uint64_t TIFF_BITS[] = {1, 2, 4, 8, 10, 12, 14, 16, 24, 32, 64};

// Joins the names as "none, LZW, JPEG, deflate or PackBits", leaving out one already in the text,
// as for the second deflate. The match is by substring, so a table with 12 before 2 would lose the
// 2; the numeric tables run upwards for this to work. The " or " belongs to the table's last
// entry, which must not be a repeat.
template <class Table, class Name>
std::string Listed(const Table& table, Name name) {
  std::string text;
  for (std::size_t i = 0; i < std::size(table); ++i) {
    const std::string item = name(table[i]);
    if (text.find(item) != std::string::npos)
      continue;
    text += (text.empty() ? "" : i + 1 == std::size(table) ? " or " : ", ") + item;
  }
  return text;
}

std::string CheckTiff(ByteSource& file, FootageHeader& header) {
  TiffDirectory d(file);
  if (std::string error = d.Read(); !error.empty())
    return error;
  // A missing width or height becomes 0 and is refused below, while the three fields after them
  // fall back to 1, which means one sample, one bit and no compression.
  const uint64_t width = d.Value(256, 0), height = d.Value(257, 0);
  const uint64_t samples = d.Value(277, 1), bits = d.Value(258, 1);
  const uint64_t compression = d.Value(259, 1);
  header.tiff_extra_samples = d.Has(338);
  if (width == 0 || height == 0) {
    return "corrupt TIFF header: " + std::to_string(width) + "x" + std::to_string(height) +
           " pixels";
  }
  if (samples == 0)
    return "corrupt TIFF header: 0 samples per pixel";
  if (samples > FOOTAGE_MAX_CHANNELS) {
    return "TIFF of " + std::to_string(samples) + " channels: at most " +
           std::to_string(FOOTAGE_MAX_CHANNELS) + " are read";
  }
  if (std::find(std::begin(TIFF_BITS), std::end(TIFF_BITS), bits) == std::end(TIFF_BITS)) {
    return "TIFF of " + std::to_string(bits) + " bits per sample, not one read here (" +
           Listed(TIFF_BITS, [](uint64_t b) { return std::to_string(b); }) + ")";
  }
  const auto* scheme =
      std::find_if(std::begin(TIFF_COMPRESSIONS), std::end(TIFF_COMPRESSIONS),
                   [&](const TiffCompression& c) { return c.number == compression; });
  if (scheme == std::end(TIFF_COMPRESSIONS)) {
    return "TIFF of compression " + std::to_string(compression) + ", not one read here (" +
           Listed(TIFF_COMPRESSIONS, [](const TiffCompression& c) { return std::string(c.name); }) +
           ")";
  }
  // Larger, the budget refuses it once the library has opened it.
  const auto side = static_cast<uint64_t>(MAX_IMAGE_SIDE);
  // Past this point both sides are bounded, which keeps the products below small. Returning here
  // leaves `truncated` and `holds` as CheckFootageHeader cleared them.
  if (width > side || height > side)
    return {};
  // Either tile dimension makes the file tiled; if the other is missing it reads as 0 and is
  // refused below.
  const bool tiled = d.Has(322) || d.Has(323);
  const uint64_t chunk_width = tiled ? d.Value(322, 0) : width;
  // Without a rows-per-strip tag the whole image is one strip, and a larger value is cut to the
  // image's height.
  const uint64_t chunk_height = tiled ? d.Value(323, 0) : std::min(d.Value(278, height), height);
  const char* chunk = tiled ? "tile" : "strip";
  const std::string chunk_size = std::to_string(chunk_width) + "x" + std::to_string(chunk_height);
  if (chunk_width == 0 || chunk_height == 0)
    return "corrupt TIFF header: " + std::string(chunk) + "s of " + chunk_size + " pixels";
  if (chunk_width > side || chunk_height > side) {
    return "too large: TIFF " + std::string(chunk) + "s of " + chunk_size +
           " pixels, and a side may have at most " + std::to_string(side);
  }
  // Planes stored apart (PlanarConfiguration 2) have chunks of one sample each.
  const bool planes = d.Value(284, 1) == 2;
  const uint64_t chunk_samples = planes ? 1 : samples;
  const uint64_t across = tiled ? Ceil(width, chunk_width) : 1;
  const uint64_t down = Ceil(height, chunk_height);
  // An image of 1000 rows in strips of 64 has Ceil(1000, 64) = 16 strips, or 48 when three
  // channels are stored as separate planes.
  const uint64_t chunks = across * down * (planes ? samples : 1);
  const uint16_t offsets = tiled ? 324 : 273, counts = tiled ? 325 : 279;
  // More entries than needed are accepted. Fewer would make Value return its default of 0 in the
  // loop below and pass for an empty chunk at byte 0.
  if (d.CountOf(offsets) < chunks || d.CountOf(counts) < chunks) {
    return "corrupt TIFF header: " +
           Count(d.CountOf(offsets), (std::string(chunk) + " offset").c_str()) + " and " +
           Count(d.CountOf(counts), "byte count") + " for " + Count(chunks, chunk);
  }
  // Each row starts on a whole byte: 10 pixels of one 1-bit sample take 2 bytes.
  const uint64_t row_bytes = Ceil(chunk_width * chunk_samples * bits, 8);
  for (uint64_t i = 0; i < chunks; ++i) {
    const uint64_t at = d.Value(offsets, 0, i), bytes = d.Value(counts, 0, i);
    const std::string which =
        std::string(chunk) + " " + std::to_string(i + 1) + " of " + std::to_string(chunks);
    if (at > file.Size() || bytes > file.Size() - at) {
      // Noted, not returned, so that the memory figure after the loop is still worked out. The
      // first chunk that falls short ends the walk.
      header.truncated = "truncated TIFF: " + which + " lies beyond the file's " +
                         std::to_string(file.Size()) + " bytes";
      break;
    }
    // A last strip holds only the rows left.
    const uint64_t row = (i % down) * chunk_height;
    const uint64_t rows = tiled ? chunk_height : std::min(chunk_height, height - row);
    const uint64_t raw = rows * row_bytes;
    // Refers to the best case of the compression: 100 bytes of LZW give at most 273,100, so a
    // strip needing 300,000 is short and the message asks for at least 110. A ratio of 0 skips the
    // test.
    if (scheme->max_ratio && bytes * scheme->max_ratio < raw) {
      header.truncated = "truncated TIFF: " + which + " holds " + std::to_string(bytes) +
                         " bytes, and its " + std::to_string(rows) + " rows need " +
                         (scheme->max_ratio == 1 ? "" : "at least ") +
                         std::to_string(Ceil(raw, scheme->max_ratio));
      break;
    }
  }
  // The library reads a whole strip or tile of every channel, at the depth
  // it widens the samples to, and converts it into the rows asked for.
  const uint64_t widened = bits <= 8 ? 1 : bits <= 16 ? 2 : bits <= 32 ? 4 : 8;
  // The 2 counts the chunk as read and its converted copy. Tiles of 256x256 with 4 channels at 10
  // bits, widened to 2 bytes, come to 2 * 65,536 * 4 * 2 = 1,048,576 bytes.
  header.holds = 2 * chunk_width * chunk_height * samples * widened;
  header.holds_what = "TIFF " + std::string(chunk) + "s of " + chunk_size + " pixels of " +
                      Count(samples, "channel") + " at " + std::to_string(bits) +
                      " bits, each read whole";
  return {};
}

// DPX (SMPTE 268M): the file header, then the image header's elements of
// 72 bytes from byte 780.
constexpr uint64_t DPX_BITS[] = {1, 8, 10, 12, 16, 32, 64};

}  // namespace

// Bytes in one line of `samples` samples, without end-of-line padding. 0 stands for a depth with
// no line rule here, and CheckDpx then counts plain bits over the whole image.
uint64_t DpxLineBytes(int bits, uint64_t packing, uint64_t samples) {
  switch (bits) {
    case 8:
      return samples;
    case 16:
      return 2 * samples;
    case 10:
      // Nonzero packing puts three samples in each 32-bit word; otherwise the bits run on and only
      // the line's end is rounded up to a word. A line of 1920 RGB pixels, 5760 samples, takes
      // 7680 bytes the first way and 7200 the second.
      return packing != 0 ? Ceil(samples, 3) * 4 : Ceil(samples * 10, 32) * 4;
    case 12:
      return packing != 0 ? 2 * samples : Ceil(samples * 12, 32) * 4;
    default:
      return 0;
  }
}

// Samples stored per pixel for an element's descriptor. 100 is 4:2:2 video, where two pixels share
// their colour samples, hence 2 each; 150 to 156 are generic elements of 2 to 8 components. Other
// descriptors count as one sample.
uint64_t DpxSamples(int descriptor) {
  switch (descriptor) {
    case 50:
    case 102:
    case 101:
      return 3;
    case 51:
    case 52:
    case 103:
      return 4;
    case 100:
      return 2;
    default:
      return descriptor >= 150 && descriptor <= 156 ? static_cast<uint64_t>(descriptor - 148) : 1;
  }
}

namespace {

std::string CheckDpx(ByteSource& file, FootageHeader& header) {
  constexpr std::size_t HEADERS = 2048;  // the file and image headers, before user data
  // Reaches to the end of the eighth element, so with the element count held to 8 below, each
  // field read in the loop lies inside the array.
  std::array<std::byte, 780 + 8 * 72> h;
  if (file.Size() < HEADERS || ReadFully(file, 0, h) < h.size())
    return "truncated DPX: the file ends in its header";
  const bool big = std::to_integer<char>(h[0]) == 'S';
  auto word = [&](std::size_t at, int size) { return Word(h.data() + at, size, big); };
  const uint64_t pixels_at = word(4, 4);
  const uint64_t user = word(32, 4);
  // The library reads the user data whole at open.
  if (pixels_at > file.Size() || (user != 0xFFFFFFFF && user > file.Size() - HEADERS)) {
    return "truncated DPX: its header places " +
           std::string(pixels_at > file.Size() ? "its pixels" : "its user data") +
           " beyond the file's " + std::to_string(file.Size()) + " bytes";
  }
  const uint64_t elements = word(770, 2);
  if (elements == 0 || elements > 8)
    return "corrupt DPX header: " + std::to_string(elements) + " image elements";
  const uint64_t width = word(772, 4), height = word(776, 4);
  for (uint64_t e = 0; e < elements; ++e) {
    const std::size_t at = 780 + 72 * static_cast<std::size_t>(e);
    const uint64_t bits = std::to_integer<uint64_t>(h[at + 23]);
    const std::string element = "element " + std::to_string(e + 1);
    if (std::find(std::begin(DPX_BITS), std::end(DPX_BITS), bits) == std::end(DPX_BITS)) {
      return "DPX " + element + " of " + std::to_string(bits) + " bits per sample, not " +
             Listed(DPX_BITS, [](uint64_t b) { return std::to_string(b); });
    }
    const uint64_t packing = word(at + 24, 2), encoding = word(at + 26, 2);
    uint64_t data_at = word(at + 28, 4);
    // Only the first element may fall back on the file header's pixel offset; a later one without
    // an offset is left unbounded below.
    if (data_at == 0xFFFFFFFF && e == 0)
      data_at = pixels_at;
    uint64_t padding = word(at + 32, 4);
    padding = padding == 0xFFFFFFFF ? 0 : padding;
    // Filled before the skip below, so the layout is known even for run-length coded pixels. The
    // values go in by position and must keep the order of the record's fields.
    if (e == 0) {
      header.dpx = {big,
                    width,
                    height,
                    std::to_integer<int>(h[at + 20]),
                    static_cast<int>(bits),
                    word(at, 4),
                    packing,
                    encoding,
                    data_at,
                    padding};
    }
    if (data_at == 0xFFFFFFFF || (encoding != 0 && encoding != 0xFFFF) ||
        width > static_cast<uint64_t>(MAX_IMAGE_SIDE) ||
        height > static_cast<uint64_t>(MAX_IMAGE_SIDE))
      continue;  // where the library looks for it, or run-length coded: no bound here
    // The fewest bytes the element's lines take (DpxLineBytes), each but
    // the last followed by its padding; other depths packed with no padding.
    const uint64_t samples = DpxSamples(std::to_integer<int>(h[at + 20])) * width;
    const uint64_t line = DpxLineBytes(static_cast<int>(bits), packing, samples);
    // For 1920x1080 RGB at 10 bits in filled words with no padding, this is 1079 * 7680 + 7680 =
    // 8,294,400 bytes. The test for a height of 0 keeps `height - 1` from wrapping.
    const uint64_t need = line == 0     ? Ceil(samples * height * bits, 8)
                          : height == 0 ? 0
                                        : (height - 1) * (line + padding) + line;
    // The first element found short keeps its message; later ones do not overwrite it.
    if ((data_at > file.Size() || need > file.Size() - data_at) && header.truncated.empty()) {
      header.truncated = "truncated DPX: " + element + " of " + std::to_string(width) + "x" +
                         std::to_string(height) + " pixels needs " + std::to_string(need) +
                         " bytes from byte " + std::to_string(data_at) + ", and the file holds " +
                         std::to_string(file.Size());
    }
  }
  return {};
}

// JPEG (ITU T.81): the first frame header, after the markers before it.
struct JpegFrame {
  int marker = -1;  // 0xC0 baseline ... 0xCF; -1: none found
  uint64_t width = 0, height = 0;
  struct Component {
    uint64_t h, v;
  };
  std::vector<Component> components;
};

// Hops from marker to marker, starting after the 2-byte start-of-image marker. Anything but 0xFF
// where a marker should be, or the file's end, stops the search with `marker` still -1.
JpegFrame FirstJpegFrame(ByteSource& file) {
  JpegFrame frame;
  uint64_t pos = 2;
  std::byte m[4];
  while (pos + 4 <= file.Size() && ReadFully(file, pos, m) == sizeof m) {
    if (m[0] != std::byte{0xFF})
      return frame;
    const int marker = std::to_integer<int>(m[1]);
    // A marker may be preceded by extra 0xFF fill bytes; moving on one byte lets the second 0xFF
    // serve as the marker's lead.
    if (marker == 0xFF) {
      ++pos;
      continue;
    }
    const uint64_t length = Word(m + 2, 2, true);
    // 0xC4, 0xC8 and 0xCC fall within the range but are not frame headers: Huffman tables, a
    // reserved code and arithmetic conditioning.
    if (marker >= 0xC0 && marker <= 0xCF && marker != 0xC4 && marker != 0xC8 && marker != 0xCC) {
      frame.marker = marker;
      std::byte header[6 + 3 * 255];
      const std::size_t got =
          ReadFully(file, pos + 4, std::span(header, std::min<uint64_t>(length, sizeof header)));
      // The marker is already set here, so JpegFrameMarker still reports it, while CheckJpeg sees
      // no components and works out nothing.
      if (got < 6)
        return frame;
      frame.height = Word(header + 1, 2, true);
      frame.width = Word(header + 3, 2, true);
      // Takes no more components than the bytes read can hold, whatever the header claims.
      const std::size_t count =
          std::min<std::size_t>(std::to_integer<std::size_t>(header[5]), (got - 6) / 3);
      for (std::size_t c = 0; c < count; ++c) {
        const auto sampling = std::to_integer<uint64_t>(header[6 + 3 * c + 1]);
        // The high four bits are the horizontal factor and the low four the vertical, so 0x21 is 2
        // by 1. Zeros are raised to 1, as CheckJpeg divides by these.
        frame.components.push_back(
            {std::max<uint64_t>(1, sampling >> 4), std::max<uint64_t>(1, sampling & 15)});
      }
      return frame;
    }
    // The length counts its own 2 bytes but not the marker's: a segment at 2 with length 16 puts
    // the next at 20. Even a length of 0 moves on by 2, so the walk ends.
    pos += 2 + length;
  }
  return frame;
}

// A frame coded other than in sequential Huffman scans (progressive or
// arithmetic) is decoded by libjpeg into a buffer of every block's 64
// coefficients of 2 bytes, for the whole image.
void CheckJpeg(ByteSource& file, FootageHeader& header) {
  const JpegFrame frame = FirstJpegFrame(file);
  if (frame.marker < 0 || frame.marker == 0xC0 || frame.marker == 0xC1 || frame.components.empty())
    return;
  uint64_t hmax = 1, vmax = 1;
  for (const auto& c : frame.components) {
    hmax = std::max(hmax, c.h);
    vmax = std::max(vmax, c.v);
  }
  for (const auto& c : frame.components) {
    // Scales the side to the component's share, rounds up to 8-pixel blocks, then to a multiple of
    // its sampling factor. At 1000x600 with factors 2x2, 1x1 and 1x1, the first component has 126
    // * 76 blocks and the others 63 * 38 each, 1,838,592 bytes in all.
    const uint64_t across = Ceil(Ceil(Ceil(frame.width * c.h, hmax), 8), c.h) * c.h;
    const uint64_t down = Ceil(Ceil(Ceil(frame.height * c.v, vmax), 8), c.v) * c.v;
    header.holds += across * down * 64 * 2;
  }
  // Marks the amount as taken already while the library opens the file; CheckTiff leaves this
  // unset for its chunks.
  header.held_at_open = true;
  header.holds_what = "a JPEG of " + std::to_string(frame.width) + "x" +
                      std::to_string(frame.height) +
                      " pixels coded progressively or arithmetically, its " +
                      BytesText(header.holds) + " of coefficients held whole";
}

}  // namespace

// Walks the file's markers again on each call; -1 means no frame header was found.
int JpegFrameMarker(ByteSource& file) {
  return FirstJpegFrame(file).marker;
}

std::string CheckFootageHeader(Footage format, ByteSource& file, FootageHeader& header) {
  // Needed when a record is reused: CheckJpeg adds to `holds`, and CheckDpx writes `truncated`
  // only while it is empty, so old values would spoil the new result.
  header = {};
  switch (format) {
    case Footage::TIFF:
      return CheckTiff(file, header);
    case Footage::DPX:
      return CheckDpx(file, header);
    case Footage::JPEG:
      CheckJpeg(file, header);
      return {};
    case Footage::TARGA:
    case Footage::HDR:
      return {};
  }
  return {};
}

}  // namespace simhost::image
