// A ZIP or ZIPS file's chunks taken raw from the library, one at a time,
// and inflated and converted on the decode's threads (ExrZip.h).
#include <Iex.h>
#include <ImfChannelList.h>
#include <ImfHeader.h>
#include <ImfInputFile.h>
#include <ImfVersion.h>
#include <half.h>

#include <algorithm>
#include <cstring>
#include <mutex>
#include <vector>

#include "simhost/image/ExrZip.h"
#include "simhost/image/PiecesInOrder.h"

namespace simhost::image {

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

std::optional<ExrChunkLayout> ExrChunksOf(const Imf::InputFile& input, const ExrChannels& chosen) {
  const Imf::Header& header = input.header();
  const int compression = header.compression();
  if ((compression != EXR_ZIP && compression != EXR_ZIPS) || header.hasTileDescription() ||
      Imf::isMultiPart(input.version()))
    return std::nullopt;
  const Imath::Box2i& data = header.dataWindow();
  const auto width = static_cast<std::size_t>(int64_t{data.max.x} - data.min.x + 1);
  ExrChunkLayout layout;
  layout.lines = compression == EXR_ZIP ? EXR_ZIP_LINES : EXR_ZIPS_LINES;
  const std::string names[] = {"A", chosen.grey ? "Y" : "R", "G", "B"};
  for (std::size_t c = 0; c < 4; ++c)
    layout.slots[c].fill = c == 0 ? 1.0f : 0.0f;
  for (auto c = header.channels().begin(); c != header.channels().end(); ++c) {
    const Imf::Channel& channel = c.channel();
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
    layout.line_bytes += width * size;
  }
  if (chosen.grey)
    layout.slots[2].skip = layout.slots[3].skip = true;
  return layout;
}

namespace {

// One thread's buffers: a chunk as the file stores it, and inflated.
struct ChunkBuffers {
  std::vector<std::byte> stored, raw;
  ExrZipCoder coder;
};

template <typename T>
void Samples(const std::byte* from, std::size_t width, float* to) {
  for (std::size_t x = 0; x < width; ++x) {
    T v;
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

std::string ReadExrChunks(Imf::InputFile& input, const ExrChunkLayout& layout, int32_t first,
                          int32_t last, std::byte* to, std::size_t rowbytes, bool grey,
                          int threads) {
  const Imath::Box2i& data = input.header().dataWindow();
  const auto width = static_cast<std::size_t>(int64_t{data.max.x} - data.min.x + 1);
  const int32_t first_chunk = (first - data.min.y) / layout.lines;
  const int32_t chunks = (last - data.min.y) / layout.lines - first_chunk + 1;
  std::mutex reading;  // the library hands every raw chunk out of one buffer
  std::vector<ChunkBuffers> buffers(static_cast<std::size_t>(std::clamp(threads, 1, chunks)));
  return RunPieces(
      static_cast<std::size_t>(chunks), buffers.size(),
      [&](std::size_t worker, std::size_t i) -> std::string {
        ChunkBuffers& b = buffers[worker];
        const int32_t top = data.min.y + (first_chunk + static_cast<int32_t>(i)) * layout.lines;
        const int32_t bottom = std::min(top + layout.lines - 1, data.max.y);
        try {
          const std::lock_guard held(reading);
          const char* stored = nullptr;
          int size = 0;
          input.rawPixelData(top, stored, size);
          b.stored.assign(reinterpret_cast<const std::byte*>(stored),
                          reinterpret_cast<const std::byte*>(stored) + std::max(size, 0));
        } catch (const std::exception& e) {
          return e.what();
        }
        b.raw.resize(layout.line_bytes * static_cast<std::size_t>(bottom - top + 1));
        if (!b.coder.Unpack(b.stored, b.raw)) {
          return std::string("Error reading pixel data from image file \"") + input.fileName() +
                 "\". Data decompression (zlib) failed.";
        }
        for (int32_t y = std::max(top, first); y <= std::min(bottom, last); ++y) {
          auto* row =
              reinterpret_cast<PF_PixelFloat*>(to + static_cast<std::size_t>(y - first) * rowbytes);
          Line(layout, b.raw.data() + static_cast<std::size_t>(y - top) * layout.line_bytes, width,
               row);
          FinishExrPixels(row, width, grey);
        }
        return {};
      });
}

}  // namespace simhost::image
