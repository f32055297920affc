/*
 * Gives the text that a statement puts before a row's own columns to name its original, and the
 * number of values this adds, which must agree.
 */
#include "dao/records/row_origin.h"

#include "dao/storage/connection.h"

namespace dbupdate::dao {

std::string RowOrigin::Naming() const {
  if (kind == Kind::kRowid) return "rowid, ";
  if (kind != Kind::kKey) return "";
  std::string naming;
  for (const auto& column : key_columns) naming += QuoteIdentifier(column) + ", ";
  return naming;
}

int RowOrigin::NamingWidth() const {
  if (kind == Kind::kRowid) return 1;
  return kind == Kind::kKey ? static_cast<int>(key_columns.size()) : 0;
}

}  // namespace dbupdate::dao
