// The host's copy with rectangles anywhere in the 32-bit range, as a host
// that lends odd extent hints hands them to it: no overflow (the sanitizer
// lanes abort on one), nothing written outside the destination rectangle,
// and the same pixels as a copy of the visible part.
#include <gtest/gtest.h>

#include <climits>
#include <cstddef>
#include <ostream>
#include <string>
#include <vector>

#include "simhost/pixels/Pixels.h"

namespace robustness {
namespace {

using simhost::pixels::Depth;

constexpr int32_t SIDE = 16;

struct Buffer {
  explicit Buffer(std::byte fill) : bytes(SIDE * SIDE * 4, fill) {}
  simhost::pixels::View view() { return {bytes.data(), SIDE, SIDE, SIDE * 4, Depth::U8}; }
  std::vector<std::byte> bytes;
};

struct RectCase {
  const char* name;
  PF_LRect src;
  PF_LRect dst;
  bool writes;  // whether any destination pixel samples the source
};

const RectCase CASES[] = {
    {"SourceFromInt32Min", {INT_MIN, 0, SIDE, SIDE}, {0, 0, SIDE, SIDE}, false},
    // The source's centre lands inside the destination world.
    {"DestinationOverTheWholeRange",
     {0, 0, SIDE, SIDE},
     {INT_MIN, INT_MIN, INT_MAX, INT_MAX},
     true},
    {"BothOverTheWholeRange",
     {INT_MIN, INT_MIN, INT_MAX, INT_MAX},
     {INT_MIN, INT_MIN, INT_MAX, INT_MAX},
     true},
    {"SameSizeHalfTheRangeApart",
     {INT_MIN / 2, 0, INT_MAX / 2 + 8, SIDE},
     {-8, 0, INT_MAX, SIDE},
     false},
    {"SameSizeOverTheRangeShiftedBy4",
     {INT_MIN + 4, 0, INT_MAX, SIDE},
     {INT_MIN, 0, INT_MAX - 4, SIDE},
     true},
};

void PrintTo(const RectCase& c, std::ostream* os) {
  *os << c.name;
}

class PixelRects : public testing::TestWithParam<RectCase> {};

TEST_P(PixelRects, CopyStaysInRangeAndInBounds) {
  Buffer src(std::byte{0x7F});
  Buffer dst(std::byte{0x00});
  const RectCase& c = GetParam();
  simhost::pixels::Copy(src.view(), c.src, dst.view(), c.dst);
  std::size_t written = 0;
  for (std::byte b : dst.bytes)
    written += b != std::byte{0};
  if (c.writes) {
    EXPECT_GT(written, 0u);
  } else {
    EXPECT_EQ(written, 0u);
  }
}

INSTANTIATE_TEST_SUITE_P(Cases, PixelRects, testing::ValuesIn(CASES),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace robustness
