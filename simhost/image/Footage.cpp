// TIFF, JPEG, DPX, Targa and Radiance HDR through OpenImageIO (loaded as
// the module of FootageModule.h), save the TIFF files that libtiff reads
// and writes here without it (TiffReader.h, TiffEncoder.h) and the DPX of
// a layout Dpx.h takes, read by hand through the same checks and
// conversion (every DPX is written by hand). The library reads the file through its
// ByteSource (an InputFile, already checked to be a regular file, or bytes
// in memory), front to back through a buffer, in the pieces it asks for;
// JPEG alone is read whole into memory first (FootageFacts::whole).
// OpenImageIO is asked to leave unassociated alpha as it is stored; a file
// whose alpha is associated (premultiplied: a TIFF's usual ExtraSamples) is
// divided by it here, as OpenEXR's is in Exr.cpp, so that the host gets
// straight colour from both. Samples are composited as stored: no colour
// space, gamma or profile is applied.
#include <algorithm>
#include <bit>
#include <cstring>
#include <limits>
#include <memory>
#include <optional>
#include <type_traits>
#include <vector>

#include "simhost/image/Codecs.h"
#include "simhost/image/Dpx.h"
#include "simhost/image/FileRows.h"
#include "simhost/image/FootageChecks.h"
#include "simhost/image/FootageHeaders.h"
#include "simhost/image/FootageModule.h"
#include "simhost/image/PiecesInOrder.h"
#include "simhost/image/SourceReader.h"
#include "simhost/image/TiffEncoder.h"
#include "simhost/image/TiffReader.h"

namespace simhost::image {
namespace {

struct FootageFacts {
  const char* name;       // in messages
  const char* extension;  // OpenImageIO's plugin for it, and the name it is given
  bool alpha;             // the format can hold alpha
  // Alpha is straight whatever the library says: DPX records no
  // association, and this host writes it straight.
  bool straight;
  // The library's reader takes the file only from memory (OpenImageIO's
  // JPEG reader takes no other proxy): it is read whole, within the budget.
  bool whole;
};

const FootageFacts& Facts(Footage format) {
  static constexpr FootageFacts FACTS[] = {{"TIFF", "tif", true, false, false},
                                           {"JPEG", "jpg", false, false, true},
                                           {"DPX", "dpx", true, true, false},
                                           {"Targa", "tga", true, false, false},
                                           {"Radiance HDR", "hdr", false, false, false}};
  return FACTS[static_cast<int>(format)];
}

// Band rows read or written at a time, for files that are not tiled.
constexpr int32_t BAND_ROWS = 64;
// Fewer for a DPX read here on threads: each holds a band of its own, in
// memory the system must give it fresh.
constexpr int32_t DIRECT_BAND_ROWS = 16;
constexpr int MAX_CHANNELS = FOOTAGE_MAX_CHANNELS;

constexpr std::size_t MESSAGE_SIZE = 256;
// What libtiff may allocate for one thing beyond the file's length: its
// codecs' state, a chopped strip's tables.
constexpr uint64_t TIFF_ALLOCATION_SLACK = uint64_t{1} << 20;

std::string LibraryError(const std::string& what, const char* text) {
  return what + (*text ? std::string(": ") + text : "");
}

// A file opened through the module, closed when this goes. A format read
// whole is refused when the file is longer than `limit`, and so is a file
// whose header alone makes the library hold more (a JPEG's coefficients
// are allocated as it opens).
class Opened {
 public:
  Opened(Footage format, ByteSource& file, uint64_t limit) : reader_(file) {
    if (std::string problem = CheckBeforeOpening(format, file, limit, header_); !problem.empty()) {
      error_ = problem;
      return;
    }
    if (format == Footage::DPX && ReadsDpxDirectly(header_.dpx)) {
      info_ = DpxInfo(header_.dpx);
      dpx_.emplace(file, header_.dpx);
      return;
    }
    if (Facts(format).whole && !ReadWhole(format, file, limit))
      return;
    if (format == Footage::TIFF) {
      // libtiff allocates at most a strip's or a tag's bytes, which the
      // header check has bounded by the file's length.
      tiff_ = TiffReader::Open(file, header_, file.Size() + TIFF_ALLOCATION_SLACK, info_);
      if (tiff_)
        return;
    }
    std::string why;
    api_ = FootageApi(why);
    if (!api_) {
      error_ = why;
      return;
    }
    char message[MESSAGE_SIZE] = {};
    const KxFootageSource source{&reader_,
                                 file.Size(),
                                 ReadFrom,
                                 whole_.empty() ? nullptr : whole_.data(),
                                 limit == std::numeric_limits<uint64_t>::max() ? 0 : limit,
                                 MAX_CHANNELS};
    input_ = api_->open(source, Facts(format).extension, &info_, message, sizeof message);
    if (!input_) {
      error_ = LibraryError(
          std::string("corrupt, truncated or not a ") + Facts(format).name + " file", message);
    }
  }
  ~Opened() {
    if (input_)
      api_->close(input_);
  }
  Opened(const Opened&) = delete;
  Opened& operator=(const Opened&) = delete;

