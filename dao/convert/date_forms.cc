/*
 * Turns SQLite date values into one text form. Integers, reals and numeric text are scaled to
 * milliseconds, other text is parsed field by field, and both routes end in a Moment of days,
 * seconds and fraction digits. That Moment must have its seconds within one day before it is
 * written out, so the text route normalises after applying any offset. Calendar dates and day
 * numbers are converted by integer arithmetic alone, and a value that fits no form yields an empty
 * result.
 */
#include "dao/convert/date_forms.h"

#include <cmath>
#include <cstdio>
#include <string_view>

namespace dbupdate::dao {

// Years are counted from March, so the leap day comes last and month lengths follow one formula.
// For 1970-01-01 y becomes 1969, era 4, yoe 369, doy 306 and doe 135080, and 4 * 146097 + 135080 -
// 719468 is 0.
int64_t DaysFromCivil(int64_t y, int64_t m, int64_t d) {
  y -= m <= 2;
  // Division truncates toward zero, so a negative year is lowered first: January of year 0 becomes
  // y -1, era -1 and yoe 399.
  const int64_t era = (y >= 0 ? y : y - 399) / 400;
  const int64_t yoe = y - era * 400;
  const int64_t doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
  const int64_t doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
  return era * 146097 + doe - 719468;
}

void CivilFromDays(int64_t z, int64_t& y, int64_t& m, int64_t& d) {
  z += 719468;
  const int64_t era = (z >= 0 ? z : z - 146096) / 146097;
  const int64_t doe = z - era * 146097;
  // The divisions take out the leap days so that 365 divides evenly into years. On the era's last
  // day, 146096, the last term keeps the result at 399 instead of 400.
  const int64_t yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
  const int64_t doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
  const int64_t mp = (5 * doy + 2) / 153;
  d = doy - (153 * mp + 2) / 5 + 1;
  m = mp < 10 ? mp + 3 : mp - 9;
  y = yoe + era * 400 + (m <= 2);
}

namespace {

constexpr int64_t kSecondsPerDay = 86400;
constexpr int64_t kMillisPerDay = kSecondsPerDay * 1000;
// Julian day of 1970-01-01 00:00, in milliseconds.
constexpr int64_t kUnixEpochJulianMillis = 210866760000000;
// The ranges SQLite's 'auto' tells Julian days and Unix seconds apart by.
constexpr double kLastJulianDay = 5373484.499999;
constexpr double kFirstUnixSecond = -210866760000.0;
constexpr double kLastUnixSecond = 253402300799.0;

// A moment: days from 1970-01-01, seconds into the day, fraction digits.
struct Moment {
  int64_t days = 0;
  // May lie outside 0 to 86399 while parsing, until Normalise moves whole days into days.
  int64_t seconds = 0;
  std::string fraction;  // digits after the point, as written; empty for none
  bool has_time = false;
};

bool LeapYear(int64_t y) { return (y % 4 == 0 && y % 100 != 0) || y % 400 == 0; }

int DaysInMonth(int64_t y, int64_t m) {
  static constexpr int kDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  return m == 2 && LeapYear(y) ? 29 : kDays[m - 1];
}

bool IsDigit(char c) { return c >= '0' && c <= '9'; }
bool IsBlank(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }

// A cursor over one text: each read takes what it matched or nothing.
class Reader {
 public:
  explicit Reader(std::string_view text) : text_(text) {}
  bool AtEnd() const { return pos_ == text_.size(); }
  char Peek() const { return AtEnd() ? '\0' : text_[pos_]; }
  bool Accept(char c) {
    if (Peek() != c) return false;
    ++pos_;
    return true;
  }
  bool Digits(int count, int64_t& out) {
    if (pos_ + count > text_.size()) return false;
    out = 0;
    for (int i = 0; i < count; ++i) {
      if (!IsDigit(text_[pos_ + i])) return false;
      out = out * 10 + (text_[pos_ + i] - '0');
    }
    pos_ += count;
    return true;
  }
  std::string DigitRun() {
    const size_t start = pos_;
    while (IsDigit(Peek())) ++pos_;
    return std::string(text_.substr(start, pos_ - start));
  }
  void SkipBlanks() {
    while (IsBlank(Peek())) ++pos_;
  }
  // Blanks and 'T' between a date and its time, as SQLite passes over them.
  void SkipDateTimeSeparators() {
    while (IsBlank(Peek()) || Peek() == 'T') ++pos_;
  }

