/*
 * Builds a script that recreates a database's schema from what SQLite stores about it. SchemaRows
 * collects the stored statements in rowid order, leaves out shadow tables and trims each text;
 * SchemaScript writes them grouped by type and adds the settings rows and the header numbers. The
 * order carries the dependencies: a settings row needs its table, an index needs its table too,
 * and views and triggers come last. The connection is only queried, and nothing is kept between
 * calls.
 */
#include "dao/catalog/schema_script.h"

#include <sqlite3.h>

#include <set>
#include <string>
#include <vector>

#include "dao/sql/sql_quote.h"
#include "dao/sql/sql_tokenizer.h"
#include "dao/storage/system_table.h"

namespace dbupdate::dao {
namespace {

struct SchemaRow {
  std::string type;
  std::string name;
  std::string sql;
};

// The tables a virtual table's module keeps its rows in.
std::set<std::string> ShadowTableNames(Connection& connection) {
  std::set<std::string> names;
  auto stmt = connection.Prepare(
      "SELECT name FROM pragma_table_list WHERE schema = 'main' AND type = 'shadow'");
  while (stmt.Step()) names.insert(stmt.Text(0));
  return names;
}

// SQLite reads a schema text only up to the end of its first statement;
// whatever follows it must not reach the shell.
std::string FirstStatement(const std::string& sql) {
  std::vector<sql::Token> tokens;
  try {
    tokens = sql::Tokenize(sql);
  } catch (const Error&) {
    return sql;
  }
  for (const auto& token : tokens) {
    if (token.kind != sql::TokenKind::kOperator || token.text != ";") continue;
    // A trigger body has semicolons of its own, so the text up to each one is tested with
    // sqlite3_complete, which waits for a trigger's closing END. In "... BEGIN INSERT INTO u
    // VALUES (1); END; DROP TABLE u" the first semicolon is passed over and the second ends the
    // statement. The cut leaves the semicolon out because SchemaScript adds one.
    const std::string head = sql.substr(0, token.end);
    if (sqlite3_complete(head.c_str())) return sql.substr(0, token.begin);
  }
  return sql;
}

std::vector<SchemaRow> SchemaRows(Connection& connection) {
  const std::set<std::string> shadows = ShadowTableNames(connection);
  std::vector<SchemaRow> rows;
  // Automatic indexes of PRIMARY KEY and UNIQUE constraints have a NULL sql and come back with
  // their table. Without the escape, the underscore would match any character and a table named
  // sqlitedata would be lost.
  auto stmt = connection.Prepare(
      "SELECT type, name, sql FROM sqlite_schema WHERE sql IS NOT NULL"
      " AND name NOT LIKE 'sqlite\\_%' ESCAPE '\\' ORDER BY rowid");
  while (stmt.Step()) {
    SchemaRow row{stmt.Text(0), stmt.Text(1), stmt.Text(2)};
    // A virtual table's own statement makes its shadow tables again, so printing them too would
    // clash.
    if (row.type == "table" && shadows.count(row.name)) continue;
    row.sql = FirstStatement(row.sql);
    rows.push_back(std::move(row));
  }
  return rows;
}

// Our settings, as rows of the system table; the password lock is no
// schema and is never printed.
std::string SettingRows(Connection& connection) {
  if (!SystemTable(connection).Exists()) return "";
  std::string out;
  auto stmt =
      connection.Prepare("SELECT kind, object, name, value FROM " + QuoteIdentifier(kSystemTable) +
                         " WHERE kind <> 'lock' ORDER BY kind, object, name");
  while (stmt.Step()) {
    out += "INSERT INTO " + QuoteIdentifier(kSystemTable) + " VALUES (" +
           QuoteLiteral(stmt.Text(0)) + ", " + QuoteLiteral(stmt.Text(1)) + ", " +
           QuoteLiteral(stmt.Text(2)) + ", " +
           (stmt.IsNull(3) ? std::string("NULL") : QuoteLiteral(stmt.Text(3))) + ");\n";
  }
  return out;
}

int64_t HeaderNumber(Connection& connection, const char* pragma) {
  auto stmt = connection.Prepare(std::string("PRAGMA ") + pragma);
  return stmt.Step() ? stmt.Int(0) : 0;
}

}  // namespace

std::string SchemaScript(Connection& connection) {
  std::string out;
  // SQLite fixes the encoding once the database has content, so this must precede the first
  // CREATE.
  auto encoding = connection.Prepare("PRAGMA encoding");
  if (encoding.Step() && encoding.Text(0) != "UTF-8") {
    out += "PRAGMA encoding = " + QuoteLiteral(encoding.Text(0)) + ";\n";
  }
  out += "BEGIN;\n";
  const std::vector<SchemaRow> rows = SchemaRows(connection);
  for (const char* type : {"table", "index"}) {
    for (const auto& row : rows) {
      if (row.type == type) out += row.sql + ";\n";
    }
    // Triggers do not exist yet at this point, so none can fire on these inserts.
    if (std::string(type) == "table") out += SettingRows(connection);
  }
  for (const char* type : {"view", "trigger"}) {
    for (const auto& row : rows) {
      if (row.type == type) out += row.sql + ";\n";
    }
  }
  out +=
      "PRAGMA user_version = " + std::to_string(HeaderNumber(connection, "user_version")) +
      ";\nPRAGMA application_id = " + std::to_string(HeaderNumber(connection, "application_id")) +
      ";\nCOMMIT;\n";
  return out;
}

}  // namespace dbupdate::dao
