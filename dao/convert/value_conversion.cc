/*
 * Converts a value into the stored form of a database field, both for direct writes and inside SQL
 * statements. Either way the input becomes a ValueRef, ConvertToType picks a helper by the field's
 * type, and the result is a Conversion holding a value and an error number. Numeric helpers take
 * their input through NumberOf, which tries a text as a number first and as a date second, and
 * dates pass through a day number before being written as text. The two entry points differ in how
 * they treat failure: ConvertForWrite throws, while ConvertFunction stores null or the cut value
 * and records the loss. Those records live in one ConversionCounts shared between the SQLite
 * registration and the caller of RegisterConvertFunction, which must come before any statement
 * that names the function.
 */
#include "dao/convert/value_conversion.h"

#include <cfloat>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <limits>

#include "common/text.h"
#include "dao/convert/date_forms.h"
#include "dao/model/objects.h"

namespace dbupdate::dao {

namespace {

constexpr int64_t kEpochToUnixDays = 25569;  // 1899-12-30 to 1970-01-01
constexpr double kFirstDate = -657434.0;     // 0100-01-01
constexpr double kPastLastDate = 2958466.0;  // 10000-01-01
constexpr int64_t kSecondsPerDay = 86400;
constexpr double kCurrencyLimit = 922337203685477.5807;

// The month indexes the table directly, so it must already be 1 to 12; ParseDateText checks that
// first. February has 29 days in 2000, divisible by 400, but 28 in 1900.
int DaysInMonth(int64_t y, int64_t m) {
  static constexpr int kDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  const bool leap = (y % 4 == 0 && y % 100 != 0) || y % 400 == 0;
  return m == 2 && leap ? 29 : kDays[m - 1];
}

// Reads exactly `count` digits at text[pos].
bool ReadDigits(std::string_view text, std::size_t& pos, int count, int64_t& out) {
  // Checked before any character is read, so a short text fails without reading past its end.
  if (pos + count > text.size()) return false;
  out = 0;
  for (int i = 0; i < count; ++i) {
    const char c = text[pos + i];
    if (c < '0' || c > '9') return false;
    out = out * 10 + (c - '0');
  }
  // The position moves only on success, while out may hold a partial number after a failure and
  // must then be ignored.
  pos += count;
  return true;
}

bool ReadSeparator(std::string_view text, std::size_t& pos, char separator) {
  if (pos >= text.size() || text[pos] != separator) return false;
  ++pos;
  return true;
}

// HH:MM[:SS[.fff]] at pos, to seconds of the day (rounded).
bool ReadTime(std::string_view text, std::size_t& pos, int64_t& seconds) {
  int64_t h = 0, mi = 0, s = 0;
  if (!ReadDigits(text, pos, 2, h) || !ReadSeparator(text, pos, ':') ||
      !ReadDigits(text, pos, 2, mi))
    return false;
  double fraction = 0;
  if (pos < text.size() && text[pos] == ':') {
    ++pos;
    if (!ReadDigits(text, pos, 2, s)) return false;
    if (pos < text.size() && text[pos] == '.') {
      // Start stays on the point itself, so that ".25" is parsed as 0.25. The check below it
      // refuses a point with no digit after it.
      const std::size_t start = pos;
      ++pos;
      while (pos < text.size() && text[pos] >= '0' && text[pos] <= '9') ++pos;
      if (pos == start + 1) return false;
      std::from_chars(text.data() + start, text.data() + pos, fraction);
    }
  }
  // Two digits can still spell 24 or 60, so the ranges are tested once the parts are read. Hour 24
  // and second 60 are refused.
  if (h > 23 || mi > 59 || s > 59) return false;
  // The fraction adds 0 or 1, so 23:59:59.5 gives 86400, one more than the last second of a day.
  // Callers must accept that value.
  seconds = h * 3600 + mi * 60 + s + std::llround(fraction);
  return true;
}

// With days -1 and 21600 seconds the result is -1.25, which means 06:00 on 1899-12-29, not 18:00
// on the day before it.
double DaysAndSecondsToDate(int64_t days, int64_t seconds) {
  const double time = static_cast<double>(seconds) / kSecondsPerDay;
  // Before the epoch the fraction still counts forward from midnight.
  return days >= 0 ? static_cast<double>(days) + time : static_cast<double>(days) - time;
}

// A number read from a text: whole when it fits 64 bits and had no point or exponent.
struct Number {
  // Selects the field to read: integer when true, real when false. The other one is just 0.
  bool whole;
  int64_t integer;
  double real;
};

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

// One pass over the text; the digits of a whole number are summed as they
// go, so the common case never reads the text twice.
std::optional<Number> ReadNumber(std::string_view text) {
  // Most texts have no blank at either end: they are not searched for one.
  const auto blank = [](char c) { return c == ' ' || c == '\t'; };
  if (!text.empty() && (blank(text.front()) || blank(text.back()))) text = Trimmed(text);
  std::size_t pos = 0;
  bool negative = false;
  if (pos < text.size() && (text[pos] == '+' || text[pos] == '-')) negative = text[pos++] == '-';
  const std::size_t digits_start = pos;
  uint64_t magnitude = 0;
  bool fits = true;
  for (; pos < text.size() && IsDigit(text[pos]); ++pos) {
    const uint64_t digit = static_cast<uint64_t>(text[pos] - '0');
    // Tests whether the next step would pass 64 bits without doing it. For 18446744073709551616
    // the sum before the last digit is 1844674407370955161, above (UINT64_MAX - 6) / 10 =
    // 1844674407370955160, so fits turns false. The loop still runs on to find where the digits
    // end; the wrapped sum is then not used.
    if (magnitude > (UINT64_MAX - digit) / 10) fits = false;
    magnitude = magnitude * 10 + digit;
  }
  // Digits on both sides of the point are counted together, so "5." and ".5" are numbers, while a
  // lone point, a lone sign or an empty text is not.
  std::size_t digits = pos - digits_start;
  bool whole = true;
  if (pos < text.size() && text[pos] == '.') {
    whole = false;
    for (++pos; pos < text.size() && IsDigit(text[pos]); ++pos) ++digits;
  }
  if (digits == 0) return std::nullopt;
  if (pos < text.size() && (text[pos] == 'e' || text[pos] == 'E')) {
    whole = false;
    ++pos;
    if (pos < text.size() && (text[pos] == '+' || text[pos] == '-')) ++pos;
    const std::size_t exponent_start = pos;
    while (pos < text.size() && IsDigit(text[pos])) ++pos;
    if (pos == exponent_start) return std::nullopt;
  }
  // The whole text must be used up. This refuses "12abc", and it also makes "2000-01-01" fail here
  // so that NumberOf can go on to read it as a date.
  if (pos != text.size()) return std::nullopt;
  // The negative side reaches one further: -9223372036854775808 is whole, while
  // 9223372036854775808 falls through to the real branch.
  const uint64_t limit = negative ? uint64_t{1} << 63 : (uint64_t{1} << 63) - 1;
  if (whole && fits && magnitude <= limit)
    return Number{
        // The sign is applied in unsigned arithmetic because negating the lowest 64-bit integer as
        // a signed value would overflow.
        true, negative ? static_cast<int64_t>(0 - magnitude) : static_cast<int64_t>(magnitude), 0};
  double r = 0;
  // Parsing starts after the sign, since from_chars does not accept a plus; the minus is put back
  // on return. A number too large for a double, such as 1e400, gives no result.
  const auto [end, ec] = std::from_chars(text.data() + digits_start, text.data() + text.size(), r);
  if (ec != std::errc() || end != text.data() + text.size() || !std::isfinite(r))
    return std::nullopt;
  return Number{false, 0, negative ? -r : r};
}

bool IsWhole(double r) { return std::nearbyint(r) == r; }

// Stores a whole result as an integer, so "1.5e3" becomes 1500. The bound is 2^53, below which
// whole doubles stand for exactly one integer; larger ones stay real, which also keeps the cast
// within range.
Value NumberValue(double r) {
  if (IsWhole(r) && std::fabs(r) < 9007199254740992.0) return Value(static_cast<int64_t>(r));
  return Value(r);
}

// The number a value stands for, if any: numbers as they are, texts read as
// numbers or, failing that, as the date they name.
std::optional<double> NumberOf(const ValueRef& value) {
  switch (value.kind) {
    case ValueRef::Kind::kInteger:
      return static_cast<double>(value.integer);
    case ValueRef::Kind::kReal:
      return std::isfinite(value.real) ? std::optional<double>(value.real) : std::nullopt;
    case ValueRef::Kind::kText:
      if (auto number = ReadNumber(value.bytes))
        return number->whole ? static_cast<double>(number->integer) : number->real;
      return ParseDateText(value.bytes);
    default:
      return std::nullopt;
  }
}

Conversion Failed() { return Conversion{Value(), kConversionError}; }

Conversion ToWhole(const ValueRef& value, int64_t min, int64_t max) {
  // Integers are compared as integers, because a detour through a double would lose low digits
  // beyond 2^53.
  if (value.kind == ValueRef::Kind::kInteger) {
    if (value.integer < min || value.integer > max) return Failed();
    return Conversion{Value(value.integer)};
  }
  if (value.kind == ValueRef::Kind::kText) {
    // A text holding a whole number goes back through the integer branch for the same exactness,
    // so "9223372036854775807" survives intact. The call repeats at most once, as the kind is now
    // kInteger.
    if (auto number = ReadNumber(value.bytes); number && number->whole) {
      return ToWhole(ValueRef{ValueRef::Kind::kInteger, number->integer, 0, {}}, min, max);
    }
  }
  const auto number = NumberOf(value);
  if (!number) return Failed();
  const double rounded = std::nearbyint(*number);  // ties to even, as the engine rounds
  // max + 1 is exact in a double for every range, 2^63 included.
  if (rounded < static_cast<double>(min) || rounded >= static_cast<double>(max) + 1.0)
    return Failed();
  return Conversion{Value(static_cast<int64_t>(rounded))};
}

// Words are tried before numbers, ignoring case and outer blanks. Anything else must have a
// number, and nonzero means -1. A date text counts through its day number, so "1899-12-30" is 0
// and later dates are -1.
Conversion ToBoolean(const ValueRef& value) {
  if (value.kind == ValueRef::Kind::kText) {
    const std::string_view word = Trimmed(value.bytes);
    for (const char* yes : {"true", "yes", "on"})
      if (EqualsIgnoringCase(word, yes)) return Conversion{Value(-1)};
    for (const char* no : {"false", "no", "off"})
      if (EqualsIgnoringCase(word, no)) return Conversion{Value(0)};
  }
  const auto number = NumberOf(value);
  if (!number) return Failed();
  return Conversion{Value(*number != 0 ? -1 : 0)};
}

Conversion ToReal(const ValueRef& value, int16_t type) {
  // These types take an integer unchanged, keeping digits a double could not hold. Single and
  // currency must go on to their limit and rounding steps.
  if (value.kind == ValueRef::Kind::kInteger && type != dbSingle && type != dbCurrency)
    return Conversion{Value(value.integer)};
  auto number = NumberOf(value);
  if (!number) return Failed();
  double r = *number;
  if (type == dbSingle) {
    // Tested before the cast, because narrowing a double outside the range of float is undefined.
    if (std::fabs(r) > FLT_MAX) return Failed();
    // Going through float drops the extra precision: 0.1 is stored as the double nearest to 0.1f,
    // not as 0.1.
    r = static_cast<float>(r);
  } else if (type == dbCurrency) {
    if (std::fabs(r) > kCurrencyLimit) return Failed();
    // Keeps four decimals: 1.23456 scales to 12345.6, rounds to 12346 and comes back as 1.2346.
    r = std::nearbyint(r * 10000.0) / 10000.0;
  }
  return Conversion{NumberValue(r)};
}

// Even a text that already names a date goes through its day number, which gives one stored form:
// "2000-02-29T13:45" becomes "2000-02-29 13:45:00". A plain number such as 36526 is taken as days
// and becomes 2000-01-01.
Conversion ToDate(const ValueRef& value) {
  auto days = NumberOf(value);
  if (!days) return Failed();
  auto text = FormatAutomationDate(*days);
  if (!text) return Failed();
  return Conversion{Value(std::move(*text))};
}

// Cuts text to at most `size` characters (UTF-8 code points); false when it fits.
bool CutToCharacters(std::string& text, int32_t size) {
  int32_t count = 0;
  for (std::size_t i = 0; i < text.size(); ++i) {
    // UTF-8 continuation bytes have the form 10xxxxxx and belong to the character before them, so
    // they are not counted.
    if ((static_cast<unsigned char>(text[i]) & 0xC0) == 0x80) continue;
    // The cut falls on the first byte of the character after the last one kept, so none is split.
    // For "ñañaña" and size 4 the fifth character starts at byte 6, which leaves "ñaña".
    if (count == size) {
      text.resize(i);
      return true;
    }
    ++count;
  }
  return false;
}

std::string NumberText(const ValueRef& value) {
  if (value.kind == ValueRef::Kind::kInteger) return std::to_string(value.integer);
  char buffer[32];
  // Fifteen significant digits hide binary noise, and the G form drops trailing zeros: 0.5 gives
  // "0.5" and a third gives "0.333333333333333". The longest result, with sign and three-digit
  // exponent, fits the buffer.
  std::snprintf(buffer, sizeof buffer, "%.15G", value.real);
  return buffer;
}

Conversion ToText(const ValueRef& value, int32_t size) {
  std::string text;
  switch (value.kind) {
    case ValueRef::Kind::kInteger:
    case ValueRef::Kind::kReal:
      text = NumberText(value);
      break;
    case ValueRef::Kind::kText:
      text = std::string(value.bytes);
      break;
    default:
      return Failed();
  }
  // A size of 0 means no limit. The cut text travels with the error, so the caller can keep it, as
  // ConvertFunction does, or throw, as ConvertForWrite does.
  if (size > 0 && CutToCharacters(text, size))
    return Conversion{Value(std::move(text)), kFieldTooSmall};
  return Conversion{Value(std::move(text))};
}

// Text bytes are taken as they stand. Size counts bytes here, not characters, so a cut can fall
// inside a UTF-8 character. Numbers are refused.
Conversion ToBinary(const ValueRef& value, int32_t size) {
  if (value.kind != ValueRef::Kind::kText && value.kind != ValueRef::Kind::kBlob) return Failed();
  Value::Blob bytes(value.bytes.begin(), value.bytes.end());
  if (size > 0 && bytes.size() > static_cast<std::size_t>(size)) {
    bytes.resize(size);
    return Conversion{Value(std::move(bytes)), kFieldTooSmall};
  }
  return Conversion{Value(std::move(bytes))};
}

int HexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// Needs 16 readable bytes and prints them in the order given, without swapping any. The dashes
// before bytes 4, 6, 8 and 10 give groups of 8, 4, 4, 4 and 12 digits.
std::string GuidText(const uint8_t* bytes) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  std::string out = "{";
  for (int i = 0; i < 16; ++i) {
    if (i == 4 || i == 6 || i == 8 || i == 10) out += '-';
    out += kHex[bytes[i] >> 4];
    out += kHex[bytes[i] & 15];
  }
  out += '}';
  return out;
}

Conversion ToGuid(const ValueRef& value) {
  // A 16-byte blob is taken as the raw identifier; a blob of another length fails at the next
  // test.
  if (value.kind == ValueRef::Kind::kBlob && value.bytes.size() == 16)
    return Conversion{Value(GuidText(reinterpret_cast<const uint8_t*>(value.bytes.data())))};
  if (value.kind != ValueRef::Kind::kText) return Failed();
  std::string_view text = Trimmed(value.bytes);
  // Braces are dropped only as a pair around 36 characters. Parsing to bytes and printing them
  // again then gives braces and upper case whichever way the text came.
  if (text.size() == 38 && text.front() == '{' && text.back() == '}') text = text.substr(1, 36);
  if (text.size() != 36) return Failed();
  uint8_t bytes[16];
  int n = 0;
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (i == 8 || i == 13 || i == 18 || i == 23) {
      if (text[i] != '-') return Failed();
      continue;
    }
    const int high = HexDigit(text[i]);
    // Takes the second digit of the pair and moves the loop on. The groups have even lengths, so a
    // pair never straddles a proper dash, the index stays within 36 characters, and exactly 16
    // bytes are filled.
    const int low = HexDigit(text[++i]);
    if (high < 0 || low < 0) return Failed();
    bytes[n++] = static_cast<uint8_t>(high * 16 + low);
  }
  return Conversion{Value(GuidText(bytes))};
}

}  // namespace

