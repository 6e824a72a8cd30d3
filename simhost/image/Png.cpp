// PNG reading through libpng (PngEncoder.cpp writes). libpng reports errors by longjmp; every
// libpng call is therefore made in functions whose locals have trivial destructors, with everything
// owned by C++ living in the caller.
#include <png.h>

#include <csetjmp>
#include <cstdio>
#include <optional>

#include "simhost/image/Codecs.h"
#include "simhost/image/FileRows.h"
#include "simhost/image/PngFast.h"
#include "simhost/image/SourceReader.h"

namespace simhost::image {
namespace {

constexpr std::size_t MESSAGE_SIZE = 200;

struct PngIo {
  SourceReader* reader = nullptr;
  char message[MESSAGE_SIZE] = {};
};

void OnError(png_structp png, png_const_charp text) {
  auto* io = static_cast<PngIo*>(png_get_error_ptr(png));
  std::snprintf(io->message, MESSAGE_SIZE, "%s", text);
  png_longjmp(png, 1);
}

void OnWarning(png_structp, png_const_charp) {}

void ReadBytes(png_structp png, png_bytep to, png_size_t n) {
  auto* io = static_cast<PngIo*>(png_get_io_ptr(png));
  if (!io->reader->Read({reinterpret_cast<std::byte*>(to), n}))
    png_error(png, "file ends early");
}

struct Header {
  png_uint_32 width = 0;
  png_uint_32 height = 0;
  int bits = 8;
  int passes = 1;
};

// Reads the header and sets up expansion to the host's ARGB at 8 or 16
// bits (16-bit samples in the machine's byte order, still 0..65535): the
// transforms give the world's layout in libpng's own pass over each row.
bool ReadPngHeader(png_structp png, png_infop info, Header* header) {
  if (setjmp(png_jmpbuf(png)))
    return false;
  // The preflight has checked the size; these bound what libpng allocates
  // for the chunks it keeps (text, profiles) and how many it keeps.
  png_set_user_limits(png, static_cast<png_uint_32>(MAX_IMAGE_SIDE),
                      static_cast<png_uint_32>(MAX_IMAGE_SIDE));
  png_set_chunk_cache_max(png, 128);
  png_set_chunk_malloc_max(png, png_alloc_size_t{8} << 20);
  png_read_info(png, info);
  const png_byte colour = png_get_color_type(png, info);
  const int depth = png_get_bit_depth(png, info);
  if (colour == PNG_COLOR_TYPE_PALETTE)
    png_set_palette_to_rgb(png);
  if (colour == PNG_COLOR_TYPE_GRAY || colour == PNG_COLOR_TYPE_GRAY_ALPHA)
    png_set_gray_to_rgb(png);
  if (depth < 8)
    png_set_expand(png);
  if (png_get_valid(png, info, PNG_INFO_tRNS))
    png_set_tRNS_to_alpha(png);
  const int bits = depth == 16 ? 16 : 8;
  if (!(colour & PNG_COLOR_MASK_ALPHA) && !png_get_valid(png, info, PNG_INFO_tRNS)) {
    png_set_add_alpha(png, bits == 16 ? 0xFFFF : 0xFF, PNG_FILLER_BEFORE);
  } else {
    png_set_swap_alpha(png);
  }
  if (bits == 16)
    png_set_swap(png);
  header->passes = png_set_interlace_handling(png);
  png_read_update_info(png, info);
  header->width = png_get_image_width(png, info);
  header->height = png_get_image_height(png, info);
  header->bits = bits;
  if (png_get_rowbytes(png, info) != header->width * 4u * static_cast<unsigned>(bits / 8)) {
    png_error(png, "unexpected row layout");
  }
  return true;
}

// 16-bit rows as libpng gives them (the machine's byte order, 0..65535)
// mapped to the host's range; 8-bit ones are the host's already.
void ToHostRange(png_bytep row, const Header* header) {
  if (header->bits == 16)
    FileRangeToHost16(reinterpret_cast<uint16_t*>(row), std::size_t{header->width} * 4u);
}

// Interlaced: libpng needs every row at once, at the file's depth.
bool ReadPngImage(png_structp png, png_infop info, const Header* header, png_bytepp rows,
                  bool file_range) {
  if (setjmp(png_jmpbuf(png)))
    return false;
  png_read_image(png, rows);
  for (png_uint_32 y = 0; y < header->height && !file_range; ++y)
    ToHostRange(rows[y], header);
  png_read_end(png, info);
  return true;
}

// Rows one by one, each put into place by `put` while in the cache: `rows`
// (one per image row, or a single one reused) receives libpng's row y.
struct RowTarget {
  png_bytepp rows;
  bool reused;  // rows[0] for every row, handed to `put` after each
  void (*put)(void* context, png_uint_32 y, png_bytep row);
  void* context;
  bool file_range = false;  // 16-bit rows kept over 0..65535 (RowConverter::FileRange)
};

bool ReadPngRows(png_structp png, png_infop info, const Header* header, const RowTarget* target) {
  if (setjmp(png_jmpbuf(png)))
    return false;
  for (png_uint_32 y = 0; y < header->height; ++y) {
    const png_bytep row = target->rows[target->reused ? 0 : y];
    png_read_row(png, row, nullptr);
    if (!target->file_range)
      ToHostRange(row, header);
    if (target->put)
      target->put(target->context, y, row);
  }
  png_read_end(png, info);
  return true;
}

// Owner of libpng's read structures.
class PngReader {
 public:
  explicit PngReader(PngIo* io) {
    png_ = png_create_read_struct(PNG_LIBPNG_VER_STRING, io, OnError, OnWarning);
    if (png_)
      info_ = png_create_info_struct(png_);
  }
  ~PngReader() {
    png_destroy_read_struct(png_ ? &png_ : nullptr, info_ ? &info_ : nullptr, nullptr);
  }
  PngReader(const PngReader&) = delete;
  PngReader& operator=(const PngReader&) = delete;

