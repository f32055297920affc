// SQLite's token rules for the CREATE statements kept in a schema: splits a
// statement into tokens with their source offsets, so callers can slice the
// verbatim text back out. Throws Error 3000 on text SQLite would not accept.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "dbupdate/error_numbers.h"

namespace dbupdate::dao::sql {

inline constexpr int kSyntaxError = kErrDatabaseReserved;

enum class TokenKind {
  kWord,        // bare identifier or keyword: letters, digits, _, $, any non-ASCII byte
  kQuotedName,  // "x", [x] or `x`
  kString,      // 'x'
  kBlob,        // x'0A1B'
  kNumber,      // 12, 1.5e-3, .5, 0x1F, 1_000
  kVariable,    // ?1, :name, @name, $name
  kOperator,    // ( ) , ; . + - * / % = == < <= <> << > >= >> != & | || ~ -> ->>
  kEnd,         // after the last token
};

struct Token {
  TokenKind kind = TokenKind::kEnd;
  std::size_t begin = 0;  // byte offset of the first character
  std::size_t end = 0;    // byte offset just past the last character
  std::string_view text;  // the source text of the token, quotes included
};

// All tokens of sql in order, comments and white space dropped, followed by
// one kEnd token at sql.size().
std::vector<Token> Tokenize(std::string_view sql);

// The name a token stands for: quotes removed and doubled quotes made single
// for quoted names and strings; the text itself for anything else.
std::string Unquote(const Token& token);

// True when token is the bare word keyword, compared without regard to case
// (keyword is given in upper case).
bool IsKeyword(const Token& token, std::string_view keyword);

// True when token is a bare keyword that SQLite never takes as a name
// (SELECT, PRIMARY, NOT, ...); the keywords it falls back to names for
// (KEY, DESC, REPLACE, ...) are not reserved.
bool IsReserved(const Token& token);

// Throws Error 3000 describing the line and column of offset in sql.
[[noreturn]] void ThrowSyntaxError(std::string_view sql, std::size_t offset,
                                   std::string_view message);

}  // namespace dbupdate::dao::sql