// Text and blob bytes are viewed, not copied, so the result must not outlive value.
ValueRef ValueRef::Of(const Value& value) {
  if (value.IsInt()) return ValueRef{Kind::kInteger, value.AsInt(), 0, {}};
  if (value.IsDouble()) return ValueRef{Kind::kReal, 0, value.AsDouble(), {}};
  if (value.IsText()) return ValueRef{Kind::kText, 0, 0, value.AsText()};
  if (value.IsBlob()) {
    const auto& blob = value.AsBlob();
    return ValueRef{Kind::kBlob, 0, 0,
                    std::string_view(reinterpret_cast<const char*>(blob.data()), blob.size())};
  }
  return ValueRef{};
}

// "2" comes back as an integer but "2.0" as a real, because a point or exponent decides the kind
// here, not the size of the number.
std::optional<Value> ParseNumber(std::string_view text) {
  const auto number = ReadNumber(text);
  if (!number) return std::nullopt;
  return number->whole ? Value(number->integer) : Value(number->real);
}

std::optional<double> ParseDateText(std::string_view text) {
  text = Trimmed(text);
  std::size_t pos = 0;
  int64_t seconds = 0;
  // A date has four digits before its first separator, so a colon in third place can only begin a
  // time.
  if (text.size() >= 3 && text[2] == ':') {  // a time alone falls on the epoch day
    if (!ReadTime(text, pos, seconds) || pos != text.size()) return std::nullopt;
    return DaysAndSecondsToDate(0, seconds);
  }
  int64_t y = 0, m = 0, d = 0;
  if (!ReadDigits(text, pos, 4, y) || !ReadSeparator(text, pos, '-') ||
      !ReadDigits(text, pos, 2, m) || !ReadSeparator(text, pos, '-') ||
      !ReadDigits(text, pos, 2, d))
    return std::nullopt;
  // The month is tested before DaysInMonth uses it as an index; the order of these conditions
  // matters.
  if (y < 100 || m < 1 || m > 12 || d < 1 || d > DaysInMonth(y, m)) return std::nullopt;
  if (pos < text.size()) {
    if (text[pos] != ' ' && text[pos] != 'T') return std::nullopt;
    ++pos;
    if (!ReadTime(text, pos, seconds) || pos != text.size()) return std::nullopt;
  }
  // For 2000-01-01 this is 10957 + 25569 = 36526.
  int64_t days = DaysFromCivil(y, m, d) + kEpochToUnixDays;
  // The carry must come before the two parts are joined: day -1 with 86400 seconds would otherwise
  // give -2, a day backwards, instead of 0.
  if (seconds == kSecondsPerDay) {  // 23:59:59.5 and later round into the next day
    ++days;
    seconds = 0;
  }
  return DaysAndSecondsToDate(days, seconds);
}

