// OpenEXR through the OpenEXR library, the file read in pieces as the
// library asks for them. The format stores colour
// premultiplied by alpha; the host's images hold straight colour, so colour
// is divided by alpha on reading and multiplied on writing.
#include <Iex.h>
#include <ImfChannelList.h>
#include <ImfFrameBuffer.h>
#include <ImfHeader.h>
#include <ImfIO.h>
#include <ImfInputFile.h>
#include <ImfOutputFile.h>
#include <ImfThreading.h>
#include <ImfVersion.h>
#include <half.h>

#include <algorithm>
#include <cstring>
#include <exception>
#include <future>
#include <iterator>
#include <mutex>
#include <optional>
#include <span>
#include <string_view>
#include <thread>
#include <vector>

#include "simhost/image/Codecs.h"
#include "simhost/image/ExrZip.h"
#include "simhost/image/PiecesInOrder.h"
#include "simhost/image/SourceReader.h"

namespace simhost::image {
namespace {

class SourceIn : public Imf::IStream {
 public:
  SourceIn(ByteSource& file, const std::string& name) : Imf::IStream(name.c_str()), reader_(file) {}
  bool read(char c[], int n) override {
    if (n < 0 || !reader_.Read({reinterpret_cast<std::byte*>(c), static_cast<std::size_t>(n)}))
      throw Iex::InputExc("file ends early");
    return reader_.Left() > 0;
  }
  uint64_t tellg() override { return reader_.Position(); }
  void seekg(uint64_t pos) override {
    reader_.Seek(std::min<uint64_t>(pos, reader_.source().Size()));
  }

 private:
  SourceReader reader_;
};

// The file's bytes to a sink as the library makes them; it seeks back to
// write the table of line offsets at the end. Once the sink has refused
// anything, nothing more goes to it: the library still writes that table
// when its file is destroyed after a failure.
class SinkOut : public Imf::OStream {
 public:
  explicit SinkOut(ByteSink& sink) : Imf::OStream("file"), sink_(sink) {}
  void write(const char c[], int n) override {
    Check(!failed_ && sink_.Write(std::span(reinterpret_cast<const std::byte*>(c),
                                            static_cast<std::size_t>(n))));
  }
  uint64_t tellp() override { return sink_.Position(); }
  void seekp(uint64_t pos) override { Check(!failed_ && sink_.Seek(pos)); }

 private:
  void Check(bool ok) {
    if (!ok) {
      failed_ = true;
      throw Iex::IoExc(SINK_FAILED);
    }
  }

