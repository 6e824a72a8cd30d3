/*
 * Turns the rows asked of a TIFF into plain samples, mostly through libtiff, with LzwDecoder
 * taking the LZW strips whose layout it can handle. Open refuses a layout before a reader exists,
 * so the reading methods rely on sizes already checked. Read sends a request to the tile or the
 * strip path; both decode into chunk_ and copy the wanted part out. The strip path also remembers
 * which strip chunk_ holds and whether its differencing is still to undo, so calls that follow one
 * another down the image reuse a strip they share. Read changes this state without a lock, so
 * calls on one reader must not overlap.
 */
#include "simhost/image/TiffReader.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

namespace simhost::image {
namespace {

// The compressions read here, as OpenImageIO names them (both deflates
// "zip"); libtiff undoes their predictors itself.
const char* CompressionName(uint16_t compression) {
  switch (compression) {
    case COMPRESSION_NONE:
      return "none";
    case COMPRESSION_LZW:
      return "lzw";
    case COMPRESSION_ADOBE_DEFLATE:
    case COMPRESSION_DEFLATE:
      return "zip";
    case COMPRESSION_PACKBITS:
      return "packbits";
    default:
      // Null makes Layout refuse the file, so a compression named here becomes one that Open
      // accepts.
      return nullptr;
  }
}

// The samples' type as the module gives it, or -1 for one not read here.
int SampleType(uint16_t bits, uint16_t format) {
  if (format == SAMPLEFORMAT_UINT && bits == 8)
    return KX_FOOTAGE_U8;
  if (format == SAMPLEFORMAT_UINT && bits == 16)
    return KX_FOOTAGE_U16;
  if (format == SAMPLEFORMAT_IEEEFP && bits == 32)
    return KX_FOOTAGE_FLOAT;
  // Half floats, for one, end here. The constructor sizes samples by this type as 1, 2 or else 4
  // bytes, so a new type needs its size there too.
  return -1;
}

// Which sample is alpha, as OpenImageIO tells it: the fourth of four or
// more samples (its default names R, G, B, A) unless ExtraSamples marks it
// as unspecified; else the extra sample marked as alpha, associated or
// not. False for a file of two such marks, whose reading is not settled.
bool AlphaOf(uint16_t samples, uint16_t extras, const uint16_t* extra, int& alpha,
             bool& unassociated) {
  alpha = samples >= 4 ? 3 : -1;
  unassociated = false;
  int marked = 0;
  // The extra samples are the last of a pixel, and c is the index of each within it: 5 samples
  // with 2 extras give c = 3, then 4.
  for (int i = 0, c = samples - extras; i < extras; ++i, ++c) {
    if (extra[i] == EXTRASAMPLE_ASSOCALPHA || extra[i] == EXTRASAMPLE_UNASSALPHA) {
      alpha = c;
      unassociated = extra[i] == EXTRASAMPLE_UNASSALPHA;
      ++marked;
    } else if (alpha == c) {
      // Takes back the default: 4 samples whose one extra is unspecified start at alpha = 3 and
      // end at -1. A later extra marked as alpha can still set it.
      alpha = -1;
    }
  }
  return marked <= 1;
}

// The facts of the directory's layout, or false where it is not one read
// here: grey (MinIsBlack) or RGB, with any samples beside (colour from the
// first three that are not alpha, as Footage.cpp's LayoutOf takes them).
bool Layout(TIFF* tiff, bool extra_samples_tagged, KxFootageInfo& info) {
  uint16_t planar = 0, photometric = 0, samples = 0, bits = 0, format = 0, compression = 0;
  uint32_t width = 0, height = 0;
  // The defaulted calls give the standard's value where a tag is absent; photometric, width and
  // height are asked without one, so a file lacking any of them is refused.
  if (!TIFFGetFieldDefaulted(tiff, TIFFTAG_PLANARCONFIG, &planar) ||
      planar != PLANARCONFIG_CONTIG || !TIFFGetField(tiff, TIFFTAG_PHOTOMETRIC, &photometric) ||
      !TIFFGetFieldDefaulted(tiff, TIFFTAG_SAMPLESPERPIXEL, &samples) ||
      !TIFFGetFieldDefaulted(tiff, TIFFTAG_BITSPERSAMPLE, &bits) ||
      !TIFFGetFieldDefaulted(tiff, TIFFTAG_SAMPLEFORMAT, &format) ||
      !TIFFGetFieldDefaulted(tiff, TIFFTAG_COMPRESSION, &compression) ||
      !TIFFGetField(tiff, TIFFTAG_IMAGEWIDTH, &width) ||
      !TIFFGetField(tiff, TIFFTAG_IMAGELENGTH, &height))
    return false;
  const int colours = photometric == PHOTOMETRIC_MINISBLACK ? 1
                      : photometric == PHOTOMETRIC_RGB      ? 3
                                                            : 0;
  const int type = SampleType(bits, format);
  const char* name = CompressionName(compression);
  // The codec check matters because libtiff can be built without zlib or others. As colours is 1
  // or 3 past this point, samples is at least 1, which the constructor needs to divide by
  // nchannels.
  if (colours == 0 || type < 0 || !name || !TIFFIsCODECConfigured(compression) ||
      samples < colours || samples > FOOTAGE_MAX_CHANNELS)
    return false;
  uint16_t extras = 0;
  uint16_t* extra = nullptr;
  // With extras at 0, AlphaOf does not touch the pointer, which may still be null. The array
  // belongs to libtiff and is not freed here.
  if (!extra_samples_tagged || !TIFFGetField(tiff, TIFFTAG_EXTRASAMPLES, &extras, &extra))
    extras = 0;
  int alpha = -1;
  bool unassociated = false;
  // The count is compared first, since more extras than samples would start AlphaOf at a negative
  // index.
  if (extras > samples || !AlphaOf(samples, extras, extra, alpha, unassociated))
    return false;
  info = KxFootageInfo{};
  // A width or height above 2147483647 turns negative here, and Open then refuses it.
  info.width = static_cast<int>(width);
  info.height = static_cast<int>(height);
  info.depth = 1;
  info.nchannels = samples;
  info.alpha_channel = alpha;
  info.unassociated = unassociated;
  info.type = type;
  info.bits = bits;
  if (TIFFIsTiled(tiff)) {
    uint32_t tile_width = 0, tile_height = 0;
    TIFFGetField(tiff, TIFFTAG_TILEWIDTH, &tile_width);
    TIFFGetField(tiff, TIFFTAG_TILELENGTH, &tile_height);
    // A tile width above zero is how the constructor tells tiles from strips, and ReadTiles
    // divides by the height and steps by both.
    if (tile_width == 0 || tile_height == 0)
      return false;
    info.tile_width = static_cast<int>(tile_width);
    info.tile_height = static_cast<int>(tile_height);
  }
  std::snprintf(info.compression, sizeof info.compression, "%s", name);
  return true;
}

}  // namespace

std::unique_ptr<TiffReader> TiffReader::Open(ByteSource& file, const FootageHeader& header,
                                             uint64_t max_allocation, KxFootageInfo& info) {
  auto handle = std::make_unique<TiffHandle>(file, max_allocation);
  if (!handle->ok() || !Layout(handle->get(), header.tiff_extra_samples, info) || info.width <= 0 ||
      info.height <= 0)
    return nullptr;
  // The constructor is private, out of make_unique's reach. The reader keeps a reference to
  // `file`, which must outlive it.
  return std::unique_ptr<TiffReader>(new TiffReader(std::move(handle), file, info));
}

TiffReader::TiffReader(std::unique_ptr<TiffHandle> handle, ByteSource& file,
                       const KxFootageInfo& info)
    : handle_(std::move(handle)),
      file_(file),
      width_(info.width),
      height_(info.height),
      tiled_(info.tile_width > 0),
      pixel_bytes_(static_cast<std::size_t>(info.nchannels) * (info.type == KX_FOOTAGE_U8    ? 1
                                                               : info.type == KX_FOOTAGE_U16 ? 2
                                                                                             : 4)) {
  if (tiled_) {
    chunk_width_ = info.tile_width;
    chunk_height_ = info.tile_height;
  } else {
    uint32_t rows = 0;
    // Without the tag libtiff gives 4294967295, meaning one strip for the whole image; the clamp
    // makes that height_, and a 0 becomes 1, so ReadStrips can divide by it.
    TIFFGetFieldDefaulted(handle_->get(), TIFFTAG_ROWSPERSTRIP, &rows);
    chunk_width_ = width_;
    chunk_height_ =
        static_cast<int32_t>(std::clamp<uint32_t>(rows, 1, static_cast<uint32_t>(height_)));
    uint16_t compression = 0, predictor = PREDICTOR_NONE;
    TIFFGetFieldDefaulted(handle_->get(), TIFFTAG_COMPRESSION, &compression);
    TIFFGetFieldDefaulted(handle_->get(), TIFFTAG_PREDICTOR, &predictor);
    samples_ = info.nchannels;
    sample_bytes_ = static_cast<int>(pixel_bytes_) / info.nchannels;
    differenced_ = predictor == PREDICTOR_HORIZONTAL;
    // Raw strips come in the file's byte order, so samples wider than a byte qualify only if that
    // is the machine's. Differenced 32-bit samples and the floating-point predictor stay with
    // libtiff.
    own_lzw_ = compression == COMPRESSION_LZW &&
               (sample_bytes_ == 1 || !TIFFIsByteSwapped(handle_->get())) &&
               (predictor == PREDICTOR_NONE || (differenced_ && sample_bytes_ <= 2));
  }
}

std::string TiffReader::Failed(const char* what) const {
  // A failure of the source comes first, as libtiff's own message may only be its consequence;
  // `what` serves when neither has one.
  if (!file_.Failure().empty())
    return file_.Failure();
  return handle_->error().empty() ? std::string(what) : handle_->error();
}

std::string TiffReader::Read(int32_t ybegin, int32_t yend, std::byte* data) {
  if (ybegin < 0 || yend > height_ || ybegin >= yend)
    return "no such rows";
  return tiled_ ? ReadTiles(ybegin, yend, data) : ReadStrips(ybegin, yend, data);
}

std::string TiffReader::ReadStrips(int32_t ybegin, int32_t yend, std::byte* data) {
  // Resizing keeps the leading bytes, so a strip held from an earlier Read is still usable.
  const std::size_t row = static_cast<std::size_t>(width_) * pixel_bytes_;
  // Written whole by each strip's read before a byte of it is used.
  chunk_.resize(row * static_cast<std::size_t>(chunk_height_));
  for (int32_t y = ybegin; y < yend;) {
    const int32_t strip = y / chunk_height_;
    const int32_t first = strip * chunk_height_;
    // The last strip may be short: 100 rows in strips of 16 leave strip 6 starting at row 96 with
    // 4 rows.
    const int32_t rows = std::min(chunk_height_, height_ - first);
    if (chunk_held_ != strip) {
      // Cleared before decoding, so that a failure halfway does not leave chunk_ passing for the
      // strip it held before.
      chunk_held_ = -1;
      if (std::string error =
              DecodeStrip(static_cast<uint32_t>(strip), row * static_cast<std::size_t>(rows));
          !error.empty())
        return error;
      chunk_held_ = strip;
    }
    const int32_t end = std::min(yend, first + rows);
    CopyRows(chunk_.data() + static_cast<std::size_t>(y - first) * row,
             static_cast<std::size_t>(end - y), data + static_cast<std::size_t>(y - ybegin) * row);
    y = end;
  }
  return {};
}

std::string TiffReader::DecodeStrip(uint32_t strip, std::size_t bytes) {
  TIFF* tiff = handle_->get();
  if (own_lzw_) {
    // No more than the file holds, whatever the strip's count says.
    const uint64_t count = std::min<uint64_t>(TIFFGetStrileByteCount(tiff, strip), file_.Size());
    raw_.resize(static_cast<std::size_t>(count));
    if (count == 0 || TIFFReadRawStrip(tiff, strip, raw_.data(), static_cast<tmsize_t>(count)) !=
                          static_cast<tmsize_t>(count))
      return Failed("a strip ends before its rows");
    // Old LZW falls through to libtiff, which reads the strip again for itself.
    if (!IsOldLzw(raw_)) {
      chunk_.resize(bytes + LzwDecoder::SLACK);
      // The rows stay differenced in chunk_ and are undone on the way out, so a held strip can be
      // copied from again.
      chunk_differenced_ = differenced_;
      return lzw_.Decode(raw_, chunk_.data(), bytes);
    }
  }
  // libtiff undoes the predictor itself.
  chunk_differenced_ = false;
  chunk_.resize(bytes);
  // libtiff returns -1 on an error, so this one comparison catches both that and a short strip.
  if (TIFFReadEncodedStrip(tiff, strip, chunk_.data(), static_cast<tmsize_t>(bytes)) <
      static_cast<tmsize_t>(bytes))
    return Failed("a strip ends before its rows");
  return {};
}

namespace {

// One row's horizontal differencing undone, from `in` to `out`.
template <class T>
void Undifferenced(const std::byte* in, std::size_t samples, std::size_t pixel, std::byte* out) {
  // The first pixel has no left neighbour and is stored as it is.
  for (std::size_t i = 0; i < std::min(pixel, samples) * sizeof(T); ++i)
    out[i] = in[i];
  auto* o = reinterpret_cast<T*>(out);
  T sample;
  for (std::size_t i = pixel; i < samples; ++i) {
    std::memcpy(&sample, in + i * sizeof(T), sizeof(T));
    // Adds to the sum already in `out`, not to the input, and wraps at T's range: 8-bit RGB 10,
    // 20, 30 followed by 5, 250, 0 gives 15, 14, 30.
    o[i] = static_cast<T>(o[i - pixel] + sample);
  }
}

}  // namespace

void TiffReader::CopyRows(const std::byte* rows, std::size_t count, std::byte* data) const {
  const std::size_t row = static_cast<std::size_t>(width_) * pixel_bytes_;
  // Differencing restarts on each row, so the copy may begin at any row of a strip.
  if (!chunk_differenced_) {
    std::memcpy(data, rows, count * row);
    return;
  }
  const std::size_t samples = static_cast<std::size_t>(width_) * static_cast<std::size_t>(samples_);
  for (std::size_t r = 0; r < count; ++r) {
    // Differenced rows reach here only through own_lzw_, which limits them to samples of 1 or 2
    // bytes.
    if (sample_bytes_ == 1)
      Undifferenced<uint8_t>(rows + r * row, samples, static_cast<std::size_t>(samples_),
                             data + r * row);
    else
      Undifferenced<uint16_t>(rows + r * row, samples, static_cast<std::size_t>(samples_),
                              data + r * row);
  }
}

std::string TiffReader::ReadTiles(int32_t ybegin, int32_t yend, std::byte* data) {
  const std::size_t row = static_cast<std::size_t>(width_) * pixel_bytes_;
  const std::size_t tile_row = static_cast<std::size_t>(chunk_width_) * pixel_bytes_;
  const auto tile_bytes = static_cast<tmsize_t>(tile_row * static_cast<std::size_t>(chunk_height_));
  chunk_.resize(static_cast<std::size_t>(tile_bytes));
  // Starts at the top of the tile row holding ybegin: row 100 with tiles 64 high gives 64. Tiles
  // are not kept between calls, so a request that ends inside a tile row has it decoded again by
  // the next.
  for (int32_t top = ybegin / chunk_height_ * chunk_height_; top < yend; top += chunk_height_) {
    for (int32_t left = 0; left < width_; left += chunk_width_) {
      const uint32_t tile = TIFFComputeTile(handle_->get(), static_cast<uint32_t>(left),
                                            static_cast<uint32_t>(top), 0, 0);
      // Tiles at the right and bottom edges are stored padded to full size, so a whole tile is
      // expected there too.
      if (TIFFReadEncodedTile(handle_->get(), tile, chunk_.data(), tile_bytes) < tile_bytes)
        return Failed("a tile ends before its pixels");
      // Leaves the padding out: at width 100 with tiles 64 wide, the second tile gives 36 pixels.
      const std::size_t across =
          static_cast<std::size_t>(std::min(chunk_width_, width_ - left)) * pixel_bytes_;
      for (int32_t y = std::max(top, ybegin); y < std::min(yend, top + chunk_height_); ++y) {
        std::memcpy(data + static_cast<std::size_t>(y - ybegin) * row +
                        static_cast<std::size_t>(left) * pixel_bytes_,
                    chunk_.data() + static_cast<std::size_t>(y - top) * tile_row, across);
      }
    }
  }
  return {};
}

}  // namespace simhost::image