std::optional<std::string> FormatAutomationDate(double days) {
  if (!std::isfinite(days) || days < kFirstDate || days >= kPastLastDate) return std::nullopt;
  // Truncation goes toward zero to match the way dates before the epoch are built: -1.25 splits
  // into day -1 and 0.25, giving 1899-12-29 06:00:00. Rounding down would give day -2.
  int64_t day = static_cast<int64_t>(std::trunc(days));
  int64_t seconds = std::llround(std::fabs(days - static_cast<double>(day)) * kSecondsPerDay);
  // Rounding can reach a full day: 1.999999 leaves 86399.9 seconds, which becomes 86400 and then
  // midnight of day 2.
  if (seconds == kSecondsPerDay) {
    ++day;
    seconds = 0;
  }
  int64_t y = 0, m = 0, d = 0;
  CivilFromDays(day - kEpochToUnixDays, y, m, d);
  // A time in the last half second of 9999-12-31 passes the range test above but is carried into
  // year 10000, which does not fit four digits.
  if (y > 9999) return std::nullopt;
  char buffer[32];
  std::snprintf(buffer, sizeof buffer, "%04d-%02d-%02d %02d:%02d:%02d", static_cast<int>(y),
                static_cast<int>(m), static_cast<int>(d), static_cast<int>(seconds / 3600),
                static_cast<int>(seconds / 60 % 60), static_cast<int>(seconds % 60));
  return std::string(buffer);
}