  ByteSink& sink_;
  bool failed_ = false;
};

// The library compresses and decompresses a file's chunks on one pool of
// threads for the whole process; a file given N threads keeps up to N of
// them busy (2N chunks in flight), the caller's own thread reading and
// writing the file. The pool is made once, at the first file given
// threads, with a thread for each core (or as many as that file asks for),
// and never resized, since other files' chunks may be in it then (a
// sequence's frames are read and written at once). A later file is given
// at most the pool's threads. One thread: no pool, every chunk on the caller's
// thread.
int FileThreads(int threads) {
  if (threads <= 1)
    return 0;
  static std::once_flag made;
  std::call_once(made, [threads] {
    Imf::setGlobalThreadCount(
        std::max(threads, static_cast<int>(std::thread::hardware_concurrency())));
  });
  return std::min(threads, Imf::globalThreadCount());
}

// On threads, the chunks of 16 to 32 lines are read and written a chunk
// at a time, each on one of the run's threads. Those of a line
// (uncompressed and RLE, where the library's own work is little more than
// copying) and of 256 (DWAB's, one of which on each thread would hold that
// many rows a thread) are left to the library's own reader and writer, and
// so is every file on one thread, which a file a chunk would only slow.
bool ByChunk(int compression, int threads) {
  if (threads <= 1 || compression < 0 ||
      compression >= static_cast<int>(std::size(EXR_CHUNK_LINES)))
    return false;
  return EXR_CHUNK_LINES[compression] >= 16 && EXR_CHUNK_LINES[compression] <= 32;
}

// What the library writes of a file of this header before its table of
// `chunks` offsets: the file it writes without pixels, less the table.
std::vector<std::byte> HeaderBytes(const Imf::Header& header, std::size_t chunks) {
  MemorySink memory;
  {
    SinkOut stream(memory);
    Imf::OutputFile file(stream, header, 0);
  }
  std::vector<std::byte> bytes = std::move(memory.bytes());
  if (bytes.size() < 8 * chunks)
    throw Iex::LogicExc("the library wrote no table of chunks");
  bytes.resize(bytes.size() - 8 * chunks);
  return bytes;
}

// Slices onto an interleaved float ARGB buffer whose first row is row
// `window.min.y` of the data window, from its left edge: A, R, G, B by
// name, as the host's pixels hold them.
Imf::FrameBuffer Slices(std::byte* data, std::size_t rowbytes, const Imath::Box2i& window) {
  Imf::FrameBuffer frame;
  const char* names[] = {"A", "R", "G", "B"};
  for (std::size_t c = 0; c < 4; ++c) {
    frame.insert(names[c],
                 Imf::Slice::Make(Imf::FLOAT, data + c * sizeof(float), window,
                                  sizeof(PF_PixelFloat), rowbytes, 1, 1, c == 0 ? 1.0 : 0.0));
  }
  return frame;
}

Imf::FrameBuffer Slices(Image& image, const Imath::Box2i& window) {
  return Slices(image.bytes.data(), static_cast<std::size_t>(image.rowbytes), window);
}

// The same onto interleaved half ARGB, `width` pixels a row.
Imf::FrameBuffer HalfSlices(half* data, int32_t width, const Imath::Box2i& window) {
  Imf::FrameBuffer frame;
  const char* names[] = {"A", "R", "G", "B"};
  for (std::size_t c = 0; c < 4; ++c) {
    frame.insert(names[c], Imf::Slice::Make(Imf::HALF, data + c, window, 4 * sizeof(half),
                                            4 * sizeof(half) * static_cast<std::size_t>(width)));
  }
  return frame;
}

// The same for reading the chosen channels: the layer's A, R, G, B, or its
// Y into the red slot (copied to green and blue by FinishExrPixels). A channel the
// file lacks is filled: alpha with 1, colour with 0.
Imf::FrameBuffer ReadSlices(std::byte* data, std::size_t rowbytes, const Imath::Box2i& window,
                            const ExrChannels& chosen) {
  Imf::FrameBuffer frame;
  const std::string names[] = {"A", chosen.grey ? "Y" : "R", "G", "B"};
  for (std::size_t c = 0; c < (chosen.grey ? 2u : 4u); ++c) {
    frame.insert(chosen.prefix + names[c],
                 Imf::Slice::Make(Imf::FLOAT, data + c * sizeof(float), window,
                                  sizeof(PF_PixelFloat), rowbytes, 1, 1, c == 0 ? 1.0 : 0.0));
  }
  return frame;
}

Imf::FrameBuffer ReadSlices(Image& band, const Imath::Box2i& window, const ExrChannels& chosen) {
  return ReadSlices(band.bytes.data(), static_cast<std::size_t>(band.rowbytes), window, chosen);
}

PF_PixelFloat* Pixels(Image& image) {
  return reinterpret_cast<PF_PixelFloat*>(image.bytes.data());
}

// Where the numbers of the data window start in a header of one part that
// the library wrote: its attributes (a name, a type, the value's size and
// the value) followed one by one from the version.
std::optional<std::size_t> DataWindowAt(std::span<const std::byte> header) {
  const std::string_view text(reinterpret_cast<const char*>(header.data()), header.size());
  std::size_t at = 8;
  while (at < text.size() && text[at] != '\0') {
    const std::size_t name_end = text.find('\0', at);
    if (name_end == std::string_view::npos)
      return std::nullopt;
    const std::size_t type_end = text.find('\0', name_end + 1);
    if (type_end == std::string_view::npos || type_end + 5 > text.size())
      return std::nullopt;
    int32_t size = 0;
    std::memcpy(&size, text.data() + type_end + 1, 4);
    const std::size_t value = type_end + 5;
    if (size < 0 || value + static_cast<std::size_t>(size) > text.size())
      return std::nullopt;
    if (text.substr(at, name_end - at) == "dataWindow" &&
        text.substr(name_end + 1, type_end - name_end - 1) == "box2i" && size == 16)
      return value;
    at = value + static_cast<std::size_t>(size);
  }
  return std::nullopt;
}

// A file's chunks decoded by the library on the decode's threads: each
// taken raw from the file and read as a file of its own, in memory, whose
// header is the file's with the chunk's lines for its data window,
// straight into the rows it fills. The file's own reader hands out the
// raw chunks, one at a time.
class ChunksByLibrary {
 public:
  // Of a scanline file of one part; nothing where its chunks are read
  // otherwise.
  static std::optional<ChunksByLibrary> Of(const Imf::Header& header, int threads) {
    const int compression = header.compression();
    if (!ByChunk(compression, threads))
      return std::nullopt;
    ChunksByLibrary chunks;
    chunks.lines_ = EXR_CHUNK_LINES[compression];
    Imf::Header own = header;
    own.dataWindow().max.y =
        std::min(own.dataWindow().max.y, own.dataWindow().min.y + chunks.lines_ - 1);
    chunks.header_ = HeaderBytes(own, 1);
    // The data window's numbers, which each chunk's file has its own of.
    const std::optional<std::size_t> at = DataWindowAt(chunks.header_);
    if (!at)
      return std::nullopt;
    chunks.window_at_ = *at;
    return chunks;
  }

