/*
 * Builds quoted SQL names and texts by doubling each inner quote, so a"b becomes "a""b" and an
 * empty input still gives a pair of quotes.
 */
#include "dao/sql/sql_quote.h"

#include "common/text.h"

namespace dbupdate::dao {

std::string QuoteIdentifier(std::string_view name) {
  std::string out = "\"";
  for (char c : name) {
    if (c == '"') out += '"';
    out += c;
  }
  out += '"';
  return out;
}

bool SameName(std::string_view a, std::string_view b) { return EqualsIgnoringCase(a, b); }

std::string QuoteLiteral(std::string_view text) {
  std::string out = "'";
  for (char c : text) {
    if (c == '\'') out += '\'';
    out += c;
  }
  out += '\'';
  return out;
}

}  // namespace dbupdate::dao
