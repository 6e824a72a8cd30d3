// JPEG written with libjpeg, as OpenImageIO's writer made this host's
// files: quality 98, libjpeg's default 4:2:0 chroma subsampling and its
// standard Huffman tables, JFIF density for the pixel aspect ratio. An
// image of more than one band (BAND_BYTES of rows) is coded band by band
// on the run's threads: a restart marker after every row of MCUs makes
// each band's entropy-coded data independent of the others' (the DC
// predictions start again at each marker), so the bands, each compressed
// by a libjpeg of its own, are joined in order with the markers numbered
// as one libjpeg would have numbered them. The bands depend on the image's
// size alone, so the file's bytes do not depend on the number of threads.
#include <algorithm>
#include <cmath>
#include <optional>
#include <span>
#include <vector>

#include "simhost/image/Codecs.h"
#include "simhost/image/FileRows.h"
#include "simhost/image/JpegLibrary.h"
#include "simhost/image/PiecesInOrder.h"

namespace simhost::image {
namespace {

constexpr int QUALITY = 98;
// 4:2:0 has MCUs of 16x16 pixels.
constexpr int32_t MCU_ROWS = 16;
// About this many bytes of rows (as RGBA) per band: a few MCU rows of an
// HD frame, so that one frame keeps 15 threads busy, and a small image
// stays one band (no restart markers, as OpenImageIO writes it).
constexpr std::size_t BAND_BYTES = std::size_t{384} << 10;

// JFIF's pixels per unit across (X) and down (Y), of no unit, for the
// pixel aspect ratio: a pixel's width over its height is Y over X. 72 for
// the side with more pixels a unit and 72 times the ratio (or over it)
// for the other, rounded. Without a ratio, libjpeg's 1:1.
void SetDensity(jpeg_compress_struct& info, const WriteOptions& options) {
  if (!options.geometry)
    return;
  const double ratio = static_cast<double>(options.geometry->par_num) /
                       static_cast<double>(options.geometry->par_den);
  const auto density = static_cast<UINT16>(
      std::clamp(std::lround(72.0 * (ratio >= 1 ? ratio : 1 / ratio)), 1L, 65535L));
  info.density_unit = 0;
  info.X_density = ratio >= 1 ? 72 : density;
  info.Y_density = ratio >= 1 ? density : 72;
}

// Rows [first, end) of the view compressed as an image of their own
// (restart markers after each MCU row where `restarts`); empty, or
// libjpeg's or the sink's complaint.
std::string Compress(const pixels::ConstView& view, int32_t first, int32_t end,
                     const WriteOptions& options, bool restarts, ByteSink& sink) {
  JpegWriting writing(sink);
  jpeg_compress_struct& info = writing.info();
  info.image_width = static_cast<JDIMENSION>(view.width);
  info.image_height = static_cast<JDIMENSION>(end - first);
  // The host's 8-bit ARGB as it is, alpha skipped; another depth through
  // FileRowsOf's RGBA.
  const bool host_rows = view.depth == pixels::Depth::U8;
  info.input_components = 4;
  info.in_color_space = host_rows ? JCS_EXT_XRGB : JCS_EXT_RGBX;
  if (!JpegSetDefaults(info, QUALITY))
    return writing.Error();
  SetDensity(info, options);
  if (restarts)
    info.restart_in_rows = 1;
  if (!JpegStartCompress(info))
    return writing.Error();
  std::optional<FileRowsOf> converted;
  std::vector<JSAMPLE> row;
  if (!host_rows) {
    converted.emplace(view, 8);
    row.resize(FileRowBytes(view.width, 8));
  }
  // libjpeg reads the rows it is given and never writes them.
  auto* pixels = static_cast<JSAMPLE*>(const_cast<void*>(view.data));
  for (int32_t y = first; y < end; ++y) {
    JSAMPROW pointer = row.data();
    if (converted)
      converted->Row(y, reinterpret_cast<std::byte*>(row.data()));
    else
      pointer = pixels + static_cast<std::ptrdiff_t>(y) * view.rowbytes;
    if (!JpegWriteRows(info, &pointer, 1))
      return writing.Error();
  }
  return JpegFinishCompress(info) ? std::string() : writing.Error();
}

// Empty, the sink's refusal, or libjpeg's complaint as a codec's.
std::string Failed(const std::string& why) {
  return why.empty() || why == SINK_FAILED ? why : "cannot encode JPEG: " + why;
}

// Where a band's scan data starts: past its start of scan's header. Its
// frame header's height, at `sof_height`. libjpeg wrote the markers, so
// each has its length.
std::optional<std::size_t> ScanData(const std::vector<std::byte>& file, std::size_t& sof_height) {
  std::size_t at = 2;
  while (at + 4 <= file.size() && file[at] == std::byte{0xFF}) {
    const auto marker = std::to_integer<int>(file[at + 1]);
    const std::size_t length = std::to_integer<std::size_t>(file[at + 2]) << 8 |
                               std::to_integer<std::size_t>(file[at + 3]);
    if (marker == 0xC0)
      sof_height = at + 5;
    at += 2 + length;
    if (marker == 0xDA)
      return at <= file.size() ? std::optional(at) : std::nullopt;
  }
  return std::nullopt;
}

// Bands compressed apart and joined: the first band's headers (with the
// whole image's height), then every band's scan data, a restart marker
// between each two, all numbered in turn modulo 8, then the end of image.
class JoinedBands {
 public:
  explicit JoinedBands(ByteSink& sink, int32_t height) : sink_(sink), height_(height) {}

