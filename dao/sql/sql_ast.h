// The parsed form of the CREATE TABLE and CREATE INDEX statements that
// SQLite keeps in its schema: what the layer reads a table's definition from.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace dbupdate::dao::sql {

// A column of an index or key: a plain column name, or an expression.
struct IndexedColumn {
  std::string name;        // unquoted column name; empty when expression is set
  std::string expression;  // verbatim text (before COLLATE and ASC/DESC) when not a plain column
  std::string collate;     // collation name, empty when none
  bool descending = false;
};

struct ForeignKey {
  std::string name;  // constraint name, unquoted; empty when unnamed
  std::vector<std::string> columns;
  std::string foreign_table;
  std::vector<std::string> foreign_columns;  // empty: the foreign table's primary key
  std::string on_delete;  // upper case: "CASCADE", "SET NULL", "SET DEFAULT", "RESTRICT", "NO
                          // ACTION", or ""
  std::string on_update;
  bool deferred = false;  // DEFERRABLE INITIALLY DEFERRED
};

struct CheckConstraint {
  std::string name;        // unquoted; empty when unnamed
  std::string expression;  // between the parentheses, verbatim from its first token to its last
};

struct ColumnDef {
  std::string name;  // unquoted
  // The declared type as SQLite shows it (PRAGMA table_xinfo): "INTEGER"
  // for integer, "VARCHAR" for "VARCHAR"(10), comments kept; "" when none.
  std::string declared_type;
  // The type exactly as written: quotes, blanks and comments between its
  // words kept; "" when none. A generated column's lacks the GENERATED
  // ALWAYS that SQLite takes off the end of its type.
  std::string type_text;
  bool not_null = false;
  std::optional<std::string> default_text;  // verbatim text of the DEFAULT value or expression
  std::vector<CheckConstraint> checks;
  bool primary_key = false;
  std::string primary_key_name;  // CONSTRAINT name before PRIMARY KEY, unquoted
  bool primary_key_descending = false;
  bool autoincrement = false;
  bool unique = false;
  std::string unique_name;  // CONSTRAINT name before UNIQUE, unquoted
  std::string collate;
  std::optional<std::string> generated;  // expression of GENERATED ALWAYS AS
  bool generated_stored = false;         // STORED rather than VIRTUAL
  // The column's first REFERENCES clause, its columns {name}; any further
  // ones on the same column are listed among the table's constraints.
  std::optional<ForeignKey> references;
};

struct TableConstraint {
  enum class Kind { kPrimaryKey, kUnique, kCheck, kForeignKey };
  Kind kind = Kind::kPrimaryKey;
  std::string name;                    // unquoted; empty when unnamed
  std::vector<IndexedColumn> columns;  // primary key and unique
  bool autoincrement = false;          // PRIMARY KEY (id AUTOINCREMENT)
  CheckConstraint check;               // kCheck
  ForeignKey foreign_key;              // kForeignKey
};

struct CreateTable {
  std::string schema;  // "main", "temp", ... when written; else ""
  std::string name;
  bool temporary = false;
  bool if_not_exists = false;
  bool without_rowid = false;
  bool strict = false;
  std::vector<ColumnDef> columns;
  std::vector<TableConstraint> constraints;
};

struct CreateIndex {
  std::string schema;
  std::string name;
  std::string table;
  bool unique = false;
  bool if_not_exists = false;
  std::vector<IndexedColumn> columns;
  std::optional<std::string> where;  // verbatim text of the partial-index condition
};

// Parse one statement as SQLite accepts it: names quoted in every style
// ("x", [x], `x`, 'x'), comments, nested parentheses, clauses in any order.
// Throws Error 3000 with the offending position on text it cannot parse.
CreateTable ParseCreateTable(std::string_view sql);
CreateIndex ParseCreateIndex(std::string_view sql);

}  // namespace dbupdate::dao::sql
