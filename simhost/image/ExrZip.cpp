/*
 * Codes one chunk at a time between its plain bytes and the form the file stores. Pack reorders
 * and differences the bytes in split_, deflates them behind whatever the output already holds, and
 * copies the plain bytes instead when that gains nothing. Unpack undoes the steps in reverse
 * order. Both work in split_, so one coder must not serve two calls at once.
 */
#include "simhost/image/ExrZip.h"

#include <libdeflate.h>

#include <cstring>

namespace simhost::image {
namespace {

// libdeflate's level for OpenEXR's default ZIP level (4), as the library
// itself maps it from version 3.2 on.
constexpr int DEFLATE_LEVEL = 4;

}  // namespace

void ExrZipCoder::Compressor::operator()(libdeflate_compressor* c) const {
  libdeflate_free_compressor(c);
}
void ExrZipCoder::Decompressor::operator()(libdeflate_decompressor* d) const {
  libdeflate_free_decompressor(d);
}

ExrZipCoder::ExrZipCoder() = default;
ExrZipCoder::~ExrZipCoder() = default;

bool ExrZipCoder::Pack(std::span<const std::byte> raw, DeflatedBytes& out) {
  const std::size_t size = raw.size();
  if (!compressor_)
    compressor_.reset(libdeflate_alloc_compressor(DEFLATE_LEVEL));
  if (!compressor_)
    return false;
  split_.resize(size);
  const auto* from = reinterpret_cast<const uint8_t*>(raw.data());
  auto* even = reinterpret_cast<uint8_t*>(split_.data());
  // The even half takes the extra byte of an odd size: 5 bytes become bytes 0, 2, 4 and then 1, 3,
  // with `odd` starting at 3.
  uint8_t* odd = even + (size + 1) / 2;
  for (std::size_t i = 0; i + 1 < size; i += 2) {
    even[i / 2] = from[i];
    odd[i / 2] = from[i + 1];
  }
  if (size % 2)
    even[size / 2] = from[size - 1];
  // Each byte the difference from the one before, plus 128 (mod 256).
  for (std::size_t i = size; i-- > 1;)
    even[i] = static_cast<uint8_t>(even[i] - even[i - 1] + 128);
  const std::size_t bound = libdeflate_zlib_compress_bound(compressor_.get(), size);
  if (!out.Reserve(std::max(bound, size)))
    return false;
  const std::size_t made =
      libdeflate_zlib_compress(compressor_.get(), split_.data(), size, out.end(), bound);
  // An equal size counts as no gain too, because Unpack takes anything not shorter than the raw
  // size as a plain copy.
  if (made == 0 || made >= size) {
    std::memcpy(out.end(), raw.data(), size);
    out.Extend(size);
  } else {
    out.Extend(made);
  }
  return true;
}

bool ExrZipCoder::Unpack(std::span<const std::byte> stored, std::span<std::byte> raw) {
  const std::size_t size = raw.size();
  if (stored.size() >= size) {
    // Stored as it is: a reader takes the chunk's bytes it needs.
    std::memcpy(raw.data(), stored.data(), size);
    return true;
  }
  if (!decompressor_)
    decompressor_.reset(libdeflate_alloc_decompressor());
  if (!decompressor_)
    return false;
  split_.resize(size);
  std::size_t made = 0;
  // With `made` passed, a stream that ends early still reports success, hence the size comparison.
  if (libdeflate_zlib_decompress(decompressor_.get(), stored.data(), stored.size(), split_.data(),
                                 size, &made) != LIBDEFLATE_SUCCESS ||
      made != size)
    return false;
  auto* even = reinterpret_cast<uint8_t*>(split_.data());
  // Forward, since each byte needs its predecessor already restored: 10, 12 is stored as 10, 130,
  // and 10 + 130 - 128 gives 12.
  for (std::size_t i = 1; i < size; ++i)
    even[i] = static_cast<uint8_t>(even[i - 1] + even[i] - 128);
  const uint8_t* odd = even + (size + 1) / 2;
  auto* to = reinterpret_cast<uint8_t*>(raw.data());
  for (std::size_t i = 0; i + 1 < size; i += 2) {
    to[i] = even[i / 2];
    to[i + 1] = odd[i / 2];
  }
  if (size % 2)
    to[size - 1] = even[size / 2];
  return true;
}

}  // namespace simhost::image
