#include <half.h>

#include <algorithm>
#include <bit>
#include <cstring>
#include <memory>
#include <vector>

#include "simhost/image/ExrZip.h"
#include "simhost/image/PiecesInOrder.h"

namespace simhost::image {
namespace {

static_assert(std::endian::native == std::endian::little,
              "the format's numbers are little-endian, written as the machine holds them");

void PutBytes(std::vector<std::byte>& out, const void* bytes, std::size_t count) {
  const std::size_t at = out.size();
  out.resize(at + count);
  std::memcpy(out.data() + at, bytes, count);
}

template <typename T>
void Put(std::vector<std::byte>& out, T value) {
  PutBytes(out, &value, sizeof(T));
}

void PutText(std::vector<std::byte>& out, const char* text) {
  PutBytes(out, text, std::strlen(text) + 1);
}

// An attribute: its name, its type's, the value's size and the value.
void PutAttribute(std::vector<std::byte>& out, const char* name, const char* type,
                  const std::vector<std::byte>& value) {
  PutText(out, name);
  PutText(out, type);
  Put(out, static_cast<int32_t>(value.size()));
  out.insert(out.end(), value.begin(), value.end());
}

std::vector<std::byte> Box(const int32_t (&box)[4]) {
  std::vector<std::byte> value;
  for (int32_t v : box)
    Put(value, v);
  return value;
}

template <typename T>
std::vector<std::byte> Value(T v) {
  std::vector<std::byte> value;
  Put(value, v);
  return value;
}

// The channels in the order of their names, which is the order the
// format stores them in: A, B, G, R.
constexpr const char* CHANNELS[] = {"A", "B", "G", "R"};

// The magic number, the version (2: one part, scanlines, short names) and
// the header's attributes in the order of their names, as the library
// writes them; the table of chunks' offsets follows.
std::vector<std::byte> Header(const ExrZipFile& file) {
  std::vector<std::byte> out{std::byte{0x76}, std::byte{0x2f}, std::byte{0x31}, std::byte{0x01}};
  Put(out, int32_t{2});
  std::vector<std::byte> channels;
  for (const char* name : CHANNELS) {
    PutText(channels, name);
    Put(channels, int32_t{file.halves ? 1 : 2});  // HALF or FLOAT
    Put(channels, int32_t{0});                    // not linear, 3 reserved bytes
    Put(channels, int32_t{1});                    // sampled at every pixel
    Put(channels, int32_t{1});                    // and every line
  }
  channels.push_back(std::byte{0});
  PutAttribute(out, "channels", "chlist", channels);
  PutAttribute(out, "compression", "compression", Value(static_cast<uint8_t>(file.compression)));
  PutAttribute(out, "dataWindow", "box2i", Box(file.data));
  PutAttribute(out, "displayWindow", "box2i", Box(file.display));
  PutAttribute(out, "lineOrder", "lineOrder", Value(uint8_t{0}));  // increasing y
  PutAttribute(out, "pixelAspectRatio", "float", Value(file.pixel_aspect));
  std::vector<std::byte> centre = Value(0.0f);
  Put(centre, 0.0f);
  PutAttribute(out, "screenWindowCenter", "v2f", centre);
  PutAttribute(out, "screenWindowWidth", "float", Value(1.0f));
  out.push_back(std::byte{0});
  return out;
}

// One thread's means of making chunks: each one's rows converted to
// float, premultiplied and laid out a channel at a time, then coded.
class ChunkMaker {
 public:
  ChunkMaker(const pixels::ConstView& view, const ExrZipFile& file)
      : view_(view),
        file_(file),
        lines_(file.compression == EXR_ZIPS ? EXR_ZIPS_LINES : EXR_ZIP_LINES) {
    floats_ = Image::Uninitialised(pixels::Depth::F32, view.width, std::min(lines_, view.height));
  }

