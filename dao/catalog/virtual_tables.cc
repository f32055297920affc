#include "dao/catalog/virtual_tables.h"

#include "dao/catalog/schema_objects.h"
#include "dao/catalog/schema_sql.h"
#include "dao/sql/sql_tokenizer.h"
#include "dao/storage/savepoint.h"
#include "dbupdate/error.h"

namespace dbupdate::dao {
namespace {

constexpr const char* kRowsTable = "dbu_virtual_rows";

// The visible columns of the new table that the held rows have too, quoted
// and joined.
std::string CommonColumns(Connection& connection, const std::string& table) {
  auto stmt = connection.Prepare(
      "SELECT n.name FROM pragma_table_info(?1) AS n JOIN pragma_table_info(?2, 'temp') AS o"
      " ON o.name = n.name COLLATE NOCASE ORDER BY n.cid");
  stmt.BindText(1, table);
  stmt.BindText(2, kRowsTable);
  std::string columns;
  while (stmt.Step()) columns += (columns.empty() ? "" : ", ") + QuoteIdentifier(stmt.Text(0));
  return columns;
}

// The rows wait in a table of the temporary schema, the rowid beside them
// where the module keeps one (false: it does not).
bool HoldRows(Connection& connection, const std::string& table) {
  const std::string rows = "temp." + QuoteIdentifier(kRowsTable);
  connection.Exec("DROP TABLE IF EXISTS " + rows);
  try {
    connection.Exec("CREATE TABLE " + rows + " AS SELECT rowid AS dbu_rowid, * FROM " +
                    QuoteIdentifier(table));
    return true;
  } catch (const Error&) {
    connection.Exec("CREATE TABLE " + rows + " AS SELECT * FROM " + QuoteIdentifier(table));
    return false;
  }
}

void PutRowsBack(Connection& connection, const std::string& table, bool rowid) {
  const std::string columns = CommonColumns(connection, table);
  if (columns.empty() && !rowid) return;
  const std::string sep = rowid && !columns.empty() ? ", " : "";
  const std::string into = (rowid ? "rowid" : "") + sep + columns;
  const std::string from = (rowid ? "dbu_rowid" : "") + sep + columns;
  connection.Exec("INSERT INTO " + QuoteIdentifier(table) + " (" + into + ") SELECT " + from +
                  " FROM temp." + QuoteIdentifier(kRowsTable) + " ORDER BY rowid");
}

}  // namespace

// A virtual table's statement is the only one in the schema that starts
// CREATE VIRTUAL; pragma_table_list would need its module to say more.
std::vector<StoredStatement> ReadVirtualTables(Connection& connection) {
  auto stmt = connection.Prepare(
      "SELECT name, sql FROM sqlite_schema WHERE type = 'table' AND rootpage = 0"
      " AND sql IS NOT NULL ORDER BY rowid");
  std::vector<StoredStatement> statements;
  while (stmt.Step()) {
    statements.push_back({kVirtualTableType, stmt.Text(0), stmt.Text(0), stmt.Text(1)});
  }
  return statements;
}

std::string ModuleOf(const StoredStatement& statement) {
  try {
    const auto tokens = sql::Tokenize(statement.sql);
    for (size_t i = 0; i + 1 < tokens.size(); ++i) {
      if (sql::IsKeyword(tokens[i], "USING")) return sql::Unquote(tokens[i + 1]);
    }
  } catch (const Error&) {
  }
  return "";
}

bool HasModule(Connection& connection, const std::string& module) {
  auto stmt = connection.Prepare("SELECT 1 FROM pragma_module_list WHERE name = ?1 COLLATE NOCASE");
  stmt.BindText(1, module);
  return stmt.Step();
}

void RecreateVirtual(Connection& connection, const StoredStatement& old,
                     const StoredStatement& statement) {
  Savepoint savepoint(connection, "dbu_virtual");
  const bool rowid = HoldRows(connection, old.name);
  DropStored(connection, old);
  CreateStored(connection, statement);
  PutRowsBack(connection, statement.name, rowid);
  connection.Exec("DROP TABLE temp." + QuoteIdentifier(kRowsTable));
  savepoint.Release();
}

}  // namespace dbupdate::dao
