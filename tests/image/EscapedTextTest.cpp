// Text from a file, escaped for a terminal and a JSON string: each case's
// bytes and what must be shown, worked out by hand from UTF-8's table of
// well-formed sequences.
#include <gtest/gtest.h>

#include <string>

#include "simhost/Text.h"

namespace {

TEST(EscapedFileText, ControlAndInvalidBytesEachBecomeBackslashXNN) {
  const struct {
    const char* what;
    std::string text;
    std::string shown;
  } cases[] = {
      {"plain", "diffuse.R", "diffuse.R"},
      {"empty", "", ""},
      {"a terminal's escape", "\x1b[2J", "\\x1b[2J"},
      {"newline, tab, carriage return", "a\nb\tc\r", "a\\x0ab\\x09c\\x0d"},
      {"a null and DEL", std::string("a\0b\x7f", 4), "a\\x00b\\x7f"},
      {"a backslash, so that every escape is one", "a\\x41", "a\\x5cx41"},
      {"bytes no UTF-8 holds", "\xff\xfe", "\\xff\\xfe"},
      {"accents and CJK stay", "caf\xc3\xa9 \xe6\xbc\xa2", "caf\xc3\xa9 \xe6\xbc\xa2"},
      {"four bytes stay", "\xf0\x9f\x8e\xac", "\xf0\x9f\x8e\xac"},
      {"C1's CSI, which terminals obey", "\xc2\x9b" "31m", "\\xc2\\x9b31m"},
      {"no-break space after C1 stays", "\xc2\xa0", "\xc2\xa0"},
      {"overlong slash", "\xc0\xaf", "\\xc0\\xaf"},
      {"a surrogate", "\xed\xa0\x80", "\\xed\\xa0\\x80"},
      {"past U+10FFFF", "\xf4\x90\x80\x80", "\\xf4\\x90\\x80\\x80"},
      {"cut short at the end", "a\xe6\xbc", "a\\xe6\\xbc"},
      {"a lone continuation", "\x80z", "\\x80z"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(simhost::EscapedFileText(c.text), c.shown);
  }
}

}  // namespace