  bool Make(std::size_t chunk, DeflatedBytes& out) {
    const int32_t first = static_cast<int32_t>(chunk) * lines_;
    const int32_t rows = std::min(lines_, view_.height - first);
    pixels::Copy(view_, {0, first, view_.width, first + rows}, floats_.AsView(),
                 {0, 0, view_.width, rows});
    const std::size_t width = static_cast<std::size_t>(view_.width);
    const std::size_t line = width * 4 * (file_.halves ? sizeof(half) : sizeof(float));
    raw_.resize(line * static_cast<std::size_t>(rows));
    for (int32_t r = 0; r < rows; ++r) {
      const auto* p = reinterpret_cast<const PF_PixelFloat*>(
          floats_.bytes.data() +
          static_cast<std::size_t>(r) * static_cast<std::size_t>(floats_.rowbytes));
      std::byte* to = raw_.data() + static_cast<std::size_t>(r) * line;
      if (file_.halves)
        Planes<half>(p, width, to);
      else
        Planes<float>(p, width, to);
    }
    // The chunk's first line and its size before its bytes.
    if (!out.Reserve(8))
      return false;
    out.Extend(8);
    if (!coder_.Pack(raw_, out))
      return false;
    const int32_t y = file_.data[1] + first;
    const auto size = static_cast<int32_t>(out.bytes().size() - 8);
    std::memcpy(out.data(), &y, 4);
    std::memcpy(out.data() + 4, &size, 4);
    return true;
  }

 private:
  // A line's A, B, G and R planes, colour premultiplied by alpha.
  template <typename T>
  static void Planes(const PF_PixelFloat* p, std::size_t width, std::byte* to) {
    T* a = reinterpret_cast<T*>(to);
    T* b = a + width;
    T* g = b + width;
    T* r = g + width;
    for (std::size_t x = 0; x < width; ++x) {
      a[x] = T(p[x].alpha);
      b[x] = T(p[x].blue * p[x].alpha);
      g[x] = T(p[x].green * p[x].alpha);
      r[x] = T(p[x].red * p[x].alpha);
    }
  }

  pixels::ConstView view_;
  const ExrZipFile& file_;
  int32_t lines_;
  Image floats_;
  std::vector<std::byte> raw_;
  ExrZipCoder coder_;
};

}  // namespace

std::string WriteExrChunks(
    std::span<const std::byte> header, std::size_t chunks, std::size_t threads,
    const std::function<bool(std::size_t worker, std::size_t i, DeflatedBytes& bytes)>& make,
    ByteSink& sink) {
  // The table is written once the chunks' places are known; zeros meanwhile.
  std::vector<uint64_t> offsets(chunks);
  const uint64_t table_at = sink.Position() + header.size();
  const auto table = std::as_bytes(std::span(offsets));
  if (!sink.Write(header) || !sink.Write(table))
    return SINK_FAILED;
  const PiecesEnd end = MakePiecesInOrder(chunks, threads, make,
                                          [&](std::size_t i, std::span<const std::byte> bytes) {
                                            offsets[i] = sink.Position();
                                            return sink.Write(bytes);
                                          });
  if (end == PiecesEnd::MAKE_FAILED)
    return "cannot encode OpenEXR: out of memory";
  const uint64_t file_end = sink.Position();
  if (end == PiecesEnd::WRITE_FAILED || !sink.Seek(table_at) || !sink.Write(table) ||
      !sink.Seek(file_end))
    return SINK_FAILED;
  return {};
}

std::string EncodeExrZip(const pixels::ConstView& view, const ExrZipFile& file, int threads,
                         ByteSink& sink) {
  const int32_t lines = file.compression == EXR_ZIPS ? EXR_ZIPS_LINES : EXR_ZIP_LINES;
  const auto chunks = static_cast<std::size_t>((view.height + lines - 1) / lines);
  std::vector<std::unique_ptr<ChunkMaker>> makers;
  for (std::size_t t = 0; t < std::clamp<std::size_t>(static_cast<std::size_t>(threads), 1, chunks);
       ++t)
    makers.push_back(std::make_unique<ChunkMaker>(view, file));
  return WriteExrChunks(
      Header(file), chunks, makers.size(),
      [&](std::size_t worker, std::size_t i, DeflatedBytes& bytes) {
        return makers[worker]->Make(i, bytes);
      },
      sink);
}

}  // namespace simhost::image
