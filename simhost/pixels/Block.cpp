/*
 * Moves runs of pixels between a view's rows and the per-channel float arrays of a Block. The
 * depth selects the pixel type; for 8-bit pixels the vector kernel of the given path runs first,
 * converts whole groups of four or eight and returns how many pixels it did. The scalar loop takes
 * up at that index, so the count must be exact. 16-bit and float pixels go through the scalar loop
 * whole, whatever the path.
 */
#include "simhost/pixels/Block.h"

#include <type_traits>

#if defined(__SSE2__)
#include <emmintrin.h>
#include <xmmintrin.h>
#endif
#if defined(__x86_64__) && (defined(__GNUC__) || defined(__clang__))
#include <immintrin.h>
#endif

namespace simhost::pixels {
namespace {

template <class P>
void LoadScalar(const P* p, int32_t from, int32_t n, Block& out) {
  for (int32_t i = from; i < n; ++i)
    out.Set(i, Load(p[i]));
}

template <class P>
void StoreScalar(const Block& in, int32_t from, int32_t n, P* p, bool rgb_only) {
  for (int32_t i = from; i < n; ++i)
    Store(in.Get(i), p[i], rgb_only);
}

// 8-bit pixels four at a time: widen, convert and transpose between pixel
// order and channel order. The compiler does not find this by itself, and
// it is most of the cost of an 8-bit transfer. Same arithmetic as ToFloat
// and ToU8.
int32_t Load8(const PF_Pixel* p, int32_t n, Block& out) {
  int32_t i = 0;
#if defined(__SSE2__)
  const __m128i zero = _mm_setzero_si128();
  const __m128 scale = _mm_set1_ps(1.0f / 255.0f);
  for (; i + 4 <= n; i += 4) {
    const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + i));
    // Interleaving with zero widens unsigned bytes to 16 bits, and a second time to 32, without
    // sign extension.
    const __m128i lo = _mm_unpacklo_epi8(bytes, zero);
    const __m128i hi = _mm_unpackhi_epi8(bytes, zero);
    __m128 p0 = _mm_mul_ps(_mm_cvtepi32_ps(_mm_unpacklo_epi16(lo, zero)), scale);
    __m128 p1 = _mm_mul_ps(_mm_cvtepi32_ps(_mm_unpackhi_epi16(lo, zero)), scale);
    __m128 p2 = _mm_mul_ps(_mm_cvtepi32_ps(_mm_unpacklo_epi16(hi, zero)), scale);
    __m128 p3 = _mm_mul_ps(_mm_cvtepi32_ps(_mm_unpackhi_epi16(hi, zero)), scale);
    // Before this p0 holds a, r, g, b of one pixel; after it, the alphas of four pixels.
    _MM_TRANSPOSE4_PS(p0, p1, p2, p3);
    // Aligned stores hold because the Block arrays are 16-byte aligned and i advances by four
    // floats.
    _mm_store_ps(out.a + i, p0);
    _mm_store_ps(out.r + i, p1);
    _mm_store_ps(out.g + i, p2);
    _mm_store_ps(out.b + i, p3);
  }
#endif
  return i;
}

int32_t Store8(const Block& in, int32_t n, PF_Pixel* p, bool rgb_only) {
  int32_t i = 0;
#if defined(__SSE2__)
  const __m128 zero = _mm_setzero_ps();
  const __m128 one = _mm_set1_ps(1.0f);
  const __m128 scale = _mm_set1_ps(255.0f);
  const __m128 half = _mm_set1_ps(0.5f);
  const __m128i alpha_bytes = _mm_set1_epi32(0xFF);  // alpha is each pixel's first byte
  auto quantise = [&](__m128 v) {                    // max first: NaN becomes 0
    // The max returns its second operand when v is NaN, so v has to stay the first one.
    v = _mm_min_ps(_mm_max_ps(v, zero), one);
    // The conversion truncates, so the added half makes it round: 0.5 gives 127.5 + 0.5 = 128.
    return _mm_cvttps_epi32(_mm_add_ps(_mm_mul_ps(v, scale), half));
  };
  for (; i + 4 <= n; i += 4) {
    __m128 p0 = _mm_load_ps(in.a + i), p1 = _mm_load_ps(in.r + i);
    __m128 p2 = _mm_load_ps(in.g + i), p3 = _mm_load_ps(in.b + i);
    _MM_TRANSPOSE4_PS(p0, p1, p2, p3);
    // Values are already 0..255, so neither saturating pack alters them; the packs only narrow,
    // keeping pixel order.
    const __m128i words = _mm_packs_epi32(quantise(p0), quantise(p1));
    const __m128i words2 = _mm_packs_epi32(quantise(p2), quantise(p3));
    __m128i bytes = _mm_packus_epi16(words, words2);
    auto* to = reinterpret_cast<__m128i*>(p + i);
    if (rgb_only) {
      const __m128i old = _mm_loadu_si128(to);
      // Takes the alpha byte from the old pixel and the three colour bytes from the new one.
      bytes = _mm_or_si128(_mm_and_si128(old, alpha_bytes), _mm_andnot_si128(alpha_bytes, bytes));
    }
    _mm_storeu_si128(to, bytes);
  }
#endif
  return i;
}

