/*
 * Turns the start of a text into a double with a count of characters used, and a double into a
 * 32-bit integer. The reader finds the end of the number by its own scan and hands just that
 * stretch to from_chars. A magnitude beyond double becomes zero or HUGE_VAL rather than an error;
 * RoundToInt32 is where an unusable value is refused.
 */
#include "messages/number_text.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <string>

#include "dbupdate/error.h"
#include "dbupdate/error_numbers.h"

namespace dbupdate {
namespace {

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

std::size_t SkipDigits(std::string_view text, std::size_t i) {
  while (i < text.size() && IsDigit(text[i])) ++i;
  return i;
}

// For a number out of double's range: true when it is too close to zero
// rather than too large (a negative exponent, or no non-zero whole digit).
bool TooSmall(std::string_view number) {
  const std::size_t e = number.find_first_of("eE");
  if (e != std::string_view::npos && e + 1 < number.size() && number[e + 1] == '-') return true;
  // A missing mark gives npos, the largest size_t, so min picks whichever mark comes first, or the
  // whole text.
  const std::string_view whole = number.substr(0, std::min(e, number.find('.')));
  return whole.find_first_not_of('0') == std::string_view::npos;
}

}  // namespace

LeadingNumber ReadLeadingNumber(std::string_view text) {
  std::size_t i = 0;
  while (i < text.size() && (text[i] == ' ' || text[i] == '\t')) ++i;
  bool negative = false;
  if (i < text.size() && (text[i] == '+' || text[i] == '-')) negative = text[i++] == '-';
  const std::size_t mantissa = i;
  std::size_t end = SkipDigits(text, i);
  bool has_digits = end > mantissa;
  if (end < text.size() && text[end] == '.') {
    const std::size_t fraction_end = SkipDigits(text, end + 1);
    has_digits = has_digits || fraction_end > end + 1;
    end = fraction_end;
  }
  // A sign or a point alone is no number, and the blanks already passed are not counted.
  if (!has_digits) return {};
  if (end < text.size() && (text[end] == 'e' || text[end] == 'E')) {
    std::size_t exponent = end + 1;
    if (exponent < text.size() && (text[exponent] == '+' || text[exponent] == '-')) ++exponent;
    const std::size_t exponent_end = SkipDigits(text, exponent);
    // The exponent counts only with a digit: "1e" ends after the 1, with length 1.
    if (exponent_end > exponent) end = exponent_end;
  }
  // from_chars wants a leading digit, so ".5" is read as "0.5".
  std::string digits = text[mantissa] == '.' ? "0" : "";
  digits.append(text.substr(mantissa, end - mantissa));
  double value = 0;
  const auto result = std::from_chars(digits.data(), digits.data() + digits.size(), value);
  if (result.ec == std::errc::result_out_of_range) value = TooSmall(digits) ? 0.0 : HUGE_VAL;
  return {negative ? -value : value, end};
}

int32_t RoundToInt32(double value) {
  const double floor = std::floor(value);
  const double rest = value - floor;
  double rounded = rest > 0.5 ? floor + 1 : floor;
  // floor is the lower neighbour for negatives too: -2.5 has floor -3, which is odd, so it goes up
  // to -2.
  if (rest == 0.5 && std::fmod(floor, 2.0) != 0) rounded = floor + 1;
  // Written as a negated range so that NaN, which fails both comparisons, throws as well.
  if (!(rounded >= -2147483648.0 && rounded <= 2147483647.0)) {
    throw Error(kErrOverflow, "Overflow: " + std::to_string(value) + " does not fit 32 bits");
  }
  return static_cast<int32_t>(rounded);
}

}  // namespace dbupdate
