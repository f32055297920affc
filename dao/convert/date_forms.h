// Dates as SQLite's date and time functions read them, written in the one
// form a date field holds: 'YYYY-MM-DD HH:MM:SS' in UTC, the fraction of a
// second kept as written, or 'YYYY-MM-DD' alone for a date-only field when
// there is no time of day. Used where a field's type changes to a date.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "dao/convert/value_conversion.h"

namespace dbupdate::dao {

// The date a value names, or nothing when it names none:
// - a text in ISO 8601: 'YYYY-MM-DD', then blanks or 'T' and
//   'HH:MM[:SS[.fraction]]', then 'Z' or an offset '+HH:MM' / '-HH:MM'
//   (taken to UTC); a time alone falls on 2000-01-01; blanks around it are
//   passed over;
// - a number, or a text that is one, read by size as SQLite's 'auto' does:
//   a Julian day from 0 to 5373484.499999, else Unix seconds; to the
//   millisecond, as SQLite counts.
// Years run from 0000 to 9999, and days must exist in their month.
std::optional<std::string> DateFromSqliteForm(const ValueRef& value, bool date_only);

// Days from 1970-01-01 of a proleptic Gregorian date, and back.
int64_t DaysFromCivil(int64_t y, int64_t m, int64_t d);
void CivilFromDays(int64_t z, int64_t& y, int64_t& m, int64_t& d);

}  // namespace dbupdate::dao
