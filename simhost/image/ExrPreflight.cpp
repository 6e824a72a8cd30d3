// An OpenEXR file's header against the budget and the file, without the
// library: the header's attributes give the display and data windows, the
// channels and the compression. A single-part scanline file (what this host writes) then
// has a table of chunk offsets after the header: the table must be in the
// file, every chunk inside it and apart from the others, and the chunks
// together large enough for the pixels at the compression's greatest ratio,
// and what follows the last chunk no longer than the budget (CheckFileEnd).
// Only the header, the table and each chunk's first 8 bytes are read.
// Tiled and multi-part files get only the budget's check; deep files (a
// part whose type is deepscanline or deeptile) are refused by name.
#include <algorithm>
#include <bit>
#include <cstring>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "simhost/image/Codecs.h"
#include "simhost/image/SourceReader.h"

namespace simhost::image {
namespace {

constexpr uint32_t TILED = 0x200, LONG_NAMES = 0x400, DEEP = 0x800, MULTI_PART = 0x1000;
constexpr std::size_t MAX_NAME = 255;  // the library's longest name
const std::string ENDS_IN_HEADER = "truncated OpenEXR: the file ends in its header";

int32_t Little32(const std::byte* p) {
  uint32_t v = 0;
  for (int i = 3; i >= 0; --i)
    v = v << 8 | std::to_integer<uint8_t>(p[i]);
  return static_cast<int32_t>(v);
}

uint64_t Little64(const std::byte* p) {
  return static_cast<uint32_t>(Little32(p)) | uint64_t{static_cast<uint32_t>(Little32(p + 4))}
                                                  << 32;
}

struct Compression {
  uint64_t lines_per_chunk;
  uint64_t max_ratio;  // 0: not bounded here (PIZ, B44, DWA and later ones)
};

// By the header's compression number: none, RLE (a run of at most 128 bytes
// from two), ZIPS, ZIP and PXR24 (deflate, 1032 times at most; PXR24 also
// narrows floats to 24 bits), PIZ, B44, B44A, DWAA, DWAB.
Compression CompressionOf(int number) {
  constexpr Compression TABLE[] = {{1, 1},     {1, 64}, {1, 1032}, {16, 1032}, {32, 0},
                                   {16, 1376}, {32, 0}, {32, 0},   {32, 0},    {256, 0}};
  return number >= 0 && number < 10 ? TABLE[number] : Compression{1, 0};
}

struct ExrHeader {
  uint32_t flags = 0;
  bool window = false;
  int32_t box[4] = {};  // data window: xmin, ymin, xmax, ymax
  bool display = false;
  int32_t display_box[4] = {};  // display window, likewise
  std::vector<std::string> channels;
  int compression = 0;
  std::optional<float> dwa_level;  // none: not recorded (the library writes none)
  bool half = true;                // every channel half
  uint64_t sample_bytes = 0;  // per pixel, over the channels at full resolution
  bool deep = false;          // a part's type is deepscanline or deeptile
  std::size_t end = 0;        // where the first part's header ends
};

// The library reads a value of a type it knows by the type's own layout,
// not by the size the attribute declares, and goes on from where that
// layout ends: where the two disagree, it reads what follows as further
// attributes and allocates what their sizes claim. Empty when they agree.
// (A preview's and a string list's own sizes the library checks itself.)
std::string CheckValue(std::string_view type, const std::byte* v, std::size_t size) {
  constexpr std::pair<std::string_view, std::size_t> FIXED[] = {
      {"box2i", 16},      {"box2f", 16},   {"chromaticities", 32},
      {"compression", 1}, {"double", 8},   {"envmap", 1},
      {"float", 4},       {"int", 4},      {"keycode", 28},
      {"lineOrder", 1},   {"m33f", 36},    {"m33d", 72},
      {"m44f", 64},       {"m44d", 128},   {"rational", 8},
      {"tiledesc", 9},    {"timecode", 8}, {"v2i", 8},
      {"v2f", 8},         {"v2d", 16},     {"v3i", 12},
      {"v3f", 12},        {"v3d", 24},     {"deepImageState", 1}};
  for (const auto& [name, fixed] : FIXED) {
    if (type == name)
      return size == fixed ? ""
                           : "an attribute of type " + std::string(type) + " and size " +
                                 std::to_string(size);
  }
  if (type == "chlist") {
    // Each channel: a name, then type, linear flag, reserved bytes and x and
    // y sampling (4 + 4 + 4 + 4 bytes); a null name ends the list.
    std::size_t at = 0;
    while (at < size && v[at] != std::byte{0}) {
      const std::size_t name = at;
      while (at < size && v[at] != std::byte{0})
        ++at;
      if (at - name > MAX_NAME || size - at < 17)
        return "its channel list";
      at += 17;
    }
    return at + 1 == size ? "" : "its channel list";
  }
  return {};
}

// One header's attributes from `pos` to its closing null, into `header`;
// `pos` then follows that null. Empty, or the problem.
std::string ParseAttributes(std::span<const std::byte> file, std::size_t& pos, ExrHeader& header) {
  const std::string_view text(reinterpret_cast<const char*>(file.data()), file.size());
  const std::size_t longest = header.flags & LONG_NAMES ? MAX_NAME : 31;
  for (;;) {
    const std::size_t name_end = text.find('\0', pos);
    if (name_end == std::string_view::npos)
      return ENDS_IN_HEADER;
    if (name_end == pos)
      break;
    const std::string_view name = text.substr(pos, name_end - pos);
    const std::size_t type_end = text.find('\0', name_end + 1);
    if (type_end == std::string_view::npos || file.size() - type_end - 1 < 4)
      return ENDS_IN_HEADER;
    const std::string_view type = text.substr(name_end + 1, type_end - name_end - 1);
    if (name.size() > longest || type.size() > longest)
      return "corrupt OpenEXR header: an attribute's name or type is too long";
    const int32_t size = Little32(file.data() + type_end + 1);
    const std::size_t value = type_end + 5;
    if (size < 0 || file.size() - value < static_cast<std::size_t>(size))
      return ENDS_IN_HEADER;
    const std::byte* v = file.data() + value;
    if (std::string error = CheckValue(type, v, static_cast<std::size_t>(size)); !error.empty())
      return "corrupt OpenEXR header: " + error;
    if ((name == "dataWindow" || name == "displayWindow") && type == "box2i") {
      const bool data = name == "dataWindow";
      (data ? header.window : header.display) = true;
      for (int i = 0; i < 4; ++i)
        (data ? header.box : header.display_box)[i] = Little32(v + 4 * i);
    } else if (name == "type" && type == "string") {
      header.deep = std::string_view(reinterpret_cast<const char*>(v), static_cast<std::size_t>(size))
                        .starts_with("deep");
    } else if (name == "compression" && type == "compression") {
      header.compression = std::to_integer<int>(v[0]);
    } else if (name == "dwaCompressionLevel" && type == "float") {
      header.dwa_level = std::bit_cast<float>(static_cast<uint32_t>(Little32(v)));
    } else if (name == "channels" && type == "chlist") {
      for (std::size_t at = 0; v[at] != std::byte{0}; at += 17) {
        const std::size_t start = at;
        while (v[at] != std::byte{0})
          ++at;
        header.channels.emplace_back(reinterpret_cast<const char*>(v + start), at - start);
        const int32_t pixel_type = Little32(v + at + 1);
        header.half = header.half && pixel_type == 1;
        if (Little32(v + at + 9) == 1 && Little32(v + at + 13) == 1)
          header.sample_bytes += pixel_type == 1 ? 2 : 4;  // HALF; UINT and FLOAT
      }
    }
    pos = value + static_cast<std::size_t>(size);
  }
  pos += 1;
  return {};
}

// The first part's header, and in a multi-part file every other part's
// too (the library reads them all), up to the empty header that ends them.
std::string ParseHeader(std::span<const std::byte> file, ExrHeader& header) {
  if (file.size() < 8)
    return ENDS_IN_HEADER;
  header.flags = static_cast<uint32_t>(Little32(file.data() + 4));
  std::size_t pos = 8;
  if (std::string error = ParseAttributes(file, pos, header); !error.empty())
    return error;
  header.end = pos;
  while (header.flags & MULTI_PART) {
    if (pos >= file.size())
      return ENDS_IN_HEADER;
    if (file[pos] == std::byte{0})
      break;
    ExrHeader part;
    part.flags = header.flags;
    if (std::string error = ParseAttributes(file, pos, part); !error.empty())
      return error;
    header.deep = header.deep || part.deep;
  }
  if (!header.window)
    return "corrupt OpenEXR header: no data window";
  return {};
}

// The chunks of a single-part scanline file against the file and against
// the `raw` bytes they must hold; empty when they can hold them, with
// `end` just after the last of them.
std::string CheckChunks(ByteSource& file, const ExrHeader& header, int64_t height, uint64_t raw,
                        uint64_t& end) {
  const Compression compression = CompressionOf(header.compression);
  const uint64_t count = (static_cast<uint64_t>(height) + compression.lines_per_chunk - 1) /
                         compression.lines_per_chunk;
  const uint64_t size = file.Size();
  const uint64_t table_end = header.end + count * 8;
  if (table_end > size) {
    return "truncated OpenEXR: the file ends in its table of " + std::to_string(count) + " chunks";
  }
  std::vector<std::byte> table(static_cast<std::size_t>(count * 8));
  if (ReadFully(file, header.end, table) < table.size()) {
    return file.Failure().empty() ? "truncated OpenEXR: the file ends in its table of " +
                                        std::to_string(count) + " chunks"
                                  : file.Failure();
  }
  std::vector<uint64_t> offsets(count);
  for (uint64_t i = 0; i < count; ++i)
    offsets[i] = Little64(table.data() + i * 8);
  table = {};
  std::sort(offsets.begin(), offsets.end());
  uint64_t held = 0;
  end = table_end;
  for (uint64_t i = 0; i < count; ++i) {
    const uint64_t at = offsets[i];
    const uint64_t next = i + 1 < count ? offsets[i + 1] : size;
    // Each chunk starts with its first line's number and its data's size.
    std::byte start[8];
    const bool inside = at >= table_end && at <= size - 8 && ReadFully(file, at, start) == 8;
    const int32_t bytes = inside ? Little32(start + 4) : -1;
    if (bytes < 0 || at + 8 + static_cast<uint64_t>(bytes) > next) {
      if (!file.Failure().empty())
        return file.Failure();
      return "truncated OpenEXR: " + std::to_string(count) +
             " chunks of pixels in its table, and not all of them are in the file";
    }
    held += static_cast<uint64_t>(bytes);
    end = std::max(end, at + 8 + static_cast<uint64_t>(bytes));
  }
  if (compression.max_ratio && held * compression.max_ratio < raw) {
    return "truncated OpenEXR: its chunks hold " + std::to_string(held) +
           " bytes, too few for the pixels";
  }
  return {};
}

}  // namespace

std::string PreflightExr(ByteSource& file, const ReadOptions& options, const MemoryBudget& budget,
                         ImageShape& shape) {
  ExrHeader header;
  if (std::string error =
          ParsePrefix(file, budget.limit, ENDS_IN_HEADER,
                      [&](std::span<const std::byte> prefix) {
                        header = {};
                        return ParseHeader(prefix, header);
                      });
      !error.empty()) {
    return error;
  }
  if ((header.flags & DEEP) || header.deep)
    return "deep OpenEXR (samples of varying count per pixel) is not read here";
  const int64_t width = int64_t{header.box[2]} - header.box[0] + 1;
  const int64_t height = int64_t{header.box[3]} - header.box[1] + 1;
  if (width <= 0 || height <= 0) {
    return "corrupt OpenEXR header: a data window of " + std::to_string(width) + "x" +
           std::to_string(height) + " pixels";
  }
  // The image is the display window (the data window where there is none).
  const int32_t* display = header.display ? header.display_box : header.box;
  const int64_t display_width = int64_t{display[2]} - display[0] + 1;
  const int64_t display_height = int64_t{display[3]} - display[1] + 1;
  if (display_width <= 0 || display_height <= 0) {
    return "corrupt OpenEXR header: a display window of " + std::to_string(display_width) + "x" +
           std::to_string(display_height) + " pixels";
  }
  ExrChannels chosen;
  if (std::string error = ChooseExrChannels(header.channels, options, chosen); !error.empty())
    return error;
  const ImageShape declared{display_width, display_height, pixels::Depth::F32};
  // The data window is read a band of rows at a time beside the image.
  const ImageShape data{width, std::min<int64_t>(height, 64), pixels::Depth::F32};
  if (std::string error = CheckBudget(data, PixelBytes(data.width, data.height, data.depth), budget);
      !error.empty()) {
    return error;
  }
  if (std::string error = CheckBudget(declared, ReadingBytes(declared, budget.depth), budget);
      !error.empty()) {
    return error;
  }
  // Tiled, multi-part and deep files: their chunks are where the library
  // looks for them, and nothing is read beyond.
  if (!(header.flags & (TILED | DEEP | MULTI_PART))) {
    const uint64_t raw =
        static_cast<uint64_t>(width) * static_cast<uint64_t>(height) * header.sample_bytes;
    uint64_t end = 0;
    if (std::string error = CheckChunks(file, header, height, raw, end); !error.empty())
      return error;
    if (std::string error = CheckFileEnd(file.Size(), end, budget); !error.empty())
      return error;
  }
  shape = declared;
  shape.samples = header.half ? SampleType::HALF : SampleType::FLOAT;
  shape.compression = ExrCompressionName(header.compression, header.dwa_level);
  return {};
}

}  // namespace simhost::image
