/*
 * Encodes an RGBA view as a TIFF file into a sink. EncodeTiff checks the request, opens a libtiff
 * handle on the sink, sets the directory's fields and cuts the picture into strips. Each worker
 * has its own StripMaker, which turns rows into a strip's bytes, and a second callback hands those
 * bytes to libtiff. The fields must be set before the first strip, and Close comes last because it
 * writes the directory. The returned text is the error, empty on success.
 */
#include "simhost/image/TiffEncoder.h"

#include <libdeflate.h>

#include <algorithm>
#include <bit>
#include <cstring>
#include <memory>
#include <vector>

#include "simhost/image/FileRows.h"
#include "simhost/image/PiecesInOrder.h"
#include "simhost/image/TiffHandle.h"
#include "simhost/image/TiffLzw.h"

namespace simhost::image {
namespace {

// Also the distance the predictors reach back: one pixel in samples for integers, and in bytes
// within a plane for floats.
constexpr int SAMPLES = 4;
// libtiff's deflate level when none is asked for: zlib's default (6),
// which libtiff gives libdeflate as 7, for strips as small as zlib's.
constexpr int DEFLATE_LEVEL = 7;

// `ours` decides three things that must agree: whether StripMaker compresses, whether the
// predictor tag is set, and whether the strip is written raw or through libtiff's encoder.
struct Scheme {
  const char* name;
  uint16_t compression;
  bool ours;  // compressed here, on threads; otherwise by libtiff
};
constexpr Scheme SCHEMES[] = {{"zip", COMPRESSION_ADOBE_DEFLATE, true},
                              {"lzw", COMPRESSION_LZW, true},
                              {"packbits", COMPRESSION_PACKBITS, false},
                              {"none", COMPRESSION_NONE, false}};

// An empty name means zip. Names match exactly, and an unknown one gives null, which EncodeTiff
// reports.
const Scheme* SchemeNamed(const std::string& name) {
  const std::string wanted = name.empty() ? "zip" : name;
  for (const Scheme& s : SCHEMES) {
    if (wanted == s.name)
      return &s;
  }
  return nullptr;
}

// Horizontal differencing (predictor 2) of one row of RGBA samples.
template <class T>
void Differenced(std::byte* row, std::size_t samples) {
  auto* v = reinterpret_cast<T*>(row);
  // Runs from the right so that the sample one pixel back still holds its original value. The
  // first pixel stays as it is, and differences wrap: 8-bit reds 10, 13, 12 become 10, 3, 255.
  for (std::size_t i = samples; i-- > SAMPLES;)
    v[i] = static_cast<T>(v[i] - v[i - SAMPLES]);
}

// The floating-point predictor (3) of one row: each sample's bytes spread
// over planes, the most significant first, then the planes' bytes
// differenced a pixel apart, as libtiff's encoder does.
void FloatDifferenced(std::byte* row, std::size_t samples, std::vector<std::byte>& scratch) {
  const std::size_t bytes = samples * 4;
  // The spreading below writes all over the row, so it reads from a copy.
  scratch.assign(row, row + bytes);
  for (std::size_t i = 0; i < samples; ++i) {
    for (std::size_t b = 0; b < 4; ++b) {
      // On a little-endian machine byte 3 is the most significant and goes to plane 0. With 8
      // samples, sample 2's byte 3 lands at row[2] and its byte 0 at row[26].
      const std::size_t plane = std::endian::native == std::endian::little ? 3 - b : b;
      row[plane * samples + i] = scratch[4 * i + b];
    }
  }
  auto* u = reinterpret_cast<uint8_t*>(row);
  // Within a plane, four bytes back is the same channel of the pixel before. The loop runs on
  // across plane boundaries, and from the right for the same reason as in Differenced.
  for (std::size_t i = bytes; i-- > SAMPLES;)
    u[i] = static_cast<uint8_t>(u[i] - u[i - SAMPLES]);
}

struct Compressor {
  void operator()(libdeflate_compressor* c) const { libdeflate_free_compressor(c); }
};

// One thread's means of making strips.
class StripMaker {
 public:
  StripMaker(const pixels::ConstView& view, int bits, const Scheme& scheme)
      : rows_(view, bits),
        view_(view),
        bits_(bits),
        scheme_(scheme),
        row_bytes_(static_cast<std::size_t>(view.width) * SAMPLES *
                   static_cast<std::size_t>(bits / 8)) {
    if (scheme.compression == COMPRESSION_ADOBE_DEFLATE)
      deflater_.reset(libdeflate_alloc_compressor(DEFLATE_LEVEL));
  }
  // False when the deflate compressor could not be allocated; check it before Make, which uses the
  // compressor unconditionally for zip.
  bool ok() const { return scheme_.compression != COMPRESSION_ADOBE_DEFLATE || deflater_; }

