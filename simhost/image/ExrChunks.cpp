// A file's chunks taken raw from the library, one at a time, and decoded
// on the decode's threads; ZIP's and ZIPS's inflated and converted here
// (ExrZip.h).
#include <Iex.h>
#include <ImfChannelList.h>
#include <ImfHeader.h>
#include <ImfInputFile.h>
#include <half.h>

#include <algorithm>
#include <cstring>
#include <mutex>
#include <vector>

#include "simhost/image/ExrZip.h"
#include "simhost/image/PiecesInOrder.h"

namespace simhost::image {

// Grey is spread to all three colours before the division, so each of them is divided. Red 0.25 at
// alpha 0.5 becomes 0.5; a pixel whose alpha is zero or below keeps its colour, which also avoids
// dividing by zero.
void FinishExrPixels(PF_PixelFloat* p, std::size_t count, bool grey) {
  for (std::size_t i = 0; i < count; ++i) {
    if (grey)
      p[i].green = p[i].blue = p[i].red;
    if (p[i].alpha > 0.0f) {
      p[i].red /= p[i].alpha;
      p[i].green /= p[i].alpha;
      p[i].blue /= p[i].alpha;
    }
  }
}

// Walks the header's channels in order, adding up where each starts within one inflated line. With
// a width of 100 and half channels A, B, G, R they start at 0, 200, 400 and 600, and line_bytes
// ends at 800. Returns nullopt for what this path doesn't decode: another compression, a
// subsampled channel, or a chosen channel that is neither half nor float.
std::optional<ExrChunkLayout> ExrChunksOf(const Imf::Header& header, const ExrChannels& chosen) {
  const int compression = header.compression();
  if (compression != EXR_ZIP && compression != EXR_ZIPS)
    return std::nullopt;
  const Imath::Box2i& data = header.dataWindow();
  const auto width = static_cast<std::size_t>(int64_t{data.max.x} - data.min.x + 1);
  ExrChunkLayout layout;
  layout.lines = EXR_CHUNK_LINES[compression];
  // The order is that of the floats in a row's pixel: Line writes slot s to float s.
  const std::string names[] = {"A", chosen.grey ? "Y" : "R", "G", "B"};
  for (std::size_t c = 0; c < 4; ++c)
    layout.slots[c].fill = c == 0 ? 1.0f : 0.0f;
  for (auto c = header.channels().begin(); c != header.channels().end(); ++c) {
    const Imf::Channel& channel = c.channel();
    // Applies to unchosen channels too, since line_bytes counts a full width of samples for each.
    if (channel.xSampling != 1 || channel.ySampling != 1)
      return std::nullopt;
    const std::size_t size = channel.type == Imf::HALF ? 2 : 4;
    for (std::size_t s = 0; s < (chosen.grey ? 2u : 4u); ++s) {
      if (c.name() != chosen.prefix + names[s])
        continue;
      if (channel.type != Imf::HALF && channel.type != Imf::FLOAT)
        return std::nullopt;
      layout.slots[s].at = static_cast<std::ptrdiff_t>(layout.line_bytes);
      layout.slots[s].half = channel.type == Imf::HALF;
    }
    // Unchosen channels are counted as well, because they take up room in the line and shift those
    // after them.
    layout.line_bytes += width * size;
  }
  // FinishExrPixels later fills green and blue from red, so Line needn't write them.
  if (chosen.grey)
    layout.slots[2].skip = layout.slots[3].skip = true;
  return layout;
}

namespace {

// One thread's buffers: a chunk inflated.
struct ChunkBuffers {
  std::vector<std::byte> raw;
  ExrZipCoder coder;
};

template <typename T>
void Samples(const std::byte* from, std::size_t width, float* to) {
  for (std::size_t x = 0; x < width; ++x) {
    T v;
    // Copied bytewise because a sample may be unaligned: after a half channel of width 3, a float
    // channel can start at byte 6.
    std::memcpy(&v, from + x * sizeof(T), sizeof(T));
    to[4 * x] = static_cast<float>(v);
  }
}

// A line of the chunk's channels into a row of float ARGB.
void Line(const ExrChunkLayout& layout, const std::byte* line, std::size_t width,
          PF_PixelFloat* row) {
  for (std::size_t s = 0; s < 4; ++s) {
    const ExrChunkLayout::Slot& slot = layout.slots[s];
    float* to = reinterpret_cast<float*>(row) + s;
    if (slot.skip)
      continue;
    if (slot.at < 0) {
      for (std::size_t x = 0; x < width; ++x)
        to[4 * x] = slot.fill;
    } else if (slot.half) {
      Samples<half>(line + slot.at, width, to);
    } else {
      Samples<float>(line + slot.at, width, to);
    }
  }
}

}  // namespace

std::string ReadRawExrChunks(Imf::InputFile& input, int32_t lines, int32_t first, int32_t last,
                             std::byte* to, std::size_t rowbytes, bool grey, int threads,
                             const ExrChunkDecoder& decode) {
  const Imath::Box2i& data = input.header().dataWindow();
  const auto width = static_cast<std::size_t>(int64_t{data.max.x} - data.min.x + 1);
  const int32_t first_chunk = (first - data.min.y) / lines;
  const int32_t chunks = (last - data.min.y) / lines - first_chunk + 1;
  const auto workers = static_cast<std::size_t>(std::clamp(threads, 1, chunks));
  std::mutex reading;
  std::vector<std::vector<std::byte>> stored(workers);
  return RunPieces(
      static_cast<std::size_t>(chunks), workers,
      [&](std::size_t worker, std::size_t i) -> std::string {
        const int32_t top = data.min.y + (first_chunk + static_cast<int32_t>(i)) * lines;
        // The last chunk may be short: in a 50-line window from 0, the one at 48 ends at 49.
        const int32_t bottom = std::min(top + lines - 1, data.max.y);
        const int32_t from = std::max(top, first), until = std::min(bottom, last);
        std::byte* row = to + static_cast<std::size_t>(from - first) * rowbytes;
        try {
          {
            // Threads share one input, so reads take turns. The bytes are copied before the lock
            // is released, as the library's buffer may be reused by the next read; decoding then
            // runs unlocked.
            const std::lock_guard held(reading);
            const char* bytes = nullptr;
            int size = 0;
            input.rawPixelData(top, bytes, size);
            stored[worker].assign(reinterpret_cast<const std::byte*>(bytes),
                                  reinterpret_cast<const std::byte*>(bytes) + std::max(size, 0));
          }
          if (std::string error =
                  decode(worker, stored[worker], top, bottom, from, until, row, rowbytes);
              !error.empty())
            return error;
        } catch (const std::exception& e) {
          return e.what();
        }
        for (int32_t y = from; y <= until; ++y, row += rowbytes)
          FinishExrPixels(reinterpret_cast<PF_PixelFloat*>(row), width, grey);
        return {};
      });
}

std::string ReadExrChunks(Imf::InputFile& input, const ExrChunkLayout& layout, int32_t first,
                          int32_t last, std::byte* to, std::size_t rowbytes, bool grey,
                          int threads) {
  const Imath::Box2i& data = input.header().dataWindow();
  const auto width = static_cast<std::size_t>(int64_t{data.max.x} - data.min.x + 1);
  // One per possible worker, so a worker uses its own without a lock.
  std::vector<ChunkBuffers> buffers(static_cast<std::size_t>(std::max(threads, 1)));
  return ReadRawExrChunks(
      input, layout.lines, first, last, to, rowbytes, grey, threads,
      [&](std::size_t worker, std::span<const std::byte> stored, int32_t top, int32_t bottom,
          int32_t from, int32_t until, std::byte* row, std::size_t row_bytes) -> std::string {
        ChunkBuffers& b = buffers[worker];
        // Sized for the whole chunk even when few of its lines are wanted, since it inflates as
        // one unit.
        b.raw.resize(layout.line_bytes * static_cast<std::size_t>(bottom - top + 1));
        if (!b.coder.Unpack(stored, b.raw)) {
          return std::string("Error reading pixel data from image file \"") + input.fileName() +
                 "\". Data decompression (zlib) failed.";
        }
        for (int32_t y = from; y <= until; ++y, row += row_bytes) {
          Line(layout, b.raw.data() + static_cast<std::size_t>(y - top) * layout.line_bytes, width,
               reinterpret_cast<PF_PixelFloat*>(row));
        }
        return {};
      });
}

}  // namespace simhost::image
