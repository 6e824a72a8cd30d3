// JPEG through libjpeg, judged by OpenImageIO: files its writer makes
// (each sampling, progressive, grey, odd sizes) read by simhost give
// exactly the pixels OpenImageIO's reader gives, at every depth; broken
// files are refused as the library reports them; what simhost writes,
// band by band on any number of threads, decodes to exactly the pixels of
// the file OpenImageIO's writer makes of the same image, with the pixel
// aspect ratio in its JFIF density.
#include <gtest/gtest.h>

#include <OpenImageIO/imageio.h>

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "simhost/image/Codecs.h"
#include "simhost/image/ImageFiles.h"
#include "tests/image/ImageFolder.h"

namespace {

namespace fs = std::filesystem;
using simhost::image::Image;
using simhost::pixels::Depth;

using JpegTest = kx::test::ImageFolder;

// Colour that varies in every direction, with edges JPEG cannot keep.
uint8_t Sample(int32_t x, int32_t y, int channel) {
  return static_cast<uint8_t>((x * 37 + y * 11 + channel * 85 + (x / 7 + y / 5) % 2 * 90) % 256);
}

// RGB (or grey) samples as OpenImageIO takes them, row after row.
std::vector<uint8_t> Samples(int32_t width, int32_t height, int channels) {
  std::vector<uint8_t> samples;
  for (int32_t y = 0; y < height; ++y) {
    for (int32_t x = 0; x < width; ++x) {
      for (int c = 0; c < channels; ++c)
        samples.push_back(Sample(x, y, c));
    }
  }
  return samples;
}

// The same pixels as a host image, opaque.
Image HostImage(int32_t width, int32_t height) {
  Image image = Image::Blank(Depth::U8, width, height);
  for (int32_t y = 0; y < height; ++y) {
    auto* row = reinterpret_cast<uint8_t*>(image.bytes.data()) +
                static_cast<std::size_t>(y) * image.rowbytes;
    for (int32_t x = 0; x < width; ++x) {
      row[4 * x] = 255;
      for (int c = 0; c < 3; ++c)
        row[4 * x + 1 + c] = Sample(x, y, c);
    }
  }
  return image;
}

struct Written {
  const char* name;
  int32_t width, height;
  int channels;
  const char* subsampling;  // OpenImageIO's "jpeg:subsampling"; null: its default
  bool progressive = false;
};

void WriteWithOpenImageIo(const fs::path& path, const Written& c) {
  OIIO::ImageSpec layout(c.width, c.height, c.channels, OIIO::TypeDesc::UINT8);
  if (c.subsampling)
    layout.attribute("jpeg:subsampling", c.subsampling);
  if (c.progressive)
    layout.attribute("jpeg:progressive", 1);
  auto out = OIIO::ImageOutput::create(path.string());
  ASSERT_TRUE(out && out->open(path.string(), layout)) << OIIO::geterror();
  ASSERT_TRUE(
      out->write_image(OIIO::TypeDesc::UINT8, Samples(c.width, c.height, c.channels).data()))
      << out->geterror();
  ASSERT_TRUE(out->close()) << out->geterror();
}

struct Decoded {
  int channels = 0;
  std::vector<uint8_t> samples;
  std::string error;
};

Decoded ReadWithOpenImageIo(const fs::path& path) {
  Decoded d;
  auto in = OIIO::ImageInput::create(path.string());
  OIIO::ImageSpec layout;
  if (!in || !in->open(path.string(), layout)) {
    d.error = in ? in->geterror() : OIIO::geterror();
    return d;
  }
  d.channels = layout.nchannels;
  d.samples.resize(static_cast<std::size_t>(layout.image_pixels()) *
                   static_cast<std::size_t>(layout.nchannels));
  if (!in->read_image(0, 0, 0, layout.nchannels, OIIO::TypeDesc::UINT8, d.samples.data()) ||
      in->has_error())
    d.error = in->geterror();
  return d;
}

// The count of samples of `image` (U8 ARGB) that differ from OpenImageIO's
// decoding, grey spread over red, green and blue, alpha opaque.
int Differences(const Image& image, const Decoded& reference) {
  int wrong = 0;
  for (int32_t y = 0; y < image.height; ++y) {
    const auto* row = reinterpret_cast<const uint8_t*>(image.bytes.data()) +
                      static_cast<std::size_t>(y) * image.rowbytes;
    for (int32_t x = 0; x < image.width; ++x) {
      const std::size_t at = (static_cast<std::size_t>(y) * static_cast<std::size_t>(image.width) +
                              static_cast<std::size_t>(x)) *
                             static_cast<std::size_t>(reference.channels);
      wrong += row[4 * x] != 255;
      for (int c = 0; c < 3; ++c) {
        const uint8_t want = reference.samples[at + (reference.channels == 1 ? 0 : c)];
        if (row[4 * x + 1 + c] != want && ++wrong <= 3)
          ADD_FAILURE() << "pixel " << x << "," << y << " channel " << c << ": "
                        << int{row[4 * x + 1 + c]} << ", not " << int{want};
      }
    }
  }
  return wrong;
}

TEST_F(JpegTest, ReadsExactlyWhatOpenImageIoReads) {
  const Written cases[] = {
      {"420.jpg", 37, 21, 3, nullptr},
      {"444.jpg", 37, 21, 3, "4:4:4"},
      {"422.jpg", 37, 21, 3, "4:2:2"},
      {"411.jpg", 37, 21, 3, "4:1:1"},
      {"progressive.jpg", 37, 21, 3, nullptr, true},
      {"grey.jpg", 37, 21, 1, nullptr},
      {"grey-progressive.jpg", 19, 45, 1, nullptr, true},
      {"one-pixel.jpg", 1, 1, 3, nullptr},
      // Taller than libjpeg's rows at once, and than SourceReader's buffer.
      {"tall.jpg", 17, 333, 3, nullptr},
      {"large.jpg", 900, 700, 3, nullptr},
  };
  for (const Written& c : cases) {
    SCOPED_TRACE(c.name);
    const fs::path path = Path(c.name);
    WriteWithOpenImageIo(path, c);
    const Decoded reference = ReadWithOpenImageIo(path);
    ASSERT_EQ(reference.error, "");
    const auto read = simhost::image::ReadImage(path);
    ASSERT_TRUE(read.ok()) << read.error;
    ASSERT_EQ(read.image.depth, Depth::U8);
    ASSERT_EQ(read.image.width, c.width);
    ASSERT_EQ(read.image.height, c.height);
    EXPECT_EQ(Differences(read.image, reference), 0);
    // On threads a sequential file of a few hundred rows is decoded in
    // bands, each by a decompressor of its own that passes over the rows
    // above it (here not on a row of MCUs): the same pixels.
    simhost::image::ReadOptions on_threads;
    on_threads.threads = 4;
    const auto banded = simhost::image::ReadImage(path, {}, on_threads);
    ASSERT_TRUE(banded.ok()) << banded.error;
    EXPECT_EQ(Differences(banded.image, reference), 0);
    // Decoded at the run's depth as the 8-bit image converted, on one
    // thread and in bands.
    for (const Depth depth : {Depth::U16, Depth::F32}) {
      for (const auto& options : {simhost::image::ReadOptions{}, on_threads}) {
        auto opened = simhost::image::OpenImage(path, simhost::image::MemoryBudget{}, options);
        ASSERT_TRUE(opened.ok()) << opened.error;
        const auto deep = simhost::image::DecodeImage(opened, depth);
        ASSERT_TRUE(deep.ok()) << deep.error;
        EXPECT_TRUE(deep.image.bytes == simhost::image::ConvertDepth(read.image, depth).bytes);
      }
    }
  }
}

template <class Byte>
std::string Bytes(const std::vector<Byte>& file) {
  return {reinterpret_cast<const char*>(file.data()), file.size()};
}

// Where the scan's data starts in a file OpenImageIO wrote: after the
// start of scan's header.
std::size_t ScanData(const std::string& file) {
  const std::size_t sos = file.find("\xff\xda");
  return sos + 2 +
         static_cast<std::size_t>(static_cast<uint8_t>(file[sos + 2]) << 8 |
                                  static_cast<uint8_t>(file[sos + 3]));
}

TEST_F(JpegTest, BrokenFilesAreRefusedAsLibjpegReportsThem) {
  WriteWithOpenImageIo(Path("whole.jpg"), {"whole.jpg", 64, 64, 3, nullptr});
  WriteWithOpenImageIo(Path("tall.jpg"), {"tall.jpg", 64, 600, 3, nullptr});
  const std::string tall = Bytes(ReadBytes(Path("tall.jpg")));
  const std::size_t tall_scan = ScanData(tall);
  WriteWithOpenImageIo(Path("progressive.jpg"), {"progressive.jpg", 64, 64, 3, nullptr, true});
  const std::string whole = Bytes(ReadBytes(Path("whole.jpg")));
  const std::string progressive = Bytes(ReadBytes(Path("progressive.jpg")));
  const std::size_t scan = ScanData(whole);
  std::string marked = whole;
  marked.replace(scan + (whole.size() - scan) / 2, 2, "\xff\xd3");
  const struct {
    const char* name;
    std::string bytes;
    const char* message;
  } cases[] = {
      {"cut-in-scan.jpg", whole.substr(0, scan + (whole.size() - scan) / 2),
       "corrupt or truncated JPEG: Premature end of JPEG file"},
      {"cut-in-headers.jpg", whole.substr(0, scan - 40), "corrupt, truncated or not a JPEG file: "},
      {"marker-in-scan.jpg", marked, "corrupt or truncated JPEG: Corrupt JPEG data"},
      {"progressive-cut.jpg", progressive.substr(0, progressive.size() * 2 / 3),
       "corrupt or truncated JPEG: Premature end of JPEG file"},
      // libjpeg reads on for the marker after the last MCU, as the module did.
      {"no-end.jpg", whole.substr(0, whole.size() - 2),
       "corrupt or truncated JPEG: Premature end of JPEG file"},
      // Read in bands on threads, whichever band meets the end first.
      {"tall-cut-in-scan.jpg", tall.substr(0, tall_scan + (tall.size() - tall_scan) / 3),
       "corrupt or truncated JPEG: Premature end of JPEG file"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    WriteBytes(Path(c.name), c.bytes.data(), c.bytes.size());
    const auto read = simhost::image::ReadImage(Path(c.name));
    EXPECT_EQ(read.error.rfind(Path(c.name).string() + ": " + c.message, 0), 0u) << read.error;
    simhost::image::ReadOptions on_threads;
    on_threads.threads = 4;
    const auto banded = simhost::image::ReadImage(Path(c.name), {}, on_threads);
    EXPECT_EQ(banded.error.rfind(Path(c.name).string() + ": " + c.message, 0), 0u) << banded.error;
    // OpenImageIO's reader refuses each too.
    EXPECT_NE(ReadWithOpenImageIo(Path(c.name)).error, "");
  }
}

TEST_F(JpegTest, WritesWhatOpenImageIoWritesOnAnyThreads) {
  // One band; several, the last ending in part of an MCU row; bands of two MCU
  // rows.
  const struct { int32_t width, height; } sizes[] = {{37, 21}, {1, 1}, {300, 701}, {3000, 70}};
  for (const auto& size : sizes) {
    SCOPED_TRACE(std::to_string(size.width) + "x" + std::to_string(size.height));
    const Image image = HostImage(size.width, size.height);
    WriteWithOpenImageIo(Path("reference.jpg"), {"", size.width, size.height, 3, nullptr});
    const Decoded reference = ReadWithOpenImageIo(Path("reference.jpg"));
    ASSERT_EQ(reference.error, "");
    std::string one_thread;
    for (const int threads : {1, 3, 8}) {
      SCOPED_TRACE(threads);
      simhost::image::WriteOptions options;
      options.threads = threads;
      const fs::path path = Path("t" + std::to_string(threads) + ".jpg");
      const auto written = simhost::image::WriteImage(image.AsView(), path, options);
      ASSERT_TRUE(written.ok()) << written.error;
      const std::string bytes = Bytes(ReadBytes(path));
      if (threads == 1)
        one_thread = bytes;
      EXPECT_TRUE(bytes == one_thread) << "the bands depend on the size alone";
      const Decoded decoded = ReadWithOpenImageIo(path);
      ASSERT_EQ(decoded.error, "");
      ASSERT_EQ(decoded.channels, 3);
      EXPECT_TRUE(decoded.samples == reference.samples);
      // And simhost's own reader, through the restart markers.
      const auto read = simhost::image::ReadImage(path);
      ASSERT_TRUE(read.ok()) << read.error;
      EXPECT_EQ(Differences(read.image, decoded), 0);
    }
    // A deeper view of the same 8-bit values is written as the same file.
    for (const Depth depth : {Depth::U16, Depth::F32}) {
      const Image deep = simhost::image::ConvertDepth(image, depth);
      simhost::image::MemorySink sink;
      ASSERT_EQ(simhost::image::EncodeJpeg(deep.AsView(), {}, sink), "");
      EXPECT_TRUE(Bytes(sink.bytes()) == one_thread);
    }
    const bool banded = size.height > 400 || size.width > 2000;
    EXPECT_EQ(one_thread.find("\xff\xdd") != std::string::npos, banded)
        << "restart markers only where the image has more than one band";
  }
}

// JFIF's pixels per unit across and down, of no unit, for the pixel aspect
// ratio N/D (pixels a unit down over across): 72 across and 72 N/D down for wide
// pixels, 72 down and 72 D/N across for narrow ones (NTSC's 10/11); without
// a ratio, libjpeg's 1:1.
TEST_F(JpegTest, ThePixelAspectRatioGoesIntoTheDensity) {
  const struct {
    int par_num, par_den;  // 0: no geometry
    int x, y;
  } cases[] = {{0, 0, 1, 1},     {1, 1, 72, 72},       {2, 1, 72, 144},
               {7, 5, 72, 101},  {9, 13, 104, 72},     {1, 3, 216, 72},
               {10, 11, 79, 72}, {1000, 1, 72, 65535}, {1, 1000, 65535, 72}};
  const Image image = HostImage(5, 3);
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.par_num) + "/" + std::to_string(c.par_den));
    simhost::image::WriteOptions options;
    if (c.par_num)
      options.geometry = simhost::image::Geometry{c.par_num, c.par_den, 0, 0, 5, 3};
    ASSERT_TRUE(simhost::image::WriteImage(image.AsView(), Path("d.jpg"), options).ok());
    const std::string file = Bytes(ReadBytes(Path("d.jpg")));
    // The start of image, then APP0: its length, "JFIF\0", version 1.01,
    // the unit, X and Y big-endian.
    ASSERT_EQ(file.substr(0, 13), std::string("\xff\xd8\xff\xe0\x00\x10JFIF\0\x01\x01", 13));
    auto word = [&](std::size_t at) {
      return static_cast<uint8_t>(file[at]) << 8 | static_cast<uint8_t>(file[at + 1]);
    };
    EXPECT_EQ(file[13], '\0');
    EXPECT_EQ(word(14), c.x);
    EXPECT_EQ(word(16), c.y);
  }
}

}  // namespace
