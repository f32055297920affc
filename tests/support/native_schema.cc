#include "tests/support/native_schema.h"

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <iterator>

#include "dao/sql/sql_ast.h"
#include "dbupdate/error.h"

namespace dbupdate::testing {
namespace {

// Rows of a statement, columns joined by "|", a null as "NULL".
std::vector<std::string> Rows(sqlite3* db, const std::string& sql) {
  sqlite3_stmt* stmt = nullptr;
  std::vector<std::string> rows;
  // A statement that does not prepare fails the test but not the caller, which goes on with no
  // rows; stmt is null then, so there is nothing to finalize.
  if (sqlite3_prepare_v2(db, sql.c_str(), -1, &stmt, nullptr) != SQLITE_OK) {
    ADD_FAILURE() << sql << ": " << sqlite3_errmsg(db);
    return rows;
  }
  while (sqlite3_step(stmt) == SQLITE_ROW) {
    std::string row;
    for (int i = 0; i < sqlite3_column_count(stmt); ++i) {
      if (i > 0) row += "|";
      const auto* text = sqlite3_column_text(stmt, i);
      row += text ? reinterpret_cast<const char*>(text) : "NULL";
    }
    rows.push_back(std::move(row));
  }
  sqlite3_finalize(stmt);
  return rows;
}

// Makes an SQL string literal by doubling each single quote, so that a table named O'Neil goes
// into a query as 'O''Neil' and does not end the literal early.
std::string Literal(const std::string& text) {
  std::string out = "'";
  for (char c : text) out += c == '\'' ? std::string("''") : std::string(1, c);
  return out + "'";
}

// Upper case with quotes and blanks gone: two spellings of one text.
std::string Squeezed(const std::string& text) {
  std::string out;
  for (char c : text) {
    // For example, "Qty" > 0 and [qty]>0 both come out as QTY>0. The casts to unsigned char matter
    // because isspace and toupper are undefined for negative values, which a plain char can hold
    // for non-ASCII bytes.
    if (c == '"' || c == '[' || c == ']' || c == '`' ||
        std::isspace(static_cast<unsigned char>(c))) {
      continue;
    }
    out += static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  }
  return out;
}

void ColumnLines(sqlite3* db, const std::string& table, std::vector<std::string>& lines) {
  // table_xinfo is asked instead of table_info because it also lists generated and hidden columns.
  for (const auto& row : Rows(db,
                              "SELECT cid, name, type, \"notnull\", dflt_value, pk, hidden"
                              " FROM pragma_table_xinfo(" +
                                  Literal(table) + ")")) {
    // The name lies between the first two bars, since cid before it is a plain number: in
    // "0|ItemID|INTEGER|0|NULL|1|0" the bars are at 1 and 8, which gives the six characters of
    // ItemID.
    const size_t first = row.find('|');
    const std::string name = row.substr(first + 1, row.find('|', first + 1) - first - 1);
    const char* collation = nullptr;
    int autoincrement = 0;
    sqlite3_table_column_metadata(db, "main", table.c_str(), name.c_str(), nullptr, &collation,
                                  nullptr, nullptr, &autoincrement);
    lines.push_back("column " + table + " " + row + " collate=" + (collation ? collation : "?") +
                    " autoincrement=" + std::to_string(autoincrement));
  }
}

void CheckLines(const std::string& table, const std::string& sql, std::vector<std::string>& lines) {
  try {
    const dao::sql::CreateTable parsed = dao::sql::ParseCreateTable(sql);
    for (const auto& column : parsed.columns) {
      for (const auto& check : column.checks) {
        lines.push_back("check " + table + " " + Squeezed(check.expression));
      }
      // The UNIQUE constraints as declared: where, under which name.
      if (column.unique) {
        lines.push_back("unique " + table + " at " + column.name + " name=" + column.unique_name);
      }
    }
    for (const auto& constraint : parsed.constraints) {
      if (constraint.kind == dao::sql::TableConstraint::Kind::kCheck) {
        lines.push_back("check " + table + " " + Squeezed(constraint.check.expression));
      }
      if (constraint.kind == dao::sql::TableConstraint::Kind::kUnique) {
        std::string columns;
        // UNIQUE (A, B) reads "A,B,": the order of the columns counts.
        for (const auto& column : constraint.columns) columns += column.name + ",";
        lines.push_back("unique " + table + " of table " + columns + " name=" + constraint.name);
      }
    }
  } catch (const Error& error) {
    // As a line of its own, a refused statement still shows in the comparison, after whatever
    // lines were already added.
    lines.push_back("unreadable " + table + " " + error.description());
  }
}

void IndexLines(sqlite3* db, const std::string& table, std::vector<std::string>& lines) {
  // The LEFT JOIN keeps indexes without a row in sqlite_schema; their statement then reads "NULL",
  // like that of the indexes SQLite makes for constraints.
  for (const auto& row : Rows(db,
                              "SELECT l.name, l.\"unique\", l.origin, l.partial, s.sql"
                              " FROM pragma_index_list(" +
                                  Literal(table) +
                                  ") AS l"
                                  " LEFT JOIN sqlite_schema AS s ON s.name = l.name")) {
    // Cuts at the first four bars only and takes all the rest as the statement, which comes last
    // in the query because it may hold bars itself, as in the || operator.
    const auto fields = [&] {
      std::vector<std::string> parts;
      size_t start = 0;
      for (int i = 0; i < 4; ++i) {
        const size_t bar = row.find('|', start);
        parts.push_back(row.substr(start, bar - start));
        start = bar + 1;
      }
      parts.push_back(row.substr(start));
      return parts;
    }();
    const std::string& name = fields[0];
    lines.push_back("index " + table + " " + fields[0] + " unique=" + fields[1] +
                    " origin=" + fields[2] + " partial=" + fields[3]);
    for (const auto& column :
         Rows(db, "SELECT seqno, cid, name, \"desc\", coll, key FROM pragma_index_xinfo(" +
                      Literal(name) + ")")) {
      lines.push_back("indexcolumn " + table + " " + name + " " + column);
    }
    // An index that belongs to a PRIMARY KEY or UNIQUE constraint keeps no statement, so there is
    // no WHERE or expression to read.
    if (fields[4] == "NULL") continue;
    try {
      const dao::sql::CreateIndex parsed = dao::sql::ParseCreateIndex(fields[4]);
      std::string terms;
      for (const auto& term : parsed.columns) terms += Squeezed(term.expression) + ",";
      lines.push_back("indexdefinition " + table + " " + name +
                      " where=" + Squeezed(parsed.where.value_or("")) + " expressions=" + terms);
    } catch (const Error& error) {
      lines.push_back("unreadable " + name + " " + error.description());
    }
  }
}

}  // namespace

void MakeWithShell(const std::string& path, const std::string& sql) {
  // With -bail the shell stops at the first error and exits with a nonzero status. Its messages go
  // to the standard output it shares with the test.
  const std::string command = "sqlite3 -bail '" + path + "' 2>&1";
  FILE* shell = popen(command.c_str(), "w");
  ASSERT_NE(shell, nullptr);
  fwrite(sql.data(), 1, sql.size(), shell);
  // pclose waits for the shell to end, so the file is complete when this function returns.
  const int status = pclose(shell);
  ASSERT_EQ(status, 0) << "the sqlite3 shell refused:\n" << sql;
}

std::vector<std::string> NativeSchema(const std::string& path) {
  sqlite3* db = nullptr;
  std::vector<std::string> lines;
  if (sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READONLY, nullptr) != SQLITE_OK) {
    ADD_FAILURE() << "cannot open " << path;
    // A failed open can still leave a handle that must be closed, and closing a null one does
    // nothing.
    sqlite3_close(db);
    return lines;
  }
  for (const char* pragma : {"user_version", "application_id"}) {
    for (const auto& row : Rows(db, std::string("PRAGMA ") + pragma)) {
      lines.push_back(std::string(pragma) + "=" + row);
    }
  }
  // The ! escapes the underscore, which in LIKE would otherwise match any character; only names
  // that begin with sqlite_ itself are left out.
  const auto tables = Rows(db,
                           "SELECT name FROM pragma_table_list WHERE schema = 'main'"
                           " AND type <> 'view' AND name NOT LIKE 'sqlite!_%' ESCAPE '!'"
                           " AND name NOT LIKE 'MSys%'");
  for (const auto& name : tables) {
    const std::string quoted = Literal(name);
    const std::string type =
        Rows(db, "SELECT type FROM pragma_table_list WHERE schema = 'main' AND name = " + quoted)
            .at(0);
    const auto statement = Rows(db, "SELECT sql FROM sqlite_schema WHERE name = " + quoted);
    const std::string sql = statement.empty() ? "" : statement[0];
    // The columns of a virtual table come from its module, so only its statement is compared.
    if (type == "virtual") {
      lines.push_back("virtual " + name + " " + Squeezed(sql));
      continue;
    }
    for (const auto& row : Rows(db,
                                "SELECT type, ncol, wr, \"strict\" FROM pragma_table_list"
                                " WHERE schema = 'main' AND name = " +
                                    quoted)) {
      lines.push_back("table " + name + " " + row);
    }
    // Shadow tables are the storage of a virtual table's module; the table line is enough and
    // their inner layout is not compared.
    if (type == "shadow") continue;
    ColumnLines(db, name, lines);
    CheckLines(name, sql, lines);
    IndexLines(db, name, lines);
    // A key without its columns refers to the referenced table's primary
    // key, as SQLite enforces it; names compare as SQLite matches them.
    for (const auto& key :
         Rows(db,
              "SELECT k.seq, lower(k.\"table\"), lower(k.\"from\"),"
              " lower(coalesce(k.\"to\", (SELECT p.name FROM pragma_table_info(k.\"table\")"
              " AS p WHERE p.pk = k.seq + 1))), k.on_update, k.on_delete"
              " FROM pragma_foreign_key_list(" +
                  quoted + ") AS k")) {
      lines.push_back("foreignkey " + name + " " + key);
    }
  }
  for (const auto& row :
       Rows(db,
            "SELECT type, name, tbl_name, sql FROM sqlite_schema WHERE type IN ('view', "
            "'trigger') AND name NOT LIKE 'MSysDbUpdate:%'")) {
    lines.push_back(row);
  }
  sqlite3_close(db);
  // Sorting makes the order in which objects were created irrelevant, and set_difference needs it.
  std::sort(lines.begin(), lines.end());
  return lines;
}

