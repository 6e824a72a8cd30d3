// Netpbm's binary formats, as netpbm's pam(5), pgm(5) and ppm(5) define
// them. PAM: "P7", a text header of "KEYWORD value" lines ending in ENDHDR,
// then rows of tuples of DEPTH samples. PGM ("P5") and PPM ("P6"): the
// width, height and MAXVAL as numbers between spaces and comments, one
// space, then rows of grey or RGB samples. Samples are one byte for a
// MAXVAL up to 255, otherwise two, big-endian; colour is straight, as in
// PNG. Every TUPLTYPE of grey and colour, with alpha or without, and any
// MAXVAL up to 65535 is read, scaled to the host's range; what this host
// writes (RGB_ALPHA, MAXVAL 255 or 65535) takes the fast path. The header
// is read from the file's first bytes, the rows a band at a time.
#include <algorithm>
#include <charconv>
#include <cstring>
#include <memory>
#include <optional>
#include <string_view>

#include "simhost/image/Codecs.h"
#include "simhost/image/FileRows.h"
#include "simhost/image/SourceReader.h"

namespace simhost::image {
namespace {

// About this many bytes of rows are converted between reads or writes.
constexpr std::size_t BAND_BYTES = std::size_t{1} << 20;
constexpr int64_t MAX_MAXVAL = 65535;

// The tuple types read, with the samples of each tuple.
struct TupleType {
  std::string_view name;
  int channels;
  bool alpha;
};
constexpr TupleType TUPLE_TYPES[] = {
    {"GRAYSCALE", 1, false},     {"GRAYSCALE_ALPHA", 2, true},     {"RGB", 3, false},
    {"RGB_ALPHA", 4, true},      {"BLACKANDWHITE", 1, false},      {"BLACKANDWHITE_ALPHA", 2, true}};

struct NetpbmHeader {
  const char* kind = "PAM";  // PAM, PGM or PPM: for messages
  int64_t width = 0, height = 0, maxval = 0;
  int channels = 4;  // samples of a pixel in the file: grey or RGB, then alpha if any
  bool alpha = true;
  std::size_t pixels_at = 0;

