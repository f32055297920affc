/*
 * Each public deletion writes its condition as SQL text and hands it to one shared helper, which
 * runs the DELETE plainly or adds RETURNING and lets the quarantine step it.
 */
#include "dao/records/bulk_delete.h"

namespace dbupdate::dao {
namespace {

int64_t Delete(Connection& connection, const std::string& table, const std::string& where,
               const RemovedRows& removed) {
  const std::string sql = "DELETE FROM " + QuoteIdentifier(table) + " WHERE " + where;
  if (!removed.quarantine) {
    connection.Exec(sql);
    return connection.Changes();
  }
  if (!removed.origin) {
    // Preparing removes nothing yet: the rows go when the quarantine steps this statement.
    auto rows = connection.Prepare(sql + " RETURNING *");
    return removed.quarantine->Keep(table, rows, removed.reason);
  }
  // The naming values must come before the row's own columns, because KeepOriginals takes them by
  // position from the front.
  auto rows = connection.Prepare(sql + " RETURNING " + removed.origin->Naming() + "*");
  return removed.quarantine->KeepOriginals(table, *removed.origin, rows, removed.reason);
}

}  // namespace

int64_t DeleteRowsWithNullIn(Connection& connection, const std::string& table,
                             const std::vector<std::string>& columns, const RemovedRows& removed) {
  // Without columns the statement would end in a bare WHERE and fail to parse.
  if (columns.empty()) return 0;
  std::string where;
  for (const auto& column : columns)
    where += (where.empty() ? "" : " OR ") + QuoteIdentifier(column) + " IS NULL";
  return Delete(connection, table, where, removed);
}

int64_t DeleteOrphanRows(Connection& connection, const std::string& foreign_table,
                         const std::string& primary_table, const std::vector<FieldPair>& pairs,
                         const RemovedRows& removed) {
  if (pairs.empty()) return 0;
  const std::string foreign = QuoteIdentifier(foreign_table);
  const std::string primary = QuoteIdentifier(primary_table);
  std::string present;
  std::string matched;
  for (const auto& pair : pairs) {
    // Both sides carry their table's name, since the two tables may share field names. The pair
    // Name, Who yields "Orders"."Who" IS NOT NULL and "Customers"."Name" = "Orders"."Who".
    const std::string foreign_field = foreign + "." + QuoteIdentifier(pair.foreign);
    present += foreign_field + " IS NOT NULL AND ";
    matched += (matched.empty() ? "" : " AND ") + primary + "." + QuoteIdentifier(pair.primary) +
               " = " + foreign_field;
  }
  return Delete(connection, foreign_table,
                present + "NOT EXISTS (SELECT 1 FROM " + primary + " WHERE " + matched + ")",
                removed);
}

}  // namespace dbupdate::dao
