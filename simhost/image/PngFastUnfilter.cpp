#include "simhost/image/PngFastUnfilter.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace simhost::image {
namespace {

enum Filter { NONE = 0, SUB = 1, UP = 2, AVERAGE = 3, PAETH = 4 };

uint8_t Byte(const std::byte* p, std::size_t i) {
  return std::to_integer<uint8_t>(p[i]);
}

// The predictor of the Paeth filter as the standard defines it: the one of
// left, above and upper left nearest to left + above - upper left, ties in
// that order.
uint8_t Paeth(int a, int b, int c) {
  const int p = a + b - c;
  const int pa = std::abs(p - a), pb = std::abs(p - b), pc = std::abs(p - c);
  if (pa <= pb && pa <= pc)
    return static_cast<uint8_t>(a);
  return static_cast<uint8_t>(pb <= pc ? b : c);
}

// Plain C++, byte by byte: the reference the vector code is tested against.
void UnfilterScalar(int filter, const std::byte* __restrict src, const std::byte* __restrict prior,
                    std::byte* __restrict dst, std::size_t bytes, std::size_t pixel) {
  for (std::size_t i = 0; i < bytes; ++i) {
    const int x = Byte(src, i);
    const int a = i >= pixel ? Byte(dst, i - pixel) : 0;
    const int b = Byte(prior, i);
    const int c = i >= pixel ? Byte(prior, i - pixel) : 0;
    int predicted = 0;
    switch (filter) {
      case SUB:
        predicted = a;
        break;
      case UP:
        predicted = b;
        break;
      case AVERAGE:
        predicted = (a + b) >> 1;
        break;
      case PAETH:
        predicted = Paeth(a, b, c);
        break;
      default:
        break;
    }
    dst[i] = static_cast<std::byte>(x + predicted);
  }
}

#if defined(__SSE2__)
// One pixel of PIXEL bytes in the low lanes of a register, and back: never a
// byte beyond the pixel, since the rows are packed.
template <std::size_t PIXEL>
__m128i LoadPixel(const std::byte* p) {
  uint64_t v = 0;
  std::memcpy(&v, p, PIXEL);
  return _mm_cvtsi64_si128(static_cast<long long>(v));
}
template <std::size_t PIXEL>
void StorePixel(std::byte* p, __m128i v) {
  const auto bits = static_cast<uint64_t>(_mm_cvtsi128_si64(v));
  std::memcpy(p, &bits, PIXEL);
}

void UpVector(const std::byte* src, const std::byte* prior, std::byte* dst, std::size_t bytes) {
  std::size_t i = 0;
  for (; i + 16 <= bytes; i += 16) {
    const __m128i x = _mm_loadu_si128(reinterpret_cast<const __m128i*>(src + i));
    const __m128i b = _mm_loadu_si128(reinterpret_cast<const __m128i*>(prior + i));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(dst + i), _mm_add_epi8(x, b));
  }
  for (; i < bytes; ++i)
    dst[i] = static_cast<std::byte>(Byte(src, i) + Byte(prior, i));
}

__m128i Abs16(__m128i v) {
  return _mm_max_epi16(v, _mm_sub_epi16(_mm_setzero_si128(), v));
}

// Sub, Average and Paeth depend on the pixel to the left: a pixel at a time,
// its bytes side by side in one register (Paeth in 16-bit lanes, where
// a + b - c cannot overflow).
template <std::size_t PIXEL>
void UnfilterPixels(int filter, const std::byte* src, const std::byte* prior, std::byte* dst,
                    std::size_t bytes) {
  const __m128i zero = _mm_setzero_si128();
  const __m128i one = _mm_set1_epi8(1);
  const __m128i low_bytes = _mm_set1_epi16(0xFF);
  __m128i a = zero, c = zero;  // left and upper left: 8-bit lanes, Paeth 16-bit
  for (std::size_t i = 0; i < bytes; i += PIXEL) {
    const __m128i x = LoadPixel<PIXEL>(src + i);
    const __m128i b = LoadPixel<PIXEL>(prior + i);
    __m128i out;
    if (filter == SUB) {
      out = _mm_add_epi8(x, a);
      a = out;
    } else if (filter == AVERAGE) {
      // The floor of the mean: pavgb rounds up, so take back the odd bit.
      const __m128i mean =
          _mm_sub_epi8(_mm_avg_epu8(a, b), _mm_and_si128(_mm_xor_si128(a, b), one));
      out = _mm_add_epi8(x, mean);
      a = out;
    } else {
      const __m128i b16 = _mm_unpacklo_epi8(b, zero);
      const __m128i from_a = _mm_sub_epi16(b16, c);  // p - a
      const __m128i from_b = _mm_sub_epi16(a, c);    // p - b
      const __m128i pa = Abs16(from_a), pb = Abs16(from_b);
      const __m128i pc = Abs16(_mm_add_epi16(from_a, from_b));
      const __m128i not_a = _mm_or_si128(_mm_cmpgt_epi16(pa, pb), _mm_cmpgt_epi16(pa, pc));
      const __m128i take_c = _mm_cmpgt_epi16(pb, pc);
      const __m128i b_or_c = _mm_or_si128(_mm_and_si128(take_c, c), _mm_andnot_si128(take_c, b16));
      const __m128i predicted =
          _mm_or_si128(_mm_and_si128(not_a, b_or_c), _mm_andnot_si128(not_a, a));
      // The sum kept in 16-bit lanes, where the next pixel needs it: the
      // mask is one operation on the chain from pixel to pixel, the pack is off it.
      a = _mm_and_si128(_mm_add_epi16(_mm_unpacklo_epi8(x, zero), predicted), low_bytes);
      out = _mm_packus_epi16(a, zero);
      c = b16;
    }
    StorePixel<PIXEL>(dst + i, out);
  }
}

bool UnfilterVector(int filter, const std::byte* src, const std::byte* prior, std::byte* dst,
                    std::size_t bytes, std::size_t pixel) {
  if (filter == NONE) {
    std::memcpy(dst, src, bytes);
    return true;
  }
  if (filter == UP) {
    UpVector(src, prior, dst, bytes);
    return true;
  }
  using Kernel = void (*)(int, const std::byte*, const std::byte*, std::byte*, std::size_t);
  constexpr Kernel BY_PIXEL_SIZE[9] = {nullptr,           UnfilterPixels<1>, UnfilterPixels<2>,
                                       UnfilterPixels<3>, UnfilterPixels<4>, nullptr,
                                       UnfilterPixels<6>, nullptr,           UnfilterPixels<8>};
  if (!BY_PIXEL_SIZE[pixel])
    return false;
  BY_PIXEL_SIZE[pixel](filter, src, prior, dst, bytes);
  return true;
}
#endif

}  // namespace

bool UnfilterRow(PngUnfilter path, int filter, const std::byte* src, const std::byte* prior,
                 std::byte* dst, std::size_t bytes, std::size_t pixel) {
  if (filter < NONE || filter > PAETH || pixel == 0 || pixel > 8)
    return false;
#if defined(__SSE2__)
  if (path == PngUnfilter::VECTOR)
    return UnfilterVector(filter, src, prior, dst, bytes, pixel);
#else
  (void)path;
#endif
  UnfilterScalar(filter, src, prior, dst, bytes, pixel);
  return true;
}

}  // namespace simhost::image