  bool ok() const { return input_ != nullptr || tiff_ != nullptr || dpx_; }
  // Read by libtiff, without the module.
  bool tiff() const { return tiff_ != nullptr; }
  // Read here, not by the library (a DPX of a layout Dpx.h takes).
  bool dpx() const { return dpx_.has_value(); }
  const std::string& error() const { return error_; }
  const KxFootageInfo& info() const { return info_; }
  const FootageHeader& header() const { return header_; }
  // Rows [ybegin, yend) of every channel as `type`; empty, or the library's message.
  std::string Read(bool tiled, int ybegin, int yend, int type, void* data) {
    if (tiff_)
      return tiff_->Read(ybegin, yend, static_cast<std::byte*>(data));
    if (dpx_)
      return dpx_->Read(ybegin, yend, static_cast<std::byte*>(data));
    char message[MESSAGE_SIZE] = {};
    return api_->read(input_, tiled, ybegin, yend, type, data, message, sizeof message)
               ? std::string()
               : std::string(message);
  }

 private:
  bool ReadWhole(Footage format, ByteSource& file, uint64_t limit) {
    if (file.Size() > limit) {
      error_ = "too large: a " + std::string(Facts(format).name) + " file of " +
               BytesText(file.Size()) + ", read whole, over the memory limit of " +
               BytesText(limit);
      return false;
    }
    whole_.resize(static_cast<std::size_t>(file.Size()));
    if (ReadFully(file, 0, whole_) < whole_.size()) {
      error_ = file.Failure().empty() ? "truncated: the file has shrunk since it was opened"
                                      : file.Failure();
      return false;
    }
    return true;
  }

  static size_t ReadFrom(void* context, void* bytes, size_t size, uint64_t offset) {
    auto& reader = *static_cast<SourceReader*>(context);
    reader.Seek(offset);
    reader.Read({static_cast<std::byte*>(bytes), size});
    return static_cast<size_t>(reader.Position() - offset);
  }