// Null leaves before the type is looked at, so the helpers need not handle it and even a required
// field yields no error here.
Conversion ConvertToType(const ValueRef& value, const FieldShape& field) {
  if (value.kind == ValueRef::Kind::kNull) return Conversion{};
  switch (field.type) {
    case dbBoolean:
      return ToBoolean(value);
    case dbByte:
      return ToWhole(value, 0, 255);
    case dbInteger:
      return ToWhole(value, std::numeric_limits<int16_t>::min(),
                     std::numeric_limits<int16_t>::max());
    case dbLong:
      return ToWhole(value, std::numeric_limits<int32_t>::min(),
                     std::numeric_limits<int32_t>::max());
    case dbBigInt:
      return ToWhole(value, std::numeric_limits<int64_t>::min(),
                     std::numeric_limits<int64_t>::max());
    case dbCurrency:
    case dbSingle:
    case dbDouble:
    case dbDecimal:
      return ToReal(value, field.type);
    case dbDate:
      return ToDate(value);
    case dbText:
      return ToText(value, field.size);
    case dbMemo:
      return ToText(value, 0);
    case dbBinary:
      return ToBinary(value, field.size);
    case dbLongBinary:
      return ToBinary(value, 0);
    case dbGUID:
      return ToGuid(value);
    default:
      break;
  }
  switch (value.kind) {  // a field of no known type takes the value as it is
    case ValueRef::Kind::kInteger:
      return Conversion{Value(value.integer)};
    case ValueRef::Kind::kReal:
      return Conversion{Value(value.real)};
    case ValueRef::Kind::kText:
      return Conversion{Value(std::string(value.bytes))};
    // Null has already returned, so what is left is a blob.
    default:
      return Conversion{Value(Value::Blob(value.bytes.begin(), value.bytes.end()))};
  }
}

