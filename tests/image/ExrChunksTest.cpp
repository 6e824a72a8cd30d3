// OpenEXR's chunks, which simhost reads and writes itself (ZIP's with its
// own coder, the other compressions' a chunk at a time through the
// library, on threads), judged by the OpenEXR library: what simhost writes
// reads, through the library, to the pixels of the library's own writer,
// with the same header (and for the library's compressions, the same
// bytes); and what the library writes compressed reads, through simhost,
// to exactly what simhost reads of the library's own decoding of it,
// written uncompressed.
#include <gtest/gtest.h>

#include <ImfChannelList.h>
#include <ImfFrameBuffer.h>
#include <ImfHeader.h>
#include <ImfInputFile.h>
#include <ImfOutputFile.h>
#include <ImfStdIO.h>
#include <half.h>
#include <zlib.h>

#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "simhost/image/ExrZip.h"
#include "simhost/image/ImageFiles.h"
#include "tests/image/ImageFolder.h"

namespace {

using simhost::image::Image;
using simhost::pixels::Depth;

struct Window {
  int x, y, width, height;
  Imath::Box2i Box() const { return {{x, y}, {x + width - 1, y + height - 1}}; }
};

struct Channel {
  std::string name;
  Imf::PixelType type;
};

// Channel c's sample at (x, y): values that step by pixel and channel, some
// above 1 and some negative; alpha ("A" or "layer.A") 0, a quarter, a half,
// 1 or 2.
float Sample(const std::string& name, std::size_t c, int x, int y) {
  const bool alpha = name == "A" || name.ends_with(".A");
  const int n = x * 7 + y * 13 + static_cast<int>(c) * 29;
  return alpha ? static_cast<float>(n % 5) * 0.25f + (n % 5 == 4 ? 1.0f : 0.0f)
               : static_cast<float>(n % 61) / 16.0f - 0.5f;
}

// A file the library writes of these channels, in memory.
std::string LibraryFile(const std::vector<Channel>& channels, Window data, Window display,
                        Imf::Compression compression) {
  Imf::Header header(display.Box(), data.Box());
  header.compression() = compression;
  for (const Channel& c : channels)
    header.channels().insert(c.name, Imf::Channel(c.type));
  // Each channel's samples in its own type: the library converts none.
  std::vector<std::vector<char>> samples(channels.size());
  Imf::FrameBuffer frame;
  for (std::size_t c = 0; c < channels.size(); ++c) {
    const std::size_t size = channels[c].type == Imf::HALF ? 2 : 4;
    samples[c].resize(size * static_cast<std::size_t>(data.width * data.height));
    for (int y = 0; y < data.height; ++y) {
      for (int x = 0; x < data.width; ++x) {
        char* to = samples[c].data() + size * static_cast<std::size_t>(y * data.width + x);
        const float value = Sample(channels[c].name, c, x, y);
        const half h(value);
        const auto u = static_cast<unsigned>(x * 1000 + y);
        std::memcpy(to,
                    channels[c].type == Imf::HALF    ? static_cast<const void*>(&h)
                    : channels[c].type == Imf::FLOAT ? static_cast<const void*>(&value)
                                                     : static_cast<const void*>(&u),
                    size);
      }
    }
    frame.insert(channels[c].name,
                 Imf::Slice::Make(channels[c].type, samples[c].data(), data.Box(), size,
                                  size * static_cast<std::size_t>(data.width)));
  }
  Imf::StdOSStream stream;
  {
    Imf::OutputFile out(stream, header);
    out.setFrameBuffer(frame);
    out.writePixels(data.height);
  }
  return stream.str();
}

// The library's decoding of a file, written again uncompressed with the
// same channels: for a lossy compression, the samples its reader makes.
std::string Uncompressed(const std::string& file) {
  Imf::StdISStream in_stream;
  in_stream.str(file);
  Imf::InputFile in(in_stream);
  Imf::Header header = in.header();
  header.compression() = Imf::NO_COMPRESSION;
  const Imath::Box2i data = header.dataWindow();
  const auto width = static_cast<std::size_t>(data.max.x - data.min.x + 1);
  const auto pixels = width * static_cast<std::size_t>(data.max.y - data.min.y + 1);
  std::vector<std::vector<char>> samples;
  Imf::FrameBuffer frame;
  for (auto c = header.channels().begin(); c != header.channels().end(); ++c) {
    const std::size_t size = c.channel().type == Imf::HALF ? 2 : 4;
    samples.emplace_back(size * pixels);
    frame.insert(c.name(), Imf::Slice::Make(c.channel().type, samples.back().data(), data, size,
                                            size * width));
  }
  in.setFrameBuffer(frame);
  in.readPixels(data.min.y, data.max.y);
  Imf::StdOSStream out_stream;
  {
    Imf::OutputFile out(out_stream, header);
    out.setFrameBuffer(frame);
    out.writePixels(data.max.y - data.min.y + 1);
  }
  return out_stream.str();
}

simhost::image::ReadResult Decode(const std::string& file, Depth depth, int threads,
                                  const std::string& layer) {
  simhost::image::ReadOptions options;
  options.threads = threads;
  options.layer = layer;
  return simhost::image::DecodeImage(std::as_bytes(std::span(file.data(), file.size())), "file", {},
                                     depth, options);
}

TEST(ExrChunks, CompressedFilesReadAsTheLibraryDecodesThem) {
  const Imf::PixelType H = Imf::HALF, F = Imf::FLOAT, U = Imf::UINT;
  const struct {
    const char* name;
    std::vector<Channel> channels;
    std::string layer;
  } cases[] = {
      {"RGBA half", {{"A", H}, {"B", H}, {"G", H}, {"R", H}}, ""},
      {"RGBA float", {{"A", F}, {"B", F}, {"G", F}, {"R", F}}, ""},
      {"RGB", {{"B", H}, {"G", H}, {"R", H}}, ""},
      {"red and green", {{"G", F}, {"R", H}}, ""},
      {"grey", {{"Y", H}}, ""},
      {"grey and alpha", {{"A", F}, {"Y", H}}, ""},
      {"depth and a layer beside",
       {{"A", H}, {"B", H}, {"G", H}, {"R", H}, {"Z", U}, {"diffuse.R", F}},
       ""},
      {"a layer chosen",
       {{"B", H},
        {"diffuse.A", F},
        {"diffuse.B", H},
        {"diffuse.G", H},
        {"diffuse.R", H},
        {"id", U}},
       "diffuse"},
  };
  const struct {
    Window data, display;
  } windows[] = {
      {{0, 0, 29, 37}, {0, 0, 29, 37}},     // chunks end early
      {{3, 5, 29, 37}, {0, 0, 40, 50}},     // inside the display window
      {{-4, -20, 40, 70}, {0, 0, 30, 33}},  // beyond it on every side
      {{0, 0, 1, 1}, {0, 0, 1, 1}},         // a chunk too small to compress
  };
  const Imf::Compression compressions[] = {
      Imf::ZIP_COMPRESSION,   Imf::ZIPS_COMPRESSION, Imf::PIZ_COMPRESSION,
      Imf::PXR24_COMPRESSION, Imf::B44_COMPRESSION,  Imf::B44A_COMPRESSION,
      Imf::DWAA_COMPRESSION,  Imf::DWAB_COMPRESSION, Imf::RLE_COMPRESSION};
  const struct {
    Depth depth;
    int threads;
  } reads[] = {{Depth::F32, 1}, {Depth::F32, 3}, {Depth::U16, 3}};
  for (const auto& c : cases) {
    for (const auto& w : windows) {
      for (const auto compression : compressions) {
        const std::string compressed = LibraryFile(c.channels, w.data, w.display, compression);
        const std::string plain = Uncompressed(compressed);
        for (const auto& r : reads) {
          SCOPED_TRACE(std::string(c.name) + ", data at " + std::to_string(w.data.x) +
                       ", compression " + std::to_string(compression) + ", depth " +
                       std::to_string(static_cast<int>(r.depth)) + ", threads " +
                       std::to_string(r.threads));
          const auto want = Decode(plain, r.depth, 1, c.layer);
          const auto got = Decode(compressed, r.depth, r.threads, c.layer);
          ASSERT_TRUE(want.ok()) << want.error;
          ASSERT_TRUE(got.ok()) << got.error;
          EXPECT_EQ(got.image.width, want.image.width);
          EXPECT_EQ(got.image.height, want.image.height);
          EXPECT_TRUE(got.image.bytes == want.image.bytes);
        }
      }
    }
  }
}

// Float ARGB, straight colour: alpha 0 to 1 in quarters, colour 0 to 4, and
// values no half holds exactly.
Image Pattern(int32_t width, int32_t height) {
  Image image = Image::Blank(Depth::F32, width, height);
  std::mt19937 random(11);
  auto* p = reinterpret_cast<float*>(image.bytes.data());
  for (std::size_t i = 0; i < image.bytes.size() / 4; ++i) {
    p[i] = i % 4 == 0 ? static_cast<float>(random() % 5) / 4.0f
                      : static_cast<float>(random() % 100000) / 25000.0f;
  }
  return image;
}

// The pixels the library reads of a file: A, R, G, B as floats.
std::vector<float> LibraryPixels(const std::string& file) {
  Imf::StdISStream stream;
  stream.str(file);
  Imf::InputFile in(stream);
  const Imath::Box2i data = in.header().dataWindow();
  const int width = data.max.x - data.min.x + 1, height = data.max.y - data.min.y + 1;
  std::vector<float> pixels(static_cast<std::size_t>(width * height) * 4);
  Imf::FrameBuffer frame;
  const char* names[] = {"A", "R", "G", "B"};
  for (std::size_t c = 0; c < 4; ++c) {
    frame.insert(names[c], Imf::Slice::Make(Imf::FLOAT, pixels.data() + c, data, 16,
                                            16 * static_cast<std::size_t>(width)));
  }
  in.setFrameBuffer(frame);
  in.readPixels(data.min.y, data.max.y);
  return pixels;
}

// What the library writes of the image premultiplied, with this header.
std::string LibraryWrites(const Image& image, const Imf::Header& header, Imf::PixelType type) {
  Imf::Header h = header;
  for (const char* name : {"A", "B", "G", "R"})
    h.channels().insert(name, Imf::Channel(type));
  const auto* p = reinterpret_cast<const float*>(image.bytes.data());
  std::vector<float> premultiplied(p, p + image.bytes.size() / 4);
  for (std::size_t i = 0; i < premultiplied.size(); i += 4) {
    for (std::size_t c = 1; c < 4; ++c)
      premultiplied[i + c] *= premultiplied[i];
  }
  std::vector<half> halves(premultiplied.begin(), premultiplied.end());
  const bool half_type = type == Imf::HALF;
  char* base = half_type ? reinterpret_cast<char*>(halves.data())
                         : reinterpret_cast<char*>(premultiplied.data());
  const std::size_t size = half_type ? 2 : 4;
  Imf::FrameBuffer frame;
  const char* names[] = {"A", "R", "G", "B"};
  for (std::size_t c = 0; c < 4; ++c) {
    frame.insert(names[c], Imf::Slice::Make(type, base + c * size, header.dataWindow(), 4 * size,
                                            4 * size * static_cast<std::size_t>(image.width)));
  }
  Imf::StdOSStream stream;
  {
    Imf::OutputFile out(stream, h);
    out.setFrameBuffer(frame);
    out.writePixels(image.height);
  }
  return stream.str();
}

// The bytes before the table of chunks' offsets, which the first offset
// follows by eight bytes a chunk.
std::string HeaderOf(const std::string& file, int32_t chunks) {
  uint64_t first = 0;
  std::size_t end = file.find(std::string("screenWindowWidth\0float\0", 24));
  if (end == std::string::npos)
    return {};
  end += 24 + 4 + 4 + 1;  // the size, the value, the header's end
  std::memcpy(&first, file.data() + end, 8);
  EXPECT_EQ(first, end + 8 * static_cast<uint64_t>(chunks));
  return file.substr(0, end);
}

class ExrZipFiles : public kx::test::ImageFolder {};

TEST_F(ExrZipFiles, WrittenFilesReadThroughTheLibraryAsItsOwn) {
  const struct {
    int32_t width, height;
    bool placed;  // in a layer, with wide pixels
  } sizes[] = {{1, 1, false}, {29, 16, false}, {29, 17, true}, {7, 37, false}};
  for (const auto& s : sizes) {
    const Image image = Pattern(s.width, s.height);
    for (const bool halves : {true, false}) {
      for (const char* compression : {"zip", "zips"}) {
        SCOPED_TRACE(std::to_string(s.width) + "x" + std::to_string(s.height) + " " + compression +
                     (halves ? " half" : " float"));
        simhost::image::WriteOptions options;
        options.samples =
            halves ? simhost::image::SampleType::HALF : simhost::image::SampleType::FLOAT;
        options.compression = compression;
        Window data{0, 0, s.width, s.height}, display = data;
        float par = 1.0f;
        if (s.placed) {
          options.geometry = simhost::image::Geometry{2, 1, 3, 5, 40, 50};
          data.x = 3, data.y = 5, display = {0, 0, 40, 50}, par = 2.0f;
        }
        ASSERT_TRUE(simhost::image::WriteImage(image.AsView(), Path("out.exr"), options).ok());
        const std::vector<char> written = ReadBytes(Path("out.exr"));
        const std::string ours(written.begin(), written.end());
        Imf::Header header(display.Box(), data.Box(), par);
        const bool single = std::string(compression) == "zips";
        header.compression() = single ? Imf::ZIPS_COMPRESSION : Imf::ZIP_COMPRESSION;
        const std::string theirs = LibraryWrites(image, header, halves ? Imf::HALF : Imf::FLOAT);
        const int32_t chunks = single ? s.height : (s.height + 15) / 16;
        const std::string head = HeaderOf(ours, chunks);
        EXPECT_FALSE(head.empty());
        EXPECT_EQ(head, HeaderOf(theirs, chunks));
        EXPECT_EQ(LibraryPixels(ours), LibraryPixels(theirs));
      }
    }
  }
}

// Compressed by the library a chunk at a time on threads, or by its own
// writer: the bytes its own writer writes of the image, on one thread.
TEST_F(ExrZipFiles, OtherCompressionsWriteTheLibrarysOwnBytes) {
  const struct {
    const char* name;
    Imf::Compression number;
  } compressions[] = {{"none", Imf::NO_COMPRESSION},   {"rle", Imf::RLE_COMPRESSION},
                      {"piz", Imf::PIZ_COMPRESSION},   {"pxr24", Imf::PXR24_COMPRESSION},
                      {"b44", Imf::B44_COMPRESSION},   {"b44a", Imf::B44A_COMPRESSION},
                      {"dwaa", Imf::DWAA_COMPRESSION}, {"dwab", Imf::DWAB_COMPRESSION}};
  for (const int32_t height : {1, 33, 70}) {
    const Image image = Pattern(21, height);
    for (const bool halves : {true, false}) {
      for (const auto& c : compressions) {
        Imf::Header header(Window{0, 0, 21, height}.Box(), Window{0, 0, 21, height}.Box());
        header.compression() = c.number;
        const std::string theirs = LibraryWrites(image, header, halves ? Imf::HALF : Imf::FLOAT);
        for (const int threads : {1, 4}) {
          SCOPED_TRACE(std::string(c.name) + (halves ? " half" : " float") + ", height " +
                       std::to_string(height) + ", threads " + std::to_string(threads));
          simhost::image::WriteOptions options;
          options.samples =
              halves ? simhost::image::SampleType::HALF : simhost::image::SampleType::FLOAT;
          options.compression = c.name;
          options.threads = threads;
          ASSERT_TRUE(simhost::image::WriteImage(image.AsView(), Path("out.exr"), options).ok());
          const std::vector<char> written = ReadBytes(Path("out.exr"));
          EXPECT_TRUE(std::string(written.begin(), written.end()) == theirs);
        }
      }
    }
  }
}

// A chunk is taken only when it inflates to exactly its size; one the
// size of its lines is stored as it is.
TEST(ExrZipCoder, TakesOnlyAChunkOfItsSize) {
  std::vector<std::byte> raw(1000);
  for (std::size_t i = 0; i < raw.size(); ++i)
    raw[i] = std::byte(static_cast<uint8_t>(i * i));
  std::vector<std::byte> deflated(compressBound(1000));
  uLongf size = static_cast<uLongf>(deflated.size());
  ASSERT_EQ(compress2(reinterpret_cast<Bytef*>(deflated.data()), &size,
                      reinterpret_cast<const Bytef*>(raw.data()), 1000, 6),
            Z_OK);
  deflated.resize(size);
  std::vector<std::byte> damaged = deflated;
  damaged.back() ^= std::byte{1};  // the checksum
  const struct {
    const char* what;
    std::vector<std::byte> stored;
    std::size_t size;
    bool taken;
  } cases[] = {
      {"its size", deflated, 1000, true},
      {"a byte short", deflated, 1001, false},
      {"a byte over", deflated, 999, false},
      {"its checksum damaged", damaged, 1000, false},
      {"not deflated", std::vector<std::byte>(100, std::byte{0xff}), 1000, false},
      {"stored", raw, 1000, true},
  };
  simhost::image::ExrZipCoder coder;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    std::vector<std::byte> out(c.size);
    EXPECT_EQ(coder.Unpack(c.stored, out), c.taken);
  }
}

}  // namespace