#if defined(__x86_64__) && (defined(__GNUC__) || defined(__clang__))
// Eight pixels at a time: each channel is a byte of every 32-bit pixel, so
// shifts and masks take it out in channel order with no transpose. (Lambdas
// would not inherit the target, hence the helpers.)
SIMHOST_PIXELS_AVX2 inline __m256 ChannelAvx2(__m256i pixels, int shift) {
  // On little-endian x86 the first byte in memory is the lowest: bytes FF 80 40 00 read as
  // 0x004080FF, and a shift of 8 leaves 0x80, the red.
  const __m256i bytes = _mm256_and_si256(_mm256_srlv_epi32(pixels, _mm256_set1_epi32(shift)),
                                         _mm256_set1_epi32(0xFF));
  return _mm256_mul_ps(_mm256_cvtepi32_ps(bytes), _mm256_set1_ps(1.0f / 255.0f));
}

SIMHOST_PIXELS_AVX2 int32_t Load8Avx2(const PF_Pixel* p, int32_t n, Block& out) {
  int32_t i = 0;
  for (; i + 8 <= n; i += 8) {
    const __m256i px = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p + i));
    // Unaligned stores, since Block promises 16-byte alignment and an aligned 256-bit store needs
    // 32.
    _mm256_storeu_ps(out.a + i, ChannelAvx2(px, 0));
    _mm256_storeu_ps(out.r + i, ChannelAvx2(px, 8));
    _mm256_storeu_ps(out.g + i, ChannelAvx2(px, 16));
    _mm256_storeu_ps(out.b + i, ChannelAvx2(px, 24));
  }
  return i;
}

// As Store8's quantise: max first, so that NaN becomes 0.
SIMHOST_PIXELS_AVX2 inline __m256i QuantiseAvx2(const float* v, int shift) {
  const __m256 c =
      _mm256_min_ps(_mm256_max_ps(_mm256_loadu_ps(v), _mm256_setzero_ps()), _mm256_set1_ps(1.0f));
  const __m256i q = _mm256_cvttps_epi32(
      _mm256_add_ps(_mm256_mul_ps(c, _mm256_set1_ps(255.0f)), _mm256_set1_ps(0.5f)));
  // q is at most 255, so each channel stays within its own byte and the caller can join them with
  // a plain or.
  return _mm256_sllv_epi32(q, _mm256_set1_epi32(shift));
}

SIMHOST_PIXELS_AVX2 int32_t Store8Avx2(const Block& in, int32_t n, PF_Pixel* p, bool rgb_only) {
  int32_t i = 0;
  for (; i + 8 <= n; i += 8) {
    const __m256i colour =
        _mm256_or_si256(_mm256_or_si256(QuantiseAvx2(in.r + i, 8), QuantiseAvx2(in.g + i, 16)),
                        QuantiseAvx2(in.b + i, 24));
    auto* to = reinterpret_cast<__m256i*>(p + i);
    // With rgb_only the old alpha is read back before the store below overwrites all four bytes.
    const __m256i alpha = rgb_only
                              ? _mm256_and_si256(_mm256_loadu_si256(to), _mm256_set1_epi32(0xFF))
                              : QuantiseAvx2(in.a + i, 0);
    _mm256_storeu_si256(to, _mm256_or_si256(colour, alpha));
  }
  return i;
}
#endif

// A result of 0 means that no pixel was converted and leaves the whole run to the scalar loop.
int32_t Load8On(Path path, const PF_Pixel* p, int32_t n, Block& out) {
  switch (path) {
    case Path::SCALAR:
      return 0;
    case Path::SSE2:
      return Load8(p, n, out);
    case Path::AVX2:
#if defined(__x86_64__) && (defined(__GNUC__) || defined(__clang__))
      return Load8Avx2(p, n, out);
#else
      return 0;
#endif
  }
  return 0;
}

int32_t Store8On(Path path, const Block& in, int32_t n, PF_Pixel* p, bool rgb_only) {
  switch (path) {
    case Path::SCALAR:
      return 0;
    case Path::SSE2:
      return Store8(in, n, p, rgb_only);
    case Path::AVX2:
#if defined(__x86_64__) && (defined(__GNUC__) || defined(__clang__))
      return Store8Avx2(in, n, p, rgb_only);
#else
      return 0;
#endif
  }
  return 0;
}

}  // namespace

// Nothing is clipped here: the run must lie inside the view. Entries of out from n onward keep
// their old values.
void LoadBlock(Path path, const ConstView& v, int32_t x, int32_t y, int32_t n, Block& out) {
  WithPixelType(v.depth, [&](auto pixel) {
    using P = decltype(pixel);
    const P* p = PixelAt<P>(v, x, y);
    int32_t done = 0;
    if constexpr (std::is_same_v<P, PF_Pixel>)
      done = Load8On(path, p, n, out);
    // Finishes what the kernel left: for n = 13, AVX2 does 8 and leaves 5, SSE2 does 12 and leaves
    // 1.
    LoadScalar(p, done, n, out);
  });
}

void StoreBlock(Path path, const View& v, int32_t x, int32_t y, int32_t n, const Block& in,
                bool rgb_only) {
  WithPixelType(v.depth, [&](auto pixel) {
    using P = decltype(pixel);
    P* p = PixelAt<P>(v, x, y);
    int32_t done = 0;
    if constexpr (std::is_same_v<P, PF_Pixel>)
      done = Store8On(path, in, n, p, rgb_only);
    // Starts at done, so pixels already stored are not written twice.
    StoreScalar(in, done, n, p, rgb_only);
  });
}

}  // namespace simhost::pixels