Value ConvertForWrite(const Value& value, const FieldShape& field, std::string_view field_name) {
  if (value.IsNull()) {
    if (field.required)
      throw Error(kRequiredIsNull,
                  "The field '" + std::string(field_name) +
                      "' can't contain a Null value because the Required property for this "
                      "field is set to True. Enter a value in this field.",
                  kErrorSource);
    return Value();
  }
  // Runs before the conversion, which would accept an empty text. It covers text and memo fields;
  // an empty text into a number field fails as a conversion error instead.
  if (value.IsText() && value.AsText().empty() && (field.type == dbText || field.type == dbMemo) &&
      !field.allow_zero_length)
    throw Error(kZeroLengthRefused,
                "Field '" + std::string(field_name) + "' can't be a zero-length string.",
                kErrorSource);
  Conversion conversion = ConvertToType(ValueRef::Of(value), field);
  if (conversion.error == kConversionError)
    throw Error(kConversionError, "Data type conversion error.", kErrorSource);
  // The cut value is dropped: a direct write refuses what the SQL function would store shortened.
  if (conversion.error == kFieldTooSmall)
    throw Error(kFieldTooSmall,
                "The field is too small to accept the amount of data you attempted to add. "
                "Try inserting or pasting less data.",
                kErrorSource);
  return std::move(conversion.value);
}