  // Strip `strip` into `out`: compressed where the scheme is ours, else
  // the rows as they are stored.
  bool Make(std::size_t strip, DeflatedBytes& out) {
    // The last strip may be short: with 70 rows, strip 2 covers rows 64 to 70, the end excluded.
    const auto first = static_cast<int32_t>(strip) * TIFF_STRIP_ROWS;
    const int32_t end = std::min(view_.height, first + TIFF_STRIP_ROWS);
    const std::size_t size = row_bytes_ * static_cast<std::size_t>(end - first);
    // Rows that libtiff will compress go straight to the output; the others wait in raw_, whose
    // storage serves strip after strip.
    DeflatedBytes& rows = scheme_.ours ? raw_ : out;
    rows.Clear();
    if (!rows.Reserve(size))
      return false;
    for (int32_t y = first; y < end; ++y) {
      std::byte* row = rows.end() + static_cast<std::size_t>(y - first) * row_bytes_;
      rows_.Row(y, row);
      if (scheme_.ours)
        Predict(row);
    }
    // The rows were written into reserved space past the end; only now do they count as content,
    // which rows.bytes() relies on below.
    rows.Extend(size);
    if (!scheme_.ours)
      return true;
    if (scheme_.compression == COMPRESSION_LZW)
      return lzw_.Encode(rows.bytes(), out);
    // The bound is the largest size the compressed strip can take, so the compression cannot run
    // out of room. The zlib wrapping is what the Adobe deflate scheme expects.
    const std::size_t bound = libdeflate_zlib_compress_bound(deflater_.get(), size);
    if (!out.Reserve(bound))
      return false;
    const std::size_t made =
        libdeflate_zlib_compress(deflater_.get(), rows.bytes().data(), size, out.end(), bound);
    out.Extend(made);
    return made > 0;
  }

 private:
  // The choice here must match the predictor tag set in SetFields, or a reader would undo the
  // wrong transform.
  void Predict(std::byte* row) {
    const std::size_t samples = static_cast<std::size_t>(view_.width) * SAMPLES;
    if (bits_ == 8)
      Differenced<uint8_t>(row, samples);
    else if (bits_ == 16)
      Differenced<uint16_t>(row, samples);
    else
      FloatDifferenced(row, samples, scratch_);
  }

