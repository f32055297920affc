// Reads every definition of a file made by the sqlite3 shell and checks the
// parse against what SQLite itself reports through its pragmas.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include "dao/connection.h"
#include "dao/sql_ast.h"
#include "tests/support/temp_dir.h"

namespace dbupdate::dao::sql {
namespace {

// Written to be hard to parse: names in all four quoting styles, comments between tokens, and a
// ')' inside a string, which would end a CHECK or WHERE early for a reader that only counts
// parentheses. AUTOINCREMENT also makes SQLite add its own sqlite_sequence table, which the table
// test counts.
constexpr const char* kSchema = R"sql(
CREATE TABLE "par ent" (id INTEGER PRIMARY KEY AUTOINCREMENT, code TEXT UNIQUE, x, y,
  UNIQUE (x, y));
CREATE TABLE [Order Lines] ( -- made by hand
  "line ""no""" INTEGER NOT NULL  DEFAULT  -5 ,
  `qty` DECIMAL ( 10 , 2 ) CONSTRAINT "Quantity must be positive" CHECK ( qty > 0 AND qty <> ')' ),
  'note' VARCHAR(50) DEFAULT 'a''b -- not a comment' COLLATE NOCASE,
  parent INT CONSTRAINT fk_parent REFERENCES "par ent" (id) ON DELETE CASCADE ON UPDATE SET NULL,
  added DATETIME DEFAULT CURRENT_TIMESTAMP, /* a comment */ total AS (qty * 2) STORED,
  key UNSIGNED BIG INT DEFAULT (1 + (2 * 3)) NULL, x_code TEXT,
  CONSTRAINT "PrimaryKey" PRIMARY KEY ("line ""no""" DESC, qty),
  FOREIGN KEY (x_code) REFERENCES "par ent" (code) DEFERRABLE INITIALLY DEFERRED
);
CREATE TABLE Größe (straße TEXT PRIMARY KEY, "ñ" REAL DEFAULT 1.5e3) WITHOUT ROWID;
CREATE TABLE strict_t (a INTEGER, b TEXT NOT NULL, PRIMARY KEY (a AUTOINCREMENT)) STRICT;
CREATE TABLE plain(a,b,c);
CREATE TABLE c2 (p, q, FOREIGN KEY (p, q) REFERENCES "par ent" (x, y) ON DELETE SET DEFAULT,
  FOREIGN KEY (p) REFERENCES plain ON UPDATE RESTRICT);
CREATE INDEX "idx lines" ON [Order Lines] ("note" COLLATE BINARY DESC, parent);
CREATE UNIQUE INDEX idx_expr ON plain (lower(a), b + c DESC, 'c') WHERE a IS NOT NULL AND b <> ')';
CREATE INDEX idx_size ON Größe ("ñ");
)sql";

// The parameter is unsigned char because std::tolower is undefined for negative values, which a
// plain char can hold for non-ASCII bytes.
std::string Lower(std::string text) {
  std::transform(text.begin(), text.end(), text.begin(),
                 [](unsigned char c) { return std::tolower(c); });
  return text;
}

// Applied to both sides of a type comparison, so DECIMAL ( 10 , 2 ) equals DECIMAL(10,2); the
// spacing itself is not compared.
std::string WithoutBlanks(std::string text) {
  std::erase_if(text, [](char c) { return c == ' ' || c == '\n'; });
  return text;
}

std::string OrEmpty(const Statement& row, int column) {
  return row.IsNull(column) ? std::string() : row.Text(column);
}

// SQLite reports a DEFAULT (expr) without the parentheses the parse keeps.
std::string DefaultAsReported(const std::optional<std::string>& text) {
  // A marker for no default, so that it cannot be mistaken for a default whose text is empty.
  if (!text) return "<none>";
  // Only the outer pair goes: (1 + (2 * 3)) becomes 1 + (2 * 3).
  bool expression = text->starts_with('(') && text->ends_with(')');
  return expression ? text->substr(1, text->size() - 2) : *text;
}

class SchemaFileTest : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string script = dir_.File("schema.sql");
    // The stream is a temporary, closed at the end of this statement, so the script is complete on
    // disk before the shell reads it.
    std::ofstream(script) << kSchema;
    // With -bail the shell stops at the first failing statement and returns a nonzero status,
    // which the assertion below turns into a failed setup.
    std::string command = "sqlite3 -bail '" + dir_.File("shell.db") + "' < '" + script + "'";
    ASSERT_EQ(std::system(command.c_str()), 0) << command;
    db_ = Connection::Open(dir_.File("shell.db"), OpenMode::kReadOnly);
  }

  // Indexes that SQLite makes itself for UNIQUE and PRIMARY KEY have a NULL sql and are left out,
  // since there is no text to parse.
  std::vector<std::pair<std::string, std::string>> Definitions(const char* type) {
    std::vector<std::pair<std::string, std::string>> out;
    auto rows =
        db_->Prepare("SELECT name, sql FROM sqlite_schema WHERE type = ?1 AND sql IS NOT NULL");
    rows.BindText(1, type);
    while (rows.Step()) out.emplace_back(rows.Text(0), rows.Text(1));
    return out;
  }

  std::string Definition(const std::string& name) {
    auto row = db_->Prepare("SELECT sql FROM sqlite_schema WHERE name = ?1");
    row.BindText(1, name);
    return row.Step() ? row.Text(0) : std::string();
  }

  // Gathers the key columns in key order, from the column definitions and then the table
  // constraints, and walks SQLite's column list beside the parsed one.
  void CheckColumns(const CreateTable& table) {
    std::vector<std::string> key;
    for (const auto& column : table.columns) {
      if (column.primary_key) key.push_back(column.name);
    }
    for (const auto& constraint : table.constraints) {
      if (constraint.kind != TableConstraint::Kind::kPrimaryKey) continue;
      for (const auto& column : constraint.columns) key.push_back(column.name);
    }
    // table_xinfo lists generated columns, which table_info leaves out; without them, "total" in
    // Order Lines would shift every later column by one.
    auto info =
        db_->Prepare("SELECT name, type, \"notnull\", dflt_value, pk FROM pragma_table_xinfo(?1)");
    info.BindText(1, table.name);
    std::size_t i = 0;
    for (; info.Step(); ++i) {
      // Guards the indexing below when the parse found too few columns; the count after the loop
      // catches too many.
      ASSERT_LT(i, table.columns.size()) << table.name;
      const ColumnDef& column = table.columns[i];
      EXPECT_EQ(column.name, info.Text(0));
      EXPECT_EQ(WithoutBlanks(column.declared_type), WithoutBlanks(info.Text(1))) << column.name;
      int64_t pk = info.Int(4);
      // SQLite makes every key column of a table without rowid NOT NULL.
      EXPECT_EQ(column.not_null || (table.without_rowid && pk > 0), info.Int(2) != 0)
          << column.name;
      EXPECT_EQ(DefaultAsReported(column.default_text), info.IsNull(3) ? "<none>" : info.Text(3))
          << column.name;
      // pk counts from 1 within the key and is 0 outside it. In Order Lines, qty has pk 2 and so
      // must be key[1].
      EXPECT_EQ(pk == 0 ? "" : key.at(static_cast<std::size_t>(pk - 1)),
                pk == 0 ? "" : column.name);
    }
    EXPECT_EQ(i, table.columns.size()) << table.name;
  }

  // Turns each column pair of each foreign key into one line of text on both sides. The first key
  // of c2 gives two, starting with "par ent|p|x|NO ACTION|SET DEFAULT".
  void CheckForeignKeys(const CreateTable& table) {
    std::vector<std::string> parsed;
    auto add = [&parsed](const ForeignKey& key) {
      for (std::size_t i = 0; i < key.columns.size(); ++i) {
        parsed.push_back(key.foreign_table + "|" + key.columns[i] + "|" +
                         (key.foreign_columns.empty() ? "" : key.foreign_columns[i]) + "|" +
                         (key.on_update.empty() ? "NO ACTION" : key.on_update) + "|" +
                         (key.on_delete.empty() ? "NO ACTION" : key.on_delete));
      }
    };
    for (const auto& column : table.columns) {
      if (column.references) add(*column.references);
    }
    for (const auto& constraint : table.constraints) {
      if (constraint.kind == TableConstraint::Kind::kForeignKey) add(constraint.foreign_key);
    }
    std::vector<std::string> reported;
    auto list = db_->Prepare(
        "SELECT \"table\", \"from\", \"to\", on_update, on_delete FROM "
        "pragma_foreign_key_list(?1)");
    list.BindText(1, table.name);
    while (list.Step()) {
      reported.push_back(list.Text(0) + "|" + list.Text(1) + "|" + OrEmpty(list, 2) + "|" +
                         list.Text(3) + "|" + list.Text(4));
    }
    std::sort(parsed.begin(), parsed.end());
    std::sort(reported.begin(), reported.end());
    EXPECT_EQ(parsed, reported) << table.name;
  }

  void CheckIndex(const CreateIndex& index) {
    auto list =
        db_->Prepare("SELECT \"unique\", partial FROM pragma_index_list(?1) WHERE name = ?2");
    list.BindText(1, index.table);
    list.BindText(2, index.name);
    // The lookup goes through the parsed table name, so a wrong table fails here as well as a
    // wrong index name.
    ASSERT_TRUE(list.Step()) << index.name;
    EXPECT_EQ(index.unique, list.Int(0) != 0);
    EXPECT_EQ(index.where.has_value(), list.Int(1) != 0);
    // key = 1 leaves out the columns SQLite appends to an index to find the row, which the
    // definition does not mention.
    auto info =
        db_->Prepare("SELECT name, \"desc\", coll FROM pragma_index_xinfo(?1) WHERE key = 1");
    info.BindText(1, index.name);
    std::size_t i = 0;
    for (; info.Step(); ++i) {
      ASSERT_LT(i, index.columns.size()) << index.name;
      const IndexedColumn& column = index.columns[i];
      // For an expression SQLite reports a NULL name; the parse must then have an empty name and a
      // filled expression.
      EXPECT_EQ(column.name, OrEmpty(info, 0)) << index.name << " " << i;
      EXPECT_EQ(column.expression.empty(), !info.IsNull(0)) << index.name << " " << i;
      EXPECT_EQ(column.descending, info.Int(1) != 0) << index.name << " " << i;
      // An index column without COLLATE takes its table column's collation. Only note has one, and
      // its index names BINARY outright, so BINARY is the right default for the others.
      EXPECT_EQ(Lower(column.collate.empty() ? "BINARY" : column.collate), Lower(info.Text(2)));
    }
    EXPECT_EQ(i, index.columns.size()) << index.name;
  }

  testing::TempDir dir_;
  std::unique_ptr<Connection> db_;
};

