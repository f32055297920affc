/*
 * Runs JsonProblem over a table of texts and expects an empty answer for the valid ones and a
 * message for the rest.
 */
#include "tests/support/json_check.h"

#include <gtest/gtest.h>

namespace dbupdate::testing {
namespace {

struct CheckCase {
  std::string text;
  bool valid;
};

TEST(JsonCheckTest, AcceptsJsonAndRefusesAnythingElse) {
  // Among the UTF-8 cases, C0 AF is an overlong slash, ED A0 80 an encoded surrogate and E2 82 a
  // sequence cut short.
  const CheckCase cases[] = {
      {"{\"a\": [1, -2.5e3, true, false, null, \"x\\u00e9\\n\"], \"b\": {}}\n", true},
      {"[]", true},
      {"\"\xC3\xB1\xF0\x9F\x98\x80\"", true},
      {"0", true},
      {"", false},
      {"{\"a\": 1,}", false},
      {"[1 2]", false},
      {"{a: 1}", false},
      {"\"t\xFF\"", false},
      {"\"\xC0\xAF\"", false},
      {"\"\xED\xA0\x80\"", false},
      {"\"\xE2\x82\"", false},
      {"\"a\nb\"", false},
      {"\"\\x\"", false},
      {"01", false},
      {"[1] [2]", false},
      {"\"open", false},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(JsonProblem(c.text).empty(), c.valid) << c.text << ": " << JsonProblem(c.text);
  }
}

}  // namespace
}  // namespace dbupdate::testing
