/*
 * Lists the reference images, makes each from the sample pair, and draws how two images differ.
 * The list fixes an entry, a depth and a file name for each image, and the maker takes one such
 * record, so names and pixels come from the same data. The difference image works on stored
 * channel values, brought to 8-bit steps whatever the depth.
 */
#include "tests/e2e/RefImages.h"

#include <algorithm>
#include <cctype>
#include <cstring>

#include "tests/e2e/Menu.h"
#include "tests/reference/ReferenceImages.h"

namespace e2e {
namespace {

using simhost::image::Image;
using simhost::pixels::Depth;

// "Linear Light" becomes "linear-light". The cast to unsigned char is needed because tolower is
// undefined for negative values other than EOF.
std::string Slug(const char* name) {
  std::string slug;
  for (const char* c = name; *c; ++c)
    slug += *c == ' ' ? '-' : static_cast<char>(std::tolower(static_cast<unsigned char>(*c)));
  return slug;
}

// Channel i of pixel (x, y) as stored.
uint32_t Stored(const Image& image, int32_t x, int32_t y, std::size_t i) {
  const std::size_t bpp = simhost::pixels::BytesPerPixel(image.depth);
  const std::byte* p = image.bytes.data() + static_cast<std::size_t>(y) * image.rowbytes +
                       static_cast<std::size_t>(x) * bpp;
  if (image.depth == Depth::U8)
    return static_cast<uint8_t>(p[i]);
  // Copied out bytewise, since the byte buffer promises no alignment for a 16-bit read.
  uint16_t v;
  std::memcpy(&v, p + 2 * i, 2);
  return v;
}

}  // namespace

std::vector<RefImage> RefImages() {
  std::vector<RefImage> refs;
  // Entries count from 1 as in the menu, the table from 0. Separators are skipped but keep their
  // number, so the file numbers have gaps.
  for (A_long entry = 1; entry <= static_cast<A_long>(MENU.size()); ++entry) {
    const MenuRow& row = MENU[static_cast<std::size_t>(entry - 1)];
    if (IsSeparator(row))
      continue;
    for (const int bits : {8, 16}) {
      const std::string number = (entry < 10 ? "0" : "") + std::to_string(entry);
      refs.push_back(
          {entry, bits, number + "-" + Slug(row.name) + "-" + std::to_string(bits) + ".png"});
    }
  }
  return refs;
}

Image MakeRefImage(const Image& bottom, const Image& top, const RefImage& ref) {
  // Both layers are widened before compositing, so the blend itself is computed at 16 bits.
  const Image b = ref.bits == 16 ? reference::SixteenBitsOf(bottom) : bottom;
  const Image t = ref.bits == 16 ? reference::SixteenBitsOf(top) : top;
  // Centre on centre; the sample pair's sizes differ by even numbers.
  const int32_t x = (b.width - t.width) / 2, y = (b.height - t.height) / 2;
  return reference::Composite(b, t, {0, 0, b.width, b.height}, x, y,
                              SettingsFor(ref.entry, REF_OPACITY, REF_RGB_ONLY));
}

std::filesystem::path Beside(const std::filesystem::path& expected, const std::string& suffix) {
  // Only the last extension goes; the folder stays.
  std::filesystem::path path = expected;
  return path.replace_filename(expected.stem().string() + suffix);
}

Image DifferenceImage(const Image& a, const Image& b) {
  Image diff = Image::Blank(Depth::U8, a.width, a.height);
  // The shift comes from `a` alone, so both images must share a depth. A 16-bit difference of 256
  // becomes 2, and one below 128 becomes 0.
  const uint32_t shift = a.depth == Depth::U16 ? 7 : 0;  // 16-bit steps as 8-bit ones
  for (int32_t y = 0; y < std::min(a.height, b.height); ++y) {
    for (int32_t x = 0; x < std::min(a.width, b.width); ++x) {
      std::byte* p = diff.bytes.data() + static_cast<std::size_t>(y) * diff.rowbytes +
                     static_cast<std::size_t>(x) * 4;
      p[0] = std::byte{0xFF};
      for (std::size_t i = 1; i < 4; ++i) {
        uint32_t d = 0;
        // Channel 0, alpha, is folded into each colour, because the opaque result could not show
        // it otherwise: a difference in alpha alone appears grey.
        for (std::size_t c : {std::size_t{0}, i}) {
          const uint32_t u = Stored(a, x, y, c), v = Stored(b, x, y, c);
          d = std::max(d, (u > v ? u - v : v - u) >> shift);
        }
        // A difference of 3 shows as 48; from 16 up it is held at 255 instead of wrapping.
        p[i] = static_cast<std::byte>(std::min<uint32_t>(255, d * 16));
      }
    }
  }
  return diff;
}

}  // namespace e2e
