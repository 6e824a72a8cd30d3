// Input files as the readers open them: what is not a regular file refused
// at once and never waited on (a FIFO with no writer would block open() for
// ever), a file read only as far as its format says its image goes, a file
// far longer than that refused, and the pieces a reader is handed however
// small.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#if !defined(_WIN32)
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>
#endif

#include "simhost/image/Codecs.h"
#include "simhost/image/ImageFiles.h"
#include "simhost/image/InputFile.h"
#include "tests/image/ImageFolder.h"

namespace {

namespace fs = std::filesystem;
using simhost::image::Image;
using simhost::image::InputFile;
using simhost::image::MemoryBudget;
using simhost::image::ReadImage;
using simhost::pixels::Depth;

using InputFileTest = kx::test::ImageFolder;

// A 3 x 2 image with every channel different, as PAM, and as PNG and
// OpenEXR where the build has their libraries.
Image Small() {
  Image image = Image::Blank(Depth::U8, 3, 2);
  for (std::size_t i = 0; i < image.bytes.size(); ++i)
    image.bytes[i] = static_cast<std::byte>(i * 37 + 11);
  return image;
}

std::vector<std::string> Extensions() {
#if defined(KX_NO_IMAGE_LIBRARIES)
  return {".pam"};
#else
  return {".pam", ".png", ".exr"};
#endif
}

TEST_F(InputFileTest, ARegularFileOpensWithItsLengthAndReadsAtOffsets) {
  WriteBytes(Path("f"), "0123456789", 10);
  std::string error;
  const auto file = InputFile::Open(Path("f"), error);
  ASSERT_TRUE(file) << error;
  EXPECT_EQ(file->Size(), 10u);
  std::byte got[6] = {};
  EXPECT_EQ(file->ReadAt(7, got), 3u) << "only to the end";
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(got), 3), "789");
  EXPECT_EQ(file->ReadAt(10, got), 0u);
  EXPECT_EQ(file->Failure(), "");
}

#if !defined(_WIN32)
// Each kind of path a reader must not open as a file, refused at once with
// what it is; the test's time limit catches an open that waits.
TEST_F(InputFileTest, WhatIsNotARegularFileIsRefusedAtOnce) {
  ASSERT_EQ(mkfifo(Path("fifo.png").c_str(), 0600), 0);
  fs::create_directory(Path("folder.png"));
  WriteBytes(Path("plain"), "x", 1);
  const int sock = socket(AF_UNIX, SOCK_STREAM, 0);
  ASSERT_GE(sock, 0);
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  const std::string socket_path = Path("socket.png").string();
  ASSERT_LT(socket_path.size(), sizeof address.sun_path);
  socket_path.copy(address.sun_path, socket_path.size());
  ASSERT_EQ(bind(sock, reinterpret_cast<const sockaddr*>(&address), sizeof address), 0);
  struct Case {
    fs::path path;
    const char* says;
  };
  const Case cases[] = {
      {Path("fifo.png"), "is a FIFO (named pipe), not a regular file"},
      {"/dev/zero", "is a character device, not a regular file"},
      {Path("socket.png"), "cannot open: No such device or address"},
      {Path("folder.png"), "is a folder, not a file"},
      {Path("missing.png"), "no such file"},
      {Path("plain") / "under.png", "no such file"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path.string());
    std::string error;
    EXPECT_FALSE(InputFile::Open(c.path, error));
    EXPECT_EQ(error, c.says);
    const auto read = ReadImage(c.path);
    EXPECT_EQ(read.error, c.path.string() + ": " + c.says);
    EXPECT_FALSE(read.image.HasPixels());
  }
  close(sock);
}
#endif