  // Rows first..last of the data window into float ARGB rows `rowbytes`
  // apart from `to` (row `first`), finished: empty, or what is wrong with
  // the file, in the library's words.
  std::string Read(Imf::InputFile& input, int32_t first, int32_t last, std::byte* to,
                   std::size_t rowbytes, const ExrChannels& chosen, int threads) const {
    const Imath::Box2i& data = input.header().dataWindow();
    std::vector<std::vector<std::byte>> files(static_cast<std::size_t>(std::max(threads, 1)));
    return ReadRawExrChunks(
        input, lines_, first, last, to, rowbytes, chosen.grey, threads,
        [&](std::size_t worker, std::span<const std::byte> stored, int32_t top, int32_t bottom,
            int32_t from, int32_t until, std::byte* row, std::size_t row_bytes) -> std::string {
          std::vector<std::byte>& file = files[worker];
          file.assign(header_.begin(), header_.end());
          const int32_t box[4] = {data.min.x, top, data.max.x, bottom};
          std::memcpy(file.data() + window_at_, box, sizeof box);
          const uint64_t chunk_at = file.size() + 8;
          const int32_t chunk_head[2] = {top, static_cast<int32_t>(stored.size())};
          Append(file, &chunk_at, 8);
          Append(file, chunk_head, 8);
          Append(file, stored.data(), stored.size());
          MemorySource source(file);
          SourceIn stream(source, input.fileName());
          Imf::InputFile chunk(stream, 0);
          const Imath::Box2i rows(Imath::V2i(data.min.x, from), Imath::V2i(data.max.x, until));
          chunk.setFrameBuffer(ReadSlices(row, row_bytes, rows, chosen));
          chunk.readPixels(from, until);
          return {};
        });
  }

 private:
  static void Append(std::vector<std::byte>& file, const void* bytes, std::size_t count) {
    const std::size_t at = file.size();
    file.resize(at + count);
    std::memcpy(file.data() + at, bytes, count);
  }

