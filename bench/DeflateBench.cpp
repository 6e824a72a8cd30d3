// bench_deflate [--rounds N] FILE.png...
//
// The deflaters a PNG writer could use, side by side on each file's rows as
// filtered (its IDAT stream inflated), in alternating rounds (default 7):
// medians in ms, MB/s of filtered bytes, and the deflated size in MB.
//   zlib 1 rle   zlib at level 1 with Z_RLE (the writer's level 1 before)
//   zlib 6       zlib's default level
//   igzip 0..3   ISA-L's igzip at its levels, streaming
//   libdeflate 1 whole buffers only: the rows deflated at once
// The streaming ones take the rows in pieces of 512 KiB, as the writer's
// bands come. The output memory is made and touched beforehand, so that
// only the deflating is measured.
#include <isa-l/igzip_lib.h>
#include <libdeflate.h>
#include <zlib.h>

#include "bench/IdatStream.h"

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <functional>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

namespace {

constexpr std::size_t PIECE = std::size_t{512} << 10;

// The file's filtered rows: its IDAT chunks joined and inflated.
bool Load(const char* path, std::vector<unsigned char>& rows) {
  kx::bench::IdatStream stream;
  if (!kx::bench::LoadIdatStream(path, stream))
    return false;
  rows.resize(stream.inflated);
  uLongf size = rows.size();
  return uncompress(rows.data(), &size, stream.compressed.data(), stream.compressed.size()) ==
             Z_OK &&
         size == rows.size();
}

// Each returns the deflated size, 0 on failure; `out` is big enough.
std::size_t WithZlib(int level, int strategy, const std::vector<unsigned char>& rows,
                     std::vector<unsigned char>& out) {
  z_stream z{};
  if (deflateInit2(&z, level, Z_DEFLATED, -15, 8, strategy) != Z_OK)
    return 0;
  z.next_out = out.data();
  z.avail_out = static_cast<uInt>(out.size());
  int result = Z_OK;
  for (std::size_t at = 0; at < rows.size() && result == Z_OK;) {
    const std::size_t n = std::min(PIECE, rows.size() - at);
    z.next_in = const_cast<Bytef*>(rows.data() + at);
    z.avail_in = static_cast<uInt>(n);
    at += n;
    result = deflate(&z, at == rows.size() ? Z_FINISH : Z_NO_FLUSH);
  }
  const std::size_t size = out.size() - z.avail_out;
  deflateEnd(&z);
  return result == Z_STREAM_END ? size : 0;
}

// igzip's stream and its level's memory, made once for every run.
struct IgzipScratch {
  isal_zstream stream{};
  std::vector<uint8_t> level_buffer = std::vector<uint8_t>(ISAL_DEF_LVL3_DEFAULT, 1);
};

std::size_t WithIgzip(uint32_t level, IgzipScratch& scratch, const std::vector<unsigned char>& rows,
                      std::vector<unsigned char>& out) {
  isal_zstream& z = scratch.stream;
  std::vector<uint8_t>& level_buffer = scratch.level_buffer;
  isal_deflate_init(&z);
  z.level = level;
  z.level_buf = level_buffer.data();
  z.level_buf_size = static_cast<uint32_t>(level_buffer.size());
  z.next_out = out.data();
  z.avail_out = static_cast<uint32_t>(out.size());
  for (std::size_t at = 0; at < rows.size();) {
    const std::size_t n = std::min(PIECE, rows.size() - at);
    z.next_in = const_cast<uint8_t*>(rows.data() + at);
    z.avail_in = static_cast<uint32_t>(n);
    at += n;
    z.end_of_stream = at == rows.size() ? 1 : 0;
    if (isal_deflate(&z) != COMP_OK || z.avail_in != 0)
      return 0;
  }
  return z.internal_state.state == ZSTATE_END ? out.size() - z.avail_out : 0;
}

std::size_t WithLibdeflate(const std::vector<unsigned char>& rows,
                           std::vector<unsigned char>& out) {
  libdeflate_compressor* c = libdeflate_alloc_compressor(1);
  const std::size_t size =
      libdeflate_deflate_compress(c, rows.data(), rows.size(), out.data(), out.size());
  libdeflate_free_compressor(c);
  return size;
}

}  // namespace

int main(int argc, char** argv) {
  int rounds = 0;
  const int first = kx::bench::ParseRoundsAndFiles(argc, argv, "bench_deflate", rounds);
  if (first == 0)
    return 2;
  using Rows = const std::vector<unsigned char>&;
  using Out = std::vector<unsigned char>&;
  struct Deflater {
    const char* name;
    std::function<std::size_t(Rows, Out)> deflate;
  };
  const auto igzip = std::make_unique<IgzipScratch>();
  auto at_level = [&](uint32_t level) {
    return [&, level](Rows r, Out o) { return WithIgzip(level, *igzip, r, o); };
  };
  const Deflater deflaters[] = {
      {"zlib 1 rle", [](Rows r, Out o) { return WithZlib(1, Z_RLE, r, o); }},
      {"zlib 6", [](Rows r, Out o) { return WithZlib(6, Z_DEFAULT_STRATEGY, r, o); }},
      {"igzip 0", at_level(0)},
      {"igzip 1", at_level(1)},
      {"igzip 2", at_level(2)},
      {"igzip 3", at_level(3)},
      {"libdeflate 1", WithLibdeflate},
  };
  constexpr std::size_t COUNT = std::size(deflaters);
  std::printf("%-28s%-14s%10s%10s%10s\n", "file", "deflater", "ms", "MB/s", "MB");
  for (int f = first; f < argc; ++f) {
    std::vector<unsigned char> rows;
    if (!Load(argv[f], rows)) {
      std::fprintf(stderr, "bench_deflate: %s: not a PNG this reads\n", argv[f]);
      return 1;
    }
    std::vector<unsigned char> out(rows.size() + rows.size() / 4 + (1 << 20), 1);
    std::vector<double> ms[COUNT];
    std::size_t sizes[COUNT] = {};
    for (int r = 0; r < rounds; ++r) {
      for (std::size_t i = 0; i < COUNT; ++i) {
        const auto start = std::chrono::steady_clock::now();
        sizes[i] = deflaters[i].deflate(rows, out);
        if (sizes[i] == 0) {
          std::fprintf(stderr, "bench_deflate: %s: %s failed\n", argv[f], deflaters[i].name);
          return 1;
        }
        ms[i].push_back(
            std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start)
                .count());
      }
    }
    for (std::size_t i = 0; i < COUNT; ++i) {
      const double median = kx::bench::Median(ms[i]);
      std::printf("%-28s%-14s%10.1f%10.0f%10.2f\n", std::string(argv[f]).substr(0, 27).c_str(),
                  deflaters[i].name, median, static_cast<double>(rows.size()) / median / 1e3,
                  static_cast<double>(sizes[i]) / 1e6);
    }
  }
  return 0;
}
