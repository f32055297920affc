/*
 * Checks trimming and caseless comparison with tables of inputs and expected results, the failing
 * input being printed with each mismatch.
 */
#include "common/text.h"

#include <gtest/gtest.h>

namespace dbupdate {
namespace {

struct TrimCase {
  std::string_view text;
  std::string_view blanks;
  std::string_view trimmed;
};

TEST(TrimmedTest, TakesTheBlanksOffBothEndsOnly) {
  const TrimCase cases[] = {
      {"  a b \t", " \t", "a b"}, {"\t\t", " \t", ""},       {"", " \t", ""},
      {"x", " \t", "x"},          {" \r x\r", " \t\r", "x"}, {"\r x \r", " \t", "\r x \r"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(Trimmed(c.text, c.blanks), c.trimmed) << "[" << c.text << "]";
  }
  // Leaves out the second argument, to cover the default blanks.
  EXPECT_EQ(Trimmed("\t a \t"), "a");
}

struct CaseCase {
  std::string_view a;
  std::string_view b;
  bool equal;
};

// The pairs [ and {, @ and `, and the last bytes of the two UTF-8 letters differ by 32, as A and a
// do, yet must stay unequal.
TEST(EqualsIgnoringCaseTest, FoldsOnlyAsciiLetters) {
  const CaseCase cases[] = {
      {"Order", "oRDER", true},
      {"abc", "abd", false},
      {"abc", "ab", false},
      {"", "", true},
      {"[", "{", false},
      {"@", "`", false},
      {"\xC3\x91", "\xC3\xB1", false},
      {"a_1", "A_1", true},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(EqualsIgnoringCase(c.a, c.b), c.equal) << c.a << " / " << c.b;
  }
}

}  // namespace
}  // namespace dbupdate
