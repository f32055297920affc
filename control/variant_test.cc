/*
 * Pins the conversions between kinds of value: the accepted spellings, the rounding, and the text
 * that must be refused.
 */
#include "dbupdate/variant.h"

#include <gtest/gtest.h>

#include "dbupdate/error.h"
#include "dbupdate/error_numbers.h"
#include "tests/support/error_from.h"

namespace dbupdate {
namespace {

TEST(VariantTest, ConvertsBetweenKindsAsAutomationDoes) {
  EXPECT_EQ(ToText(Variant{}), "");
  EXPECT_EQ(ToText(true), "True");
  EXPECT_EQ(ToText(int32_t{-12}), "-12");
  EXPECT_FALSE(ToBoolean(Variant{}));
  EXPECT_TRUE(ToBoolean(int32_t{2}));
  EXPECT_FALSE(ToBoolean(int32_t{0}));
  EXPECT_EQ(ToInt32(Variant{}), 0);
  EXPECT_EQ(ToInt32(true), -1);
  EXPECT_EQ(ToInt32(false), 0);
  struct TextCase {
    const char* text;
    bool boolean;
  };
  // " false " shows that outer blanks are ignored, "TRUE" that case is, and "-1" that a nonzero
  // number counts as true.
  for (const TextCase& c : {TextCase{"True", true}, TextCase{" false ", false},
                            TextCase{"TRUE", true}, TextCase{"-1", true}, TextCase{"0", false}}) {
    EXPECT_EQ(ToBoolean(std::string(c.text)), c.boolean) << c.text;
  }
  struct NumberCase {
    const char* text;
    int32_t number;
  };
  // 2.5 gives 2 and 3.5 gives 4: halves go to the even neighbour.
  for (const NumberCase& c : {NumberCase{"3", 3}, NumberCase{" -2 ", -2}, NumberCase{"2.5", 2},
                              NumberCase{"3.5", 4}, NumberCase{"1e3", 1000}}) {
    EXPECT_EQ(ToInt32(std::string(c.text)), c.number) << c.text;
  }
}

TEST(VariantTest, TextThatIsNotWhollyANumberIsATypeMismatch) {
  // Empty text is refused although an empty Variant converts to 0, and "1 2" is refused because
  // blanks are trimmed at the ends only.
  for (const char* text : {"", "abc", "3x", "1 2", "yes"}) {
    EXPECT_EQ(testing::ErrorNumberOf([&] { ToInt32(std::string(text)); }), kErrTypeMismatch)
        << text;
    EXPECT_THROW(ToBoolean(std::string(text)), Error) << text;
  }
  // A number, but too large for 32 bits: it must raise an error instead of wrapping round.
  EXPECT_THROW(ToInt32(std::string("99999999999")), Error);
}

TEST(VariantTest, CoerceLikeTakesTheKindOfTheExample) {
  // The example lends its kind and not its value: the result is 1, not 0.
  EXPECT_EQ(CoerceLike(std::string("1"), int32_t{0}), Variant(int32_t{1}));
  EXPECT_EQ(CoerceLike(std::string("True"), false), Variant(true));
  EXPECT_EQ(CoerceLike(int32_t{5}, std::string()), Variant(std::string("5")));
}

}  // namespace
}  // namespace dbupdate
