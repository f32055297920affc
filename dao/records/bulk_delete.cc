#include "dao/records/bulk_delete.h"

namespace dbupdate::dao {

int64_t DeleteRowsWithNullIn(Connection& connection, const std::string& table,
                             const std::vector<std::string>& columns) {
  if (columns.empty()) return 0;
  std::string where;
  for (const auto& column : columns)
    where += (where.empty() ? "" : " OR ") + QuoteIdentifier(column) + " IS NULL";
  connection.Exec("DELETE FROM " + QuoteIdentifier(table) + " WHERE " + where);
  return connection.Changes();
}

int64_t DeleteOrphanRows(Connection& connection, const std::string& foreign_table,
                         const std::string& primary_table, const std::vector<FieldPair>& pairs) {
  if (pairs.empty()) return 0;
  const std::string foreign = QuoteIdentifier(foreign_table);
  const std::string primary = QuoteIdentifier(primary_table);
  std::string present;
  std::string matched;
  for (const auto& pair : pairs) {
    const std::string foreign_field = foreign + "." + QuoteIdentifier(pair.foreign);
    present += foreign_field + " IS NOT NULL AND ";
    matched += (matched.empty() ? "" : " AND ") + primary + "." + QuoteIdentifier(pair.primary) +
               " = " + foreign_field;
  }
  connection.Exec("DELETE FROM " + foreign + " WHERE " + present + "NOT EXISTS (SELECT 1 FROM " +
                  primary + " WHERE " + matched + ")");
  return connection.Changes();
}

}  // namespace dbupdate::dao
