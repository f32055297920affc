// A walk through the tokens of one CREATE statement with the checks its
// grammar makes at each step. Every check that fails throws Error 3000 that
// names the position, what was expected and what was found instead.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "dao/sql/sql_tokenizer.h"

namespace dbupdate::dao::sql {

// Tokens [first, end) of the statement.
struct TokenRange {
  std::size_t first = 0;
  std::size_t end = 0;
  bool empty() const { return first == end; }
};

// Where an expression that SkipExpression passes over ends.
enum class ExpressionEnd {
  kCloseParen,  // before the ")" that closes the enclosing parenthesis
  kListItem,    // before the "," or ")" that ends an item of a parenthesised list
  kStatement,   // before ";" or the end of the text
};

class TokenCursor {
 public:
  explicit TokenCursor(std::string_view sql) : sql_(sql), tokens_(Tokenize(sql)) {}

  const Token& Peek(std::size_t ahead = 0) const;
  const Token& At(std::size_t index) const { return tokens_[index]; }
  const Token& Next();
  std::size_t index() const { return pos_; }

  bool AtKeyword(std::string_view keyword, std::size_t ahead = 0) const {
    return IsKeyword(Peek(ahead), keyword);
  }
  bool AcceptKeyword(std::string_view keyword);
  void ExpectKeyword(std::string_view keyword);
  bool AtOperator(std::string_view op) const { return IsOperator(Peek(), op); }
  bool AcceptOperator(std::string_view op);
  void ExpectOperator(std::string_view op);
  bool AtEndOfStatement() const;
  // An optional ";" and then nothing but comments.
  void ExpectEndOfStatement();

  // A token SQLite takes as a name: quoted, a string, or a bare word that is
  // not a reserved keyword.
  static bool IsName(const Token& token);
  static bool IsOperator(const Token& token, std::string_view op);
  // The unquoted name at the cursor; what says what kind of name is wanted.
  std::string ExpectName(std::string_view what);

  // Moves past everything up to the given end, parentheses balanced inside.
  void SkipExpression(ExpressionEnd end);
  // "(" expression ")": returns the tokens between the parentheses, at least
  // one; what names the expression for the error.
  TokenRange Parenthesized(std::string_view what);
  // The source text from the first token of range to the end of its last,
  // exactly as written.
  std::string Verbatim(TokenRange range) const;

  [[noreturn]] void Fail(std::string_view expected) const { FailAt(pos_, expected); }
  [[noreturn]] void FailAt(std::size_t index, std::string_view expected) const;

 private:
  std::string_view sql_;
  std::vector<Token> tokens_;
  std::size_t pos_ = 0;
};

}  // namespace dbupdate::dao::sql
