// OpenEXR through the OpenEXR library, in memory. The format stores colour
// premultiplied by alpha; the host's images hold straight colour, so colour
// is divided by alpha on reading and multiplied on writing.
#include <Iex.h>
#include <ImfChannelList.h>
#include <ImfFrameBuffer.h>
#include <ImfHeader.h>
#include <ImfIO.h>
#include <ImfInputFile.h>
#include <ImfOutputFile.h>

#include <algorithm>
#include <cstring>
#include <exception>
#include <span>

#include "simhost/image/Codecs.h"

namespace simhost::image {
namespace {

class MemoryIn : public Imf::IStream {
 public:
  MemoryIn(std::span<const std::byte> data, const std::string& name)
      : Imf::IStream(name.c_str()), data_(data) {}
  bool read(char c[], int n) override {
    if (n < 0 || data_.size() - pos_ < static_cast<std::size_t>(n)) {
      throw Iex::InputExc("file ends early");
    }
    std::memcpy(c, data_.data() + pos_, static_cast<std::size_t>(n));
    pos_ += static_cast<std::size_t>(n);
    return pos_ < data_.size();
  }
  uint64_t tellg() override { return pos_; }
  void seekg(uint64_t pos) override { pos_ = std::min<uint64_t>(pos, data_.size()); }

 private:
  std::span<const std::byte> data_;
  std::size_t pos_ = 0;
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

// Slices onto an interleaved float ARGB buffer whose first row is row
// `window.min.y` of the data window, from its left edge.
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

PF_PixelFloat* Pixels(Image& image) {
  return reinterpret_cast<PF_PixelFloat*>(image.bytes.data());
}

void Unpremultiply(PF_PixelFloat* p, std::size_t count) {
  for (std::size_t i = 0; i < count; ++i) {
    if (p[i].alpha > 0.0f) {
      p[i].red /= p[i].alpha;
      p[i].green /= p[i].alpha;
      p[i].blue /= p[i].alpha;
    }
  }
}

// Rows read a band at a time into a float buffer and converted into an
// integer image, so that no float image is held beside it.
constexpr int32_t READ_BAND_ROWS = 64;

void ReadConverted(Imf::InputFile& input, const Imath::Box2i& window, Image& image) {
  Image band = Image::Uninitialised(pixels::Depth::F32, image.width, READ_BAND_ROWS);
  for (int32_t top = 0; top < image.height; top += READ_BAND_ROWS) {
    const int32_t rows = std::min(READ_BAND_ROWS, image.height - top);
    Imath::Box2i part = window;
    part.min.y = window.min.y + top;
    part.max.y = part.min.y + rows - 1;
    input.setFrameBuffer(Slices(band, part));
    input.readPixels(part.min.y, part.max.y);
    Unpremultiply(Pixels(band),
                  static_cast<std::size_t>(image.width) * static_cast<std::size_t>(rows));
    pixels::Copy(band.AsView(), {0, 0, image.width, rows}, image.AsView(),
                 {0, top, image.width, top + rows});
  }
}

}  // namespace

std::string DecodeExr(std::span<const std::byte> file, const std::string& name, pixels::Depth depth,
                      Image& out) {
  try {
    MemoryIn stream(file, name);
    Imf::InputFile input(stream);
    const Imath::Box2i window = input.header().dataWindow();
    const int64_t width = int64_t{window.max.x} - window.min.x + 1;
    const int64_t height = int64_t{window.max.y} - window.min.y + 1;
    if (width <= 0 || height <= 0 || width > MAX_IMAGE_SIDE || height > MAX_IMAGE_SIDE)
      return "OpenEXR image of unusable size";
    Image image =
        Image::Uninitialised(depth, static_cast<int32_t>(width), static_cast<int32_t>(height));
    if (depth == pixels::Depth::F32) {
      input.setFrameBuffer(Slices(image, window));
      input.readPixels(window.min.y, window.max.y);
      Unpremultiply(Pixels(image), static_cast<std::size_t>(width * height));
    } else {
      ReadConverted(input, window, image);
    }
    out = std::move(image);
    return {};
  } catch (const std::exception& e) {
    return std::string("corrupt or truncated OpenEXR: ") + e.what();
  }
}

std::string EncodeExr(const pixels::ConstView& view, ByteSink& sink) {
  if (!view.data || view.width <= 0 || view.height <= 0)
    return "no pixels to write";
  try {
    Imf::Header header(view.width, view.height);
    header.compression() = Imf::ZIP_COMPRESSION;
    for (const char* name : {"A", "R", "G", "B"})
      header.channels().insert(name, Imf::Channel(Imf::FLOAT));
    SinkOut stream(sink);
    Imf::OutputFile output(stream, header);
    // The rows converted and premultiplied a band at a time (a whole number
    // of the 16 rows that ZIP compresses together), never the whole image.
    constexpr int32_t WRITE_BAND_ROWS = 32;
    const int32_t rows = std::min(WRITE_BAND_ROWS, view.height);
    Image band = Image::Uninitialised(pixels::Depth::F32, view.width, rows);
    for (int32_t y = 0; y < view.height; y += rows) {
      const int32_t count = std::min(rows, view.height - y);
      const pixels::Rect to{0, 0, view.width, count};
      pixels::Copy(view, {0, y, view.width, y + count}, band.AsView(), to);
      PF_PixelFloat* p = Pixels(band);
      const std::size_t pixels =
          static_cast<std::size_t>(view.width) * static_cast<std::size_t>(count);
      for (std::size_t i = 0; i < pixels; ++i) {
        p[i].red *= p[i].alpha;
        p[i].green *= p[i].alpha;
        p[i].blue *= p[i].alpha;
      }
      // The slices place row y of the file at the band's first row.
      const Imath::Box2i window(Imath::V2i(0, y), Imath::V2i(view.width - 1, y + count - 1));
      output.setFrameBuffer(Slices(band, window));
      output.writePixels(count);
    }
    return {};
  } catch (const std::exception& e) {
    return std::string("cannot encode OpenEXR: ") + e.what();
  }
}

}  // namespace simhost::image
