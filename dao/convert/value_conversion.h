// Converting a value into a field's definition as the desktop engine does on
// a write: texts into numbers and dates, numbers into texts, sizes and
// zero-length rules. Stored forms: yes/no as -1/0, dates as ISO-8601 text
// 'YYYY-MM-DD HH:MM:SS' (it sorts and compares as text, and SQLite's date
// functions read it), GUIDs as '{XXXXXXXX-XXXX-XXXX-XXXX-XXXXXXXXXXXX}'.
// Whole numbers out of a field's range fail with 3421, as any other value
// the field cannot hold, so a column copy leaves them null and goes on.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "dao/model/value.h"
#include "dao/storage/connection.h"
#include "dbupdate/error_numbers.h"

namespace dbupdate::dao {

inline constexpr int32_t kConversionError = kErrConversion;
inline constexpr int32_t kFieldTooSmall = kErrFieldTooSmall;
inline constexpr int32_t kRequiredIsNull = kErrRequiredIsNull;
inline constexpr int32_t kZeroLengthRefused = kErrZeroLengthRefused;

// What a write needs to know of the field it writes to.
struct FieldShape {
  int16_t type = 0;  // dbBoolean .. dbDecimal
  int32_t size = 0;  // characters of a text, bytes of a binary; 0 is unbounded
  bool allow_zero_length = true;
  bool required = false;
  // A date field declared DATE: a date without a time of day is kept so.
  bool date_only = false;
};

// A value seen without owning it: what an SQL function or a caller hands in.
struct ValueRef {
  enum class Kind { kNull, kInteger, kReal, kText, kBlob };
  Kind kind = Kind::kNull;
  int64_t integer = 0;
  double real = 0;
  std::string_view bytes;  // text (UTF-8) or blob

  static ValueRef Of(const Value& value);
};

// The outcome of one conversion: a value, or the engine's error number.
struct Conversion {
  Value value;
  int32_t error = 0;  // 0, kConversionError or kFieldTooSmall
};

// Converts value into the field's type. A null stays null; a text longer
// than the field's size gives kFieldTooSmall with the value cut to size.
// Zero-length and required rules are the caller's (see ConvertForWrite).
Conversion ConvertToType(const ValueRef& value, const FieldShape& field);

// The value a write of value into the named field stores, or the engine's
// Error: 3421, 3163, 3315 (empty text refused), 3314 (null into required).
Value ConvertForWrite(const Value& value, const FieldShape& field, std::string_view field_name);

// A text read as the desktop engine reads a number: blanks around it, an
// optional sign, digits with an optional decimal point, an optional exponent.
// A whole number that fits 64 bits comes back as an integer.
std::optional<Value> ParseNumber(std::string_view text);

// Automation dates: days since 1899-12-30, the fraction the time of day.
std::optional<double> ParseDateText(std::string_view text);
std::optional<std::string> FormatAutomationDate(double days);

// The rows of one field whose value the conversion lost: by rowid, or, in a
// table without one, by the values of its key.
struct FieldLosses {
  std::set<int64_t> nulled;
  std::set<int64_t> cut;
  std::set<std::vector<Value>> nulled_keys;
  std::set<std::vector<Value>> cut_keys;
};

// What the SQL function did since its counts were last reset.
struct ConversionCounts {
  int64_t unconvertible = 0;  // values that became null (3421)
  int64_t truncated = 0;      // texts cut to the field's size (3163)
  // While capturing (one rebuild's copy of its rows), the losses of the
  // calls that name their field and row, by the field's tag.
  bool capturing = false;
  std::map<int64_t, FieldLosses> by_field;
};

inline constexpr const char* kConvertFunction = "dbu_convert";

// Registers dbu_convert(value, type, size, allow_zero_length, date_only[,
// tag, rowid]) on the connection (in a table without rowid: tag, NULL and
// the row's key values), for conversions inside one INSERT ...
// SELECT or UPDATE: a value it cannot convert becomes null, a text too long
// is cut to size, an empty text into a field refusing zero-length strings
// becomes null, and the first two are counted (by tag and rowid too while
// capturing). Into a date field it reads every form of date SQLite's date
// functions read (DateFromSqliteForm), not only the desktop engine's. The
// counts live as long as the registration or the caller's pointer,
// whichever is longer. The function is direct-only: no schema, trigger or
// view of a file can call it.
std::shared_ptr<ConversionCounts> RegisterConvertFunction(Connection& connection);

// Binds value, of whatever kind, to the statement's parameter.
void BindValue(Statement& statement, int index, const Value& value);

}  // namespace dbupdate::dao