  int32_t lines_ = 1;
  std::vector<std::byte> header_;  // a chunk's file's, up to its table
  std::size_t window_at_ = 0;      // where its data window's numbers are
};

// How a file's chunks are read where it is not the library's reader:
// ZIP's by the coder here, the others' by the library a chunk at a time.
struct ChunkReading {
  std::optional<ExrChunkLayout> zip;
  std::optional<ChunksByLibrary> library;
  explicit operator bool() const { return zip || library; }
};

// Chunks are read so only from scanline files of one part.
ChunkReading ChunkReadingOf(const Imf::InputFile& input, const ExrChannels& chosen, int threads) {
  ChunkReading reading;
  const Imf::Header& header = input.header();
  if (header.hasTileDescription() || Imf::isMultiPart(input.version()))
    return reading;
  reading.zip = ExrChunksOf(header, chosen);
  if (!reading.zip) {
    try {
      reading.library = ChunksByLibrary::Of(header, threads);
    } catch (const std::exception&) {
      // A header the library would not write again: its own reader reads it.
    }
  }
  return reading;
}

// Rows first..last of the data window from the file's chunks into `rows`,
// from its first row.
void ReadChunks(Imf::InputFile& input, const ChunkReading& reading, int32_t first, int32_t last,
                Image& rows, const ExrChannels& chosen, int threads) {
  const auto rowbytes = static_cast<std::size_t>(rows.rowbytes);
  const std::string error =
      reading.library
          ? reading.library->Read(input, first, last, rows.bytes.data(), rowbytes, chosen, threads)
          : ReadExrChunks(input, *reading.zip, first, last, rows.bytes.data(), rowbytes,
                          chosen.grey, threads);
  if (!error.empty())
    throw Iex::InputExc(error);
}

// Rows of the data window read a band at a time into a float buffer of its
// width, and the part inside the display window copied (converted) into
// the image, so that no float image is held beside an integer one.
// A band is read at once: with threads, rows for every thread's chunks.
constexpr int32_t READ_BAND_ROWS = 64;

void ReadBands(Imf::InputFile& input, const Imath::Box2i& data, const Imath::Box2i& display,
               const ExrChannels& chosen, const ChunkReading& chunks, int threads, Image& image) {
  const int32_t width = data.max.x - data.min.x + 1;
  const int32_t top = std::max(data.min.y, display.min.y);
  const int32_t bottom = std::min(data.max.y, display.max.y);
  const int32_t left = std::max(data.min.x, display.min.x);
  const int32_t right = std::min(data.max.x, display.max.x);
  if (top > bottom || left > right)
    return;
  Image band = Image::Uninitialised(
      pixels::Depth::F32, width, std::min(READ_BAND_ROWS * std::max(threads, 1), bottom - top + 1));
  for (int32_t y = top; y <= bottom; y += band.height) {
    const int32_t rows = std::min(band.height, bottom - y + 1);
    Imath::Box2i part = data;
    part.min.y = y;
    part.max.y = y + rows - 1;
    if (chunks) {
      ReadChunks(input, chunks, part.min.y, part.max.y, band, chosen, threads);
    } else {
      input.setFrameBuffer(ReadSlices(band, part, chosen));
      input.readPixels(part.min.y, part.max.y);
      FinishExrPixels(Pixels(band),
                      static_cast<std::size_t>(width) * static_cast<std::size_t>(rows),
                      chosen.grey);
    }
    const int32_t to_x = left - display.min.x, to_y = y - display.min.y;
    pixels::Copy(band.AsView(), {left - data.min.x, 0, right - data.min.x + 1, rows},
                 image.AsView(), {to_x, to_y, to_x + (right - left + 1), to_y + rows});
  }
}

}  // namespace

std::string DecodeExr(ByteSource& file, const std::string& name, const ReadOptions& options,
                      pixels::Depth depth, Image& out) {
  try {
    SourceIn stream(file, name);
    Imf::InputFile input(stream, FileThreads(options.threads));
    const Imath::Box2i data = input.header().dataWindow();
    const Imath::Box2i display = input.header().displayWindow();
    const int64_t width = int64_t{display.max.x} - display.min.x + 1;
    const int64_t height = int64_t{display.max.y} - display.min.y + 1;
    const int64_t data_width = int64_t{data.max.x} - data.min.x + 1;
    const int64_t data_height = int64_t{data.max.y} - data.min.y + 1;
    if (width <= 0 || height <= 0 || width > MAX_IMAGE_SIDE || height > MAX_IMAGE_SIDE ||
        data_width <= 0 || data_height <= 0 || data_width > MAX_IMAGE_SIDE ||
        data_height > MAX_IMAGE_SIDE)
      return "OpenEXR image of unusable size";
    std::vector<std::string> names;
    for (auto c = input.header().channels().begin(); c != input.header().channels().end(); ++c)
      names.emplace_back(c.name());
    ExrChannels chosen;
    if (std::string error = ChooseExrChannels(names, options, chosen); !error.empty())
      return error;
    const auto w = static_cast<int32_t>(width), h = static_cast<int32_t>(height);
    const ChunkReading chunks = ChunkReadingOf(input, chosen, options.threads);
    if (depth == pixels::Depth::F32 && data == display) {
      Image image = Image::Uninitialised(depth, w, h);
      if (chunks) {
        ReadChunks(input, chunks, data.min.y, data.max.y, image, chosen, options.threads);
        out = std::move(image);
        return {};
      }
      input.setFrameBuffer(ReadSlices(image, data, chosen));
      // A band at a time, finished while its rows are in the cache; with
      // threads, on another thread while the library reads the next band.
      const int32_t band = READ_BAND_ROWS * std::max(options.threads, 1);
      auto finish = [&, w](int32_t y, int32_t last) {
        FinishExrPixels(
            Pixels(image) + static_cast<std::size_t>(y - data.min.y) * static_cast<std::size_t>(w),
            static_cast<std::size_t>(last - y + 1) * static_cast<std::size_t>(w), chosen.grey);
      };
      std::future<void> finishing;
      for (int32_t y = data.min.y; y <= data.max.y; y += band) {
        const int32_t last = std::min(data.max.y, y + band - 1);
        input.readPixels(y, last);
        if (finishing.valid())
          finishing.get();
        if (options.threads > 1 && last < data.max.y)
          finishing = std::async(std::launch::async, finish, y, last);
        else
          finish(y, last);
      }
      out = std::move(image);
      return {};
    }
    const bool covered = data.min.x <= display.min.x && data.min.y <= display.min.y &&
                         data.max.x >= display.max.x && data.max.y >= display.max.y;
    Image image = covered ? Image::Uninitialised(depth, w, h) : Image::Blank(depth, w, h);
    ReadBands(input, data, display, chosen, chunks, options.threads, image);
    out = std::move(image);
    return {};
  } catch (const std::exception& e) {
    return std::string("corrupt or truncated OpenEXR: ") + e.what();
  }
}

namespace {

// A band of output rows as the library is given them: float ARGB, colour
// premultiplied by alpha, and its half copy where half is written.
struct WriteBand {
  Image floats;
  std::vector<half> halves;  // empty: float written
};

// Rows [y, y + count) of the view into the band.
void PrepareBand(const pixels::ConstView& view, int32_t y, int32_t count, WriteBand& band) {
  pixels::Copy(view, {0, y, view.width, y + count}, band.floats.AsView(),
               {0, 0, view.width, count});
  PF_PixelFloat* p = Pixels(band.floats);
  const std::size_t pixels = static_cast<std::size_t>(view.width) * static_cast<std::size_t>(count);
  for (std::size_t i = 0; i < pixels; ++i) {
    p[i].red *= p[i].alpha;
    p[i].green *= p[i].alpha;
    p[i].blue *= p[i].alpha;
  }
  if (!band.halves.empty()) {
    const auto* from = reinterpret_cast<const float*>(band.floats.bytes.data());
    for (std::size_t i = 0; i < pixels * 4; ++i)
      band.halves[i] = half(from[i]);
  }
}

WriteBand MakeBand(int32_t width, int32_t rows, bool halves) {
  WriteBand band;
  band.floats = Image::Uninitialised(pixels::Depth::F32, width, rows);
  band.halves.resize(halves ? static_cast<std::size_t>(width) * 4 * static_cast<std::size_t>(rows)
                            : 0);
  return band;
}

// One thread's maker of a file's chunks by the library: a chunk's rows
// made ready as for the library's own writer and written as a file of
// their own, in memory, whose one chunk is the whole file's, compressed
// alike; the library's compressors then run on the write's threads.
class ChunkByLibrary {
 public:
  ChunkByLibrary(const pixels::ConstView& view, const Imf::Header& header, bool halves,
                 int32_t lines, std::size_t header_size)
      : view_(view),
        header_(header),
        halves_(halves),
        lines_(lines),
        header_size_(header_size),
        band_(MakeBand(view.width, std::min(lines, view.height), halves)) {}

