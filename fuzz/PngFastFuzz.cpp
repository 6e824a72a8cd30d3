// The fast PNG reader against libpng on the same bytes (a file the PNG
// preflight passes, within the budget of the image targets): what the fast
// reader accepts, libpng must accept with the same pixels at each depth, and
// DecodePng, which asks libpng about every file the fast reader refuses,
// must give libpng's verdict and pixels. The fast reader may refuse a file
// libpng accepts (libpng lets some damage pass as warnings). Each input is
// tried as it is and with the CRCs of its chunks made right, since mutated
// bytes rarely keep a CRC: without that, nearly every input would end at
// the first chunk check. Any difference aborts the run.
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "simhost/image/Codecs.h"
#include "simhost/image/PngFast.h"

namespace {

using simhost::image::Image;

constexpr uint64_t FUZZ_BUDGET = uint64_t{256} << 20;

// PNG's CRC-32 (ISO 3309, reflected polynomial 0xEDB88320), bit by bit.
uint32_t Crc32(const uint8_t* p, std::size_t n) {
  uint32_t crc = 0xFFFFFFFFu;
  for (std::size_t i = 0; i < n; ++i) {
    crc ^= p[i];
    for (int k = 0; k < 8; ++k)
      crc = crc & 1 ? (crc >> 1) ^ 0xEDB88320u : crc >> 1;
  }
  return ~crc;
}

// Every whole chunk's CRC written over its type and data.
std::vector<uint8_t> WithCrcsMadeRight(const uint8_t* data, std::size_t size) {
  std::vector<uint8_t> file(data, data + size);
  std::size_t pos = 8;
  while (file.size() - pos >= 12) {
    const std::size_t length = std::size_t{file[pos]} << 24 | std::size_t{file[pos + 1]} << 16 |
                               std::size_t{file[pos + 2]} << 8 | file[pos + 3];
    if (file.size() - pos - 12 < length)
      break;
    const uint32_t crc = Crc32(file.data() + pos + 4, length + 4);
    for (int i = 0; i < 4; ++i)
      file[pos + 8 + length + static_cast<std::size_t>(i)] =
          static_cast<uint8_t>(crc >> (24 - 8 * i));
    pos += 12 + length;
  }
  return file;
}

void ExpectSame(const Image& expected, const Image& got, const char* what) {
  if (got.depth != expected.depth || got.width != expected.width || got.height != expected.height ||
      got.rowbytes != expected.rowbytes || got.bytes != expected.bytes) {
    std::fprintf(stderr, "%s: the readers differ\n", what);
    std::abort();
  }
}

void Compare(std::span<const std::byte> file) {
  simhost::image::ImageShape shape;
  if (!simhost::image::IsPng(file) ||
      !simhost::image::PreflightPng(file, {FUZZ_BUDGET, simhost::pixels::Depth::F32}, shape)
           .empty()) {
    return;
  }
  Image reference, combined;
  const bool libpng_reads = simhost::image::DecodePngWithLibpng(file, reference).empty();
  if (simhost::image::DecodePng(file, shape.depth, combined).empty() != libpng_reads) {
    std::fprintf(stderr, "DecodePng and libpng disagree on the file\n");
    std::abort();
  }
  if (libpng_reads)
    ExpectSame(reference, combined, "DecodePng");
  if (!simhost::image::PngFastHandles(file))
    return;
  for (const auto depth :
       {simhost::pixels::Depth::U8, simhost::pixels::Depth::U16, simhost::pixels::Depth::F32}) {
    for (const auto path :
         {simhost::image::PngUnfilter::SCALAR, simhost::image::PngUnfilter::VECTOR}) {
      Image fast;
      if (!simhost::image::DecodePngFast(file, depth, fast, path).empty())
        continue;
      if (!libpng_reads) {
        std::fprintf(stderr, "the fast reader accepts a file libpng refuses\n");
        std::abort();
      }
      // libpng's decoding at the same depth: a 16-bit file goes to float
      // straight, not through the host's 16-bit range.
      Image expected;
      if (!simhost::image::DecodePngWithLibpng(file, expected, depth).empty()) {
        std::fprintf(stderr, "libpng refuses at a depth what it read at its own\n");
        std::abort();
      }
      ExpectSame(expected, fast, "DecodePngFast");
    }
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
  Compare({reinterpret_cast<const std::byte*>(data), size});
  if (size >= 8) {
    const std::vector<uint8_t> fixed = WithCrcsMadeRight(data, size);
    Compare({reinterpret_cast<const std::byte*>(fixed.data()), fixed.size()});
  }
  return 0;
}
