/*
 * Runs DateFromSqliteForm over a table of values and compares each result, accepted or refused,
 * with the expected text.
 */
#include "dao/convert/date_forms.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

namespace dbupdate::dao {
namespace {

struct Case {
  Value in;
  bool date_only;
  // Empty when the value must be refused as no date.
  std::optional<std::string> out;
};

TEST(DateFormsTest, ReadsWhatSqlitesDateFunctionsRead) {
  // In the -01:00 row, 84600 + 3600 seconds is 88200, which carries one day and leaves 1800,
  // 00:30. The 00:10:00+01:00 row keeps its time although date_only is set, because the shift to
  // UTC leaves 23:10. A number with blanks around it in a text is still read as a number.
  const Case cases[] = {
      {"2017-02-21 18:04:12", false, "2017-02-21 18:04:12"},
      {"2017-02-21T18:04:12", false, "2017-02-21 18:04:12"},
      {"2017-02-21  18:04:12", false, "2017-02-21 18:04:12"},
      {"2017-02-21T18:04:12z", false, "2017-02-21 18:04:12"},
      {"2017-02-21 18:04:12 +02:00", false, "2017-02-21 16:04:12"},
      {"2017-02-21 23:30:00.25-01:00", false, "2017-02-22 00:30:00.25"},
      {"2017-03-01 00:10:00+01:00", true, "2017-02-28 23:10:00"},
      {"2017-02-21 18:04:12.1234567", false, "2017-02-21 18:04:12.1234567"},
      {"2017-02-21 24:00:00", false, "2017-02-22 00:00:00"},
      {"2017-02-21 24:00:00", true, "2017-02-22"},
      {"2017-02-21", false, "2017-02-21 00:00:00"},
      {"2017-02-21 00:00:00.000", true, "2017-02-21"},
      {"2017-02-21 00:00:00.001", true, "2017-02-21 00:00:00.001"},
      {"18:04", false, "2000-01-01 18:04:00"},
      {"0000-01-01", true, "0000-01-01"},
      {"2000-02-29", true, "2000-02-29"},
      {int64_t{1487700252}, false, "2017-02-21 18:04:12"},
      {2457806.25, false, "2017-02-21 18:00:00"},
      {1487700252.5, false, "2017-02-21 18:04:12.5"},
      {int64_t{-1}, false, "1969-12-31 23:59:59"},
      {" 1487700252 ", false, "2017-02-21 18:04:12"},
      {"2457806.25", true, "2017-02-21 18:00:00"},
      // not dates
      {"2017-2-21", false, std::nullopt},
      {"2001-02-29", false, std::nullopt},
      {"2017-02-21t18:04:12", false, std::nullopt},
      {"2017-02-21 18:04:60", false, std::nullopt},
      {"2017-02-21 18:04:12.", false, std::nullopt},
      {"2017-02-21 18:04:12+0200", false, std::nullopt},
      {"10000-01-01", false, std::nullopt},
      {"01/04/2023", false, std::nullopt},
      {"", false, std::nullopt},
      {"now", false, std::nullopt},
      {1e300, false, std::nullopt},
      {Value(Value::Blob{1, 2}), false, std::nullopt},
  };
  for (const Case& c : cases) {
    const auto got = DateFromSqliteForm(ValueRef::Of(c.in), c.date_only);
    // A text input names its failing row; the other kinds, the blob included, are all printed as
    // "a number".
    EXPECT_EQ(got, c.out) << (c.in.IsText() ? c.in.AsText() : "a number");
  }
}

}  // namespace
}  // namespace dbupdate::dao
