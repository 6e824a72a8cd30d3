// Files for the in-process command tests: a folder per test, and small
// images as PAM bytes written by hand (P7, RGB_ALPHA, 8 bits).
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "tests/support/TestScratch.h"

namespace simhost::cli {

// `width` x `height` pixels, straight RGBA, each byte from its place.
inline std::string Pam(int width, int height, int seed) {
  std::string pam = "P7\nWIDTH " + std::to_string(width) + "\nHEIGHT " + std::to_string(height) +
                    "\nDEPTH 4\nMAXVAL 255\nTUPLTYPE RGB_ALPHA\nENDHDR\n";
  for (int i = 0; i < width * height; ++i) {
    for (int c = 0; c < 3; ++c)
      pam += static_cast<char>((i * 37 + c * 91 + seed) % 256);
    pam += static_cast<char>(255);  // opaque: straight colour round-trips exactly
  }
  return pam;
}
inline std::string Layer() {
  return Pam(8, 6, 0);
}
inline std::string Top() {
  return Pam(4, 2, 7);
}

// The pixels of a PAM: the bytes after its header.
inline std::string PamPixels(const std::string& pam) {
  const std::size_t end = pam.find("ENDHDR\n");
  return end == std::string::npos ? std::string() : pam.substr(end + 7);
}

class CliFolder : public testing::Test {
 protected:
  void SetUp() override {
    dir_ = kx::test::TestScratchPath("kx-cli");
    std::filesystem::remove_all(dir_);
    std::filesystem::create_directories(dir_);
  }
  void TearDown() override { std::filesystem::remove_all(dir_); }
  std::string Path(const std::string& name) const { return (dir_ / name).string(); }
  static void WriteFile(const std::string& path, const std::string& bytes) {
    std::ofstream(path, std::ios::binary) << bytes;
  }
  static std::string ReadFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
  }

 private:
  std::filesystem::path dir_;
};

}  // namespace simhost::cli
