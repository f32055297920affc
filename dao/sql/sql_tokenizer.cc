/*
 * Cuts SQL text into tokens and answers questions about single tokens. Tokenize asks one Scanner
 * for tokens until the end token arrives; for each, the scanner skips blanks and comments, picks a
 * scan routine from the first characters, and lets it move the shared position pos_ just past the
 * token. Token texts are views into the caller's text, which must outlive them. Input that fits no
 * rule ends in ThrowSyntaxError, so a caller gets the whole list or none. Unquote relies on the
 * quoting the scanner has checked, while IsKeyword and IsReserved accept bare words only.
 */
#include "dao/sql/sql_tokenizer.h"

#include <algorithm>
#include <array>

#include "dao/error_source.h"
#include "dbupdate/error.h"

namespace dbupdate::dao::sql {
namespace {

// Keywords that SQLite's grammar never falls back to a name for, sorted
// for a binary search; the order is checked when the file compiles.
constexpr std::array<std::string_view, 58> kReserved = {
    "ADD",     "ALL",        "ALTER",       "AND",     "AS",       "AUTOINCREMENT",
    "BETWEEN", "CASE",       "CHECK",       "COLLATE", "COMMIT",   "CONSTRAINT",
    "CREATE",  "DEFAULT",    "DEFERRABLE",  "DELETE",  "DISTINCT", "DROP",
    "ELSE",    "ESCAPE",     "EXCEPT",      "EXISTS",  "FOREIGN",  "FROM",
    "GROUP",   "HAVING",     "IN",          "INDEX",   "INSERT",   "INTERSECT",
    "INTO",    "IS",         "ISNULL",      "JOIN",    "LIMIT",    "NOT",
    "NOTHING", "NOTNULL",    "NULL",        "ON",      "OR",       "ORDER",
    "PRIMARY", "REFERENCES", "RETURNING",   "SELECT",  "SET",      "TABLE",
    "THEN",    "TO",         "TRANSACTION", "UNION",   "UNIQUE",   "UPDATE",
    "USING",   "VALUES",     "WHEN",        "WHERE",
};
// The array size must change with the list: a spare slot would hold an empty view after WHERE and
// fail this check.
static_assert(std::is_sorted(kReserved.begin(), kReserved.end()));

// SQLite's character classes are ASCII ones whatever the locale; every
// byte of a multi-byte UTF-8 character counts as a letter.
bool IsDigit(char c) { return c >= '0' && c <= '9'; }
bool IsAsciiLetter(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
bool IsHexDigit(char c) { return IsDigit(c) || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F'); }
// Takes an unsigned char because a plain char may be signed, and a UTF-8 byte would then be
// negative and fail the 0x80 test.
bool IsIdStart(unsigned char c) {
  return IsAsciiLetter(static_cast<char>(c)) || c == '_' || c >= 0x80;
}
bool IsIdChar(unsigned char c) { return IsIdStart(c) || IsDigit(static_cast<char>(c)) || c == '$'; }
char AsciiUpper(char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c; }

// Orders an upper-case keyword against a word of any case.
bool KeywordLess(std::string_view keyword, std::string_view word) {
  return std::lexicographical_compare(keyword.begin(), keyword.end(), word.begin(), word.end(),
                                      [](char a, char b) { return AsciiUpper(a) < AsciiUpper(b); });
}

// Walks the text once, producing one token per call.
class Scanner {
 public:
  explicit Scanner(std::string_view sql) : sql_(sql) {}

  // At the end of the text this gives an empty kEnd token with begin and end both at sql_.size(),
  // and would do so again on further calls.
  Token Next() {
    SkipBlanksAndComments();
    std::size_t begin = pos_;
    TokenKind kind = pos_ >= sql_.size() ? TokenKind::kEnd : ScanToken();
    return Token{kind, begin, pos_, sql_.substr(begin, pos_ - begin)};
  }

 private:
  // Reads as NUL past the end, so callers can look ahead without bounds checks; NUL is no digit,
  // letter or quote, which also stops their loops.
  char At(std::size_t i) const { return i < sql_.size() ? sql_[i] : '\0'; }

  void SkipBlanksAndComments() {
    while (pos_ < sql_.size()) {
      char c = sql_[pos_];
      if (c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f') {
        ++pos_;
      } else if (c == '-' && At(pos_ + 1) == '-') {
        std::size_t eol = sql_.find('\n', pos_);
        pos_ = eol == std::string_view::npos ? sql_.size() : eol + 1;
      } else if (c == '/' && At(pos_ + 1) == '*') {
        // SQLite accepts a block comment left open at the end of the text.
        std::size_t close = sql_.find("*/", pos_ + 2);
        pos_ = close == std::string_view::npos ? sql_.size() : close + 2;
      } else {
        return;
      }
    }
  }

  TokenKind ScanToken() {
    char c = sql_[pos_];
    // Must come before the word test, since x is a letter too: x'0A' is a blob, but xy is a word.
    if ((c == 'x' || c == 'X') && At(pos_ + 1) == '\'') return ScanBlob();
    if (IsIdStart(static_cast<unsigned char>(c))) return ScanWord();
    // A dot starts a number only when a digit follows: .5 is one token, while the dot in h.i is
    // left to ScanOperator.
    if (IsDigit(c) || (c == '.' && IsDigit(At(pos_ + 1)))) return ScanNumber();
    switch (c) {
      case '"':
      case '`':
        ScanQuoted(c);
        return TokenKind::kQuotedName;
      case '[':
        ScanBracketed();
        return TokenKind::kQuotedName;
      case '\'':
        ScanQuoted(c);
        return TokenKind::kString;
      case '?':
      case ':':
      case '@':
      case '$':
      case '#':
        return ScanVariable();
      default:
        ScanOperator();
        return TokenKind::kOperator;
    }
  }

  TokenKind ScanWord() {
    while (pos_ < sql_.size() && IsIdChar(static_cast<unsigned char>(sql_[pos_]))) ++pos_;
    return TokenKind::kWord;
  }

  void ScanQuoted(char quote) {
    // Keeps the opening quote's offset, so an unterminated text is reported where it starts. For
    // 'it''s' the first quote found is followed by another, so the search goes on past both and
    // stops at the last.
    std::size_t begin = pos_++;
    while (true) {
      std::size_t close = sql_.find(quote, pos_);
      if (close == std::string_view::npos) {
        ThrowSyntaxError(sql_, begin,
                         std::string("unterminated quoted text starting with ") + quote);
      }
      pos_ = close + 1;
      if (At(pos_) != quote) return;
      ++pos_;  // a doubled quote stands for one quote inside the text
    }
  }

  void ScanBracketed() {
    std::size_t close = sql_.find(']', pos_);
    if (close == std::string_view::npos) ThrowSyntaxError(sql_, pos_, "unterminated [name]");
    pos_ = close + 1;
  }

  TokenKind ScanBlob() {
    std::size_t begin = pos_;
    pos_ += 2;
    while (IsHexDigit(At(pos_))) ++pos_;
    // pos_ - begin - 2 is the count of digits: x'ABC' has 3 and fails, X'' has 0 and passes. A
    // missing closing quote fails the first test, as does a character that is no hex digit.
    if (At(pos_) != '\'' || (pos_ - begin - 2) % 2 != 0) {
      ThrowSyntaxError(sql_, begin,
                       "malformed blob literal: expected an even number of hex digits");
    }
    ++pos_;
    return TokenKind::kBlob;
  }

  // Digits with single underscores between them, as newer SQLite allows.
  void ScanDigits(bool hex) {
    auto is_digit = [hex](char c) { return hex ? IsHexDigit(c) : IsDigit(c); };
    // An underscore counts only with a digit on both sides. In 1__0 the scan stops at the first
    // underscore, and ScanNumber then rejects the number.
    while (is_digit(At(pos_)) ||
           (At(pos_) == '_' && is_digit(At(pos_ + 1)) && pos_ > 0 && is_digit(sql_[pos_ - 1]))) {
      ++pos_;
    }
  }

  TokenKind ScanNumber() {
    std::size_t begin = pos_;
    // Without a hex digit after it, 0x is no prefix: the decimal branch reads the 0, stops at the
    // x, and the check at the end throws.
    if (sql_[pos_] == '0' && (At(pos_ + 1) == 'x' || At(pos_ + 1) == 'X') &&
        IsHexDigit(At(pos_ + 2))) {
      pos_ += 2;
      ScanDigits(true);
    } else {
      ScanDigits(false);
      if (At(pos_) == '.') {
        ++pos_;
        ScanDigits(false);
      }
      // Holds the character after a possible e, which may be a sign or already the exponent's
      // first digit. The e is consumed only when a digit follows, directly or after the sign, so
      // 1e is left at the e and fails below.
      char sign = At(pos_ + 1);
      if ((At(pos_) == 'e' || At(pos_) == 'E') &&
          (IsDigit(sign) || ((sign == '+' || sign == '-') && IsDigit(At(pos_ + 2))))) {
        pos_ += IsDigit(sign) ? 1 : 2;
        ScanDigits(false);
      }
    }
    // A number may not run straight into a name: 12abc is an error, not the number 12 and the word
    // abc.
    if (IsIdChar(static_cast<unsigned char>(At(pos_)))) {
      ThrowSyntaxError(sql_, begin, "malformed number");
    }
    return TokenKind::kNumber;
  }

  TokenKind ScanVariable() {
    std::size_t begin = pos_++;
    if (sql_[begin] == '?') {
      while (IsDigit(At(pos_))) ++pos_;
      return TokenKind::kVariable;
    }
    while (IsIdChar(static_cast<unsigned char>(At(pos_)))) ++pos_;
    // Only ? may stand alone; the other prefixes need at least one name character, so a lone colon
    // is an error.
    if (pos_ == begin + 1) ThrowSyntaxError(sql_, begin, "malformed parameter name");
    return TokenKind::kVariable;
  }

  // One of ( ) , ; . + * / % & ~ alone, or the longest of - -> ->> = == < <=
  // <> << > >= >> | || and !=.
  void ScanOperator() {
    char c = sql_[pos_];
    char next = At(pos_ + 1);
    std::size_t size = 1;
    // Longer operators are tried first, so a->>b gives one ->> token rather than -> and >.
    if (c == '-' && next == '>') {
      size = At(pos_ + 2) == '>' ? 3 : 2;
    } else if ((c == '=' && next == '=') ||
               (c == '<' && (next == '=' || next == '>' || next == '<')) ||
               (c == '>' && (next == '=' || next == '>')) || (c == '|' && next == '|') ||
               (c == '!' && next == '=')) {
      size = 2;
    } else if (std::string_view("(),;.+-*/%=<>&|~").find(c) == std::string_view::npos) {
      ThrowSyntaxError(sql_, pos_, "unexpected character \"" + std::string(1, c) + "\"");
    }
    pos_ += size;
  }

  std::string_view sql_;
  std::size_t pos_ = 0;
};

}  // namespace

std::vector<Token> Tokenize(std::string_view sql) {
  std::vector<Token> tokens;
  tokens.reserve(sql.size() / 4 + 1);  // about what CREATE statements hold; saves regrowing
  Scanner scanner(sql);
  do {
    tokens.push_back(scanner.Next());
  } while (tokens.back().kind != TokenKind::kEnd);
  return tokens;
}

std::string Unquote(const Token& token) {
  std::string_view text = token.text;
  if (token.kind != TokenKind::kQuotedName && token.kind != TokenKind::kString) {
    return std::string(text);
  }
  // Safe to slice for tokens from Tokenize, whose quoted kinds hold both delimiters and so have at
  // least two characters.
  std::string_view inner = text.substr(1, text.size() - 2);
  // Brackets have no doubling, so [a""b] stands for a""b unchanged.
  if (text[0] == '[') return std::string(inner);
  std::string name;
  name.reserve(inner.size());
  // Each quote inside stands doubled: copy up to and including the first of
  // the pair, then skip the second.
  for (std::size_t at = inner.find(text[0]); at != std::string_view::npos;
       at = inner.find(text[0])) {
    // With a""b inside double quotes, at is 1: a" is appended, three characters are dropped, and b
    // is left for the final append.
    name += inner.substr(0, at + 1);
    inner.remove_prefix(at + 2);
  }
  return name += inner;
}

bool IsKeyword(const Token& token, std::string_view keyword) {
  // Equal lengths keep the loop's index inside both texts and stop PRIMARYX from matching PRIMARY.
  if (token.kind != TokenKind::kWord || token.text.size() != keyword.size()) return false;
  for (std::size_t i = 0; i < keyword.size(); ++i) {
    if (AsciiUpper(token.text[i]) != keyword[i]) return false;
  }
  return true;
}

bool IsReserved(const Token& token) {
  if (token.kind != TokenKind::kWord) return false;
  // lower_bound finds the first keyword not less than the word, which need not be equal: key lands
  // on LIMIT, and the IsKeyword test then rejects it.
  auto it = std::lower_bound(kReserved.begin(), kReserved.end(), token.text, KeywordLess);
  return it != kReserved.end() && IsKeyword(token, *it);
}

void ThrowSyntaxError(std::string_view sql, std::size_t offset, std::string_view message) {
  std::size_t line = 1;
  std::size_t column = 1;
  // Both counts start at 1 and offset is in bytes. For "ñ 12abc" the offset is 3, but the two
  // bytes of ñ count once, which gives column 3.
  for (std::size_t i = 0; i < offset && i < sql.size(); ++i) {
    if (sql[i] == '\n') {
      ++line;
      column = 1;
    } else if ((static_cast<unsigned char>(sql[i]) & 0xC0) != 0x80) {
      ++column;  // count characters, not the continuation bytes of UTF-8
    }
  }
  throw Error(kSyntaxError,
              "Syntax error in SQL definition at line " + std::to_string(line) + ", column " +
                  std::to_string(column) + ": " + std::string(message) + ".",
              kErrorSource);
}

}  // namespace dbupdate::dao::sql