 private:
  std::string_view text_;
  size_t pos_ = 0;
};

bool ReadDate(Reader& in, Moment& moment) {
  int64_t y = 0, m = 0, d = 0;
  if (!in.Digits(4, y) || !in.Accept('-') || !in.Digits(2, m) || !in.Accept('-') ||
      !in.Digits(2, d)) {
    return false;
  }
  // The month is checked first because DaysInMonth uses it as an array index.
  if (m < 1 || m > 12 || d < 1 || d > DaysInMonth(y, m)) return false;
  moment.days = DaysFromCivil(y, m, d);
  return true;
}

// HH:MM[:SS[.fraction]]; an hour of 24 is the next day's midnight, as SQLite has it.
bool ReadTime(Reader& in, Moment& moment) {
  int64_t h = 0, mi = 0, s = 0;
  if (!in.Digits(2, h) || !in.Accept(':') || !in.Digits(2, mi)) return false;
  if (in.Accept(':')) {
    if (!in.Digits(2, s)) return false;
    if (in.Accept('.')) {
      moment.fraction = in.DigitRun();
      if (moment.fraction.empty()) return false;
    }
  }
  // Hour 24 passes with any minutes, and Normalise later carries the 86400 or more seconds into
  // the next day.
  if (h > 24 || mi > 59 || s > 59) return false;
  moment.seconds = h * 3600 + mi * 60 + s;
  moment.has_time = true;
  return true;
}

// Z, or +HH:MM / -HH:MM: the moment taken to UTC.
bool ReadZone(Reader& in, Moment& moment) {
  in.SkipBlanks();
  if (in.Accept('Z') || in.Accept('z')) return true;
  const bool ahead = in.Accept('+');
  if (!ahead && !in.Accept('-')) return true;
  int64_t h = 0, m = 0;
  if (!in.Digits(2, h) || !in.Accept(':') || !in.Digits(2, m) || h > 14 || m > 59) return false;
  moment.seconds += (ahead ? -1 : 1) * (h * 3600 + m * 60);
  return true;
}

// Rounds the carry down for negative seconds too: 00:10 at +01:00 is 600 - 3600 = -3000, so carry
// is -1 and 83400 seconds remain, 23:10 the day before.
void Normalise(Moment& moment) {
  const int64_t carry = moment.seconds >= 0
                            ? moment.seconds / kSecondsPerDay
                            : -((kSecondsPerDay - 1 - moment.seconds) / kSecondsPerDay);
  moment.days += carry;
  moment.seconds -= carry * kSecondsPerDay;
}

std::optional<Moment> FromText(std::string_view text) {
  Reader in(text);
  in.SkipBlanks();
  Moment moment;
  if (!ReadDate(in, moment)) {
    // A failed ReadDate may have consumed digits, so the time-only attempt starts from a fresh
    // reader.
    Reader time_only(text);
    time_only.SkipBlanks();
    moment = Moment{DaysFromCivil(2000, 1, 1), 0, "", false};
    if (!ReadTime(time_only, moment) || !ReadZone(time_only, moment)) return std::nullopt;
    time_only.SkipBlanks();
    if (!time_only.AtEnd()) return std::nullopt;
    Normalise(moment);
    return moment;
  }
  in.SkipDateTimeSeparators();
  if (!in.AtEnd()) {
    if (!ReadTime(in, moment) || !ReadZone(in, moment)) return std::nullopt;
    in.SkipBlanks();
    if (!in.AtEnd()) return std::nullopt;
  }
  Normalise(moment);
  return moment;
}

// A number by SQLite's 'auto': Julian day or Unix seconds, to the millisecond.
std::optional<Moment> FromNumber(double number) {
  double julian_millis = 0;
  // The Julian range is tested first, so a number from 0 to 5373484 is read as a day and not as
  // Unix seconds.
  if (number >= 0 && number <= kLastJulianDay) {
    julian_millis = std::nearbyint(number * kMillisPerDay);
  } else if (number >= kFirstUnixSecond && number <= kLastUnixSecond) {
    julian_millis = std::nearbyint(number * 1000.0) + static_cast<double>(kUnixEpochJulianMillis);
  } else {
    return std::nullopt;
  }
  // 2457806.25 days are 212354460000000 ms; less the epoch that is 1487700000000, which is day
  // 17218 and 64800 seconds, 18:00.
  const int64_t millis = static_cast<int64_t>(julian_millis) - kUnixEpochJulianMillis;
  // Rounded down, so -1 second falls on day -1 with 86399 seconds in it rather than on day 0.
  const int64_t day_floor =
      millis >= 0 ? millis / kMillisPerDay : -((kMillisPerDay - 1 - millis) / kMillisPerDay);
  const int64_t in_day = millis - day_floor * kMillisPerDay;
  Moment moment{day_floor, in_day / 1000, "", true};
  if (const int64_t ms = in_day % 1000) {
    char digits[16];
    std::snprintf(digits, sizeof digits, "%03d", static_cast<int>(ms));
    moment.fraction = digits;
    while (moment.fraction.back() == '0') moment.fraction.pop_back();
  }
  return moment;
}

std::optional<std::string> Format(const Moment& moment, bool date_only) {
  int64_t y = 0, m = 0, d = 0;
  CivilFromDays(moment.days, y, m, d);
  // Years can leave the range through a zone offset or an early Julian day, and the four-digit
  // form could not hold them.
  if (y < 0 || y > 9999) return std::nullopt;
  char buffer[32];
  // A date-only field still gets the full form when there is a time of day, so no part of it is
  // lost; a fraction of zeros counts as none.
  if (date_only && moment.seconds == 0 &&
      moment.fraction.find_first_not_of('0') == std::string::npos) {
    std::snprintf(buffer, sizeof buffer, "%04d-%02d-%02d", static_cast<int>(y), static_cast<int>(m),
                  static_cast<int>(d));
    return std::string(buffer);
  }
  std::snprintf(buffer, sizeof buffer, "%04d-%02d-%02d %02d:%02d:%02d", static_cast<int>(y),
                static_cast<int>(m), static_cast<int>(d), static_cast<int>(moment.seconds / 3600),
                static_cast<int>(moment.seconds / 60 % 60), static_cast<int>(moment.seconds % 60));
  std::string text = buffer;
  if (!moment.fraction.empty()) text += "." + moment.fraction;
  return text;
}

}  // namespace

std::optional<std::string> DateFromSqliteForm(const ValueRef& value, bool date_only) {
  std::optional<Moment> moment;
  switch (value.kind) {
    case ValueRef::Kind::kInteger:
      moment = FromNumber(static_cast<double>(value.integer));
      break;
    case ValueRef::Kind::kReal:
      if (std::isfinite(value.real)) moment = FromNumber(value.real);
      break;
    case ValueRef::Kind::kText:
      // Numeric text is settled by its size alone: if FromNumber refuses it, it is not tried as a
      // date.
      if (auto number = ParseNumber(value.bytes)) {
        moment =
            FromNumber(number->IsInt() ? static_cast<double>(number->AsInt()) : number->AsDouble());
      } else {
        moment = FromText(value.bytes);
      }
      break;
    default:
      break;
  }
  if (!moment) return std::nullopt;
  return Format(*moment, date_only);
}

}  // namespace dbupdate::dao