  SampleRowsOf rows_;
  pixels::ConstView view_;
  int bits_;
  // Refers to an entry of the static SCHEMES table, so it outlives the maker.
  const Scheme& scheme_;
  std::size_t row_bytes_;
  std::unique_ptr<libdeflate_compressor, Compressor> deflater_;
  // The encoder's table and the two buffers after it are working storage that Make overwrites, so
  // a StripMaker serves one thread at a time.
  LzwEncoder lzw_;
  DeflatedBytes raw_;  // a strip's predicted rows, before compression
  std::vector<std::byte> scratch_;
};

// The directory's fields, before any strip.
bool SetFields(TIFF* tiff, const pixels::ConstView& view, int bits, const Scheme& scheme,
               const WriteOptions& options) {
  const uint16_t extra[] = {EXTRASAMPLE_UNASSALPHA};
  bool ok = TIFFSetField(tiff, TIFFTAG_IMAGEWIDTH, static_cast<uint32_t>(view.width)) &&
            TIFFSetField(tiff, TIFFTAG_IMAGELENGTH, static_cast<uint32_t>(view.height)) &&
            TIFFSetField(tiff, TIFFTAG_BITSPERSAMPLE, static_cast<uint16_t>(bits)) &&
            TIFFSetField(tiff, TIFFTAG_SAMPLESPERPIXEL, static_cast<uint16_t>(SAMPLES)) &&
            TIFFSetField(tiff, TIFFTAG_SAMPLEFORMAT,
                         bits == 32 ? SAMPLEFORMAT_IEEEFP : SAMPLEFORMAT_UINT) &&
            TIFFSetField(tiff, TIFFTAG_PHOTOMETRIC, PHOTOMETRIC_RGB) &&
            TIFFSetField(tiff, TIFFTAG_EXTRASAMPLES, static_cast<uint16_t>(1), extra) &&
            TIFFSetField(tiff, TIFFTAG_PLANARCONFIG, PLANARCONFIG_CONTIG) &&
            TIFFSetField(tiff, TIFFTAG_ORIENTATION, ORIENTATION_TOPLEFT) &&
            TIFFSetField(tiff, TIFFTAG_ROWSPERSTRIP, static_cast<uint32_t>(TIFF_STRIP_ROWS)) &&
            TIFFSetField(tiff, TIFFTAG_COMPRESSION, scheme.compression);
  // The predictor tag belongs to the codec, so libtiff knows it only once the compression has been
  // set. PackBits and uncompressed files have no such tag.
  if (ok && scheme.ours) {
    ok = TIFFSetField(tiff, TIFFTAG_PREDICTOR,
                      bits == 32 ? PREDICTOR_FLOATINGPOINT : PREDICTOR_HORIZONTAL);
  }
  // A pixel aspect of 2 to 1 is written as X resolution 1 and Y resolution 2.
  if (ok && options.geometry) {
    // Pixels per unit across and down: a pixel's width over its height is
    // the one over the other.
    ok = TIFFSetField(tiff, TIFFTAG_XRESOLUTION, static_cast<float>(options.geometry->par_den)) &&
         TIFFSetField(tiff, TIFFTAG_YRESOLUTION, static_cast<float>(options.geometry->par_num)) &&
         TIFFSetField(tiff, TIFFTAG_RESOLUTIONUNIT, RESUNIT_NONE);
  }
  return ok;
}

}  // namespace

std::string EncodeTiff(const pixels::ConstView& view, int bits, const WriteOptions& options,
                       ByteSink& sink) {
  if (!view.data || view.width <= 0 || view.height <= 0)
    return "no pixels to write";
  if (bits != 8 && bits != 16 && bits != 32)
    return "TIFF is written at 8, 16 or 32 bits per channel, not " + std::to_string(bits);
  const Scheme* scheme = SchemeNamed(options.compression);
  if (!scheme)
    return "TIFF has no compression '" + options.compression + "'";
  TiffHandle out(sink);
  // A sink failure is named first, since libtiff's own error would only be its consequence.
  // Otherwise libtiff's message is preferred, and `what` stands in when there is none.
  auto failed = [&](const char* what) {
    if (out.sink_failed())
      return std::string(SINK_FAILED);
    return "cannot encode: " + (out.error().empty() ? std::string(what) : out.error());
  };
  if (!out.ok())
    return failed("libtiff cannot start the file");
  if (!SetFields(out.get(), view, bits, *scheme, options))
    return failed("libtiff refuses the directory's fields");
  // Rounded up so that a partial strip counts: 70 rows give 101 / 32 = 3 strips.
  const std::size_t strips =
      static_cast<std::size_t>((view.height + TIFF_STRIP_ROWS - 1) / TIFF_STRIP_ROWS);
  // libtiff compresses the strips it is given on the writing thread.
  const std::size_t threads =
      scheme->ours ? static_cast<std::size_t>(std::max(options.threads, 1)) : 1;
  // One maker for each worker and no more than there are strips. They are allocated up front, so a
  // lack of memory for a compressor is reported before any strip is made.
  std::vector<std::unique_ptr<StripMaker>> makers;
  for (std::size_t t = 0; t < std::min(threads, strips); ++t) {
    makers.push_back(std::make_unique<StripMaker>(view, bits, *scheme));
    if (!makers.back()->ok())
      return "cannot encode TIFF: out of memory";
  }
  const PiecesEnd end = MakePiecesInOrder(
      strips, makers.size(),
      [&](std::size_t worker, std::size_t strip, DeflatedBytes& bytes) {
        // The worker's index picks its maker, so workers share no compressor or buffers.
        return makers[worker]->Make(strip, bytes);
      },
      [&](std::size_t strip, std::span<const std::byte> bytes) {
        auto* data = const_cast<std::byte*>(bytes.data());  // libtiff only reads it
        const auto size = static_cast<tmsize_t>(bytes.size());
        const auto s = static_cast<uint32_t>(strip);
        // Strips compressed here are stored as they are; the others pass through libtiff's codec.
        // Both calls return the size given on success and -1 on failure.
        return (scheme->ours ? TIFFWriteRawStrip(out.get(), s, data, size)
                             : TIFFWriteEncodedStrip(out.get(), s, data, size)) == size;
      });
  if (end == PiecesEnd::MAKE_FAILED)
    return "cannot encode TIFF: out of memory";
  if (end == PiecesEnd::WRITE_FAILED)
    return failed("libtiff cannot write a strip");
  // Closed explicitly because the destructor would have no way to report a failure to write the
  // directory.
  if (!out.Close())
    return failed("libtiff cannot write the directory");
  return {};
}

}  // namespace simhost::image
