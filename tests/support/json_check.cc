/*
 * Checks that a text is one well-formed JSON document by recursive descent. Run reads a value with
 * blanks around it and then demands the end of the text; Value picks the method for the first
 * byte, and Members calls Value again for what is nested. The methods share a byte position and
 * the first problem found, which stays empty for a valid text. Nothing is decoded, and repeated
 * keys are not looked for.
 */
#include "tests/support/json_check.h"

#include <cstdint>

namespace dbupdate::testing {
namespace {

// Holds a view, so the text must outlive the checker. It serves one Run, as the position is not
// set back.
class Checker {
 public:
  explicit Checker(std::string_view text) : text_(text) {}

  std::string Run() {
    Blanks();
    Value();
    Blanks();
    if (problem_.empty() && pos_ != text_.size()) Fail("text after the document");
    return problem_;
  }

 private:
  bool Ok() const { return problem_.empty(); }
  void Fail(const std::string& what) {
    // The first problem wins, since later ones may just follow from it. "[1 2]" gives "expected
    // ']' at byte 3".
    if (Ok()) problem_ = what + " at byte " + std::to_string(pos_);
  }
  bool AtEnd() const { return pos_ >= text_.size(); }
  // The zero at the end matches no token, so callers need no bounds check of their own. A real
  // zero byte reads the same, which is why String asks AtEnd first.
  char Peek() const { return AtEnd() ? '\0' : text_[pos_]; }
  void Blanks() {
    while (!AtEnd() && (Peek() == ' ' || Peek() == '\t' || Peek() == '\n' || Peek() == '\r'))
      ++pos_;
  }
  void Expect(char c) {
    if (Peek() != c) return Fail(std::string("expected '") + c + "'");
    ++pos_;
  }
  void Word(std::string_view word) {
    if (text_.substr(pos_, word.size()) != word) return Fail("bad literal");
    pos_ += word.size();
  }

  void Value() {
    // Stops the descent after a failure, so nested values are not read from a wrong position.
    if (!Ok()) return;
    switch (Peek()) {
      case '{':
        return Members('}', true);
      case '[':
        return Members(']', false);
      case '"':
        return String();
      case 't':
        return Word("true");
      case 'f':
        return Word("false");
      case 'n':
        return Word("null");
      default:
        // Takes whatever starts no other value, so an empty text is reported as "expected a digit
        // at byte 0".
        return Number();
    }
  }

  // An object (keyed) or an array, from its opening bracket.
  void Members(char close, bool keyed) {
    ++pos_;
    Blanks();
    if (Peek() == close) {
      ++pos_;
      return;
    }
    while (Ok()) {
      if (keyed) {
        String();
        Blanks();
        Expect(':');
        Blanks();
      }
      Value();
      Blanks();
      if (Peek() == ',') {
        ++pos_;
        Blanks();
        // A comma demands another member, so "[1,]" fails at byte 3, where the bracket stands in
        // place of a value.
        continue;
      }
      Expect(close);
      return;
    }
  }

  void Digits() {
    if (!(Peek() >= '0' && Peek() <= '9')) return Fail("expected a digit");
    while (Peek() >= '0' && Peek() <= '9') ++pos_;
  }

  void Number() {
    if (Peek() == '-') ++pos_;
    // A leading zero stands alone: in "01" the number ends after the 0, and Run reports the 1 as
    // text after the document.
    if (Peek() == '0') {
      ++pos_;
    } else {
      Digits();
    }
    if (Peek() == '.') {
      ++pos_;
      Digits();
    }
    if (Peek() == 'e' || Peek() == 'E') {
      ++pos_;
      if (Peek() == '+' || Peek() == '-') ++pos_;
      Digits();
    }
  }

  void String() {
    Expect('"');
    while (Ok()) {
      if (AtEnd()) return Fail("unterminated string");
      const auto c = static_cast<unsigned char>(text_[pos_]);
      if (c == '"') {
        ++pos_;
        return;
      }
      if (c < 0x20) return Fail("raw control byte in a string");
      if (c == '\\') {
        Escape();
      } else if (c < 0x80) {
        ++pos_;
      } else {
        Utf8();
      }
    }
  }

  void Escape() {
    ++pos_;
    const char c = Peek();
    if (std::string_view("\"\\/bfnrt").find(c) != std::string_view::npos && c != '\0') {
      ++pos_;
      return;
    }
    // Any four hex digits will do after the u; surrogates are not checked for pairs.
    if (c != 'u') return Fail("bad escape");
    ++pos_;
    for (int i = 0; i < 4; ++i, ++pos_) {
      const char h = Peek();
      if (!((h >= '0' && h <= '9') || (h >= 'a' && h <= 'f') || (h >= 'A' && h <= 'F')))
        return Fail("bad \\u escape");
    }
  }

  // One multi-byte character: its lead byte says how many continuation
  // bytes follow and which values it may take (no overlongs, surrogates or
  // code points past U+10FFFF).
  void Utf8() {
    const auto at = [&](std::size_t i) {
      // Past the end it gives 0, which is no continuation byte, so a character cut short fails the
      // range checks.
      return pos_ + i < text_.size() ? static_cast<unsigned char>(text_[pos_ + i]) : 0;
    };
    const unsigned char lead = at(0);
    int more = 0;
    // The range of the second byte, narrowed for four lead bytes: E0 80 would be overlong and ED
    // A0 a surrogate. For E2 82 AC the full range applies, two bytes follow and the position moves
    // on by 3.
    unsigned char low = 0x80;
    unsigned char high = 0xBF;
    if (lead >= 0xC2 && lead <= 0xDF) {
      more = 1;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
      more = 2;
      if (lead == 0xE0) low = 0xA0;
      if (lead == 0xED) high = 0x9F;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
      more = 3;
      if (lead == 0xF0) low = 0x90;
      if (lead == 0xF4) high = 0x8F;
    } else {
      return Fail("byte that is not UTF-8");
    }
    if (at(1) < low || at(1) > high) return Fail("byte that is not UTF-8");
    for (int i = 2; i <= more; ++i) {
      if (at(i) < 0x80 || at(i) > 0xBF) return Fail("byte that is not UTF-8");
    }
    pos_ += static_cast<std::size_t>(more) + 1;
  }

  std::string_view text_;
  std::size_t pos_ = 0;
  std::string problem_;
};

}  // namespace

std::string JsonProblem(std::string_view text) { return Checker(text).Run(); }

}  // namespace dbupdate::testing