  SourceReader reader_;
  std::unique_ptr<TiffReader> tiff_;  // the file, read without the module
  std::vector<std::byte> whole_;      // the file, for a format read whole
  const KxFootageApi* api_ = nullptr;
  void* input_ = nullptr;
  std::optional<DpxRows> dpx_;  // a DPX read here, without the library
  KxFootageInfo info_{};
  FootageHeader header_;
  std::string error_;
};

pixels::Depth OwnDepth(const KxFootageInfo& info) {
  return info.type == KX_FOOTAGE_U8    ? pixels::Depth::U8
         : info.type == KX_FOOTAGE_U16 ? pixels::Depth::U16
                                       : pixels::Depth::F32;
}

int LibraryType(pixels::Depth depth) {
  return depth == pixels::Depth::U8    ? KX_FOOTAGE_U8
         : depth == pixels::Depth::U16 ? KX_FOOTAGE_U16
                                       : KX_FOOTAGE_FLOAT;
}

// What the file stores, as an output would be written with it.
SampleType StoredSamples(const KxFootageInfo& info) {
  if (info.type == KX_FOOTAGE_U8)
    return SampleType::UINT8;
  if (info.type == KX_FOOTAGE_U16)
    return info.bits == 10   ? SampleType::UINT10
           : info.bits == 12 ? SampleType::UINT12
                             : SampleType::UINT16;
  return info.bits == 16 ? SampleType::HALF : SampleType::FLOAT;
}

// The library's name of a TIFF's compression as an output names it.
std::string TiffCompression(const std::string& name) {
  return name == "deflate" || name == "adobe_deflate" ? "zip" : name.empty() ? "none" : name;
}

// The fewest bytes of a file that holds the pixels the header declares, or
// 0 where its compression has no bound known here (only the budget's check
// applies then). Each bound is the compression's greatest ratio:
// PackBits 128 bytes from 2, LZW a 12-bit code for at most 4096 bytes,
// deflate 1032 (zlib's), Targa's run of 128 pixels from one byte and one
// pixel, Radiance's run of 127 bytes from 2; a Huffman-coded JPEG spends at
// least a bit on each 8x8 block of its full-resolution component.
uint64_t LeastBytes(Footage format, const KxFootageInfo& info, ByteSource& file) {
  const auto pixels = static_cast<uint64_t>(info.width) * static_cast<uint64_t>(info.height);
  const int bits = std::max(1, info.bits);
  const uint64_t raw =
      pixels * static_cast<uint64_t>(info.nchannels) * static_cast<uint64_t>(bits) / 8;
  const std::string compression = info.compression;
  switch (format) {
    case Footage::TIFF:
      if (compression.empty() || compression == "none")
        return raw;
      if (compression == "packbits")
        return raw / 64;
      if (compression == "lzw")
        return raw / 2731;
      if (compression == "zip" || compression == "deflate" || compression == "adobe_deflate")
        return raw / 1032;
      return 0;
    case Footage::JPEG: {
      const int marker = JpegFrameMarker(file);
      return marker >= 0xC0 && marker <= 0xC2 ? pixels / 512 : 0;
    }
    case Footage::DPX:
      return compression.empty() || compression == "none" ? raw : 0;
    case Footage::TARGA:
      return raw / 128;
    case Footage::HDR:
      return pixels * 4 / 64;
  }
  return 0;
}

// Where a channel of the host's pixel comes from in the file's: colour
// from the first three channels that are not alpha (grey from one).
struct Layout {
  int channels = 0;
  int alpha = -1;                // the alpha channel, or none
  int colour[3] = {-1, -1, -1};  // red, green, blue; -1: black
  bool associated = false;       // colour premultiplied by alpha
};

Layout LayoutOf(const KxFootageInfo& info, bool straight) {
  Layout l;
  l.channels = info.nchannels;
  l.alpha =
      info.alpha_channel >= 0 && info.alpha_channel < info.nchannels ? info.alpha_channel : -1;
  std::vector<int> colours;
  for (int c = 0; c < info.nchannels && colours.size() < 3; ++c) {
    if (c != l.alpha)
      colours.push_back(c);
  }
  for (std::size_t i = 0; i < 3; ++i)
    l.colour[i] = colours.size() >= 3 ? colours[i] : colours.empty() ? -1 : colours[0];
  l.associated = l.alpha >= 0 && !straight && !info.unassociated;
  return l;
}

template <class T>
constexpr T FULL = std::is_floating_point_v<T> ? T(1) : std::numeric_limits<T>::max();

// Straight colour from colour premultiplied by alpha, rounded to nearest
// and at most full; colour where alpha is 0 stays as it is.
template <class T>
T Unpremultiplied(T colour, T alpha) {
  if (alpha == T(0))
    return colour;
  if constexpr (std::is_floating_point_v<T>) {
    return colour / alpha;
  } else {
    // At most 65535 * 65535 + 32767: 32-bit division, which costs less.
    const uint32_t full = FULL<T>;
    return static_cast<T>(std::min<uint32_t>(
        full, (uint32_t{colour} * full + uint32_t{alpha} / 2) / uint32_t{alpha}));
  }
}

// 16-bit samples over 0..65535 to the host's 0..32768, as FileRows does:
// (v * 32768 + 32767) / 65535, the division by 65535 as shifts and adds
// (exact for every v), which vectorise.
template <class T>
T HostRange(T v) {
  if constexpr (std::is_same_v<T, uint16_t>) {
    const uint32_t x = (uint32_t{v} << 15) + 32767u;
    return static_cast<uint16_t>((x + 1u + (x >> 16)) >> 16);
  }
  return v;
}

// One row of file pixels (the layout's channels of T) into a host row of
// ARGB at the file's depth.
// RGBA in order, straight: ARGB through fixed lanes, for the compiler to
// vectorise.
template <class T, bool FILE_RANGE>
void StraightRgbaToHost(const T* __restrict in, std::size_t width, T* __restrict out) {
  auto sample = [](T v) { return FILE_RANGE ? v : HostRange(v); };
  for (std::size_t x = 0; x < width; ++x) {
    out[4 * x] = sample(in[4 * x + 3]);
    out[4 * x + 1] = sample(in[4 * x]);
    out[4 * x + 2] = sample(in[4 * x + 1]);
    out[4 * x + 3] = sample(in[4 * x + 2]);
  }
}

// Unpremultiplied() for integers without a branch nor an integer
// division, for the compiler to vectorise: the numerator is below 2^32
// and alpha below 2^16, so a double's quotient is never within a
// rounding of the next integer, and truncating it is the exact quotient.
template <class T>
T UnpremultipliedByDouble(T colour, T alpha) {
  const uint32_t full = FULL<T>;
  const double quotient = static_cast<double>(uint32_t{colour} * full + uint32_t{alpha} / 2) /
                          static_cast<double>(alpha == T(0) ? T(1) : alpha);
  const auto straight = static_cast<T>(std::min<uint32_t>(full, static_cast<uint32_t>(quotient)));
  return alpha == T(0) ? colour : straight;
}

// RGBA in order, premultiplied: straight ARGB, as StraightRgbaToHost.
template <class T, bool FILE_RANGE>
void AssociatedRgbaToHost(const T* __restrict in, std::size_t width, T* __restrict out) {
  auto sample = [](T v) { return FILE_RANGE ? v : HostRange(v); };
  for (std::size_t x = 0; x < width; ++x) {
    const T alpha = in[4 * x + 3];
    out[4 * x] = sample(alpha);
    out[4 * x + 1] = sample(UnpremultipliedByDouble(in[4 * x], alpha));
    out[4 * x + 2] = sample(UnpremultipliedByDouble(in[4 * x + 1], alpha));
    out[4 * x + 3] = sample(UnpremultipliedByDouble(in[4 * x + 2], alpha));
  }
}

template <class T>
void RowToHost(const T* in, int32_t width, const Layout& l, bool file_range, std::byte* host) {
  auto* out = reinterpret_cast<T*>(host);
  const auto channels = static_cast<std::size_t>(l.channels);
  if (channels == 4 && l.alpha == 3 && l.colour[0] == 0 && l.colour[1] == 1 && l.colour[2] == 2) {
    const auto pixels = static_cast<std::size_t>(width);
    if (!l.associated) {
      (file_range ? StraightRgbaToHost<T, true> : StraightRgbaToHost<T, false>)(in, pixels, out);
      return;
    }
    if constexpr (!std::is_floating_point_v<T>) {
      (file_range ? AssociatedRgbaToHost<T, true> : AssociatedRgbaToHost<T, false>)(in, pixels,
                                                                                   out);
      return;
    }
  }
  for (std::size_t x = 0; x < static_cast<std::size_t>(width); ++x) {
    const T* p = in + x * channels;
    const T alpha = l.alpha >= 0 ? p[l.alpha] : FULL<T>;
    T argb[4] = {alpha, T(0), T(0), T(0)};
    for (std::size_t c = 0; c < 3; ++c) {
      if (l.colour[c] >= 0)
        argb[c + 1] = l.associated ? Unpremultiplied(p[l.colour[c]], alpha) : p[l.colour[c]];
    }
    for (std::size_t c = 0; c < 4; ++c)
      out[4 * x + c] = file_range ? argb[c] : HostRange(argb[c]);
  }
}

void RowToHost(pixels::Depth own, const std::byte* in, int32_t width, const Layout& l,
               bool file_range, std::byte* host) {
  switch (own) {
    case pixels::Depth::U8:
      return RowToHost(reinterpret_cast<const uint8_t*>(in), width, l, file_range, host);
    case pixels::Depth::U16:
      return RowToHost(reinterpret_cast<const uint16_t*>(in), width, l, file_range, host);
    case pixels::Depth::F32:
      return RowToHost(reinterpret_cast<const float*>(in), width, l, file_range, host);
  }
}

}  // namespace

std::string CheckBeforeOpening(Footage format, ByteSource& file, uint64_t limit,
                               FootageHeader& header) {
  if (std::string problem = CheckFootageHeader(format, file, header); !problem.empty())
    return problem;
  if (header.held_at_open && header.holds > limit)
    return "too large: " + header.holds_what + ", over the memory limit of " + BytesText(limit);
  return {};
}

std::string CheckOpenedFootage(Footage format, const KxFootageInfo& info,
                               const FootageHeader& header, uint64_t held, ByteSource& file,
                               const MemoryBudget& budget, ImageShape& shape) {
  const FootageFacts& facts = Facts(format);
  if (info.width <= 0 || info.height <= 0 || info.depth != 1 || info.deep) {
    return std::string("corrupt ") + facts.name + " header: " + std::to_string(info.width) + "x" +
           std::to_string(info.height) + "x" + std::to_string(info.depth) + " pixels" +
           (info.deep ? ", deep" : "");
  }
  if (info.nchannels < 1 || info.nchannels > MAX_CHANNELS) {
    return std::string(facts.name) + " of " + std::to_string(info.nchannels) +
           " channels: at most " + std::to_string(MAX_CHANNELS) + " are read";
  }
  // Strips and tiles are read whole by the library, at the file's depth,
  // and one may be the whole image.
  const ImageShape declared{info.width, info.height, OwnDepth(info), true};
  if (std::string error =
          CheckBudget(declared, ReadingBytes(declared, budget.depth) + held, budget);
      !error.empty()) {
    return error;
  }
  // Beside the image, a band of rows of every channel and what the library
  // holds for the header's strips, tiles or coefficients.
  const bool tiled = info.tile_width > 0 && info.tile_height > 0;
  const uint64_t band =
      PixelBytes(info.width, std::min(tiled ? info.tile_height : BAND_ROWS, info.height),
                 OwnDepth(info)) /
      4 * static_cast<uint64_t>(info.nchannels);
  const uint64_t decoding = ReadingBytes(declared, budget.depth) + held + band + header.holds;
  if (decoding > budget.limit) {
    return "too large: " +
           (header.holds_what.empty()
                ? std::string(facts.name) + " of " + std::to_string(info.nchannels) +
                      " channels read a band of rows at a time"
                : header.holds_what) +
           ": reading " + std::to_string(info.width) + "x" + std::to_string(info.height) +
           " pixels holds " + BytesText(decoding) + " (" + std::to_string(decoding) +
           " bytes), over the memory limit of " + BytesText(budget.limit);
  }
  const uint64_t least = LeastBytes(format, info, file);
  if (file.Size() < least) {
    return std::string("truncated ") + facts.name + ": " + std::to_string(info.width) + "x" +
           std::to_string(info.height) + " pixels need at least " + std::to_string(least) +
           " bytes, and the file holds " + std::to_string(file.Size());
  }
  if (!header.truncated.empty())
    return header.truncated;
  shape = declared;
  shape.samples = StoredSamples(info);
  if (format == Footage::TIFF)
    shape.compression = TiffCompression(info.compression);
  return {};
}

std::string PreflightFootage(Footage format, ByteSource& file, const MemoryBudget& budget,
                             ImageShape& shape) {
  Opened opened(format, file, budget.limit);
  if (!opened.ok())
    return opened.error();
  return CheckOpenedFootage(format, opened.info(), opened.header(),
                            Facts(format).whole ? file.Size() : 0, file, budget, shape);
}

std::string DecodeFootage(Footage format, ByteSource& file, pixels::Depth depth, Image& out,
                          int threads) {
  Opened opened(format, file, std::numeric_limits<uint64_t>::max());
  if (!opened.ok())
    return opened.error();
  const KxFootageInfo info = opened.info();
  if (info.width <= 0 || info.height <= 0 || info.width > MAX_IMAGE_SIDE ||
      info.height > MAX_IMAGE_SIDE || info.nchannels < 1 || info.nchannels > MAX_CHANNELS)
    return std::string(Facts(format).name) + " image of unusable size";
  const pixels::Depth own = OwnDepth(info);
  const Layout layout = LayoutOf(info, Facts(format).straight);
  const int32_t width = info.width, height = info.height;
  Image image = Image::Uninitialised(depth, width, height);
  const bool tiled = info.tile_width > 0 && info.tile_height > 0;
  const int32_t band = tiled ? info.tile_height : opened.dpx() ? DIRECT_BAND_ROWS : BAND_ROWS;
  const std::size_t file_row = static_cast<std::size_t>(width) *
                               static_cast<std::size_t>(info.nchannels) *
                               pixels::BytesPerPixel(own) / 4;
  // A band of rows at the file's depth, and the row converted from it,
  // for each thread.
  struct BandRows {
    std::unique_ptr<std::byte[]> rows;
    std::optional<RowConverter> converter;
  };
  auto band_rows = [&] {
    BandRows b;
    // Written whole by each read before a byte of it is used.
    b.rows = std::make_unique_for_overwrite<std::byte[]>(
        file_row * static_cast<std::size_t>(std::min(band, height)));
    if (own != depth)
      b.converter.emplace(own, image);
    return b;
  };
  // The band from row `top` read by `read` (rows [begin, end) into its
  // data) and converted into the image.
  auto decode_band = [&](BandRows& b, int32_t top, const auto& read) -> std::string {
    const int32_t count = std::min(band, height - top);
    const std::string error = read(top, top + count, b.rows.get());
    if (!error.empty())
      return LibraryError(std::string("corrupt or truncated ") + Facts(format).name, error.c_str());
    for (int32_t r = 0; r < count; ++r) {
      const int32_t y = top + r;
      std::byte* target = b.converter
                              ? b.converter->row()
                              : image.bytes.data() + static_cast<std::size_t>(y) *
                                                         static_cast<std::size_t>(image.rowbytes);
      RowToHost(own, b.rows.get() + static_cast<std::size_t>(r) * file_row, width, layout,
                b.converter && b.converter->FileRange(), target);
      if (b.converter)
        b.converter->Put(y);
    }
    return {};
  };
  const auto bands = static_cast<std::size_t>((height + band - 1) / band);
  // Bands read without the module are read on the threads, each with a
  // reader of its own on the file (libtiff's handle and its own strip or
  // tile, or DPX's lines), the file read one piece at a time: the module's
  // reader takes no more than one.
  const std::size_t workers =
      opened.tiff() || opened.dpx()
          ? std::clamp<std::size_t>(static_cast<std::size_t>(std::max(threads, 1)), 1, bands)
          : 1;
  if (workers == 1) {
    BandRows b = band_rows();
    for (int32_t top = 0; top < height; top += band) {
      const std::string error =
          decode_band(b, top, [&](int32_t begin, int32_t end, std::byte* data) {
            return opened.Read(tiled, info.y + begin, info.y + end, LibraryType(own), data);
          });
      if (!error.empty())
        return error;
    }
  } else {
    LockedSource shared(file);
    std::vector<std::unique_ptr<TiffReader>> tiffs;
    std::vector<std::unique_ptr<DpxRows>> dpxs;
    std::vector<BandRows> rows;
    for (std::size_t w = 0; w < workers; ++w) {
      if (opened.tiff()) {
        KxFootageInfo same{};
        tiffs.push_back(
            TiffReader::Open(shared, opened.header(), file.Size() + TIFF_ALLOCATION_SLACK, same));
        if (!tiffs.back())
          return "corrupt or truncated TIFF: libtiff cannot open it again";
      } else {
        dpxs.push_back(std::make_unique<DpxRows>(shared, opened.header().dpx));
      }
      rows.push_back(band_rows());
    }
    const std::string error = RunPieces(bands, workers, [&](std::size_t w, std::size_t i) {
      return decode_band(rows[w], static_cast<int32_t>(i) * band,
                         [&](int32_t begin, int32_t end, std::byte* data) {
                           return opened.tiff() ? tiffs[w]->Read(begin, end, data)
                                                : dpxs[w]->Read(begin, end, data);
                         });
    });
    if (!error.empty())
      return error;
  }
  out = std::move(image);
  return {};
}

namespace {

// The module's writes to the sink: at the sink's position, seeking where
// the library asks; once the sink has refused anything, nothing more.
struct SinkWrites {
  ByteSink& sink;
  bool failed = false;
  static size_t Write(void* context, const void* bytes, size_t size, uint64_t offset) {
    auto* self = static_cast<SinkWrites*>(context);
    if (self->failed || (offset != self->sink.Position() && !self->sink.Seek(offset)) ||
        !self->sink.Write(std::span(static_cast<const std::byte*>(bytes), size))) {
      self->failed = true;
      return 0;
    }
    return size;
  }
};

}  // namespace

std::string EncodeFootage(Footage format, const pixels::ConstView& view, int bits,
                          const WriteOptions& options, ByteSink& sink) {
  // DPX and TIFF (each compression the format table names) are written
  // here, JPEG by EncodeJpeg: the module writes Targa and Radiance HDR, 8
  // bits or float, on one thread.
  if (format == Footage::DPX)
    return EncodeDpx(view, bits, options, sink);
  if (format == Footage::TIFF)
    return EncodeTiff(view, bits, options, sink);
  if (!view.data || view.width <= 0 || view.height <= 0)
    return "no pixels to write";
  std::string why;
  const KxFootageApi* api = FootageApi(why);
  if (!api)
    return why;
  const FootageFacts& facts = Facts(format);
  const int channels = facts.alpha ? 4 : 3;
  const pixels::Depth file_depth = bits <= 8 ? pixels::Depth::U8 : pixels::Depth::F32;
  KxFootageOutput output{view.width, view.height, channels, LibraryType(file_depth), 0, nullptr, 0,
                         0,          0,           1};
  if (options.geometry) {
    const Geometry& g = *options.geometry;
    output.par = static_cast<float>(g.par_num) / static_cast<float>(g.par_den);
  }
  SinkWrites writes{sink};
  char message[MESSAGE_SIZE] = {};
  void* writer = api->create(facts.extension, &output, KxFootageSink{&writes, SinkWrites::Write},
                             message, sizeof message);
  if (!writer)
    return writes.failed ? SINK_FAILED : LibraryError("cannot encode", message);
  // Rows in the file's layout a band at a time: RGBA (or RGB), floats as
  // they are.
  const std::size_t sample = pixels::BytesPerPixel(file_depth) / 4;
  const std::size_t file_row =
      static_cast<std::size_t>(view.width) * static_cast<std::size_t>(channels) * sample;
  const int32_t band = std::min(BAND_ROWS, view.height);
  std::vector<std::byte> rows(file_row * static_cast<std::size_t>(band));
  std::vector<std::byte> rgba(static_cast<std::size_t>(view.width) * 4 * sample);
  SampleRowsOf sample_rows(view, bits <= 8 ? 8 : 32);
  bool ok = true;
  for (int32_t top = 0; top < view.height && ok; top += band) {
    const int32_t count = std::min(band, view.height - top);
    for (int32_t r = 0; r < count; ++r) {
      const int32_t y = top + r;
      sample_rows.Row(y, rgba.data());
      std::byte* to = rows.data() + static_cast<std::size_t>(r) * file_row;
      if (channels == 4) {
        std::memcpy(to, rgba.data(), file_row);
      } else {
        for (std::size_t x = 0; x < static_cast<std::size_t>(view.width); ++x)
          std::memcpy(to + x * 3 * sample, rgba.data() + x * 4 * sample, 3 * sample);
      }
    }
    ok = api->write(writer, top, top + count, rows.data(), message, sizeof message);
  }
  char finish_message[MESSAGE_SIZE] = {};
  const bool finished = api->finish(writer, finish_message, sizeof finish_message);
  if (writes.failed)
    return SINK_FAILED;
  if (!ok)
    return LibraryError("cannot encode", message);
  if (!finished)
    return LibraryError("cannot encode", finish_message);
  return {};
}

}  // namespace simhost::image
