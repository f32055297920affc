/*
 * Runs JsonString over a table of inputs and exact outputs, from plain text through escapes to
 * malformed UTF-8. Each byte of a malformed sequence is expected to give its own U+FFFD, so a
 * three-byte surrogate gives three.
 */
#include "common/json.h"

#include <gtest/gtest.h>

namespace dbupdate {
namespace {

struct JsonCase {
  const char* name;
  // A std::string, not a pointer, so that a case can hold a nul byte when built with an explicit
  // length.
  std::string text;
  std::string json;
};

TEST(JsonStringTest, EscapesAndReplacesWhatIsNotUtf8) {
  const JsonCase cases[] = {
      {"plain", "abc", "\"abc\""},
      {"quote and backslash", "a\"b\\c", "\"a\\\"b\\\\c\""},
      {"named controls", "\n\r\t", "\"\\n\\r\\t\""},
      {"other controls and DEL", std::string("\x01\x1f\x7f", 3), "\"\\u0001\\u001f\\u007f\""},
      {"a nul byte", std::string("a\0b", 3), "\"a\\u0000b\""},
      {"two, three and four byte sequences", "\xC3\xB1\xE2\x82\xAC\xF0\x9F\x98\x80",
       "\"\xC3\xB1\xE2\x82\xAC\xF0\x9F\x98\x80\""},
      {"byte 0xFF", "t\xFFx", "\"t\xEF\xBF\xBDx\""},
      {"a lone continuation byte", "\x80", "\"\xEF\xBF\xBD\""},
      {"a sequence cut short at the end", "a\xE2\x82", "\"a\xEF\xBF\xBD\xEF\xBF\xBD\""},
      {"an overlong slash", "\xC0\xAF", "\"\xEF\xBF\xBD\xEF\xBF\xBD\""},
      {"a surrogate", "\xED\xA0\x80", "\"\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD\""},
      {"past U+10FFFF", "\xF4\x90\x80\x80", "\"\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD\""},
      {"a Latin-1 name",
       "Espa\xF1"
       "a",
       "\"Espa\xEF\xBF\xBD"
       "a\""},
  };
  // The case name is printed on failure, since many inputs are unreadable.
  for (const auto& c : cases) EXPECT_EQ(JsonString(c.text), c.json) << c.name;
}

}  // namespace
}  // namespace dbupdate
