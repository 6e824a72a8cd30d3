// What bench_inflate and bench_deflate share: a PNG's IDAT stream read
// from its file, medians, and their command line.
#pragma once

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace kx::bench {

struct IdatStream {
  std::vector<unsigned char> compressed;  // the IDAT chunks' data joined
  std::size_t inflated = 0;               // height x (1 + row bytes)
};

inline uint32_t BigEndian32(const unsigned char* p) {
  return uint32_t{p[0]} << 24 | uint32_t{p[1]} << 16 | uint32_t{p[2]} << 8 | p[3];
}

inline bool LoadIdatStream(const char* path, IdatStream& s) {
  std::ifstream in(path, std::ios::binary);
  const std::vector<unsigned char> file((std::istreambuf_iterator<char>(in)),
                                        std::istreambuf_iterator<char>());
  if (file.size() < 33)
    return false;
  const uint32_t width = BigEndian32(&file[16]), height = BigEndian32(&file[20]);
  const std::size_t bits = file[24], colour = file[25];
  const std::size_t channels = colour == 6 ? 4 : colour == 2 ? 3 : colour == 4 ? 2 : 1;
  s.inflated = std::size_t{height} * (1 + std::size_t{width} * channels * (bits / 8));
  for (std::size_t pos = 8; pos + 12 <= file.size();) {
    const uint32_t length = BigEndian32(&file[pos]);
    if (pos + 12 + length > file.size())
      return false;
    if (std::memcmp(&file[pos + 4], "IDAT", 4) == 0)
      s.compressed.insert(s.compressed.end(), &file[pos + 8], &file[pos + 8 + length]);
    pos += 12 + length;
  }
  return !s.compressed.empty();
}

inline double Median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  return v[v.size() / 2];
}

// `[--rounds N] FILE...`: the rounds (default 7) and the index of the first
// file; 0 after printing the usage.
inline int ParseRoundsAndFiles(int argc, char** argv, const char* program, int& rounds) {
  rounds = 7;
  int first = 1;
  if (argc > 2 && std::string(argv[1]) == "--rounds") {
    rounds = std::max(1, std::stoi(argv[2]));
    first = 3;
  }
  if (first >= argc) {
    std::fprintf(stderr, "usage: %s [--rounds N] FILE.png...\n", program);
    return 0;
  }
  return first;
}

}  // namespace kx::bench
