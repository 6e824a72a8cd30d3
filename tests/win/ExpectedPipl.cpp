/*
 * Checks a property list against the handwritten table, field by field. The table's own offsets
 * are proved at compile time, so a mismatch at run time points at the bytes under test.
 * ExpectPropertyList settles the total size first, because the number reads after it are
 * unchecked.
 */
#include "tests/win/ExpectedPipl.h"

#include <gtest/gtest.h>

#include <string>

namespace kx::test {
namespace {

std::string Text(std::span<const std::uint8_t> pipl, std::size_t offset, std::size_t size) {
  // An offset past the end gives an empty string and a short tail is cut, so damage shows as a
  // failed comparison.
  if (offset > pipl.size())
    return {};
  const auto part = pipl.subspan(offset, std::min(size, pipl.size() - offset));
  return {part.begin(), part.end()};
}

std::uint32_t U32(std::span<const std::uint8_t> pipl, std::size_t offset) {
  std::uint32_t value = 0;
  // Little-endian, highest byte first: 40 00 00 06 gives 0x06000040.
  for (std::size_t i = 4; i-- > 0;)
    value = value << 8 | pipl[offset + i];
  return value;
}

// Each property starts where the previous one's padding ends.
constexpr bool TableIsContiguous() {
  // The header takes 2 + 4 + 4 bytes. The second property then ends at 30 + 16 + 13 + 3 = 62,
  // where the third starts.
  std::size_t next = 10;
  for (const ExpectedProperty& p : EXPECTED_PIPL) {
    if (p.offset != next || (p.data.size() + p.padding) % 4 != 0)
      return false;
    next = p.offset + 16 + p.data.size() + p.padding;
  }
  return next == EXPECTED_PIPL_SIZE;
}
static_assert(TableIsContiguous());

}  // namespace

void ExpectPropertyList(std::span<const std::uint8_t> pipl) {
  ASSERT_EQ(pipl.size(), EXPECTED_PIPL_SIZE);
  EXPECT_EQ(pipl[0] | pipl[1] << 8, EXPECTED_PIPL_FIRST_WORD);
  EXPECT_EQ(U32(pipl, 2), EXPECTED_PIPL_LIST_VERSION);
  EXPECT_EQ(U32(pipl, 6), std::size(EXPECTED_PIPL)) << "property count";
  for (const ExpectedProperty& p : EXPECTED_PIPL) {
    SCOPED_TRACE("property stored as \"" + std::string(p.stored_key) + "\" at offset " +
                 std::to_string(p.offset));
    EXPECT_EQ(Text(pipl, p.offset, 4), EXPECTED_STORED_VENDOR) << "vendor";
    EXPECT_EQ(Text(pipl, p.offset + 4, 4), p.stored_key) << "key";
    EXPECT_EQ(U32(pipl, p.offset + 8), 0u) << "property id";
    EXPECT_EQ(static_cast<std::int32_t>(U32(pipl, p.offset + 12)), p.length) << "length";
    EXPECT_EQ(Text(pipl, p.offset + 16, p.data.size()), p.data) << "data";
    EXPECT_EQ(Text(pipl, p.offset + 16 + p.data.size(), p.padding), std::string(p.padding, '\0'))
        << "padding";
  }
}

}  // namespace kx::test
