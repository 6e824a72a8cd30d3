#include "tests/e2e/CraftedFootage.h"

#include <zlib.h>

#include <algorithm>
#include <cstdint>
#include <map>
#include <sstream>

#include "simhost/image/ImageFiles.h"

namespace e2e {
namespace {

void Little(std::string& out, uint64_t value, int bytes) {
  for (int i = 0; i < bytes; ++i)
    out += static_cast<char>(value >> (8 * i) & 0xFF);
}

void Big(std::string& out, uint64_t value, int bytes) {
  for (int i = bytes - 1; i >= 0; --i)
    out += static_cast<char>(value >> (8 * i) & 0xFF);
}

void PutBig(std::string& out, std::size_t at, uint64_t value, int bytes) {
  std::string field;
  Big(field, value, bytes);
  out.replace(at, field.size(), field);
}

// `size` zero bytes, deflated as a TIFF's deflate strips and tiles are.
std::string DeflatedZeros(std::size_t size) {
  std::string out;
  z_stream z{};
  deflateInit(&z, Z_BEST_COMPRESSION);
  std::string zeros(1 << 20, '\0'), buffer(1 << 16, '\0');
  for (std::size_t done = 0;;) {
    const std::size_t piece = std::min(zeros.size(), size - done);
    z.next_in = reinterpret_cast<Bytef*>(zeros.data());
    z.avail_in = static_cast<uInt>(piece);
    done += piece;
    const int flush = done == size ? Z_FINISH : Z_NO_FLUSH;
    do {
      z.next_out = reinterpret_cast<Bytef*>(buffer.data());
      z.avail_out = static_cast<uInt>(buffer.size());
      deflate(&z, flush);
      out.append(buffer.data(), buffer.size() - z.avail_out);
    } while (z.avail_out == 0);
    if (flush == Z_FINISH)
      break;
  }
  deflateEnd(&z);
  return out;
}

// TIFF: a little-endian file of one directory, its values too long for an
// entry after it, then the pixels; the strip and tile offsets (273, 324)
// are given from the start of the pixels.
constexpr uint16_t SHORT = 3, LONG = 4;
struct Entry {
  uint16_t type;
  std::vector<uint32_t> values;
};
using Directory = std::map<uint16_t, Entry>;  // by tag, in the order a directory holds them

std::string Tiff(const Directory& directory, const std::string& pixels) {
  const std::size_t ifd_end = 8 + 2 + 12 * directory.size() + 4;
  std::size_t extra = 0;
  for (const auto& [tag, entry] : directory) {
    const std::size_t bytes = entry.values.size() * (entry.type == SHORT ? 2 : 4);
    extra += bytes > 4 ? bytes : 0;
  }
  const std::size_t pixels_at = ifd_end + extra;
  std::string out = "II*";
  out += '\0';
  Little(out, 8, 4);
  Little(out, directory.size(), 2);
  std::string values;
  for (const auto& [tag, entry] : directory) {
    const int size = entry.type == SHORT ? 2 : 4;
    std::string field;
    for (uint32_t v : entry.values)
      Little(field, tag == 273 || tag == 324 ? v + pixels_at : v, size);
    Little(out, tag, 2);
    Little(out, entry.type, 2);
    Little(out, entry.values.size(), 4);
    if (field.size() > 4) {
      Little(out, ifd_end + values.size(), 4);
      values += field;
    } else {
      out += field + std::string(4 - field.size(), '\0');
    }
  }
  Little(out, 0, 4);
  return out + values + pixels;
}

// 16 x 16 RGBA of 8 bits, uncompressed, in one strip of 1024 bytes.
Directory Rgba16x16() {
  return {{256, {LONG, {16}}}, {257, {LONG, {16}}}, {258, {SHORT, {8, 8, 8, 8}}},
          {259, {SHORT, {1}}}, {262, {SHORT, {2}}}, {273, {LONG, {0}}},
          {277, {SHORT, {4}}}, {278, {LONG, {16}}}, {279, {LONG, {1024}}},
          {284, {SHORT, {1}}}, {338, {SHORT, {2}}}};
}

std::string TiffChanged(std::map<uint16_t, Entry> changes, std::size_t pixels = 1024) {
  Directory d = Rgba16x16();
  for (auto& [tag, entry] : changes)
    d[tag] = entry;
  return Tiff(d, std::string(pixels, '\x40'));
}

// Tiles in place of the strip: TileWidth, TileLength, TileOffsets and TileByteCounts.
Directory Tiled(Directory d, uint32_t tile, uint32_t bytes) {
  d.erase(273);
  d.erase(278);
  d.erase(279);
  d[322] = {LONG, {tile}};
  d[323] = {LONG, {tile}};
  d[324] = {LONG, {0}};
  d[325] = {LONG, {bytes}};
  return d;
}

// DPX: big-endian, the file header then the image header (2048 bytes, the
// fields not set undefined: all ones), one element of RGB (descriptor 50)
// 16 x 16, 10 bits filled to 32-bit words (packing 1): 1024 bytes of pixels.
struct DpxElement {
  int elements = 1;
  int bits = 10;
  int packing = 1;
  uint32_t data_at = 2048;
  std::size_t pixels = 1024;
};

std::string Dpx(const DpxElement& e) {
  std::string out(2048, '\xff');
  out.replace(0, 4, "SDPX");
  PutBig(out, 4, 2048, 4);  // the image data's offset
  out.replace(8, 8, std::string("V2.0\0\0\0\0", 8));
  PutBig(out, 16, 2048 + e.pixels, 4);  // file size
  PutBig(out, 20, 1, 4);                // ditto key: new
  PutBig(out, 24, 1664, 4);             // generic header
  PutBig(out, 28, 384, 4);              // industry header
  PutBig(out, 32, 0, 4);                // no user data
  PutBig(out, 768, 0, 2);               // orientation: left to right, top to bottom
  PutBig(out, 770, static_cast<uint64_t>(e.elements), 2);
  PutBig(out, 772, 16, 4);
  PutBig(out, 776, 16, 4);
  const std::size_t at = 780;
  PutBig(out, at + 0, 0, 4);  // unsigned
  PutBig(out, at + 4, 0, 4);
  PutBig(out, at + 12, 1023, 4);
  out[at + 20] = static_cast<char>(50);  // RGB
  out[at + 21] = 2;                      // linear
  out[at + 22] = 2;
  out[at + 23] = static_cast<char>(e.bits);
  PutBig(out, at + 24, static_cast<uint64_t>(e.packing), 2);
  PutBig(out, at + 26, 0, 2);  // no run-length coding
  PutBig(out, at + 28, e.data_at, 4);
  PutBig(out, at + 32, 0, 4);
  PutBig(out, at + 36, 0, 4);
  return out + std::string(e.pixels, '\x55');
}

// JPEG: a frame header of `marker` (ITU T.81 B.2.2) for a three-component
// image of 8000 x 8000, a quantisation table, a Huffman table of one code
// (a DC difference of 0), one scan's header (the first of DC, in a
// progressive frame) and a hundred bytes of its data, then the end.
std::string Jpeg(int marker) {
  std::string out = "\xff\xd8";
  out += "\xff\xdb";
  Big(out, 67, 2);
  out += '\0';
  out += std::string(64, '\x01');
  out += "\xff\xc4";
  Big(out, 20, 2);
  out += std::string(1, '\0') + '\x01' + std::string(15, '\0') + '\0';
  out += '\xff';
  out += static_cast<char>(marker);
  Big(out, 17, 2);
  out += '\x08';
  Big(out, 8000, 2);
  Big(out, 8000, 2);
  out += '\x03';
  for (char id = 1; id <= 3; ++id)
    out += std::string{id, '\x11', '\0'};
  out += "\xff\xda";
  Big(out, 12, 2);
  out += '\x03';
  for (char id = 1; id <= 3; ++id)
    out += std::string{id, '\0'};
  out += std::string("\x00\x00\x00", 3);  // the first scan of DC: Ss, Se, Ah/Al
  out += std::string(100, '\0');
  return out + "\xff\xd9";
}

// An image of noise (which fills a JPEG's scan) written as `extension`.
std::string NoiseFile(int32_t side, const std::string& extension) {
  simhost::image::Image image =
      simhost::image::Image::Uninitialised(simhost::pixels::Depth::U8, side, side);
  uint32_t state = 12345;
  for (std::byte& b : image.bytes) {
    state = state * 1103515245u + 12345u;
    b = static_cast<std::byte>(state >> 16);
  }
  std::ostringstream out;
  return simhost::image::WriteImageToStream(image.AsView(), extension, out).ok() ? out.str()
                                                                                 : std::string();
}

// A valid JPEG of 256 x 256, cut to its first half.
std::string CutJpeg() {
  const std::string whole = NoiseFile(256, ".jpg");
  return whole.substr(0, whole.size() / 2);
}

// OpenEXR: the magic number, the version and its flags, then attributes.
std::string ExrAttribute(const std::string& name, const std::string& type,
                         const std::string& value) {
  std::string out = name + '\0' + type + '\0';
  Little(out, value.size(), 4);
  return out + value;
}

std::string Box(int32_t x0, int32_t y0, int32_t x1, int32_t y1) {
  std::string out;
  for (int32_t v : {x0, y0, x1, y1})
    Little(out, static_cast<uint32_t>(v), 4);
  return out;
}

// Channels of FLOAT (2), not linear, sampled 1 x 1.
std::string Channels(const std::vector<std::string>& names) {
  std::string out;
  for (const std::string& name : names) {
    out += name + '\0';
    Little(out, 2, 4);
    Little(out, 0, 4);
    Little(out, 1, 4);
    Little(out, 1, 4);
  }
  return out + '\0';
}

std::string ExrHeader(uint32_t flags, const std::vector<std::string>& channels, int32_t width,
                      int32_t height, const std::string& more = {}) {
  std::string out = "\x76\x2f\x31\x01";
  Little(out, 2 | flags, 4);
  out += ExrAttribute("channels", "chlist", Channels(channels));
  out += ExrAttribute("compression", "compression", std::string(1, '\0'));
  out += ExrAttribute("dataWindow", "box2i", Box(0, 0, width - 1, height - 1));
  out += ExrAttribute("displayWindow", "box2i", Box(0, 0, width - 1, height - 1));
  out += ExrAttribute("lineOrder", "lineOrder", std::string(1, '\0'));
  out += ExrAttribute("pixelAspectRatio", "float", std::string("\x00\x00\x80\x3f", 4));
  out += ExrAttribute("screenWindowCenter", "v2f", std::string(8, '\0'));
  out += ExrAttribute("screenWindowWidth", "float", std::string("\x00\x00\x80\x3f", 4));
  return out + more + '\0';
}

// A deep scanline file of 4 x 1 pixels whose one chunk's sample counts
// claim 2^26 samples in all, with none of their data.
std::string DeepExr() {
  std::string version;
  Little(version, 1, 4);
  std::string chunks;
  Little(chunks, 1, 4);
  std::string out = ExrHeader(0x800, {"A", "B", "G", "R"}, 4, 1,
                              ExrAttribute("chunkCount", "int", chunks) +
                                  ExrAttribute("type", "string", "deepscanline") +
                                  ExrAttribute("version", "int", version));
  Little(out, out.size() + 8, 8);     // the table of one chunk
  Little(out, 0, 4);                  // its line
  Little(out, 16, 8);                 // the packed sample count table
  Little(out, 64, 8);                 // packed data
  Little(out, uint64_t{1} << 30, 8);  // unpacked data
  for (uint32_t count : {1u << 24, 1u << 25, 3u << 24, 1u << 26})
    Little(out, count, 4);
  return out + std::string(64, '\0');
}

// Three layers whose names hold a terminal's escape, a newline and bytes that are no UTF-8.
std::string ExrOfHostileLayerNames() {
  return ExrHeader(0, {"\x1b[2J.R", "a\nb.R", "\xff\xfe.R"}, 1, 1);
}

}  // namespace

const std::vector<CraftedFile>& CraftedFiles() {
  static const std::vector<CraftedFile> files = {
      {"tiff_tile_16384_for_16x16.tif",
       [] {
         Directory d = Tiled(Rgba16x16(), 16384, 0);
         d[259] = {SHORT, {8}};
         const std::string tile = DeflatedZeros(4096);
         d[325] = {LONG, {static_cast<uint32_t>(tile.size())}};
         return Tiff(d, tile);
       },
       "64M", "too large: TIFF tiles of 16384x16384 pixels"},
      {"tiff_64_channels_in_a_2048_tile.tif",
       [] {
         Directory d = Tiled(Rgba16x16(), 2048, 0);
         d[256] = {LONG, {2048}};
         d[257] = {LONG, {2048}};
         d[258] = {SHORT, std::vector<uint32_t>(64, 8)};
         d[259] = {SHORT, {8}};
         d[262] = {SHORT, {1}};
         d[277] = {SHORT, {64}};
         d[338] = {SHORT, std::vector<uint32_t>(63, 0)};
         const std::string tile = DeflatedZeros(std::size_t{2048} * 2048 * 64);
         d[325] = {LONG, {static_cast<uint32_t>(tile.size())}};
         return Tiff(d, tile);
       },
       "256M", "too large: TIFF tiles of 2048x2048 pixels of 64 channels"},
      {"tiff_strip_past_the_end.tif",
       [] {
         return TiffChanged({{273, {LONG, {1000000}}}});
       },
       "", "truncated TIFF: strip 1 of 1 lies beyond the file's 1178 bytes"},
      {"tiff_cut_in_its_strip.tif", [] { return TiffChanged({}, 100); }, "",
       "truncated TIFF: 16x16 pixels need at least 1024 bytes, and the file holds 254"},
      {"tiff_strip_shorter_than_its_rows.tif",
       [] {
         return TiffChanged({{279, {LONG, {100}}}});
       },
       "", "truncated TIFF: strip 1 of 1 holds 100 bytes, and its 16 rows need 1024"},
      {"tiff_unknown_compression.tif",
       [] {
         return TiffChanged({{259, {SHORT, {12345}}}});
       },
       "", "TIFF of compression 12345, not one read here"},
      {"tiff_no_samples.tif",
       [] {
         return TiffChanged({{277, {SHORT, {0}}}, {258, {SHORT, {8}}}, {338, {SHORT, {}}}});
       },
       "", "corrupt TIFF header: 0 samples per pixel"},
      {"tiff_3_bits.tif",
       [] {
         return TiffChanged({{258, {SHORT, {3, 3, 3, 3}}}});
       },
       "", "TIFF of 3 bits per sample"},
      {"tiff_33_bits.tif",
       [] {
         return TiffChanged({{258, {SHORT, {33, 33, 33, 33}}}});
       },
       "", "TIFF of 33 bits per sample"},
      {"tiff_one_strip_of_sixteen.tif",
       [] {
         return TiffChanged({{278, {LONG, {1}}}});
       },
       "", "corrupt TIFF header: 1 strip offset and 1 byte count for 16 strips"},
      {"dpx_element_past_the_end.dpx", [] { return Dpx({.data_at = 1000000}); }, "",
       "truncated DPX: element 1 of 16x16 pixels needs 1024 bytes from byte 1000000, and the file "
       "holds 3072"},
      {"dpx_cut_in_its_element.dpx", [] { return Dpx({.pixels = 100}); }, "",
       "truncated DPX: element 1 of 16x16 pixels needs 1024 bytes from byte 2048, and the file "
       "holds 2148"},
      {"dpx_0_bits.dpx", [] { return Dpx({.bits = 0}); }, "",
       "DPX element 1 of 0 bits per sample, not 1, 8, 10, 12, 16, 32 or 64"},
      {"dpx_3_bits.dpx", [] { return Dpx({.bits = 3}); }, "",
       "DPX element 1 of 3 bits per sample, not 1, 8, 10, 12, 16, 32 or 64"},
      {"dpx_33_bits.dpx", [] { return Dpx({.bits = 33}); }, "",
       "DPX element 1 of 33 bits per sample, not 1, 8, 10, 12, 16, 32 or 64"},
      {"dpx_no_elements.dpx", [] { return Dpx({.elements = 0}); }, "",
       "corrupt DPX header: 0 image elements"},
      {"jpeg_arithmetic_8000.jpg", [] { return Jpeg(0xCA); }, "300M",
       "too large: a JPEG of 8000x8000 pixels coded progressively or arithmetically"},
      {"jpeg_progressive_8000.jpg", [] { return Jpeg(0xC2); }, "300M",
       "too large: a JPEG of 8000x8000 pixels coded progressively or arithmetically"},
      {"jpeg_cut_in_its_scan.jpg", CutJpeg, "", "corrupt or truncated JPEG"},
      {"exr_deep_2_26_samples.exr", DeepExr, "",
       "deep OpenEXR (samples of varying count per pixel) is not read here"},
      {"exr_hostile_layer_names.exr", ExrOfHostileLayerNames, "",
       "OpenEXR of 3 layers, \\x1b[2J, a\\x0ab, \\xff\\xfe: choose one"},
  };
  return files;
}

std::string SmallFileLike(const std::string& name) {
  const std::string extension = name.substr(name.rfind('.'));
  if (extension == ".tif")
    return TiffChanged({});
  if (extension == ".dpx")
    return Dpx({});
  return NoiseFile(16, extension);
}

}  // namespace e2e
