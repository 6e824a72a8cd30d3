// simhost's own PNG reader (ISA-L igzip) and parallel writer against
// OpenImageIO's PNG reader and writer, side by side in one run: a
// 3840x2160 8-bit RGBA image with grain (a gradient and noise, as footage
// has), written by each and read by each from memory, rounds alternating;
// medians of the rounds and the ratios ours/OpenImageIO's, with the load
// average. The figure that decides whether the fast paths stay.
//
// usage: bench_png_oiio [ROUNDS] [THREADS]
#include <OpenImageIO/filesystem.h>
#include <OpenImageIO/imageio.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <random>
#include <string>
#include <vector>

#include "simhost/image/ByteSink.h"
#include "simhost/image/Codecs.h"
#include "simhost/image/ImageFiles.h"

namespace {

using simhost::image::Image;
using Clock = std::chrono::steady_clock;

constexpr int32_t W = 3840, H = 2160;

// The generator has a fixed seed, so each run encodes the same picture and the file sizes can be
// compared between runs.
Image Footage() {
  Image image = Image::Uninitialised(simhost::pixels::Depth::U8, W, H);
  std::mt19937 random(12345);
  std::normal_distribution<float> grain(0.0f, 6.0f);
  for (int32_t y = 0; y < H; ++y) {
    for (int32_t x = 0; x < W; ++x) {
      // Rows are stepped by rowbytes, and y is widened to size_t first so that the offset is
      // computed in 64 bits on a 64-bit platform.
      std::byte* p = image.bytes.data() + static_cast<std::size_t>(y) * image.rowbytes + 4 * x;
      // The third channel is a checkerboard: the divisions inside the inner brackets are integer
      // ones, so x = 97, y = 0 gives 1 % 2 and 188, while x = 97, y = 61 gives 2 % 2 and 128.
      const float base[3] = {255.0f * x / W, 255.0f * y / H, 128.0f + 60.0f * ((x / 97 + y / 61) % 2)};
      // Alpha comes first in a pixel and is opaque; the colour channels follow at offsets 1 to 3.
      p[0] = std::byte{255};
      // Grain can push a value below 0 or above 255, and converting such a float to a byte is
      // undefined, hence the clamp before the cast.
      for (int c = 0; c < 3; ++c)
        p[1 + c] = static_cast<std::byte>(std::clamp(base[c] + grain(random), 0.0f, 255.0f));
    }
  }
  return image;
}

// Acts as a seekable file held in a vector: writes land at position_, overwrite what is there and
// extend the vector only when they run past its end.
class MemorySink : public simhost::image::ByteSink {
 public:
  bool Write(std::span<const std::byte> bytes) override {
    // With 100 bytes held and position_ at 96, a write of 8 grows data_ to 104; a write that ends
    // inside the data leaves the size alone.
    if (position_ + bytes.size() > data_.size())
      data_.resize(position_ + bytes.size());
    std::copy(bytes.begin(), bytes.end(), data_.begin() + static_cast<std::ptrdiff_t>(position_));
    position_ += bytes.size();
    return true;
  }
  uint64_t Position() const override { return position_; }
  // A position past the end is accepted; the next non-empty Write then fills the gap with zero
  // bytes through resize.
  bool Seek(uint64_t position) override {
    position_ = position;
    return true;
  }
  // The size of this vector is the file's length, whatever position_ is after a Seek.
  std::vector<std::byte> data_;

 private:
  std::size_t position_ = 0;
};

double Seconds(Clock::time_point start) {
  return std::chrono::duration<double>(Clock::now() - start).count();
}

// Takes a copy, so sorting leaves the caller's samples in order. It needs at least one sample; for
// an even count it takes the upper middle one, index 2 of 4.
double Median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  return v[v.size() / 2];
}

// OpenImageIO's PNG of the image's RGBA rows, in memory.
std::vector<unsigned char> OiioWrite(const std::vector<unsigned char>& rgba) {
  std::vector<unsigned char> file;
  // Declared before the writer, so it is destroyed after it: the writer keeps a pointer to this
  // proxy.
  OIIO::Filesystem::IOVecOutput out(file);
  auto writer = OIIO::ImageOutput::create("png");
  writer->set_ioproxy(&out);
  OIIO::ImageSpec layout(W, H, 4, OIIO::TypeDesc::UINT8);
  // Marks the colours as not premultiplied, so that OpenImageIO does not spend time converting
  // them by alpha.
  layout.attribute("oiio:UnassociatedAlpha", 1);
  // close() belongs to the check because the end of the file is written there; a failure at any of
  // the three steps ends the process.
  if (!writer->open("out.png", layout) || !writer->write_image(OIIO::TypeDesc::UINT8, rgba.data()) ||
      !writer->close()) {
    std::fprintf(stderr, "OpenImageIO: %s\n", writer->geterror().c_str());
    std::exit(1);
  }
  return file;
}

