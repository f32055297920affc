// Small text helpers every layer shares: names compared as automation and
// SQLite compare them (ASCII letters without case), and blanks trimmed off
// a value. Pure functions over the bytes; nothing here can fail.
#pragma once

#include <algorithm>
#include <initializer_list>
#include <string>
#include <string_view>

namespace dbupdate {

// ASCII letters compared without regard to case; every other byte as it is.
inline bool EqualsIgnoringCase(std::string_view a, std::string_view b) {
  const auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c + 32) : c; };
  return std::equal(a.begin(), a.end(), b.begin(), b.end(),
                    [&](char x, char y) { return lower(x) == lower(y); });
}

// The name with its ASCII letters in lower case: equal for two names that
// EqualsIgnoringCase takes for one.
inline std::string FoldedCase(std::string_view name) {
  std::string folded(name);
  for (char& c : folded) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c + 32);
  }
  return folded;
}

// text without the characters of blanks at either end.
inline std::string_view Trimmed(std::string_view text, std::string_view blanks = " \t") {
  const auto first = text.find_first_not_of(blanks);
  if (first == std::string_view::npos) return {};
  return text.substr(first, text.find_last_not_of(blanks) - first + 1);
}

// The pieces one after the other. Where the first piece is a literal, this
// in place of "literal" + text: GCC 12 at -O3 takes that operator for an
// overlapping copy (-Wrestrict).
inline std::string Concatenated(std::initializer_list<std::string_view> pieces) {
  std::string text;
  for (std::string_view piece : pieces) text += piece;
  return text;
}

}  // namespace dbupdate