  bool Make(std::size_t i, DeflatedBytes& out) {
    try {
      const int32_t y = static_cast<int32_t>(i) * lines_;
      const int32_t count = std::min(lines_, view_.height - y);
      PrepareBand(view_, y, count, band_);
      const Imath::Box2i& data = header_.dataWindow();
      const Imath::Box2i window(Imath::V2i(data.min.x, data.min.y + y),
                                Imath::V2i(data.max.x, data.min.y + y + count - 1));
      Imf::Header header = header_;
      header.dataWindow() = window;
      memory_.bytes().clear();
      memory_.Seek(0);
      {
        SinkOut stream(memory_);
        Imf::OutputFile file(stream, header, 0);
        file.setFrameBuffer(halves_ ? HalfSlices(band_.halves.data(), view_.width, window)
                                    : Slices(band_.floats, window));
        file.writePixels(count);
      }
      // The header (as long as the whole file's: only its data window's
      // numbers differ), the table's one offset, the chunk.
      const std::vector<std::byte>& file = memory_.bytes();
      uint64_t at = 0;
      if (file.size() > header_size_ + 8)
        std::memcpy(&at, file.data() + header_size_, 8);
      if (at != header_size_ + 8) {
        error_ = "the library wrote a chunk where it was not expected";
        return false;
      }
      const std::size_t size = file.size() - at;
      if (!out.Reserve(size))
        return false;
      std::memcpy(out.end(), file.data() + at, size);
      out.Extend(size);
      return true;
    } catch (const std::exception& e) {
      error_ = e.what();
      return false;
    }
  }
  const std::string& error() const { return error_; }

