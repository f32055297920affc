/*
 * Runs tables of texts and values through the number reader and the rounding, checking value and
 * length together for each text. The last test joins the two: what the reader makes of an
 * oversized number must be refused by the rounding.
 */
#include "messages/number_text.h"

#include <gtest/gtest.h>

#include "dbupdate/error.h"
#include "dbupdate/error_numbers.h"
#include "tests/support/error_from.h"

namespace dbupdate {
namespace {

TEST(ReadLeadingNumberTest, ReadsAsFarAsTheCharactersFormANumber) {
  struct Case {
    const char* text;
    double value;
    std::size_t length;
  };
  // The length marks where reading stopped: "2E-1z" uses 4 characters and leaves the z, while "1e"
  // keeps just the 1.
  const Case cases[] = {
      {"", 0, 0},       {"abc", 0, 0},     {"-", 0, 0},      {".", 0, 0},
      {"42", 42, 2},    {"-3", -3, 2},     {"+7", 7, 2},     {"  12x", 12, 4},
      {"2.5", 2.5, 3},  {".5", 0.5, 2},    {"5.", 5, 2},     {"1e3", 1000, 3},
      {"1e", 1, 1},     {"2E-1z", 0.2, 4}, {"12 34", 12, 2}, {"-0.25abc", -0.25, 5},
      {"1e-400", 0, 6},
  };
  for (const Case& c : cases) {
    const LeadingNumber read = ReadLeadingNumber(c.text);
    EXPECT_DOUBLE_EQ(read.value, c.value) << '"' << c.text << '"';
    EXPECT_EQ(read.length, c.length) << '"' << c.text << '"';
  }
}

TEST(RoundToInt32Test, HalvesGoToTheEvenNeighbour) {
  struct Case {
    double value;
    int32_t rounded;
  };
  // The lower bound is written as -2147483647 - 1 because the literal 2147483648 is itself beyond
  // a 32-bit int.
  const Case cases[] = {{2.5, 2},
                        {3.5, 4},
                        {0.5, 0},
                        {1.5, 2},
                        {-2.5, -2},
                        {-3.5, -4},
                        {2.4, 2},
                        {2.6, 3},
                        {-2.6, -3},
                        {0, 0},
                        {2147483647.0, 2147483647},
                        {-2147483648.0, -2147483647 - 1}};
  for (const Case& c : cases) EXPECT_EQ(RoundToInt32(c.value), c.rounded) << c.value;
}

TEST(RoundToInt32Test, OutOfRangeOverflows) {
  // The first two values lie one past each end of the range; "9e999" reads as HUGE_VAL.
  for (double value : {2147483648.0, -2147483649.0, 1e300, ReadLeadingNumber("9e999").value}) {
    EXPECT_EQ(testing::ErrorNumberOf([&] { RoundToInt32(value); }), kErrOverflow) << value;
  }
}

}  // namespace
}  // namespace dbupdate
