// The program's JSON writer: every string it writes is valid UTF-8 JSON,
// whatever bytes a file's text brought into it.
#include <gtest/gtest.h>

#include <string>

#include "simhost/cli/Json.h"
#include "tests/cli/JsonCheck.h"

namespace simhost::cli {
namespace {

TEST(JsonTest, StringsAreEscapedAndValidUtf8) {
  const struct {
    const char* name;
    std::string text;
    // The whole expected literal, its enclosing quotes included.
    std::string json;
  } cases[] = {
      {"Plain", "plate.0001.exr", "\"plate.0001.exr\""},
      {"QuoteAndBackslash", "a\"b\\c", "\"a\\\"b\\\\c\""},
      {"ControlBytes", "\x1b[2J\n\x7f", "\"\\u001b[2J\\u000a\\u007f\""},
      {"Utf8Kept", "caf\xc3\xa9 \xe2\x82\xac \xf0\x9f\x8e\xac", "\"caf\xc3\xa9 \xe2\x82\xac \xf0\x9f\x8e\xac\""},
      {"StrayBytes", "a\xff\xfe" "b", "\"a\\ufffd\\ufffdb\""},
      {"CutShort", "a\xe2\x82", "\"a\\ufffd\\ufffd\""},
      {"Overlong", "\xc0\xaf", "\"\\ufffd\\ufffd\""},
      {"Surrogate", "\xed\xa0\x80", "\"\\ufffd\\ufffd\\ufffd\""},
      {"PastTheLastCodePoint", "\xf4\x90\x80\x80", "\"\\ufffd\\ufffd\\ufffd\\ufffd\""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(JsonString(c.text), c.json);
    // The comparison above fixes the exact text; here the separate checker confirms that the same
    // string still parses inside an object.
    const std::string object = JsonObject().String("layer", c.text).Text();
    EXPECT_TRUE(testing_json::IsJsonObject(object)) << object;
  }
}

TEST(JsonTest, AnObjectKeepsTheOrderOfItsFields) {
  // Number keeps six significant digits, so 42.857142 comes out as 42.8571. An absent rectangle is
  // written as null in its place rather than left out.
  const std::string text = JsonObject()
                               .String("event", "output")
                               .Int("width", 640)
                               .Number("opacity", 42.857142)
                               .Bool("written", true)
                               .Rect("top_layer", std::nullopt)
                               .Rect("box", PF_LRect{1, 2, 3, 4})
                               .Text();
  EXPECT_EQ(text,
            "{\"event\": \"output\", \"width\": 640, \"opacity\": 42.8571, \"written\": true, "
            "\"top_layer\": null, \"box\": [1, 2, 3, 4]}");
}

}  // namespace
}  // namespace simhost::cli