 private:
  pixels::ConstView view_;
  const Imf::Header& header_;
  bool halves_;
  int32_t lines_;
  std::size_t header_size_;
  WriteBand band_;
  MemorySink memory_;
  std::string error_;
};

// The file written a chunk at a time after the header the library writes,
// by a maker of chunks on each of the write's threads (`new_maker(the
// header's size)`: an ExrZipChunks or a ChunkByLibrary) and in order.
template <typename NewMaker>
std::string EncodeChunks(const pixels::ConstView& view, const Imf::Header& header, int32_t lines,
                         int threads, ByteSink& sink, const NewMaker& new_maker) {
  const auto chunks = static_cast<std::size_t>((view.height + lines - 1) / lines);
  const std::vector<std::byte> head = HeaderBytes(header, chunks);
  std::vector<decltype(new_maker(std::size_t{}))> makers;
  for (std::size_t t = 0; t < std::clamp<std::size_t>(static_cast<std::size_t>(threads), 1, chunks);
       ++t)
    makers.push_back(new_maker(head.size()));
  const std::string error = WriteExrChunks(
      head, chunks, makers.size(),
      [&](std::size_t worker, std::size_t i, DeflatedBytes& bytes) {
        return makers[worker]->Make(i, bytes);
      },
      sink);
  for (const auto& maker : makers) {
    if (!maker->error().empty())
      return "cannot encode OpenEXR: " + maker->error();
  }
  return error;
}

}  // namespace

std::string EncodeExr(const pixels::ConstView& view, const WriteOptions& options, ByteSink& sink) {
  if (!view.data || view.width <= 0 || view.height <= 0)
    return "no pixels to write";
  try {
    // The data window is the output where it lies in the layer, the
    // display window the layer (without a geometry: both the output).
    const Geometry g = options.geometry.value_or(Geometry{});
    const Imath::Box2i data(Imath::V2i(g.x, g.y),
                            Imath::V2i(g.x + view.width - 1, g.y + view.height - 1));
    const Imath::Box2i display =
        g.layer_width > 0 && g.layer_height > 0
            ? Imath::Box2i(Imath::V2i(0, 0), Imath::V2i(g.layer_width - 1, g.layer_height - 1))
            : data;
    Imf::Header header(display, data,
                       static_cast<float>(g.par_num) / static_cast<float>(g.par_den));
    const std::optional<OutputCompression> compression =
        ParseCompression(options.compression.empty() ? "zip" : options.compression);
    const auto* named = compression ? std::find(std::begin(EXR_COMPRESSIONS),
                                                std::end(EXR_COMPRESSIONS), compression->name)
                                    : std::end(EXR_COMPRESSIONS);
    if (named == std::end(EXR_COMPRESSIONS))
      return "no OpenEXR compression \"" + options.compression + "\"";
    header.compression() = static_cast<Imf::Compression>(named - std::begin(EXR_COMPRESSIONS));
    if (compression->level)
      header.dwaCompressionLevel() = *compression->level;
    const bool halves = options.samples == SampleType::HALF;
    const Imf::PixelType type = halves ? Imf::HALF : Imf::FLOAT;
    for (const char* name : {"A", "R", "G", "B"})
      header.channels().insert(name, Imf::Channel(type));
    const int32_t lines = EXR_CHUNK_LINES[header.compression()];
    if (header.compression() == EXR_ZIP || header.compression() == EXR_ZIPS) {
      return EncodeChunks(view, header, lines, options.threads, sink, [&](std::size_t) {
        return std::make_unique<ExrZipChunks>(view, halves, lines, data.min.y);
      });
    }
    if (ByChunk(header.compression(), options.threads)) {
      return EncodeChunks(view, header, lines, options.threads, sink, [&](std::size_t head) {
        return std::make_unique<ChunkByLibrary>(view, header, halves, lines, head);
      });
    }
    SinkOut stream(sink);
    Imf::OutputFile output(stream, header, FileThreads(options.threads));
    // The rows converted and premultiplied a band at a time (a whole number
    // of the 16 or 32 rows that ZIP, PIZ, B44 and DWAA compress together),
    // never the whole image; with threads, a band holds the chunks of all
    // of them, which the library compresses at once, while the next band is
    // made ready beside it.
    constexpr int32_t WRITE_BAND_ROWS = 32;
    const int32_t rows = std::min(WRITE_BAND_ROWS * std::max(options.threads, 1), view.height);
    std::vector<WriteBand> bands(options.threads > 1 && rows < view.height ? 2 : 1);
    for (WriteBand& band : bands)
      band = MakeBand(view.width, rows, halves);
    auto count_at = [&](int32_t y) { return std::min(rows, view.height - y); };
    PrepareBand(view, 0, count_at(0), bands[0]);
    for (int32_t y = 0, k = 0; y < view.height; y += rows, ++k) {
      WriteBand& band = bands[static_cast<std::size_t>(k) % bands.size()];
      const int32_t next = y + rows;
      WriteBand& next_band = bands[static_cast<std::size_t>(k + 1) % bands.size()];
      std::future<void> preparing;
      if (bands.size() > 1 && next < view.height)
        preparing = std::async(std::launch::async,
                               [&, next] { PrepareBand(view, next, count_at(next), next_band); });
      // The slices place row y of the output at the band's first row.
      const Imath::Box2i window(Imath::V2i(data.min.x, data.min.y + y),
                                Imath::V2i(data.max.x, data.min.y + y + count_at(y) - 1));
      output.setFrameBuffer(halves ? HalfSlices(band.halves.data(), view.width, window)
                                   : Slices(band.floats, window));
      output.writePixels(count_at(y));
      if (preparing.valid())
        preparing.get();
      else if (next < view.height)
        PrepareBand(view, next, count_at(next), next_band);
    }
    return {};
  } catch (const std::exception& e) {
    return std::string("cannot encode OpenEXR: ") + e.what();
  }
}

}  // namespace simhost::image
