#include "dao/sql/type_text.h"

#include <array>
#include <cctype>
#include <vector>

#include "common/text.h"
#include "dao/sql/sql_tokenizer.h"
#include "dbupdate/error.h"

namespace dbupdate::dao::sql {
namespace {

// The characters SQLite takes as opening a quote; "]" is none.
bool IsQuote(char c) { return c == '"' || c == '\'' || c == '`' || c == '['; }

bool IsBlank(char c) { return std::isspace(static_cast<unsigned char>(c)) != 0; }

bool EndsWithWord(std::string_view text, std::string_view word) {
  return text.size() >= word.size() &&
         EqualsIgnoringCase(text.substr(text.size() - word.size()), word);
}

void DropTrailingBlanks(std::string_view& text) {
  while (!text.empty() && IsBlank(text.back())) text.remove_suffix(1);
}

// SQLite's grammar reads GENERATED ALWAYS into the type's words and takes
// them off again by characters: any type of 16 or more ending in ALWAYS.
std::string_view WithoutGeneratedAlways(std::string_view span) {
  if (span.size() < 16 || !EndsWithWord(span, "always")) return span;
  span.remove_suffix(6);
  DropTrailingBlanks(span);
  if (span.size() >= 9 && EndsWithWord(span, "generated")) {
    span.remove_suffix(9);
    DropTrailingBlanks(span);
  }
  return span;
}

// A span quoted as a whole, with no quote character inside, loses its first
// and last characters, whatever they are.
std::string_view WithoutOuterQuotes(std::string_view span) {
  if (span.size() < 2 || !IsQuote(span.front())) return span;
  for (std::size_t i = 1; i + 1 < span.size(); ++i) {
    if (IsQuote(span[i])) return span;
  }
  return span.substr(1, span.size() - 2);
}

// A text that starts with a quote keeps what that quote holds, and nothing after it.
std::string Dequoted(std::string_view text) {
  if (text.empty() || !IsQuote(text.front())) return std::string(text);
  const char close = text.front() == '[' ? ']' : text.front();
  std::string out;
  for (std::size_t i = 1; i < text.size(); ++i) {
    if (text[i] != close) {
      out += text[i];
    } else if (i + 1 < text.size() && text[i + 1] == close) {
      out += close;
      ++i;
    } else {
      break;
    }
  }
  return out;
}

std::string Standard(std::string_view trimmed) {
  static constexpr std::array<const char*, 6> kTypes{"INT",  "INTEGER", "REAL",
                                                     "TEXT", "BLOB",    "ANY"};
  if (trimmed.size() < 3) return "";
  const std::string_view bare = WithoutOuterQuotes(trimmed);
  for (const char* type : kTypes) {
    if (EqualsIgnoringCase(bare, type)) return type;
  }
  return "";
}

std::string TypeText(std::string_view trimmed) {
  std::string standard = Standard(trimmed);
  if (!standard.empty()) return standard;
  return Dequoted(trimmed.size() < 3 ? trimmed : WithoutOuterQuotes(trimmed));
}

}  // namespace

std::string_view KeptTypeText(std::string_view span) { return WithoutGeneratedAlways(span); }

std::string SqliteTypeText(std::string_view span) { return TypeText(WithoutGeneratedAlways(span)); }

std::string StandardType(std::string_view span) { return Standard(WithoutGeneratedAlways(span)); }

std::string TypeWords(std::string_view written) {
  const std::string_view trimmed = WithoutGeneratedAlways(written);
  // A quoted first word: SQLite's type is one name, already without quotes.
  if (!trimmed.empty() && IsQuote(trimmed.front())) return TypeText(trimmed);
  std::vector<Token> tokens;
  try {
    tokens = Tokenize(trimmed);
  } catch (const Error&) {
    return std::string(trimmed);
  }
  std::string words;
  bool in_size = false;
  for (const auto& token : tokens) {
    if (token.kind == TokenKind::kEnd) break;
    const bool is_name = token.kind == TokenKind::kWord || token.kind == TokenKind::kQuotedName ||
                         token.kind == TokenKind::kString;
    if (token.kind == TokenKind::kOperator && token.text == "(") in_size = true;
    if (is_name && !in_size && !words.empty()) words += ' ';
    words += is_name ? Unquote(token) : std::string(token.text);
  }
  return words;
}

}  // namespace dbupdate::dao::sql