namespace {

ValueRef RefOf(sqlite3_value* value) {
  switch (sqlite3_value_type(value)) {
    case SQLITE_INTEGER:
      return ValueRef{ValueRef::Kind::kInteger, sqlite3_value_int64(value), 0, {}};
    case SQLITE_FLOAT:
      return ValueRef{ValueRef::Kind::kReal, 0, sqlite3_value_double(value), {}};
    case SQLITE_TEXT: {
      // The text is fetched before its length, because fetching may convert the encoding and so
      // change the byte count. The view is good for the duration of the SQL function call.
      const auto* text = reinterpret_cast<const char*>(sqlite3_value_text(value));
      return ValueRef{ValueRef::Kind::kText, 0, 0,
                      std::string_view(text, sqlite3_value_bytes(value))};
    }
    case SQLITE_BLOB: {
      const auto* blob = static_cast<const char*>(sqlite3_value_blob(value));
      return ValueRef{ValueRef::Kind::kBlob, 0, 0,
                      std::string_view(blob, sqlite3_value_bytes(value))};
    }
    default:
      return ValueRef{};
  }
}

void SetResult(sqlite3_context* context, const Value& value) {
  if (value.IsInt()) {
    sqlite3_result_int64(context, value.AsInt());
  } else if (value.IsDouble()) {
    sqlite3_result_double(context, value.AsDouble());
  } else if (value.IsText()) {
    // SQLITE_TRANSIENT makes SQLite take its own copy, which is needed because the Conversion
    // behind value is gone once ConvertFunction returns.
    sqlite3_result_text64(context, value.AsText().data(), value.AsText().size(), SQLITE_TRANSIENT,
                          SQLITE_UTF8);
  } else if (value.IsBlob()) {
    sqlite3_result_blob64(context, value.AsBlob().data(), value.AsBlob().size(), SQLITE_TRANSIENT);
  } else {
    sqlite3_result_null(context);
  }
}

// Makes an owning copy, since the key values kept by NoteLoss outlast the call whose arguments
// they came from.
Value ValueOf(sqlite3_value* value) {
  const ValueRef ref = RefOf(value);
  switch (ref.kind) {
    case ValueRef::Kind::kInteger:
      return Value(ref.integer);
    case ValueRef::Kind::kReal:
      return Value(ref.real);
    case ValueRef::Kind::kText:
      return Value(std::string(ref.bytes));
    case ValueRef::Kind::kBlob:
      return Value(Value::Blob(ref.bytes.begin(), ref.bytes.end()));
    default:
      return Value();
  }
}

// A loss of the value of the call's field in the call's row, while
// capturing: the row named by its rowid, or by the key values after it.
void NoteLoss(ConversionCounts& counts, int argc, sqlite3_value** argv, bool nulled) {
  // The five-argument form carries no tag or row, so its losses show up in the totals alone.
  if (!counts.capturing || argc < 7) return;
  // Argument 5 is the field's tag and argument 6 the rowid; a null rowid means the key values
  // follow from argument 7. Sets keep a row once even if it is converted again, while the totals
  // count it twice.
  FieldLosses& field = counts.by_field[sqlite3_value_int64(argv[5])];
  if (sqlite3_value_type(argv[6]) != SQLITE_NULL) {
    (nulled ? field.nulled : field.cut).insert(sqlite3_value_int64(argv[6]));
    return;
  }
  std::vector<Value> key;
  for (int i = 7; i < argc; ++i) key.push_back(ValueOf(argv[i]));
  (nulled ? field.nulled_keys : field.cut_keys).insert(std::move(key));
}

// Into a date field every form of date SQLite reads; made in place, as
// the function makes one for every row it copies.
Conversion ConvertArgument(const ValueRef& value, const FieldShape& field) {
  // DateFromSqliteForm replaces ToDate for this path, so a date text can convert here and still
  // fail in ConvertForWrite. A null keeps the common route and stays null.
  if (field.type != dbDate || value.kind == ValueRef::Kind::kNull)
    return ConvertToType(value, field);
  auto date = DateFromSqliteForm(value, field.date_only);
  return date ? Conversion{Value(std::move(*date))} : Conversion{Value(), kConversionError};
}

void ConvertFunction(sqlite3_context* context, int argc, sqlite3_value** argv) {
  auto& counts = **static_cast<std::shared_ptr<ConversionCounts>*>(sqlite3_user_data(context));
  // The function is registered for any number of arguments, so the count is checked here. Six is
  // refused because a tag without a row could not be recorded.
  if (argc != 5 && argc < 7) {
    sqlite3_result_error(context, "dbu_convert takes 5 or at least 7 arguments", -1);
    return;
  }
  const ValueRef value = RefOf(argv[0]);
  FieldShape field;
  field.type = static_cast<int16_t>(sqlite3_value_int(argv[1]));
  field.size = sqlite3_value_int(argv[2]);
  field.allow_zero_length = sqlite3_value_int(argv[3]) != 0;
  field.date_only = sqlite3_value_int(argv[4]) != 0;
  // Applies to any field type and leaves the totals alone. With zero-length allowed, an empty text
  // into a number field goes on to fail below and is counted.
  if (value.kind == ValueRef::Kind::kText && value.bytes.empty() && !field.allow_zero_length) {
    // The field cannot hold an empty text: it becomes null, a value lost
    // like any other the new type cannot hold.
    NoteLoss(counts, argc, argv, true);
    sqlite3_result_null(context);
    return;
  }
  const Conversion conversion = ConvertArgument(value, field);
  if (conversion.error == kConversionError) {
    ++counts.unconvertible;
    NoteLoss(counts, argc, argv, true);
    sqlite3_result_null(context);
    return;
  }
  // Unlike the branch above, this one does not return: the cut value is still the result.
  if (conversion.error == kFieldTooSmall) {
    ++counts.truncated;
    NoteLoss(counts, argc, argv, false);
  }
  SetResult(context, conversion.value);
}

// Gives up the registration's share; the counts remain while the caller holds its own pointer.
void DestroyCounts(void* data) { delete static_cast<std::shared_ptr<ConversionCounts>*>(data); }

}  // namespace