  bool ok() const { return png_ && info_; }
  png_structp png() const { return png_; }
  png_infop info() const { return info_; }

 private:
  png_structp png_ = nullptr;
  png_infop info_ = nullptr;
};

std::vector<png_bytep> RowPointers(Image& image) {
  std::vector<png_bytep> rows(static_cast<std::size_t>(image.height));
  for (std::size_t y = 0; y < rows.size(); ++y) {
    rows[y] = reinterpret_cast<png_bytep>(image.bytes.data() +
                                          y * static_cast<std::size_t>(image.rowbytes));
  }
  return rows;
}

std::string Corrupt(const PngIo& io) {
  return std::string("corrupt or truncated PNG: ") + io.message;
}

// libpng's reading at `depth`, or else at the file's own, the file read
// in pieces as libpng asks for them.
std::string DecodeWithLibpng(ByteSource& file, std::optional<pixels::Depth> at, Image& out) {
  SourceReader source(file);
  PngIo io;
  io.reader = &source;
  PngReader reader(&io);
  if (!reader.ok())
    return "out of memory";
  png_set_read_fn(reader.png(), &io, ReadBytes);
  Header header;
  if (!ReadPngHeader(reader.png(), reader.info(), &header))
    return Corrupt(io);
  const pixels::Depth own = header.bits == 16 ? pixels::Depth::U16 : pixels::Depth::U8;
  const auto width = static_cast<int32_t>(header.width);
  const auto height = static_cast<int32_t>(header.height);
  const pixels::Depth depth = at.value_or(own);
  if (header.passes > 1) {
    Image image = Image::Uninitialised(own, width, height);
    std::vector<png_bytep> rows = RowPointers(image);
    Image converted = Image::Uninitialised(depth, own == depth ? 0 : width, height);
    RowConverter converter(own, converted);
    if (!ReadPngImage(reader.png(), reader.info(), &header, rows.data(),
                      own != depth && converter.FileRange()))
      return Corrupt(io);
    if (own == depth) {
      out = std::move(image);
      return {};
    }
    for (int32_t y = 0; y < height; ++y) {
      std::memcpy(converter.row(), rows[static_cast<std::size_t>(y)],
                  static_cast<std::size_t>(image.rowbytes));
      converter.Put(y);
    }
    out = std::move(converted);
    return {};
  }
  Image image = Image::Uninitialised(depth, width, height);
  if (own == depth) {
    std::vector<png_bytep> rows = RowPointers(image);
    const RowTarget target{rows.data(), false, nullptr, nullptr};
    if (!ReadPngRows(reader.png(), reader.info(), &header, &target))
      return Corrupt(io);
  } else {
    RowConverter converter(own, image);
    png_bytep row = reinterpret_cast<png_bytep>(converter.row());
    const RowTarget target{&row, true,
                           [](void* context, png_uint_32 y, png_bytep) {
                             static_cast<RowConverter*>(context)->Put(static_cast<int32_t>(y));
                           },
                           &converter, converter.FileRange()};
    if (!ReadPngRows(reader.png(), reader.info(), &header, &target))
      return Corrupt(io);
  }
  out = std::move(image);
  return {};
}

}  // namespace

// The fast reader where it applies; libpng for the other files and for every
// file the fast reader refuses, since libpng accepts some damage as warnings.
// libpng reads the file again from its start: the fast reader declines some
// kinds of file only where it meets them, and its image is gone by then.
std::string DecodePng(ByteSource& file, pixels::Depth depth, Image& out) {
  if (DecodePngFast(file, depth, out).empty())
    return {};
  return DecodeWithLibpng(file, depth, out);
}

std::string DecodePng(std::span<const std::byte> file, pixels::Depth depth, Image& out) {
  MemorySource source(file);
  return DecodePng(source, depth, out);
}

std::string DecodePngWithLibpng(std::span<const std::byte> file, Image& out,
                                std::optional<pixels::Depth> depth) {
  MemorySource source(file);
  return DecodeWithLibpng(source, depth, out);
}

}  // namespace simhost::image
