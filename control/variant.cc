/*
 * Converts a value that is empty, a Boolean, a 32-bit integer or text into one of the other kinds.
 * CoerceLike picks the conversion from the kind of an example value. Text must be a number as a
 * whole, or True or False for a Boolean, else a type mismatch is thrown; an empty value becomes
 * "", false or 0.
 */
#include "dbupdate/variant.h"

#include <string_view>

#include "common/text.h"
#include "dbupdate/error.h"
#include "dbupdate/error_numbers.h"
#include "messages/number_text.h"

namespace dbupdate {
namespace {

[[noreturn]] void TypeMismatch(std::string_view text, std::string_view kind) {
  throw Error(kErrTypeMismatch,
              "Type mismatch: \"" + std::string(text) + "\" is not " + std::string(kind));
}

// The whole text as a number; Error 13 when any of it is not.
double WholeNumber(std::string_view text, std::string_view kind) {
  const std::string_view trimmed = Trimmed(text);
  const LeadingNumber number = ReadLeadingNumber(trimmed);
  // A number that ends early leaves characters over: "3x" reads 1 of 2. Length 0 is tested apart,
  // since blank text trims to size 0 and would pass the comparison.
  if (number.length == 0 || number.length != trimmed.size()) TypeMismatch(text, kind);
  return number.value;
}

}  // namespace

std::string ToText(const Variant& value) {
  if (const auto* b = std::get_if<bool>(&value)) return *b ? "True" : "False";
  if (const auto* n = std::get_if<int32_t>(&value)) return std::to_string(*n);
  if (const auto* s = std::get_if<std::string>(&value)) return *s;
  return {};
}

bool ToBoolean(const Variant& value) {
  if (const auto* b = std::get_if<bool>(&value)) return *b;
  if (const auto* n = std::get_if<int32_t>(&value)) return *n != 0;
  if (const auto* s = std::get_if<std::string>(&value)) {
    const std::string_view trimmed = Trimmed(*s);
    // The words come first, in either case; other text must be a number, so "-1" is true and "yes"
    // is an error.
    if (EqualsIgnoringCase(trimmed, "True")) return true;
    if (EqualsIgnoringCase(trimmed, "False")) return false;
    return WholeNumber(*s, "a Boolean") != 0;
  }
  return false;
}

int32_t ToInt32(const Variant& value) {
  // True is -1, as in automation, not the 1 of C++.
  if (const auto* b = std::get_if<bool>(&value)) return *b ? -1 : 0;
  if (const auto* n = std::get_if<int32_t>(&value)) return *n;
  if (const auto* s = std::get_if<std::string>(&value)) {
    return RoundToInt32(WholeNumber(*s, "a number"));
  }
  return 0;
}

Variant CoerceLike(const Variant& value, const Variant& like) {
  if (std::holds_alternative<bool>(like)) return ToBoolean(value);
  if (std::holds_alternative<int32_t>(like)) return ToInt32(value);
  if (std::holds_alternative<std::string>(like)) return ToText(value);
  // An empty example names no kind, so the value stays as it is.
  return value;
}

}  // namespace dbupdate