// Both lists must be sorted as NativeSchema leaves them. Repeated lines are counted: one held
// twice in expected and once in actual is reported once with "-".
std::string LinesDifference(const std::vector<std::string>& expected,
                            const std::vector<std::string>& actual) {
  std::vector<std::string> missing;
  std::vector<std::string> extra;
  std::set_difference(expected.begin(), expected.end(), actual.begin(), actual.end(),
                      std::back_inserter(missing));
  std::set_difference(actual.begin(), actual.end(), expected.begin(), expected.end(),
                      std::back_inserter(extra));
  std::string difference;
  for (const auto& line : missing) difference += "- " + line + "\n";
  for (const auto& line : extra) difference += "+ " + line + "\n";
  return difference;
}

std::vector<std::string> FileProblems(const std::string& path) {
  sqlite3* db = nullptr;
  std::vector<std::string> problems;
  if (sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READONLY, nullptr) != SQLITE_OK) {
    problems.push_back("cannot open " + path);
  } else {
    for (const auto& row : Rows(db, "PRAGMA integrity_check")) {
      // A sound file answers with the single row "ok"; otherwise each row is a problem.
      if (row != "ok") problems.push_back(row);
    }
    // One row per violation, as table, rowid, parent table and key number: an order 101 without
    // its customer could read "fk Orders|101|Customers|0".
    for (const auto& row : Rows(db, "PRAGMA foreign_key_check")) problems.push_back("fk " + row);
  }
  sqlite3_close(db);
  return problems;
}

}  // namespace dbupdate::testing
