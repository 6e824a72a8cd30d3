// A fixture for the image file tests: an empty folder per test, removed
// afterwards, and raw access to the files in it.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "simhost/image/ImageFiles.h"
#include "tests/support/TestScratch.h"

namespace kx::test {

class ImageFolder : public testing::Test {
 protected:
  void SetUp() override {
    dir_ = TestScratchPath("kx-image");
    std::filesystem::remove_all(dir_);
    std::filesystem::create_directories(dir_);
  }
  void TearDown() override { std::filesystem::remove_all(dir_); }

  std::filesystem::path Path(const std::string& name) const { return dir_ / name; }

  void WriteBytes(const std::filesystem::path& path, const void* data, std::size_t size) const {
    std::ofstream(path, std::ios::binary)
        .write(static_cast<const char*>(data), static_cast<std::streamsize>(size));
  }

  std::vector<char> ReadBytes(const std::filesystem::path& path) const {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
  }

  // The names in the test's folder: what a failed write must not leave.
  std::vector<std::string> Entries() const {
    std::vector<std::string> names;
    for (const auto& e : std::filesystem::directory_iterator(dir_))
      names.push_back(e.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
  }

  std::filesystem::path dir_;
};

// The file at `path` reads back as exactly `image`: depth, size and bytes.
inline void ExpectReadsBackExactly(const std::filesystem::path& path,
                                   const simhost::image::Image& image) {
  const auto read = simhost::image::ReadImage(path);
  ASSERT_TRUE(read.ok()) << read.error;
  EXPECT_EQ(read.image.depth, image.depth);
  EXPECT_EQ(read.image.width, image.width);
  EXPECT_EQ(read.image.height, image.height);
  EXPECT_TRUE(read.image.bytes == image.bytes);
}

}  // namespace kx::test
