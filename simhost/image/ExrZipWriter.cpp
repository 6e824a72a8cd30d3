/*
 * Turns an image view into coded chunks and writes a whole file to a sink. Make converts,
 * premultiplies and codes one chunk in buffers its object reuses, so each thread needs an object
 * of its own. WriteExrChunks puts down the header and a blank offset table, writes the chunks in
 * order while noting where each starts, then goes back to fill in the table, so the sink must be
 * able to seek.
 */
#include <half.h>

#include <algorithm>
#include <bit>
#include <cstring>
#include <vector>

#include "simhost/image/ExrZip.h"
#include "simhost/image/PiecesInOrder.h"

namespace simhost::image {

static_assert(std::endian::native == std::endian::little,
              "the format's numbers are little-endian, written as the machine holds them");

ExrZipChunks::ExrZipChunks(const pixels::ConstView& view, bool halves, int32_t lines,
                           int32_t first_line)
    : view_(view),
      halves_(halves),
      lines_(lines),
      first_line_(first_line),
      floats_(Image::Uninitialised(pixels::Depth::F32, view.width, std::min(lines, view.height))) {}

bool ExrZipChunks::Make(std::size_t chunk, DeflatedBytes& out) {
  const int32_t first = static_cast<int32_t>(chunk) * lines_;
  // The last chunk may be short: with 20 rows in chunks of 16, chunk 1 starts at row 16 and has 4
  // rows.
  const int32_t rows = std::min(lines_, view_.height - first);
  pixels::Copy(view_, {0, first, view_.width, first + rows}, floats_.AsView(),
               {0, 0, view_.width, rows});
  const auto width = static_cast<std::size_t>(view_.width);
  const std::size_t line = width * 4 * (halves_ ? sizeof(half) : sizeof(float));
  raw_.resize(line * static_cast<std::size_t>(rows));
  for (int32_t r = 0; r < rows; ++r) {
    const auto* p = reinterpret_cast<const PF_PixelFloat*>(
        floats_.bytes.data() +
        static_cast<std::size_t>(r) * static_cast<std::size_t>(floats_.rowbytes));
    std::byte* to = raw_.data() + static_cast<std::size_t>(r) * line;
    if (halves_)
      Planes<half>(p, width, to);
    else
      Planes<float>(p, width, to);
  }
  // The chunk's first line and its size before its bytes.
  auto out_of_memory = [this] {
    error_ = "out of memory";
    return false;
  };
  if (!out.Reserve(8))
    return out_of_memory();
  // Claimed before Pack appends, but filled afterwards, when the size is known. `out` must come in
  // empty, since the size counts everything past its first 8 bytes.
  out.Extend(8);
  if (!coder_.Pack(raw_, out))
    return out_of_memory();
  const int32_t y = first_line_ + first;
  const auto size = static_cast<int32_t>(out.bytes().size() - 8);
  std::memcpy(out.data(), &y, 4);
  std::memcpy(out.data() + 4, &size, 4);
  return true;
}

template <typename T>
void ExrZipChunks::Planes(const PF_PixelFloat* p, std::size_t width, std::byte* to) {
  // Four runs of `width` samples: at width 2 and half, A starts at byte 0, B at 4, G at 8 and R at
  // 12.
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

std::string WriteExrChunks(
    std::span<const std::byte> header, std::size_t chunks, std::size_t threads,
    const std::function<bool(std::size_t worker, std::size_t i, DeflatedBytes& bytes)>& make,
    ByteSink& sink) {
  // The table is written once the chunks' places are known; zeros meanwhile.
  std::vector<uint64_t> offsets(chunks);
  const uint64_t table_at = sink.Position() + header.size();
  // A view of `offsets`, not a copy, so writing it again at the end sends the values filled in
  // meanwhile.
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
  // On success the sink is left behind the last chunk, not behind the table.
  if (end == PiecesEnd::WRITE_FAILED || !sink.Seek(table_at) || !sink.Write(table) ||
      !sink.Seek(file_end))
    return SINK_FAILED;
  return {};
}

}  // namespace simhost::image