std::shared_ptr<ConversionCounts> RegisterConvertFunction(Connection& connection) {
  auto counts = std::make_shared<ConversionCounts>();
  // SQLite keeps a plain pointer, so a shared pointer on the heap stands in for the registration's
  // share until DestroyCounts deletes it.
  auto* holder = new std::shared_ptr<ConversionCounts>(counts);
  const int rc =
      sqlite3_create_function_v2(connection.handle(), kConvertFunction, -1,
                                 SQLITE_UTF8 | SQLITE_DETERMINISTIC | SQLITE_DIRECTONLY, holder,
                                 ConvertFunction, nullptr, nullptr, DestroyCounts);
  if (rc != SQLITE_OK) ThrowSqlite(connection.handle(), rc);  // xDestroy has freed holder
  return counts;
}

// A value that is none of the four kinds is bound as null, the same fallback SetResult uses.
void BindValue(Statement& statement, int index, const Value& value) {
  if (value.IsInt()) {
    statement.BindInt(index, value.AsInt());
  } else if (value.IsDouble()) {
    statement.BindDouble(index, value.AsDouble());
  } else if (value.IsText()) {
    statement.BindText(index, value.AsText());
  } else if (value.IsBlob()) {
    statement.BindBlob(index, value.AsBlob().data(), value.AsBlob().size());
  } else {
    statement.BindNull(index);
  }
}

}  // namespace dbupdate::dao
