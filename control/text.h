// Small text helpers shared by the control's parsers and lookups: names
// compared as automation compares them, and blanks trimmed off a value.
#pragma once

#include <algorithm>
#include <cctype>
#include <string_view>

namespace dbupdate {

// ASCII letters compared without regard to case, as automation names are.
inline bool EqualsIgnoringCase(std::string_view a, std::string_view b) {
  return std::equal(a.begin(), a.end(), b.begin(), b.end(), [](char x, char y) {
    return std::tolower(static_cast<unsigned char>(x)) ==
           std::tolower(static_cast<unsigned char>(y));
  });
}

// text without the characters of blanks at either end.
inline std::string_view Trimmed(std::string_view text, std::string_view blanks = " \t") {
  const auto first = text.find_first_not_of(blanks);
  if (first == std::string_view::npos) return {};
  return text.substr(first, text.find_last_not_of(blanks) - first + 1);
}

}  // namespace dbupdate
