// DPX as simhost reads and writes it without OpenImageIO: files OpenImageIO
// writes read to the samples OpenImageIO reads from them, files laid out
// here by hand (packings, byte orders, line padding, widths whose last
// 32-bit word is part filled) read to the samples they hold, a file cut
// short refused, and what simhost writes read back alike by OpenImageIO
// and by simhost, all without the OpenImageIO module.
#include <gtest/gtest.h>

#include <OpenImageIO/imageio.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "simhost/image/FootageModule.h"
#include "simhost/image/ImageFiles.h"
#include "tests/image/ImageFolder.h"

namespace {

namespace fs = std::filesystem;
using simhost::image::Image;
using simhost::image::ReadImage;
using simhost::image::SampleType;
using simhost::pixels::Depth;

using DpxFilesTest = kx::test::ImageFolder;

// Channel c (ARGB) of pixel (x, y) as the host holds it.
uint32_t HostSample(const Image& image, int32_t x, int32_t y, int c) {
  const std::byte* row = image.bytes.data() + static_cast<std::size_t>(y) * image.rowbytes;
  const std::size_t i = static_cast<std::size_t>(x) * 4 + static_cast<std::size_t>(c);
  if (image.depth == Depth::U8)
    return std::to_integer<uint32_t>(row[i]);
  uint16_t v;
  std::memcpy(&v, row + 2 * i, 2);
  return v;
}

// A 16-bit sample over 0..65535 in the host's 0..32768, rounded to nearest.
uint32_t HostOf16(uint32_t v) {
  return (v * 32768 + 32767) / 65535;
}

// The image at `path` holds, at each pixel, the host's value of `file`'s
// samples: `channels` to a pixel, over 0..255 (8 bits) or 0..65535; grey
// spread, alpha opaque where there is none.
void ExpectHostHolds(const fs::path& path, const std::vector<uint32_t>& file, int32_t width,
                     int channels, bool eight, int threads = 1) {
  simhost::image::ReadOptions options;
  options.threads = threads;
  const auto read = ReadImage(path, {}, options);
  ASSERT_TRUE(read.ok()) << read.error;
  ASSERT_EQ(read.image.depth, eight ? Depth::U8 : Depth::U16);
  ASSERT_EQ(static_cast<std::size_t>(read.image.width * read.image.height * channels), file.size());
  ASSERT_EQ(read.image.width, width);
  int wrong = 0;
  for (int32_t y = 0; y < read.image.height; ++y) {
    for (int32_t x = 0; x < width; ++x) {
      const std::size_t at = (static_cast<std::size_t>(y) * width + x) * channels;
      auto host = [&](uint32_t v) { return eight ? v : HostOf16(v); };
      const uint32_t opaque = eight ? 255 : 32768;
      const uint32_t want[4] = {channels == 4 ? host(file[at + 3]) : opaque, host(file[at]),
                                host(file[at + (channels >= 3 ? 1 : 0)]),
                                host(file[at + (channels >= 3 ? 2 : 0)])};
      for (int c = 0; c < 4; ++c) {
        const uint32_t got = HostSample(read.image, x, y, c);
        if (got != want[c] && ++wrong <= 5)
          ADD_FAILURE() << "pixel " << x << "," << y << " channel " << c << ": " << got << ", not "
                        << want[c];
      }
    }
  }
  EXPECT_EQ(wrong, 0);
}

// The samples OpenImageIO reads from the file, as 8-bit or 16-bit integers.
std::vector<uint32_t> ReadWithOpenImageIo(const fs::path& path, bool eight, int* channels) {
  auto in = OIIO::ImageInput::create(path.string());
  OIIO::ImageSpec layout;
  if (!in || !in->open(path.string(), layout)) {
    ADD_FAILURE() << (in ? in->geterror() : OIIO::geterror());
    return {};
  }
  *channels = layout.nchannels;
  const std::size_t count =
      static_cast<std::size_t>(layout.image_pixels()) * static_cast<std::size_t>(layout.nchannels);
  std::vector<uint32_t> samples(count);
  if (eight) {
    std::vector<uint8_t> v(count);
    EXPECT_TRUE(in->read_image(0, 0, 0, layout.nchannels, OIIO::TypeDesc::UINT8, v.data()));
    std::copy(v.begin(), v.end(), samples.begin());
  } else {
    std::vector<uint16_t> v(count);
    EXPECT_TRUE(in->read_image(0, 0, 0, layout.nchannels, OIIO::TypeDesc::UINT16, v.data()));
    std::copy(v.begin(), v.end(), samples.begin());
  }
  return samples;
}

// OpenImageIO misreads a 10-bit line whose last word holds one sample (of
// RGBA 37 or 7 wide): the widths compared with it avoid those, which the
// layouts made by hand cover.
TEST_F(DpxFilesTest, ReadsWhatOpenImageIoWritesToTheSamplesItReads) {
  const struct {
    int bits, channels;
    int32_t width;
    bool big;
    int32_t height = 3;
    int threads = 1;  // reading: bands of rows on threads where there are several
  } cases[] = {{10, 4, 38, false, 70, 3}, {12, 3, 5, true, 53, 4}, {8, 4, 11, false, 40, 2},
               {8, 3, 5, false},          {8, 4, 5, true},         {10, 3, 37, false},
               {10, 4, 5, true},          {10, 3, 5, true},        {12, 3, 37, true},
               {12, 4, 5, false},         {12, 4, 11, true},       {16, 3, 5, false},
               {16, 4, 5, true},          {10, 4, 11, false},      {8, 3, 37, false}};
  for (const auto& c : cases) {
    const std::string name = std::to_string(c.bits) + "-" + std::to_string(c.channels) + "-" +
                             std::to_string(c.width) + (c.big ? "-big" : "-little") + ".dpx";
    SCOPED_TRACE(name);
    const int32_t HEIGHT = c.height;
    OIIO::ImageSpec layout(c.width, HEIGHT, c.channels,
                           c.bits == 8 ? OIIO::TypeDesc::UINT8 : OIIO::TypeDesc::UINT16);
    if (c.bits == 10 || c.bits == 12)
      layout.attribute("oiio:BitsPerSample", c.bits);
    layout.attribute("oiio:Endian", c.big ? "big" : "little");
    std::vector<float> samples;
    for (int32_t i = 0; i < c.width * HEIGHT * c.channels; ++i)
      samples.push_back(static_cast<float>((i * 37) % 101) / 100.0f);
    auto out = OIIO::ImageOutput::create("dpx");
    ASSERT_TRUE(out);
    ASSERT_TRUE(out->open(Path(name).string(), layout)) << out->geterror();
    ASSERT_TRUE(out->write_image(OIIO::TypeDesc::FLOAT, samples.data())) << out->geterror();
    ASSERT_TRUE(out->close());
    EXPECT_EQ(ReadBytes(Path(name))[0], c.big ? 'S' : 'X');
    int channels = 0;
    const auto stored = ReadWithOpenImageIo(Path(name), c.bits == 8, &channels);
    ASSERT_EQ(channels, c.channels);
    ExpectHostHolds(Path(name), stored, c.width, c.channels, c.bits == 8, c.threads);
  }
}

// A DPX of one element laid out here: the headers (2048 bytes), then the
// lines of `samples` (each `width` pixels of the descriptor's channels),
// each followed by `padding` bytes.
struct HandMade {
  bool big;
  int descriptor;  // 50 RGB, 51 RGBA, 6 luma
  int bits;
  int packing;  // 0 packed, 1 filled (method A)
  uint32_t padding;
  int32_t width;
};

int ChannelsOf(int descriptor) {
  return descriptor == 51 ? 4 : descriptor == 50 ? 3 : 1;
}

void Put(std::string& out, std::size_t at, uint64_t v, int size, bool big) {
  for (int i = 0; i < size; ++i) {
    const int shift = big ? 8 * (size - 1 - i) : 8 * i;
    out[at + static_cast<std::size_t>(i)] = static_cast<char>((v >> shift) & 0xFF);
  }
}

std::string HandMadeDpx(const HandMade& m, int32_t height, const std::vector<uint32_t>& samples) {
  std::string out(2048, '\xff');
  out.replace(0, 4, m.big ? "SDPX" : "XPDS");
  Put(out, 4, 2048, 4, m.big);
  Put(out, 32, 0, 4, m.big);
  Put(out, 770, 1, 2, m.big);
  Put(out, 772, static_cast<uint64_t>(m.width), 4, m.big);
  Put(out, 776, static_cast<uint64_t>(height), 4, m.big);
  Put(out, 780, 0, 4, m.big);
  out[800] = static_cast<char>(m.descriptor);
  out[803] = static_cast<char>(m.bits);
  Put(out, 804, static_cast<uint64_t>(m.packing), 2, m.big);
  Put(out, 806, 0, 2, m.big);
  Put(out, 808, 2048, 4, m.big);
  Put(out, 812, m.padding, 4, m.big);
  const std::size_t per_line = static_cast<std::size_t>(m.width * ChannelsOf(m.descriptor));
  for (int32_t y = 0; y < height; ++y) {
    const uint32_t* s = samples.data() + static_cast<std::size_t>(y) * per_line;
    std::string line;
    auto word = [&](uint64_t v, int size) {
      line += std::string(static_cast<std::size_t>(size), '\0');
      Put(line, line.size() - static_cast<std::size_t>(size), v, size, m.big);
    };
    if (m.bits == 8 || m.bits == 16) {
      for (std::size_t i = 0; i < per_line; ++i)
        word(s[i], m.bits / 8);
    } else if (m.bits == 12 && m.packing == 1) {
      for (std::size_t i = 0; i < per_line; ++i)
        word(s[i] << 4, 2);
    } else if (m.packing == 1) {
      for (std::size_t i = 0; i < per_line; i += 3) {
        uint64_t w = 0;
        for (std::size_t k = 0; k < 3; ++k)
          w |= uint64_t{i + k < per_line ? s[i + k] : 0} << (22 - 10 * k);
        word(w, 4);
      }
    } else {
      // Bit by bit from each 32-bit word's lowest.
      std::vector<bool> bits;
      for (std::size_t i = 0; i < per_line; ++i) {
        for (int b = 0; b < m.bits; ++b)
          bits.push_back((s[i] >> b) & 1);
      }
      while (bits.size() % 32)
        bits.push_back(false);
      for (std::size_t w = 0; w < bits.size(); w += 32) {
        uint64_t v = 0;
        for (std::size_t b = 0; b < 32; ++b)
          v |= uint64_t{bits[w + b]} << b;
        word(v, 4);
      }
    }
    out += line + std::string(m.padding, '\x7f');
  }
  return out;
}

// 10 and 12-bit samples read as OpenImageIO widens them to 16 bits: the top
// bits repeated below, except 12 bits filled, whose 16-bit word is kept.
uint32_t Widened(const HandMade& m, uint32_t v) {
  if (m.bits == 8 || m.bits == 16)
    return v;
  if (m.bits == 12 && m.packing == 1)
    return v << 4;
  return (v << (16 - m.bits)) | (v >> (2 * m.bits - 16));
}

TEST_F(DpxFilesTest, ReadsTheLayoutsItTakesToTheSamplesTheyHold) {
  const HandMade cases[] = {
      {true, 51, 10, 1, 0, 7},   // the last word holds one sample
      {false, 51, 10, 1, 0, 4},  // ... and so here
      {true, 50, 10, 1, 4, 5},   // line padding
      {false, 50, 10, 0, 0, 7},  // packed: a line's last word part filled
      {true, 51, 10, 0, 2, 3},
      {false, 50, 12, 1, 0, 5},  // 12 in 16-bit words, a line not a whole
                                 // word
      {true, 51, 12, 0, 0, 7},
      {false, 51, 12, 0, 6, 5},
      {true, 6, 10, 1, 0, 5},  // luma
      {false, 6, 16, 1, 3, 5},
      {true, 50, 8, 1, 3, 5},  // 8 bits: no padding to a word
      {false, 51, 16, 0, 0, 3},
  };
  constexpr int32_t HEIGHT = 4;
  for (const HandMade& m : cases) {
    const std::string name = std::to_string(m.descriptor) + "-" + std::to_string(m.bits) + "-" +
                             std::to_string(m.packing) + "-" + std::to_string(m.padding) + "-" +
                             std::to_string(m.width) + (m.big ? "-big" : "-little") + ".dpx";
    SCOPED_TRACE(name);
    const int channels = ChannelsOf(m.descriptor);
    std::vector<uint32_t> stored, widened;
    for (int32_t i = 0; i < m.width * HEIGHT * channels; ++i) {
      // Every bit set somewhere, the full value included.
      stored.push_back(static_cast<uint32_t>(i * 977 + 3) % (1u << m.bits));
      if (i == 1)
        stored.back() = (1u << m.bits) - 1;
      widened.push_back(Widened(m, stored.back()));
    }
    const std::string file = HandMadeDpx(m, HEIGHT, stored);
    WriteBytes(Path(name), file.data(), file.size());
    ExpectHostHolds(Path(name), widened, m.width, channels, m.bits == 8);
  }
}

TEST_F(DpxFilesTest, RefusesAFileCutInItsLines) {
  // Lines of 6 words, each but the last followed by its padding: 3 * (24 +
  // 6) + 24 bytes. The last padding may be missing, not a byte more.
  const HandMade m{false, 51, 10, 1, 6, 4};
  std::vector<uint32_t> samples(4 * 4 * 4, 512);
  const std::string whole = HandMadeDpx(m, 4, samples);
  ASSERT_EQ(whole.size(), 2048u + 4 * 30);
  const struct {
    std::size_t size;
    bool reads;
  } cuts[] = {{2048 + 114, true}, {2048 + 113, false}, {2048 + 64, false}};
  for (const auto& cut : cuts) {
    SCOPED_TRACE(cut.size);
    WriteBytes(Path("cut.dpx"), whole.data(), cut.size);
    const auto read = ReadImage(Path("cut.dpx"));
    EXPECT_EQ(read.ok(), cut.reads) << read.error;
    if (!cut.reads) {
      EXPECT_NE(read.error.find("truncated DPX: element 1 of 4x4 pixels needs 114 bytes from byte "
                                "2048, and the file holds " +
                                std::to_string(cut.size)),
                std::string::npos)
          << read.error;
    }
  }
}

TEST_F(DpxFilesTest, WritesWhatOpenImageIoAndSimhostReadAlike) {
  const struct {
    SampleType samples;
    int bits;
    int32_t width;
    int32_t height = 3;
    int threads = 1;  // bands of rows packed on threads where there are several
  } cases[] = {{SampleType::UINT10, 10, 8, 100, 3}, {SampleType::UINT12, 12, 5, 70, 2},
               {SampleType::UINT8, 8, 5},           {SampleType::UINT10, 10, 5},
               {SampleType::UINT10, 10, 6},         {SampleType::UINT12, 12, 5},
               {SampleType::UINT12, 12, 3},         {SampleType::UINT16, 16, 5}};
  for (const auto& c : cases) {
    const std::string name = std::to_string(c.bits) + "-" + std::to_string(c.width) + ".dpx";
    SCOPED_TRACE(name);
    const bool eight = c.bits == 8;
    const int32_t HEIGHT = c.height;
    Image image = Image::Blank(eight ? Depth::U8 : Depth::U16, c.width, HEIGHT);
    const uint32_t full = eight ? 255 : 32768;
    for (std::size_t i = 0; i < image.bytes.size() / (eight ? 1 : 2); ++i) {
      const auto v = static_cast<uint32_t>(i * 7919 % (full + 1));
      if (eight) {
        image.bytes[i] = static_cast<std::byte>(v);
      } else {
        const auto s = static_cast<uint16_t>(v);
        std::memcpy(image.bytes.data() + 2 * i, &s, 2);
      }
    }
    simhost::image::WriteOptions options;
    options.samples = c.samples;
    options.threads = c.threads;
    options.geometry = simhost::image::Geometry{};
    options.geometry->par_num = 2;
    options.geometry->par_den = 1;
    const auto written = simhost::image::WriteImage(image.AsView(), Path(name), options);
    ASSERT_TRUE(written.ok()) << written.error;
    const std::vector<char> bytes = ReadBytes(Path(name));
    EXPECT_EQ(std::string(bytes.data(), 4), "XPDS");
    EXPECT_EQ(static_cast<int>(bytes[800]), 51);
    EXPECT_EQ(static_cast<int>(bytes[803]), c.bits);
    auto in = OIIO::ImageInput::create(Path(name).string());
    OIIO::ImageSpec layout;
    ASSERT_TRUE(in && in->open(Path(name).string(), layout)) << OIIO::geterror();
    EXPECT_EQ(layout.get_float_attribute("PixelAspectRatio"), 2.0f);
    in.reset();
    int channels = 0;
    const auto stored = ReadWithOpenImageIo(Path(name), eight, &channels);
    ASSERT_EQ(channels, 4);
    // Each host sample, over the file's range, cut to the file's bits,
    // as OpenImageIO widens them back.
    for (int32_t y = 0; y < HEIGHT; ++y) {
      for (int32_t x = 0; x < c.width; ++x) {
        for (int k = 0; k < 4; ++k) {
          const uint32_t host = HostSample(image, x, y, (k + 1) % 4);
          const uint32_t file = eight ? host : (host * 65535 + 16384) >> 15;
          const uint32_t cut = file >> (eight ? 0 : 16 - c.bits);
          const uint32_t want =
              eight || c.bits == 16 ? cut : (cut << (16 - c.bits)) | (cut >> (2 * c.bits - 16));
          EXPECT_EQ(stored[(static_cast<std::size_t>(y) * c.width + x) * 4 + k], want)
              << x << "," << y << " channel " << k;
        }
      }
    }
    ExpectHostHolds(Path(name), stored, c.width, 4, eight);
  }
}

// In a process of its own (the test run again alone), a DPX written and
// read back leaves the module unloaded; a Targa, which only the module
// reads and writes, loads it, as the check sees.
TEST_F(DpxFilesTest, ItsLayoutsNeverLoadTheOpenImageIoModule) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  const struct {
    const char* name;
    Depth depth;
    SampleType samples;
    bool loads;
  } cases[] = {{"a.dpx", Depth::U16, SampleType::UINT16, false},
               {"a.tga", Depth::U8, SampleType::UINT8, true}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EXIT(
        {
          const Image image = Image::Blank(c.depth, 9, 70);
          simhost::image::WriteOptions options;
          options.samples = c.samples;
          options.threads = 3;
          const bool written =
              simhost::image::WriteImage(image.AsView(), Path(c.name), options).ok();
          simhost::image::ReadOptions reading;
          reading.threads = 3;
          const bool read = ReadImage(Path(c.name), {}, reading).ok();
          std::exit(written && read && simhost::image::FootageModuleLoaded() == c.loads ? 0 : 1);
        },
        testing::ExitedWithCode(0), "");
  }
}

}  // namespace
