// A decoder fuzz target, built once per format (KX_FUZZ_FORMAT: Png,
// Netpbm, Exr or Footage, the formats read through OpenImageIO): an input
// with that format's signature is read as a file, through
// its preflight and its decoder, within a budget well below the RSS limit
// of 512 MB the target sets itself (RssLimit.cpp), at each depth a run works in. Any crash
// or sanitizer report aborts the run, and so does an image the reader
// returns that does not match its own record.
#include <cstdio>
#include <cstdlib>

#include "simhost/image/Codecs.h"
#include "simhost/image/ImageFiles.h"

#define KX_CONCAT(a, b) a##b
#define KX_SIGNATURE(format) KX_CONCAT(Is, format)

namespace simhost::image {

bool IsNetpbm(std::span<const std::byte> file) {
  return IsPam(file) || IsPnm(file);
}

bool IsFootage(std::span<const std::byte> file) {
  return IsTiff(file) || IsJpeg(file) || IsDpx(file) || IsHdr(file) || IsTarga(file);
}

}  // namespace simhost::image

namespace {

constexpr uint64_t FUZZ_BUDGET = uint64_t{256} << 20;

void ExpectConsistent(const simhost::image::Image& image) {
  const uint64_t bytes = simhost::image::PixelBytes(image.width, image.height, image.depth);
  if (image.width <= 0 || image.height <= 0 || image.bytes.size() != bytes ||
      static_cast<uint64_t>(image.rowbytes) * static_cast<uint64_t>(image.height) != bytes ||
      bytes > FUZZ_BUDGET) {
    std::fprintf(stderr, "an image read as %dx%d, row bytes %d, %zu bytes\n", image.width,
                 image.height, image.rowbytes, image.bytes.size());
    std::abort();
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
  const std::span<const std::byte> file(reinterpret_cast<const std::byte*>(data), size);
  if (!simhost::image::KX_SIGNATURE(KX_FUZZ_FORMAT)(file))
    return 0;
  for (const auto depth :
       {simhost::pixels::Depth::U8, simhost::pixels::Depth::U16, simhost::pixels::Depth::F32}) {
    const simhost::image::ReadResult read =
        simhost::image::DecodeImage(file, "input", {FUZZ_BUDGET, depth}, depth);
    if (read.ok())
      ExpectConsistent(read.image);
  }
  return 0;
}