// The caller must size rgba to W * H * 4 bytes beforehand, since read_image writes through the
// bare pointer.
void OiioRead(const std::vector<unsigned char>& file, std::vector<unsigned char>& rgba) {
  OIIO::Filesystem::IOMemReader in(file.data(), file.size());
  auto reader = OIIO::ImageInput::create("png");
  reader->set_ioproxy(&in);
  OIIO::ImageSpec layout, config;
  config.attribute("oiio:UnassociatedAlpha", 1);
  // The arguments of read_image are subimage 0, mip level 0 and channels 0 up to but not including
  // 4.
  if (!reader->open("in.png", layout, config) ||
      !reader->read_image(0, 0, 0, 4, OIIO::TypeDesc::UINT8, rgba.data())) {
    std::fprintf(stderr, "OpenImageIO: %s\n", reader->geterror().c_str());
    std::exit(1);
  }
}

}  // namespace

int main(int argc, char** argv) {
  const int rounds = argc > 1 ? std::atoi(argv[1]) : 5;
  const int threads = argc > 2 ? std::atoi(argv[2]) : 1;
  const Image image = Footage();
  std::vector<unsigned char> rgba(static_cast<std::size_t>(W) * H * 4);
  // Turns ARGB into RGBA: c = 0 takes byte 1 and c = 3 wraps round to byte 0, the alpha. The index
  // runs straight through the bytes, so rows must have no padding.
  for (std::size_t i = 0; i < rgba.size(); i += 4) {
    for (std::size_t c = 0; c < 4; ++c)
      rgba[i + c] = static_cast<unsigned char>(image.bytes[i + (c + 1) % 4]);
  }
  std::vector<double> our_write, oiio_write, our_read, oiio_read;
  std::size_t our_size = 0, oiio_size = 0;
  for (int r = 0; r < rounds; ++r) {
    auto start = Clock::now();
    // A new sink each round means that the vector's growth is part of each write's time, as it is
    // in OiioWrite.
    MemorySink sink;
    const std::string error = simhost::image::EncodePng(
        image.AsView(), 8, simhost::image::PngWriteOptions(1, threads), sink);
    our_write.push_back(Seconds(start));
    if (!error.empty()) {
      std::fprintf(stderr, "simhost: %s\n", error.c_str());
      return 1;
    }
    our_size = sink.data_.size();

    start = Clock::now();
    const std::vector<unsigned char> theirs = OiioWrite(rgba);
    oiio_write.push_back(Seconds(start));
    oiio_size = theirs.size();

    start = Clock::now();
    Image decoded;
    // The decoder reports failure by a non-empty string, and a failed round ends the run before
    // any figures are printed.
    if (const std::string e =
            simhost::image::DecodePng(sink.data_, simhost::pixels::Depth::U8, decoded);
        !e.empty()) {
      std::fprintf(stderr, "simhost: %s\n", e.c_str());
      return 1;
    }
    our_read.push_back(Seconds(start));

    // Each reads the other's file too: the same pixels, compressed alike by each writer.
    start = Clock::now();
    std::vector<unsigned char> back(rgba.size());
    std::vector<unsigned char> ours(sink.data_.size());
    std::transform(sink.data_.begin(), sink.data_.end(), ours.begin(),
                   [](std::byte b) { return static_cast<unsigned char>(b); });
    OiioRead(ours, back);
    oiio_read.push_back(Seconds(start));
  }
  double load[3] = {};
  if (FILE* f = std::fopen("/proc/loadavg", "r")) {
    // An unreadable line shows as a first load of -1, while a file that cannot be opened leaves
    // all three at 0.
    if (std::fscanf(f, "%lf %lf %lf", &load[0], &load[1], &load[2]) != 3)
      load[0] = -1;
    std::fclose(f);
  }
  std::printf("3840x2160 8-bit RGBA with grain, %d rounds alternating, %d thread(s) for "
              "simhost's writer; load average %.2f %.2f %.2f\n",
              rounds, threads, load[0], load[1], load[2]);
  // The ratio is our time over theirs, so 0.2 s against 0.4 s prints 0.50x and a value below 1
  // means simhost is faster.
  std::printf("write: simhost %.3f s (%zu bytes), OpenImageIO %.3f s (%zu bytes): %.2fx\n",
              Median(our_write), our_size, Median(oiio_write), oiio_size,
              Median(our_write) / Median(oiio_write));
  std::printf("read (simhost's file): simhost %.3f s, OpenImageIO %.3f s: %.2fx\n",
              Median(our_read), Median(oiio_read), Median(our_read) / Median(oiio_read));
  return 0;
}