// Bytes after the image are never read; more of them than the budget make
// the file refused. A sparse tail of 1 GiB costs nothing on disk, and would
// cost a gibibyte of memory if it were read.
TEST_F(InputFileTest, BytesAfterTheImageAreNotReadAndNotMoreThanTheBudget) {
  const Image image = Small();
  constexpr uint64_t GIB = uint64_t{1} << 30;
  struct Case {
    uint64_t tail;
    uint64_t limit;
    const char* says;  // "" when the image reads
  };
  const Case cases[] = {
      {0, 1 << 20, ""},
      {1 << 20, 1 << 20, ""},
      {(1 << 20) + 1, 1 << 20,
       "too long: 1.0 MiB (1048577 bytes) after the end of its image, over the memory limit of "
       "1 MiB"},
      {GIB, 1 << 20,
       "too long: 1 GiB (1073741824 bytes) after the end of its image, over the memory limit of "
       "1 MiB"},
      {GIB, simhost::image::DEFAULT_MAX_MEMORY, ""},
  };
  for (const std::string& extension : Extensions()) {
    const fs::path path = Path("image" + extension);
    ASSERT_TRUE(simhost::image::WriteImage(image.AsView(), path).ok());
    const uint64_t length = fs::file_size(path);
    for (const Case& c : cases) {
      SCOPED_TRACE(extension + " with " + std::to_string(c.tail) + " bytes after it");
      fs::resize_file(path, length + c.tail);
      const auto read = ReadImage(path, {c.limit, Depth::U8});
      if (*c.says == '\0') {
        ASSERT_TRUE(read.ok()) << read.error;
        EXPECT_EQ(read.image.width, image.width);
        EXPECT_EQ(read.image.height, image.height);
      } else {
        EXPECT_EQ(read.error, path.string() + ": " + c.says);
      }
    }
  }
}

// A source that hands out at most a few bytes a read, as a pipe might: each
// reader must gather its pieces as if they came at once.
class Trickle : public simhost::image::ByteSource {
 public:
  Trickle(std::span<const std::byte> bytes, std::size_t most) : bytes_(bytes), most_(most) {}
  uint64_t Size() const override { return bytes_.Size(); }
  std::size_t ReadAt(uint64_t offset, std::span<std::byte> to) override {
    return bytes_.ReadAt(offset, to.first(std::min(to.size(), most_)));
  }

 private:
  simhost::image::MemorySource bytes_;
  std::size_t most_;
};

TEST_F(InputFileTest, ReadersGatherPiecesOfAnySize) {
  const Image image = Small();
  std::vector<std::string> extensions = Extensions();
#if !defined(KX_NO_IMAGE_LIBRARIES)
  extensions.emplace_back(".tif");  // read by OpenImageIO through the source
#endif
  for (const std::string& extension : extensions) {
    const fs::path path = Path("image" + extension);
    ASSERT_TRUE(simhost::image::WriteImage(image.AsView(), path).ok());
    const std::vector<char> raw = ReadBytes(path);
    const std::span<const std::byte> bytes(reinterpret_cast<const std::byte*>(raw.data()),
                                           raw.size());
    for (const std::size_t most : {std::size_t{1}, std::size_t{3}, std::size_t{7}}) {
      SCOPED_TRACE(extension + " in pieces of " + std::to_string(most));
      Trickle source(bytes, most);
      simhost::image::ImageShape shape;
      Image got;
      std::string error;
      if (extension == ".pam") {
        error = simhost::image::PreflightPam(source, {}, shape);
        if (error.empty())
          error = simhost::image::DecodePam(source, Depth::U8, got);
      }
#if !defined(KX_NO_IMAGE_LIBRARIES)
      if (extension == ".png") {
        error = simhost::image::PreflightPng(source, {}, shape);
        if (error.empty())
          error = simhost::image::DecodePng(source, Depth::U8, got);
      }
      if (extension == ".exr") {
        error = simhost::image::PreflightExr(source, {}, {}, shape);
        if (error.empty())
          error = simhost::image::DecodeExr(source, "image.exr", {}, Depth::U8, got);
      }
      if (extension == ".tif") {
        using simhost::image::Footage;
        error = simhost::image::PreflightFootage(Footage::TIFF, source, {}, shape);
        if (error.empty())
          error = simhost::image::DecodeFootage(Footage::TIFF, source, Depth::U8, got);
      }
#endif
      ASSERT_EQ(error, "");
      EXPECT_EQ(got.width, image.width);
      EXPECT_EQ(got.height, image.height);
      EXPECT_TRUE(got.bytes == image.bytes);
    }
  }
}

#if !defined(KX_NO_IMAGE_LIBRARIES)
// A JPEG is read in pieces as libjpeg asks for them, never whole: bytes
// after its image, a megabyte more than the budget, are never held.
TEST_F(InputFileTest, AJpegIsReadInPiecesWhateverItsLength) {
  const fs::path path = Path("image.jpg");
  ASSERT_TRUE(simhost::image::WriteImage(Small().AsView(), path).ok());
  const MemoryBudget budget{512 << 10, Depth::U8};
  fs::resize_file(path, fs::file_size(path) + (1 << 20));
  const auto read = ReadImage(path, budget);
  ASSERT_TRUE(read.ok()) << read.error;
  EXPECT_EQ(read.image.width, 3);
  EXPECT_TRUE(read.image.bytes == ReadImage(path).image.bytes);
}
#endif

}  // namespace
