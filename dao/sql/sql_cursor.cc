/*
 * Steps through a token list closed by an end token and turns each check of the grammar into a
 * step forward or a syntax error. Accept calls move only on a match and Expect calls throw without
 * one; both work on a single shared position that never passes the end token. Expressions are not
 * parsed: SkipExpression only balances their parentheses, and Verbatim cuts their text out of the
 * source by token offsets.
 */
#include "dao/sql/sql_cursor.h"

namespace dbupdate::dao::sql {
namespace {

constexpr std::size_t kMaxQuotedLength = 40;

std::string Describe(const Token& token) {
  if (token.kind == TokenKind::kEnd) return "the end of the text";
  // A found token of 50 characters is shown as its first 40 and an ellipsis.
  std::string_view text = token.text.substr(0, kMaxQuotedLength);
  return "\"" + std::string(text) + (text.size() < token.text.size() ? "...\"" : "\"");
}

}  // namespace

const Token& TokenCursor::Peek(std::size_t ahead) const {
  std::size_t index = pos_ + ahead;
  return index < tokens_.size() ? tokens_[index] : tokens_.back();
}

const Token& TokenCursor::Next() {
  const Token& token = tokens_[pos_];
  if (token.kind != TokenKind::kEnd) ++pos_;
  return token;
}

bool TokenCursor::AcceptKeyword(std::string_view keyword) {
  if (!AtKeyword(keyword)) return false;
  Next();
  return true;
}

void TokenCursor::ExpectKeyword(std::string_view keyword) {
  if (!AcceptKeyword(keyword)) Fail(keyword);
}

bool TokenCursor::AcceptOperator(std::string_view op) {
  if (!AtOperator(op)) return false;
  Next();
  return true;
}

void TokenCursor::ExpectOperator(std::string_view op) {
  if (!AcceptOperator(op)) Fail("\"" + std::string(op) + "\"");
}

bool TokenCursor::AtEndOfStatement() const {
  return Peek().kind == TokenKind::kEnd || AtOperator(";");
}

void TokenCursor::ExpectEndOfStatement() {
  AcceptOperator(";");
  if (Peek().kind != TokenKind::kEnd) Fail("the end of the statement");
}

bool TokenCursor::IsName(const Token& token) {
  return token.kind == TokenKind::kQuotedName || token.kind == TokenKind::kString ||
         (token.kind == TokenKind::kWord && !IsReserved(token));
}

bool TokenCursor::IsOperator(const Token& token, std::string_view op) {
  return token.kind == TokenKind::kOperator && token.text == op;
}

std::string TokenCursor::ExpectName(std::string_view what) {
  if (!IsName(Peek())) Fail(what);
  return Unquote(Next());
}

// Stops on the ending token without consuming it, so an empty expression leaves the position where
// it was and the caller has to test for that. A comma ends a list item only at depth 0: in "f(a,
// b), c" it is the second comma.
void TokenCursor::SkipExpression(ExpressionEnd end) {
  std::size_t depth = 0;
  for (;; Next()) {
    const Token& token = Peek();
    bool top = depth == 0;
    if (token.kind == TokenKind::kEnd || IsOperator(token, ";")) {
      if (top && end == ExpressionEnd::kStatement) return;
      Fail("\")\"");
    }
    if (IsOperator(token, "(")) {
      ++depth;
    } else if (IsOperator(token, ")")) {
      if (top && end == ExpressionEnd::kStatement) Fail("the end of the statement");
      if (top) return;
      --depth;
    } else if (top && end == ExpressionEnd::kListItem && IsOperator(token, ",")) {
      return;
    }
  }
}

TokenRange TokenCursor::Parenthesized(std::string_view what) {
  ExpectOperator("(");
  TokenRange range{pos_, pos_};
  SkipExpression(ExpressionEnd::kCloseParen);
  range.end = pos_;
  if (range.empty()) Fail(what);
  ExpectOperator(")");
  return range;
}

// The range must hold at least one token, as its last is read at end - 1.
std::string TokenCursor::Verbatim(TokenRange range) const {
  std::size_t begin = tokens_[range.first].begin;
  return std::string(sql_.substr(begin, tokens_[range.end - 1].end - begin));
}

// Takes an index so that a caller can blame a token the cursor has already passed.
void TokenCursor::FailAt(std::size_t index, std::string_view expected) const {
  const Token& token = index < tokens_.size() ? tokens_[index] : tokens_.back();
  ThrowSyntaxError(sql_, token.begin,
                   "expected " + std::string(expected) + ", found " + Describe(token));
}

}  // namespace dbupdate::dao::sql