  int bits() const { return maxval > 255 ? 16 : 8; }
  pixels::Depth depth() const { return maxval > 255 ? pixels::Depth::U16 : pixels::Depth::U8; }
  std::size_t row_bytes() const {
    return static_cast<std::size_t>(width) * static_cast<std::size_t>(channels) *
           static_cast<std::size_t>(bits() / 8);
  }
  // The host's own file layout: RGBA at full range, as this host writes it.
  bool rgba_full_range() const { return channels == 4 && (maxval == 255 || maxval == 65535); }
};

bool IsBlank(char c) {
  return c == ' ' || c == '\t' || c == '\r' || c == '\v' || c == '\f';
}

std::string_view Trimmed(std::string_view text) {
  while (!text.empty() && IsBlank(text.front()))
    text.remove_prefix(1);
  while (!text.empty() && IsBlank(text.back()))
    text.remove_suffix(1);
  return text;
}

// A positive whole number up to MAX_IMAGE_SIDE, so that products cannot overflow.
std::optional<int64_t> Number(std::string_view text) {
  int64_t value = 0;
  const auto [at, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (text.empty() || ec != std::errc{} || at != text.data() + text.size() || value < 1 ||
      value > MAX_IMAGE_SIDE) {
    return std::nullopt;
  }
  return value;
}

std::string MaxvalProblem(const NetpbmHeader& header) {
  if (header.maxval <= MAX_MAXVAL)
    return {};
  return std::string("corrupt ") + header.kind + " header: MAXVAL " +
         std::to_string(header.maxval) + " over 65535";
}

// A PAM header's fields and where the pixels start, or the problem.
std::string ParsePamHeader(std::string_view file, NetpbmHeader& header) {
  std::optional<int64_t> width, height, depth, maxval;
  std::string tupltype;  // every TUPLTYPE line, joined by spaces
  std::size_t pos = 3;   // after "P7\n"
  for (;;) {
    const std::size_t end = file.find('\n', pos);
    if (end == std::string_view::npos)
      return "truncated PAM: the header has no ENDHDR line";
    const std::string_view line = Trimmed(file.substr(pos, end - pos));
    pos = end + 1;
    if (line.empty() || line.front() == '#')
      continue;
    std::size_t split = 0;
    while (split < line.size() && !IsBlank(line[split]))
      ++split;
    const std::string_view keyword = line.substr(0, split);
    const std::string_view value = Trimmed(line.substr(split));
    if (keyword == "ENDHDR")
      break;
    std::optional<int64_t>* field = keyword == "WIDTH"    ? &width
                                    : keyword == "HEIGHT" ? &height
                                    : keyword == "DEPTH"  ? &depth
                                    : keyword == "MAXVAL" ? &maxval
                                                          : nullptr;
    if (field) {
      *field = Number(value);
      if (!*field)
        return "corrupt PAM header: " + std::string(keyword) + " '" + std::string(value) + "'";
    } else if (keyword == "TUPLTYPE") {
      tupltype += (tupltype.empty() ? "" : " ") + std::string(value);
    } else {
      return "corrupt PAM header: unknown line '" + std::string(line.substr(0, 40)) + "'";
    }
  }
  for (const auto& [field, name] : {std::pair{&width, "WIDTH"}, std::pair{&height, "HEIGHT"},
                                    std::pair{&depth, "DEPTH"}, std::pair{&maxval, "MAXVAL"}}) {
    if (!*field)
      return std::string("corrupt PAM header: no ") + name;
  }
  // Without a TUPLTYPE, the DEPTH tells the samples, as netpbm's own
  // programs read it: grey, grey and alpha, RGB, RGB and alpha.
  const TupleType* type = nullptr;
  for (const TupleType& t : TUPLE_TYPES) {
    if (tupltype.empty() ? t.channels == *depth && !t.name.starts_with("BLACK")
                         : tupltype == t.name)
      type = &t;
  }
  if (!type || type->channels != *depth) {
    return "PAM of DEPTH " + std::to_string(*depth) + " and TUPLTYPE '" + tupltype +
           "': the ones read are GRAYSCALE (DEPTH 1), GRAYSCALE_ALPHA (2), RGB (3), RGB_ALPHA (4) "
           "and BLACKANDWHITE (1), BLACKANDWHITE_ALPHA (2)";
  }
  header.kind = "PAM";
  header.width = *width;
  header.height = *height;
  header.maxval = *maxval;
  header.channels = type->channels;
  header.alpha = type->alpha;
  header.pixels_at = pos;
  return MaxvalProblem(header);
}

// A PGM or PPM header: three numbers after the magic, each after white
// space and comments ('#' to the line's end), then one white space.
std::string ParsePnmHeader(std::string_view file, NetpbmHeader& header) {
  const bool grey = file[1] == '5';
  header.kind = grey ? "PGM" : "PPM";
  header.channels = grey ? 1 : 3;
  header.alpha = false;
  std::size_t pos = 2;
  int64_t* fields[] = {&header.width, &header.height, &header.maxval};
  const char* names[] = {"width", "height", "MAXVAL"};
  for (std::size_t i = 0; i < 3; ++i) {
    for (;;) {
      while (pos < file.size() && (IsBlank(file[pos]) || file[pos] == '\n'))
        ++pos;
      if (pos < file.size() && file[pos] == '#') {
        const std::size_t end = file.find('\n', pos);
        pos = end == std::string_view::npos ? file.size() : end;
        continue;
      }
      break;
    }
    std::size_t end = pos;
    while (end < file.size() && file[end] >= '0' && file[end] <= '9')
      ++end;
    if (end == file.size())
      return std::string("truncated ") + header.kind + ": the file ends in its header";
    const auto value = Number(file.substr(pos, end - pos));
    if (!value || !(IsBlank(file[end]) || file[end] == '\n' || (i < 2 && file[end] == '#'))) {
      return std::string("corrupt ") + header.kind + " header: its " + names[i] + " '" +
             std::string(file.substr(pos, std::min<std::size_t>(end - pos + 1, 20))) + "'";
    }
    *fields[i] = *value;
    pos = end;
  }
  header.pixels_at = pos + 1;
  return MaxvalProblem(header);
}

std::string ParseHeader(std::span<const std::byte> file, NetpbmHeader& header) {
  const std::string_view text(reinterpret_cast<const char*>(file.data()), file.size());
  return IsPam(file) ? ParsePamHeader(text, header) : ParsePnmHeader(text, header);
}

// The header from the file's first bytes, read as far as it goes.
std::string ReadHeader(ByteSource& file, uint64_t limit, NetpbmHeader& header) {
  std::byte start[2] = {};
  const std::span<const std::byte> magic(start, ReadFully(file, 0, start));
  // ParseHeader's words for a header the bytes end in.
  const std::string ran_out =
      IsPam(magic) ? "truncated PAM: the header has no ENDHDR line"
                   : std::string("truncated ") + (magic.size() == 2 && magic[1] == std::byte{'5'}
                                                      ? "PGM"
                                                      : "PPM") +
                         ": the file ends in its header";
  return ParsePrefix(file, limit, ran_out, [&](std::span<const std::byte> prefix) {
    header = {};
    return ParseHeader(prefix, header);
  });
}

// Where a checked file's pixels lie, or the problem.
std::string Locate(ByteSource& file, NetpbmHeader& header) {
  if (std::string error = ReadHeader(file, file.Size(), header); !error.empty())
    return error;
  if ((file.Size() - header.pixels_at) / header.row_bytes() <
      static_cast<std::size_t>(header.height))
    return std::string("truncated ") + header.kind;
  return {};
}

// Rows of any tuple type and MAXVAL into host rows at the file's depth
// (8 bits for a MAXVAL up to 255, else 16), each sample scaled to the
// host's range and rounded to nearest.
class TupleRows {
 public:
  explicit TupleRows(const NetpbmHeader& header) : h_(header) {
    if (h_.bits() == 8) {
      for (int64_t s = 0; s <= h_.maxval; ++s)
        scale8_[static_cast<std::size_t>(s)] =
            static_cast<uint8_t>((s * 255 + h_.maxval / 2) / h_.maxval);
    }
  }

  // False, with nothing more converted, at a sample over MAXVAL. With
  // `file_range`, 16-bit samples over 0..65535 (RowConverter::FileRange).
  bool Row(const std::byte* file, std::byte* host, bool file_range) {
    const auto channels = static_cast<std::size_t>(h_.channels);
    const bool grey = channels - (h_.alpha ? 1 : 0) == 1;
    const uint32_t full16 = file_range ? 65535 : 32768;
    const uint32_t opaque = h_.bits() == 8 ? 255 : full16;
    for (std::size_t x = 0; x < static_cast<std::size_t>(h_.width); ++x) {
      uint32_t v[4] = {};
      for (std::size_t c = 0; c < channels; ++c) {
        const std::size_t i = x * channels + c;
        const uint32_t s = h_.bits() == 8 ? std::to_integer<uint32_t>(file[i])
                                          : std::to_integer<uint32_t>(file[2 * i]) << 8 |
                                                std::to_integer<uint32_t>(file[2 * i + 1]);
        if (s > h_.maxval) {
          bad_sample_ = s;
          return false;
        }
        v[c] = h_.bits() == 8 ? scale8_[s]
                              : static_cast<uint32_t>(
                                    (uint64_t{s} * full16 + static_cast<uint64_t>(h_.maxval / 2)) /
                                    static_cast<uint64_t>(h_.maxval));
      }
      const uint32_t argb[4] = {h_.alpha ? v[channels - 1] : opaque, v[0], grey ? v[0] : v[1],
                                grey ? v[0] : v[2]};
      for (std::size_t k = 0; k < 4; ++k) {
        if (h_.bits() == 8) {
          host[4 * x + k] = static_cast<std::byte>(argb[k]);
        } else {
          const auto sample = static_cast<uint16_t>(argb[k]);
          std::memcpy(host + 8 * x + 2 * k, &sample, 2);
        }
      }
    }
    return true;
  }

  std::string Problem() const {
    return std::string("corrupt ") + h_.kind + ": a sample of " + std::to_string(bad_sample_) +
           " over its MAXVAL of " + std::to_string(h_.maxval);
  }

 private:
  const NetpbmHeader& h_;
  uint8_t scale8_[256] = {};
  uint32_t bad_sample_ = 0;
};

}  // namespace

std::string PreflightPam(ByteSource& file, const MemoryBudget& budget, ImageShape& shape) {
  NetpbmHeader header;
  if (std::string error = ReadHeader(file, budget.limit, header); !error.empty())
    return error;
  const ImageShape declared{header.width, header.height, header.depth()};
  if (std::string error = CheckBudget(declared, ReadingBytes(declared, budget.depth), budget);
      !error.empty()) {
    return error;
  }
  // Bytes after the pixels are left alone: a Netpbm stream may hold more
  // images. They are never read, though they must not be many.
  const uint64_t needed = uint64_t{header.row_bytes()} * static_cast<uint64_t>(header.height);
  const uint64_t available = file.Size() - header.pixels_at;
  if (available < needed) {
    return std::string("truncated ") + header.kind + ": " + std::to_string(available) + " of " +
           std::to_string(needed) + " bytes of pixels";
  }
  if (std::string error = CheckFileEnd(file.Size(), header.pixels_at + needed, budget);
      !error.empty()) {
    return error;
  }
  shape = declared;
  return {};
}

std::string DecodePam(ByteSource& file, pixels::Depth depth, Image& out) {
  NetpbmHeader p;
  if (std::string error = Locate(file, p); !error.empty())
    return error;
  const auto width = static_cast<int32_t>(p.width), height = static_cast<int32_t>(p.height);
  Image image = Image::Uninitialised(depth, width, height);
  std::optional<RowConverter> converter;
  if (p.depth() != depth)
    converter.emplace(p.depth(), image);
  std::optional<TupleRows> tuples;
  if (!p.rgba_full_range())
    tuples.emplace(p);
  // The rows read a band at a time into a buffer of their own and converted
  // from there, so that only the image is of the image's size.
  const std::size_t row = p.row_bytes();
  const auto band = std::clamp<std::size_t>(BAND_BYTES / row, 1, static_cast<std::size_t>(height));
  const auto buffer = std::make_unique_for_overwrite<std::byte[]>(band * row);
  for (int32_t top = 0; top < height;) {
    const std::size_t rows = std::min(band, static_cast<std::size_t>(height - top));
    const uint64_t at = p.pixels_at + static_cast<uint64_t>(top) * row;
    if (ReadFully(file, at, {buffer.get(), rows * row}) < rows * row)
      return std::string("truncated ") + p.kind;
    for (std::size_t i = 0; i < rows; ++i, ++top) {
      std::byte* target =
          converter ? converter->row()
                    : image.bytes.data() +
                          static_cast<std::size_t>(top) * static_cast<std::size_t>(image.rowbytes);
      const std::byte* from = buffer.get() + i * row;
      const bool file_range = converter && converter->FileRange();
      if (!tuples) {
        FileRowToHost(from, width, p.bits(), target, file_range);
      } else if (!tuples->Row(from, target, file_range)) {
        return tuples->Problem();
      }
      if (converter)
        converter->Put(top);
    }
  }
  out = std::move(image);
  return {};
}

std::string EncodePam(const pixels::ConstView& view, int bits, ByteSink& sink) {
  if (bits != 8 && bits != 16)
    return "PAM takes 8 or 16 bits per channel here, not " + std::to_string(bits);
  if (!view.data || view.width <= 0 || view.height <= 0)
    return "no pixels to write";
  const std::string header = "P7\nWIDTH " + std::to_string(view.width) + "\nHEIGHT " +
                             std::to_string(view.height) + "\nDEPTH 4\nMAXVAL " +
                             (bits == 16 ? "65535" : "255") + "\nTUPLTYPE RGB_ALPHA\nENDHDR\n";
  if (!sink.Write(std::as_bytes(std::span(header))))
    return SINK_FAILED;
  // Rows converted into a band of about BAND_BYTES, written band by band.
  const std::size_t row = FileRowBytes(view.width, bits);
  const std::size_t band =
      std::clamp<std::size_t>(BAND_BYTES / row, 1, static_cast<std::size_t>(view.height));
  const auto buffer = std::make_unique_for_overwrite<std::byte[]>(band * row);
  FileRowsOf rows(view, bits);
  for (int32_t y = 0; y < view.height;) {
    std::size_t filled = 0;
    for (; filled < band && y < view.height; ++filled, ++y)
      rows.Row(y, buffer.get() + filled * row);
    if (!sink.Write(std::span(buffer.get(), filled * row)))
      return SINK_FAILED;
  }
  return {};
}

}  // namespace simhost::image
