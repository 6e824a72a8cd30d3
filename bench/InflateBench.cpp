// bench_inflate [--rounds N] FILE.png...
//
// The inflaters a PNG reader could use, side by side on each file's IDAT
// stream, in alternating rounds (default 7), medians in ms and MB/s of
// inflated bytes:
//   libdeflate  whole buffers only: the stream joined, inflated at once
//               into a buffer of the image's size;
//   zlib        streaming: pieces of 256 KiB in, a window of 256 KiB out;
//   isa-l       ISA-L's igzip, streaming the same way.
// The stream is joined from the IDAT chunks before timing for every one of
// them, and the output memory made beforehand, so that only the inflating
// is measured.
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
#include <iterator>
#include <string>
#include <vector>

namespace {

constexpr std::size_t PIECE = std::size_t{256} << 10;

using kx::bench::IdatStream;

bool WithLibdeflate(const IdatStream& s, std::vector<unsigned char>& whole) {
  libdeflate_decompressor* d = libdeflate_alloc_decompressor();
  whole.resize(s.inflated);
  const bool ok = libdeflate_zlib_decompress(d, s.compressed.data(), s.compressed.size(),
                                             whole.data(), whole.size(), nullptr) ==
                  LIBDEFLATE_SUCCESS;
  libdeflate_free_decompressor(d);
  return ok;
}

bool WithZlib(const IdatStream& s, std::vector<unsigned char>& window) {
  z_stream z{};
  if (inflateInit(&z) != Z_OK)
    return false;
  window.resize(PIECE);
  std::size_t fed = 0, out = 0;
  int result = Z_OK;
  while (result == Z_OK) {
    if (z.avail_in == 0) {
      const std::size_t n = std::min(PIECE, s.compressed.size() - fed);
      z.next_in = const_cast<Bytef*>(s.compressed.data() + fed);
      z.avail_in = static_cast<uInt>(n);
      fed += n;
    }
    z.next_out = window.data();
    z.avail_out = static_cast<uInt>(window.size());
    result = inflate(&z, Z_NO_FLUSH);
    out += window.size() - z.avail_out;
  }
  inflateEnd(&z);
  return result == Z_STREAM_END && out == s.inflated;
}

bool WithIsal(const IdatStream& s, std::vector<unsigned char>& window) {
  inflate_state state;
  isal_inflate_init(&state);
  state.crc_flag = ISAL_ZLIB;
  window.resize(PIECE);
  std::size_t fed = 0, out = 0;
  while (state.block_state != ISAL_BLOCK_FINISH) {
    if (state.avail_in == 0) {
      if (fed == s.compressed.size())
        return false;
      const std::size_t n = std::min(PIECE, s.compressed.size() - fed);
      state.next_in = const_cast<uint8_t*>(s.compressed.data() + fed);
      state.avail_in = static_cast<uint32_t>(n);
      fed += n;
    }
    state.next_out = window.data();
    state.avail_out = static_cast<uint32_t>(window.size());
    if (isal_inflate(&state) != ISAL_DECOMP_OK)
      return false;
    out += window.size() - state.avail_out;
  }
  return out == s.inflated;
}

}  // namespace

int main(int argc, char** argv) {
  int rounds = 0;
  const int first = kx::bench::ParseRoundsAndFiles(argc, argv, "bench_inflate", rounds);
  if (first == 0)
    return 2;
  using Inflater = bool (*)(const IdatStream&, std::vector<unsigned char>&);
  const std::pair<const char*, Inflater> inflaters[] = {
      {"libdeflate", WithLibdeflate}, {"zlib", WithZlib}, {"isa-l", WithIsal}};
  std::printf("%-28s%-12s%10s%10s\n", "file", "inflater", "ms", "MB/s");
  for (int f = first; f < argc; ++f) {
    IdatStream s;
    if (!kx::bench::LoadIdatStream(argv[f], s)) {
      std::fprintf(stderr, "bench_inflate: %s: not a PNG this reads\n", argv[f]);
      return 1;
    }
    std::vector<double> ms[3];
    // Allocated and touched before timing: a reader inflates into the
    // image's own memory, which it makes anyway.
    std::vector<unsigned char> buffer(s.inflated, 1);
    for (int r = 0; r < rounds; ++r) {
      for (int i = 0; i < 3; ++i) {
        const auto start = std::chrono::steady_clock::now();
        if (!inflaters[i].second(s, buffer)) {
          std::fprintf(stderr, "bench_inflate: %s: %s failed\n", argv[f], inflaters[i].first);
          return 1;
        }
        ms[i].push_back(
            std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start)
                .count());
      }
    }
    for (int i = 0; i < 3; ++i) {
      const double median = kx::bench::Median(ms[i]);
      std::printf("%-28s%-12s%10.1f%10.0f\n", std::string(argv[f]).substr(0, 27).c_str(),
                  inflaters[i].first, median, static_cast<double>(s.inflated) / median / 1e3);
    }
  }
  return 0;
}
