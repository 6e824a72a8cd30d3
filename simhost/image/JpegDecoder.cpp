// JPEG read with libjpeg: files of one grey component, or three of YCbCr
// or RGB, at 8 bits, decoded as libjpeg's defaults do (OpenImageIO's
// reader keeps them too: the slow integer DCT, fancy upsampling), a few
// rows at a time, the file read in pieces as libjpeg asks. Anything else
// (CMYK, YCCK, 12 bits) goes to OpenImageIO's path (Footage.cpp), which
// also decides whether it reads the file at all. Both pass the same
// checks, FootageChecks.h's, before and after the header is read.
#include <algorithm>
#include <limits>
#include <optional>
#include <vector>

#include "simhost/image/Codecs.h"
#include "simhost/image/FootageChecks.h"
#include "simhost/image/JpegLibrary.h"
#include "simhost/image/LockedSource.h"
#include "simhost/image/PiecesInOrder.h"

namespace simhost::image {
namespace {

// A JPEG's header read by libjpeg after the checks before it.
class OpenedJpeg {
 public:
  OpenedJpeg(ByteSource& file, uint64_t limit) : reader_(file), reading_(reader_) {
    error_ = CheckBeforeOpening(Footage::JPEG, file, limit, header_);
    if (!error_.empty())
      return;
    if (!JpegReadHeader(reading_.info())) {
      error_ = "corrupt, truncated or not a JPEG file: " + reading_.Error();
      return;
    }
    const jpeg_decompress_struct& info = reading_.info();
    const bool grey = info.num_components == 1 && info.jpeg_color_space == JCS_GRAYSCALE;
    const bool colour = info.num_components == 3 &&
                        (info.jpeg_color_space == JCS_YCbCr || info.jpeg_color_space == JCS_RGB);
    direct_ = info.data_precision == 8 && (grey || colour);
    footage_ = KxFootageInfo{};
    footage_.width = static_cast<int>(info.image_width);
    footage_.height = static_cast<int>(info.image_height);
    footage_.depth = 1;
    footage_.nchannels = grey ? 1 : 3;
    footage_.alpha_channel = -1;
    footage_.type = KX_FOOTAGE_U8;
    footage_.bits = 8;
  }

  bool ok() const { return error_.empty(); }
  const std::string& error() const { return error_; }
  // Read here; otherwise through OpenImageIO.
  bool direct() const { return direct_; }
  const KxFootageInfo& footage() const { return footage_; }
  const FootageHeader& header() const { return header_; }
  JpegReading& reading() { return reading_; }

 private:
  SourceReader reader_;
  JpegReading reading_;
  FootageHeader header_;
  KxFootageInfo footage_{};
  bool direct_ = false;
  std::string error_;
};

std::string Corrupt(const std::string& why) {
  return "corrupt or truncated JPEG: " + why;
}

}  // namespace

std::string PreflightJpeg(ByteSource& file, const MemoryBudget& budget, ImageShape& shape) {
  OpenedJpeg opened(file, budget.limit);
  if (!opened.ok())
    return opened.error();
  if (!opened.direct())
    return PreflightFootage(Footage::JPEG, file, budget, shape);
  return CheckOpenedFootage(Footage::JPEG, opened.footage(), opened.header(), 0, file, budget,
                            shape);
}

namespace {

// Rows [first, end) of the file's image into `image` by a decompressor of
// its own, which passes over the rows above `first`. Empty, or why not.
std::string DecodeRows(OpenedJpeg& opened, int32_t first, int32_t end, Image& image) {
  jpeg_decompress_struct& info = opened.reading().info();
  // libjpeg-turbo makes the host's 8-bit ARGB itself, grey spread and
  // alpha opaque: straight into the image's rows at 8 bits, otherwise
  // into a row converted to the depth.
  info.out_color_space = JCS_EXT_ARGB;
  if (!JpegStartDecompress(info))
    return Corrupt(opened.reading().Error());
  if (static_cast<int32_t>(info.output_width) != image.width ||
      static_cast<int32_t>(info.output_height) != image.height)
    return Corrupt("its size changed between two reads");
  JDIMENSION skipped = 0;
  if (first > 0 && (!JpegSkipRows(info, static_cast<JDIMENSION>(first), skipped) ||
                    skipped != static_cast<JDIMENSION>(first)))
    return Corrupt(opened.reading().Error());
  std::optional<RowConverter> converter;
  if (image.depth != pixels::Depth::U8)
    converter.emplace(pixels::Depth::U8, image);
  // As many rows as libjpeg makes at once, where they go straight.
  const auto most = static_cast<int32_t>(converter ? 1 : std::max(info.rec_outbuf_height, 1));
  std::vector<JSAMPROW> rows(static_cast<std::size_t>(most));
  for (int32_t y = first; y < end;) {
    const int32_t count = std::min(most, end - y);
    for (int32_t r = 0; r < count; ++r) {
      rows[static_cast<std::size_t>(r)] = reinterpret_cast<JSAMPROW>(
          converter ? converter->row()
                    : image.bytes.data() + static_cast<std::size_t>(y + r) *
                                               static_cast<std::size_t>(image.rowbytes));
    }
    JDIMENSION got = 0;
    if (!JpegReadRows(info, rows.data(), static_cast<JDIMENSION>(count), got))
      return Corrupt(opened.reading().Error());
    if (got == 0)
      return Corrupt("libjpeg gave no rows");
    if (converter)
      converter->Put(y);
    y += static_cast<int32_t>(got);
  }
  return {};
}

// Rows a band holds at the least: below this, passing over the rows above
// costs more than the band's threads save.
constexpr int32_t LEAST_BAND_ROWS = 128;

}  // namespace

std::string DecodeJpeg(ByteSource& file, pixels::Depth depth, Image& out, int threads) {
  OpenedJpeg opened(file, std::numeric_limits<uint64_t>::max());
  if (!opened.ok())
    return opened.error();
  if (!opened.direct())
    return DecodeFootage(Footage::JPEG, file, depth, out);
  const jpeg_decompress_struct& info = opened.reading().info();
  const auto width = static_cast<int32_t>(info.image_width);
  const auto height = static_cast<int32_t>(info.image_height);
  if (width <= 0 || height <= 0 || width > MAX_IMAGE_SIDE || height > MAX_IMAGE_SIDE)
    return "JPEG image of unusable size";
  Image image = Image::Uninitialised(depth, width, height);
  // A sequential file's bands decode on the threads, each by a
  // decompressor of its own on the file (read one piece at a time) that
  // entropy-decodes the rows above its band to pass over them: the
  // entropy-coded data has no restart markers to start from. A
  // progressive file is decoded whole by one: each would hold all of its
  // coefficients.
  const int32_t bands =
      info.progressive_mode ? 1 : std::clamp(height / LEAST_BAND_ROWS, 1, std::max(threads, 1));
  std::string error;
  if (bands == 1) {
    error = DecodeRows(opened, 0, height, image);
  } else {
    LockedSource shared(file);
    const int32_t rows = (height + bands - 1) / bands;
    error = RunPieces(static_cast<std::size_t>(bands), static_cast<std::size_t>(bands),
                      [&](std::size_t, std::size_t band) {
                        const int32_t first = static_cast<int32_t>(band) * rows;
                        OpenedJpeg own(shared, std::numeric_limits<uint64_t>::max());
                        return own.ok()
                                   ? DecodeRows(own, first, std::min(height, first + rows), image)
                                   : own.error();
                      });
  }
  if (!error.empty())
    return error;
  out = std::move(image);
  return {};
}

}  // namespace simhost::image
