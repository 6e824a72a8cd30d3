// The fast PNG reader against libpng on the same bytes (a file the PNG
// preflight passes, within the budget of the image targets): what the fast
// reader accepts, libpng must accept with the same pixels at each depth, and
// DecodePng, which asks libpng about every file the fast reader refuses,
// must give libpng's verdict and pixels. The fast reader may refuse a file
// libpng accepts (libpng lets some damage pass as warnings). Any difference
// aborts the run.
#include <cstdio>
#include <cstdlib>

#include "simhost/image/Codecs.h"
#include "simhost/image/PngFast.h"

namespace {

using simhost::image::Image;

constexpr uint64_t FUZZ_BUDGET = uint64_t{256} << 20;

void ExpectSame(const Image& expected, const Image& got, const char* what) {
  if (got.depth != expected.depth || got.width != expected.width || got.height != expected.height ||
      got.rowbytes != expected.rowbytes || got.bytes != expected.bytes) {
    std::fprintf(stderr, "%s: the readers differ\n", what);
    std::abort();
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
  const std::span<const std::byte> file(reinterpret_cast<const std::byte*>(data), size);
  simhost::image::ImageShape shape;
  if (!simhost::image::IsPng(file) ||
      !simhost::image::PreflightPng(file, {FUZZ_BUDGET, simhost::pixels::Depth::F32}, shape)
           .empty()) {
    return 0;
  }
  Image reference, combined;
  const bool libpng_reads = simhost::image::DecodePngWithLibpng(file, reference).empty();
  if (simhost::image::DecodePng(file, combined).empty() != libpng_reads) {
    std::fprintf(stderr, "DecodePng and libpng disagree on the file\n");
    std::abort();
  }
  if (libpng_reads)
    ExpectSame(reference, combined, "DecodePng");
  if (!simhost::image::PngFastHandles(file))
    return 0;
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
      ExpectSame(simhost::image::ConvertDepth(reference, depth), fast, "DecodePngFast");
    }
  }
  return 0;
}
