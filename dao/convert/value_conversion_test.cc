/*
 * Checks the conversions at three levels: ConvertToType through tables of cases, ConvertForWrite
 * through the errors it throws, and dbu_convert through real SQL on a temporary database. Table
 * rows run through ExpectConversions, which compares the error and, unless the conversion failed,
 * the value. The SQL tests register the function first, run statements, then look at the stored
 * rows and at the shared counts.
 */
#include "dao/convert/value_conversion.h"

#include <gtest/gtest.h>

#include <limits>
#include <vector>

#include "dao/model/objects.h"
#include "tests/support/temp_dir.h"

namespace dbupdate::dao {
namespace {

// For a failed conversion out is not compared and is written as an empty Value. For kFieldTooSmall
// it is the cut value.
struct Case {
  Value in;
  FieldShape field;
  Value out;
  int32_t error;
};

// Allows empty texts and nulls, so that the tables exercise the type rules alone.
FieldShape Shape(int16_t type, int32_t size = 0) { return FieldShape{type, size, true, false}; }

void ExpectConversions(const std::vector<Case>& cases) {
  for (const Case& c : cases) {
    // Adds the field type to a failure message, since the cases share the same assertion lines.
    SCOPED_TRACE(c.field.type);
    const Conversion got = ConvertToType(ValueRef::Of(c.in), c.field);
    EXPECT_EQ(got.error, c.error);
    // A cut value is compared too, because the SQL function stores it.
    if (c.error != kConversionError) {
      EXPECT_EQ(got.value, c.out);
    }
  }
}

// Several rows sit on an edge. 2.5 and 3.5 go to 2 and 4, which tells ties-to-even from rounding
// up. 9223372036854775807 must keep its last digit, which a double would lose, and one more must
// fail. The "ñ" rows fail if length is counted in bytes, as "ñaña" takes six bytes but four
// characters.
TEST(ValueConversionTest, ConvertsNumbersAndTextsAsTheDesktopEngine) {
  ExpectConversions({
      // texts into numbers: blanks, sign, decimals, exponent
      {"  42 ", Shape(dbLong), int64_t{42}, 0},
      // blanks at one end only, tabs, nothing but blanks, a blank inside
      {" 42", Shape(dbLong), int64_t{42}, 0},
      {"42\t", Shape(dbLong), int64_t{42}, 0},
      {"\t-5 \t", Shape(dbInteger), int64_t{-5}, 0},
      {"2.5 ", Shape(dbDouble), 2.5, 0},
      {" \t ", Shape(dbLong), Value(), kConversionError},
      {"4 2", Shape(dbLong), Value(), kConversionError},
      {"-7", Shape(dbInteger), int64_t{-7}, 0},
      {"+3.25", Shape(dbDouble), 3.25, 0},
      {"1.5e3", Shape(dbDouble), int64_t{1500}, 0},
      {"2.5", Shape(dbLong), int64_t{2}, 0},  // ties round to even
      {"3.5", Shape(dbLong), int64_t{4}, 0},
      {"abc", Shape(dbLong), Value(), kConversionError},
      {"12abc", Shape(dbDouble), Value(), kConversionError},
      {"", Shape(dbLong), Value(), kConversionError},
      {"1e", Shape(dbDouble), Value(), kConversionError},
      // ranges
      {int64_t{255}, Shape(dbByte), int64_t{255}, 0},
      {int64_t{256}, Shape(dbByte), Value(), kConversionError},
      {int64_t{-1}, Shape(dbByte), Value(), kConversionError},
      {int64_t{40000}, Shape(dbInteger), Value(), kConversionError},
      {2147483647.6, Shape(dbLong), Value(), kConversionError},
      {"9223372036854775807", Shape(dbBigInt), int64_t{9223372036854775807}, 0},
      {"-9223372036854775808", Shape(dbBigInt), std::numeric_limits<int64_t>::min(), 0},
      {"9223372036854775808", Shape(dbBigInt), Value(), kConversionError},
      {"18446744073709551616", Shape(dbDouble), 18446744073709551616.0, 0},
      {1e300, Shape(dbSingle), Value(), kConversionError},
      {0.1, Shape(dbSingle), static_cast<double>(0.1f), 0},
      {1.23456, Shape(dbCurrency), 1.2346, 0},
      // numbers into texts
      {int64_t{123}, Shape(dbText, 10), "123", 0},
      {0.5, Shape(dbText, 10), "0.5", 0},
      {1.0 / 3, Shape(dbMemo), "0.333333333333333", 0},
      {int64_t{123456}, Shape(dbText, 3), "123", kFieldTooSmall},
      // too long, counted in characters
      {"abcdef", Shape(dbText, 4), "abcd", kFieldTooSmall},
      {"ñañaña", Shape(dbText, 4), "ñaña", kFieldTooSmall},
      {"ñaña", Shape(dbText, 4), "ñaña", 0},
      {"long text", Shape(dbMemo), "long text", 0},
  });
}

// The case -1.25 expects 06:00 on 1899-12-29, which fixes the fraction as counting forward before
// the epoch. A date text also converts into number fields, as its day number. The last GUID has
// the right length and dashes but ends in a letter that is not hexadecimal.
TEST(ValueConversionTest, ConvertsYesNoDatesNullsBinariesAndGuidsAsTheDesktopEngine) {
  ExpectConversions({
      // yes/no
      {"Yes", Shape(dbBoolean), int64_t{-1}, 0},
      {"false", Shape(dbBoolean), int64_t{0}, 0},
      {int64_t{5}, Shape(dbBoolean), int64_t{-1}, 0},
      {"maybe", Shape(dbBoolean), Value(), kConversionError},
      // dates
      {int64_t{36526}, Shape(dbDate), "2000-01-01 00:00:00", 0},
      {36526.75, Shape(dbDate), "2000-01-01 18:00:00", 0},
      {-1.25, Shape(dbDate), "1899-12-29 06:00:00", 0},
      {"2000-02-29", Shape(dbDate), "2000-02-29 00:00:00", 0},
      {"2000-02-29T13:45", Shape(dbDate), "2000-02-29 13:45:00", 0},
      {"12:30:15", Shape(dbDate), "1899-12-30 12:30:15", 0},
      {"2001-02-29", Shape(dbDate), Value(), kConversionError},
      {"2000-01-01 24:00:00", Shape(dbDate), Value(), kConversionError},
      {"2000-01-01 12:00:00", Shape(dbDouble), 36526.5, 0},
      {"2000-01-01 00:00:00", Shape(dbLong), int64_t{36526}, 0},
      {int64_t{3000000}, Shape(dbDate), Value(), kConversionError},
      // null, binary, GUID
      {Value(), Shape(dbLong), Value(), 0},
      {Value(), Shape(dbText, 5), Value(), 0},
      {"ab", Shape(dbBinary, 1), Value(Value::Blob{'a'}), kFieldTooSmall},
      {int64_t{1}, Shape(dbLongBinary), Value(), kConversionError},
      {"6f9619ff-8b86-d011-b42d-00c04fc964ff", Shape(dbGUID),
       "{6F9619FF-8B86-D011-B42D-00C04FC964FF}", 0},
      {"{6f9619ff-8b86-d011-b42d-00c04fc964fz}", Shape(dbGUID), Value(), kConversionError},
  });
}

// The texts cover the first year accepted, the epoch, a time before it and the last second of
// 9999. 1899-12-29 18:00:00 becomes -1.75, and would come back as another time if reading and
// formatting disagreed on the sign of the fraction.
TEST(ValueConversionTest, DateTextRoundTripsThroughAutomationDates) {
  for (const char* text : {"0100-01-01 00:00:00", "1899-12-30 00:00:00", "1899-12-29 18:00:00",
                           "1970-01-01 00:00:01", "9999-12-31 23:59:59"}) {
    const auto days = ParseDateText(text);
    // Stops the test here, since the next line reads the value inside the optional.
    ASSERT_TRUE(days.has_value()) << text;
    EXPECT_EQ(FormatAutomationDate(*days), text);
  }
  // One day past 9999-12-31, the first day number outside the range; the line below it takes the
  // day before the earliest date.
  EXPECT_FALSE(FormatAutomationDate(2958466.0).has_value());
  EXPECT_FALSE(ParseDateText("0099-12-31").has_value());
}

struct WriteCase {
  Value in;
  FieldShape field;
  int32_t error;
};

// The shapes are spelled out because the last two flags, zero-length allowed and required, decide
// which error is thrown.
TEST(ValueConversionTest, WritesRaiseTheEngineNumbers) {
  const WriteCase cases[] = {
      {"abc", FieldShape{dbLong, 4, false, false}, kConversionError},
      {"abcdef", FieldShape{dbText, 3, true, false}, kFieldTooSmall},
      {"", FieldShape{dbText, 3, false, false}, kZeroLengthRefused},
      {Value(), FieldShape{dbText, 3, true, true}, kRequiredIsNull},
  };
  for (const WriteCase& c : cases) {
    try {
      ConvertForWrite(c.in, c.field, "Qty");
      // Reached when nothing was thrown; without it such a case would pass silently.
      ADD_FAILURE() << "no error for " << c.error;
    } catch (const Error& error) {
      EXPECT_EQ(error.number(), c.error);
    }
  }
  EXPECT_EQ(ConvertForWrite("", FieldShape{dbText, 3, true, false}, "Name"), Value(""));
  // A required field that refuses empty texts still accepts an ordinary value, and the blanks
  // around the digit are ignored.
  EXPECT_EQ(ConvertForWrite(" 8 ", FieldShape{dbByte, 1, false, true}, "N"), Value(8));
}

TEST(ValueConversionTest, SqlFunctionConvertsAndCountsInOneStatement) {
  testing::TempDir dir;
  auto db = Connection::Open(dir.File("c.db"), OpenMode::kCreate);
  auto counts = RegisterConvertFunction(*db);
  // The two calls convert the same column to a number and to a text of three characters, both with
  // zero-length texts refused. Row 1 becomes 12 as a number but " 12" as text, since the text path
  // keeps the leading blank.
  db->Exec(
      "CREATE TABLE t (id INTEGER PRIMARY KEY, a TEXT, n INT, s VARCHAR(3));"
      "INSERT INTO t (id, a) VALUES (1, ' 12 '), (2, 'abc'), (3, ''), (4, NULL), (5, 'abcdef');"
      "UPDATE t SET n = dbu_convert(a, 4, 4, 0, 0), s = dbu_convert(a, 10, 3, 0, 0);");
  auto rows = db->Prepare("SELECT n, s FROM t ORDER BY id");
  // Row 3 is null in both columns because the empty text is refused, and row 4 because null stays
  // null. Neither adds to the counts checked below.
  const Value expected[][2] = {{Value(12), Value(" 12")},
                               {Value(), Value("abc")},
                               {Value(), Value()},
                               {Value(), Value()},
                               {Value(), Value("abc")}};
  for (const auto& row : expected) {
    ASSERT_TRUE(rows.Step());
    // Null is tested first so that it cannot pass for a zero or an empty text.
    EXPECT_EQ(rows.IsNull(0) ? Value() : Value(rows.Int(0)), row[0]);
    EXPECT_EQ(rows.IsNull(1) ? Value() : Value(rows.Text(1)), row[1]);
  }
  EXPECT_EQ(counts->unconvertible, 2);  // 'abc' and 'abcdef' into a number
  EXPECT_EQ(counts->truncated, 2);      // ' 12 ' and 'abcdef' cut to three characters
}

TEST(ValueConversionTest, SqlFunctionCannotRunFromTheSchema) {
  testing::TempDir dir;
  auto db = Connection::Open(dir.File("v.db"), OpenMode::kCreate);
  // The returned counts are dropped here; the registration keeps its own share, so the function
  // stays usable.
  RegisterConvertFunction(*db);
  // Creating the view succeeds; the refusal comes when a query on it would run the function.
  db->Exec("CREATE TABLE t (a TEXT); CREATE VIEW v AS SELECT dbu_convert(a, 4, 4, 0, 0) FROM t;");
  EXPECT_THROW(db->Exec("SELECT * FROM v"), Error);
}

}  // namespace
}  // namespace dbupdate::dao