  // A band's file; empty, or what went wrong.
  std::string Put(std::vector<std::byte>& band) {
    std::size_t sof_height = 0;
    const std::optional<std::size_t> scan = ScanData(band, sof_height);
    if (!scan || band.size() < *scan + 2 || !sof_height)
      return Failed("libjpeg wrote a band without a scan");
    if (first_) {
      band[sof_height] = static_cast<std::byte>(height_ >> 8);
      band[sof_height + 1] = static_cast<std::byte>(height_ & 0xFF);
      if (!sink_.Write({band.data(), *scan}))
        return SINK_FAILED;
    } else {
      const std::byte restart[2] = {std::byte{0xFF}, NextRestart()};
      if (!sink_.Write(restart))
        return SINK_FAILED;
    }
    first_ = false;
    // The scan data, without the end of image after it. A 0xFF there is
    // followed by 0 (a stuffed byte) or by a marker, libjpeg's restarts.
    const std::size_t end = band.size() - 2;
    for (std::size_t i = *scan; i + 1 < end; ++i) {
      const auto next = std::to_integer<int>(band[i + 1]);
      if (band[i] == std::byte{0xFF} && next >= 0xD0 && next <= 0xD7)
        band[++i] = NextRestart();
    }
    return sink_.Write({band.data() + *scan, end - *scan}) ? std::string() : SINK_FAILED;
  }

  std::string Finish() {
    const std::byte end[2] = {std::byte{0xFF}, std::byte{JPEG_EOI}};
    return sink_.Write(end) ? std::string() : SINK_FAILED;
  }

 private:
  std::byte NextRestart() { return static_cast<std::byte>(0xD0 + restarts_++ % 8); }

  ByteSink& sink_;
  int32_t height_;
  bool first_ = true;
  unsigned restarts_ = 0;
};

}  // namespace

std::string EncodeJpeg(const pixels::ConstView& view, const WriteOptions& options, ByteSink& sink) {
  if (!view.data || view.width <= 0 || view.height <= 0)
    return "no pixels to write";
  const std::size_t row_bytes = FileRowBytes(view.width, 8);
  const auto band_rows = static_cast<int32_t>(
      std::max<std::size_t>(1, BAND_BYTES / (row_bytes * MCU_ROWS)) * MCU_ROWS);
  if (view.height <= band_rows)
    return Failed(Compress(view, 0, view.height, options, false, sink));
  // JPEG's frame header holds 16-bit sides; libjpeg refuses more.
  if (view.height > 65535)
    return Failed("an image of more than 65535 rows");
  const auto count = static_cast<std::size_t>((view.height + band_rows - 1) / band_rows);
  // Each band's file is kept apart until it is joined: the scheduler's
  // own buffers are for bytes that are written as they are.
  std::vector<MemorySink> files(count);
  std::vector<std::string> errors(count);
  JoinedBands joined(sink, view.height);
  std::string error;
  const PiecesEnd end = MakePiecesInOrder(
      count, static_cast<std::size_t>(std::max(options.threads, 1)),
      [&](std::size_t, std::size_t band, DeflatedBytes&) {
        const int32_t first = static_cast<int32_t>(band) * band_rows;
        errors[band] = Compress(view, first, std::min(view.height, first + band_rows), options,
                                true, files[band]);
        return errors[band].empty();
      },
      [&](std::size_t band, std::span<const std::byte>) {
        error = joined.Put(files[band].bytes());
        files[band] = MemorySink();
        return error.empty();
      });
  if (end == PiecesEnd::MAKE_FAILED) {
    const auto failed =
        std::find_if(errors.begin(), errors.end(), [](const std::string& e) { return !e.empty(); });
    return Failed(failed == errors.end() ? "a band could not be coded" : *failed);
  }
  return error.empty() ? joined.Finish() : error;
}

}  // namespace simhost::image
