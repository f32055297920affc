/*
 * Copies the text through and replaces only the tokens that can refer to the column, so whatever
 * lies between them, blanks and comments included, comes out exactly as it was.
 */
#include "dao/sql/column_rename.h"

#include <vector>

#include "dao/sql/sql_quote.h"
#include "dao/sql/sql_tokenizer.h"

namespace dbupdate::dao {

namespace {

bool IsOperator(const sql::Token& token, std::string_view text) {
  return token.kind == sql::TokenKind::kOperator && token.text == text;
}

}  // namespace

std::string RenameColumnReferences(std::string_view text, std::string_view from,
                                   std::string_view to, bool after_parenthesis) {
  const std::vector<sql::Token> tokens = sql::Tokenize(text);
  std::string out;
  size_t copied = 0;
  bool looking = !after_parenthesis;
  // The last token, which marks the end of the text, is not examined; this keeps tokens[i + 1] in
  // range.
  for (size_t i = 0; i + 1 < tokens.size(); ++i) {
    const sql::Token& token = tokens[i];
    if (!looking) {
      looking = IsOperator(token, "(");
      continue;
    }
    // String tokens are left out, so 'b' stays a value when b is renamed.
    const bool name_like = token.kind == sql::TokenKind::kQuotedName ||
                           (token.kind == sql::TokenKind::kWord && !sql::IsReserved(token));
    if (!name_like || !SameName(sql::Unquote(token), from)) continue;
    // A function name, a table qualifier, a collation or a constraint's name is no column.
    const sql::Token& next = tokens[i + 1];
    // In t.b the t is passed over because a dot follows, while b itself is renamed.
    if (IsOperator(next, "(") || IsOperator(next, ".")) continue;
    if (i > 0 &&
        (sql::IsKeyword(tokens[i - 1], "COLLATE") || sql::IsKeyword(tokens[i - 1], "CONSTRAINT"))) {
      continue;
    }
    out.append(text.substr(copied, token.begin - copied));
    out += QuoteIdentifier(to);
    copied = token.end;
  }
  out.append(text.substr(copied));
  return out;
}

}  // namespace dbupdate::dao
