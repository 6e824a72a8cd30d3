// Netpbm PAM, as netpbm's pam(5) defines it: "P7", a text header of
// "KEYWORD value" lines ending in ENDHDR, then rows of RGBA samples, 16-bit
// samples big-endian. Colour is straight, as in PNG. Only what this host
// writes is read: DEPTH 4, TUPLTYPE RGB_ALPHA, MAXVAL 255 or 65535.
#include <algorithm>
#include <charconv>
#include <cstring>
#include <memory>
#include <optional>
#include <string_view>

#include "simhost/image/Codecs.h"
#include "simhost/image/FileRows.h"

namespace simhost::image {
namespace {

// About this many bytes of rows are converted between writes.
constexpr std::size_t WRITE_BYTES = std::size_t{1} << 20;

struct PamHeader {
  std::optional<int64_t> width, height, depth, maxval;
  std::string tupltype;  // every TUPLTYPE line, joined by spaces
  std::size_t pixels_at = 0;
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

// The header's fields and where the pixels start, or the problem.
std::string ParseHeader(std::string_view file, PamHeader& header) {
  std::size_t pos = 3;  // after "P7\n"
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
    std::optional<int64_t>* field = keyword == "WIDTH"    ? &header.width
                                    : keyword == "HEIGHT" ? &header.height
                                    : keyword == "DEPTH"  ? &header.depth
                                    : keyword == "MAXVAL" ? &header.maxval
                                                          : nullptr;
    if (field) {
      *field = Number(value);
      if (!*field)
        return "corrupt PAM header: " + std::string(keyword) + " '" + std::string(value) + "'";
    } else if (keyword == "TUPLTYPE") {
      header.tupltype += (header.tupltype.empty() ? "" : " ") + std::string(value);
    } else {
      return "corrupt PAM header: unknown line '" + std::string(line.substr(0, 40)) + "'";
    }
  }
  for (const auto& [field, name] :
       {std::pair{&header.width, "WIDTH"}, std::pair{&header.height, "HEIGHT"},
        std::pair{&header.depth, "DEPTH"}, std::pair{&header.maxval, "MAXVAL"}}) {
    if (!*field)
      return std::string("corrupt PAM header: no ") + name;
  }
  if (*header.depth != 4 || header.tupltype != "RGB_ALPHA") {
    return "PAM of DEPTH " + std::to_string(*header.depth) + " and TUPLTYPE '" + header.tupltype +
           "': only RGB_ALPHA (DEPTH 4) is read";
  }
  if (*header.maxval != 255 && *header.maxval != 65535) {
    return "PAM with MAXVAL " + std::to_string(*header.maxval) + ": only 255 and 65535 are read";
  }
  header.pixels_at = pos;
  return {};
}

// Where a checked file's pixels lie, or the problem.
struct PamPixels {
  int bits = 8;
  int32_t width = 0, height = 0;
  std::size_t row = 0;  // bytes of a file row
  std::size_t at = 0;   // the first row's offset
  pixels::Depth depth() const { return bits == 16 ? pixels::Depth::U16 : pixels::Depth::U8; }
};

std::string Locate(std::span<const std::byte> file, PamPixels& pixels) {
  PamHeader header;
  const std::string_view text(reinterpret_cast<const char*>(file.data()), file.size());
  if (std::string error = ParseHeader(text, header); !error.empty())
    return error;
  pixels.bits = *header.maxval == 65535 ? 16 : 8;
  pixels.width = static_cast<int32_t>(*header.width);
  pixels.height = static_cast<int32_t>(*header.height);
  pixels.row = FileRowBytes(pixels.width, pixels.bits);
  pixels.at = header.pixels_at;
  if ((file.size() - pixels.at) / pixels.row < static_cast<std::size_t>(pixels.height))
    return "truncated PAM";
  return {};
}

}  // namespace

std::string PreflightPam(std::span<const std::byte> file, const MemoryBudget& budget,
                         ImageShape& shape) {
  PamHeader header;
  const std::string_view text(reinterpret_cast<const char*>(file.data()), file.size());
  if (std::string error = ParseHeader(text, header); !error.empty())
    return error;
  const ImageShape declared{*header.width, *header.height,
                            *header.maxval == 65535 ? pixels::Depth::U16 : pixels::Depth::U8};
  if (std::string error = CheckBudget(declared, ReadingBytes(declared, budget.depth), budget);
      !error.empty()) {
    return error;
  }
  // Bytes after the pixels are left alone: a PAM stream may hold more images.
  const uint64_t needed = PixelBytes(declared.width, declared.height, declared.depth);
  const std::size_t available = file.size() - header.pixels_at;
  if (available < needed) {
    return "truncated PAM: " + std::to_string(available) + " of " + std::to_string(needed) +
           " bytes of pixels";
  }
  shape = declared;
  return {};
}

std::string DecodePam(std::span<const std::byte> file, pixels::Depth depth, Image& out) {
  PamPixels p;
  if (std::string error = Locate(file, p); !error.empty())
    return error;
  Image image = Image::Uninitialised(depth, p.width, p.height);
  std::optional<RowConverter> converter;
  if (p.depth() != depth)
    converter.emplace(p.depth(), image);
  for (int32_t y = 0; y < p.height; ++y) {
    const auto at = static_cast<std::size_t>(y);
    std::byte* target = converter
                            ? converter->row()
                            : image.bytes.data() + at * static_cast<std::size_t>(image.rowbytes);
    FileRowToHost(file.data() + p.at + at * p.row, p.width, p.bits, target);
    if (converter)
      converter->Put(y);
  }
  out = std::move(image);
  return {};
}

std::string DecodePamInPlace(ImageBytes file, pixels::Depth depth, Image& out) {
  PamPixels p;
  if (std::string error = Locate(file, p); !error.empty())
    return error;
  const std::size_t bytes = p.row * static_cast<std::size_t>(p.height);
  // A host row at the file's depth is as long as a file row.
  if (p.depth() != depth || file.size() - p.at - bytes >= p.row)
    return DecodePam(file, depth, out);
  // Row y moves from p.at + y × row to y × row: over the header and the
  // rows already converted, never over one still to come.
  std::vector<std::byte> scratch(p.row);
  for (std::size_t y = 0; y < static_cast<std::size_t>(p.height); ++y) {
    std::memcpy(scratch.data(), file.data() + p.at + y * p.row, p.row);
    FileRowToHost(scratch.data(), p.width, p.bits, file.data() + y * p.row);
  }
  file.resize(bytes);
  out.depth = depth;
  out.width = p.width;
  out.height = p.height;
  out.rowbytes = static_cast<int32_t>(p.row);
  out.bytes = std::move(file);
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
  // Rows converted into a band of about WRITE_BYTES, written band by band.
  const std::size_t row = FileRowBytes(view.width, bits);
  const std::size_t band =
      std::clamp<std::size_t>(WRITE_BYTES / row, 1, static_cast<std::size_t>(view.height));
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