TEST_F(SchemaFileTest, EveryTableReadsAsSqliteReportsIt) {
  auto tables = Definitions("table");
  ASSERT_EQ(tables.size(), 7u);  // the six above and sqlite_sequence
  for (const auto& [name, sql] : tables) {
    // sqlite_sequence goes through the parser too, as its definition is stored like any other.
    CreateTable table = ParseCreateTable(sql);
    EXPECT_EQ(table.name, name);
    CheckColumns(table);
    CheckForeignKeys(table);
  }
}

TEST_F(SchemaFileTest, EveryIndexReadsAsSqliteReportsIt) {
  auto indexes = Definitions("index");
  ASSERT_EQ(indexes.size(), 3u);
  for (const auto& [name, sql] : indexes) {
    CreateIndex index = ParseCreateIndex(sql);
    EXPECT_EQ(index.name, name);
    CheckIndex(index);
  }
}

TEST_F(SchemaFileTest, VerbatimTextsAreTheStoredOnes) {
  CreateTable lines = ParseCreateTable(Definition("Order Lines"));
  // Column 1 is qty and column 5 is total, counting from 0. The size is asserted so that checks[0]
  // exists.
  ASSERT_EQ(lines.columns.at(1).checks.size(), 1u);
  EXPECT_EQ(lines.columns[1].checks[0].name, "Quantity must be positive");
  EXPECT_EQ(lines.columns[1].checks[0].expression, "qty > 0 AND qty <> ')'");
  EXPECT_EQ(lines.columns[5].generated.value_or(""), "qty * 2");
  EXPECT_TRUE(lines.columns[5].generated_stored);
  EXPECT_EQ(lines.constraints.at(0).name, "PrimaryKey");
  EXPECT_TRUE(lines.constraints.at(1).foreign_key.deferred);
  CreateIndex expr = ParseCreateIndex(Definition("idx_expr"));
  EXPECT_EQ(expr.where.value_or(""), "a IS NOT NULL AND b <> ')'");
  // DESC belongs to the index column and not to the expression, so the text ends at "c".
  EXPECT_EQ(expr.columns.at(1).expression, "b + c");
}

}  // namespace
}  // namespace dbupdate::dao::sql
